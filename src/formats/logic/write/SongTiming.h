// The song-level stages: tempo, signatures and markers, at their ticks.
#pragma once

#include "formats/logic/format/ProjectData.h"
#include "model/Project.h"

namespace trell::LogicWriter {

// Each writes the points from where Logic can place them; one earlier goes to the song start, with a warning.
void writeTempo(Logic::LogicProjectData& data, Project& song);
void writeMeter(Logic::LogicProjectData& data, Project& song);
void writeMarkers(Logic::LogicProjectData& data, Project& song);

// The tempo and the signature that the written song starts with.
double songStartBPM(const Project& song);
MeterPoint songStartMeter(const Project& song);

}  // namespace trell::LogicWriter
