// The song-level stages: tempo, signatures and markers, at their ticks.
#pragma once

#include "formats/logic/format/ProjectData.h"
#include "model/Project.h"

namespace trell::LogicWriter {

void writeTempo(Logic::LogicProjectData& data, const Project& song);
void writeMeter(Logic::LogicProjectData& data, const Project& song);
void writeMarkers(Logic::LogicProjectData& data, Project& song);
void writeSongTiming(Logic::LogicProjectData& data, Project& song);

}  // namespace trell::LogicWriter
