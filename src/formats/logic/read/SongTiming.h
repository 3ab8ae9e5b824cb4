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

// Tempo and signatures from ProjectData, else from the metadata, else the defaults of a new song.
struct SongTiming {
    std::vector<TempoPoint> tempo{{0, defaultBPM}};
    std::vector<MeterPoint> meter{{0, 4, 4}};
    std::vector<Marker> markers;
};

SongTiming readTiming(const std::vector<Logic::LRecord>& records, const PropertyList& meta);

// The plain text of a piece of RTF: its escapes undone.
std::string rtfText(std::string_view rtf);

}  // namespace trell::LogicRead
