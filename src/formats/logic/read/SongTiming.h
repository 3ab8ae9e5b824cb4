// The song-level facts: pan law, tempo, time signatures and markers.
#pragma once

#include <optional>

#include "formats/logic/format/ProjectData.h"
#include "model/Project.h"
#include "platform/PropertyList.h"

namespace trell::LogicRead {

struct PanLawSetting {
    int index;
    bool compensatedBalancers;
};

std::optional<PanLawSetting> panLawSetting(const std::vector<Logic::LRecord>& records);
void panLawTodo(Project& song, const std::optional<PanLawSetting>& setting);

// Each replaces the song's own when ProjectData or the metadata has it.
void readTempo(const std::vector<Logic::LRecord>& records, const PropertyList& meta, Project& song);
void readSignatures(const std::vector<Logic::LRecord>& records, const PropertyList& meta, Project& song);
void readMarkers(const std::vector<Logic::LRecord>& records, Project& song);

// The plain text of a piece of RTF: its escapes undone.
std::string rtfText(std::string_view rtf);

}  // namespace trell::LogicRead
