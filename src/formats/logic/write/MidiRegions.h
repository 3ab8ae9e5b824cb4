// MIDI regions cloned from the region prototype of the record templates, with their notes, and placed on the arrange
// rows of their instrument tracks.
#pragma once

#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/Infra.h"

namespace trell::Logic {

struct LogicNoteSpec {
    int64_t tick;  // from the region start
    int64_t pitch, velocity;
    int64_t length;
    int64_t channel = 0;  // MIDI channel, from 0
};

struct LogicMidiRegion {
    int64_t instTrack;  // from 1
    std::vector<LogicNoteSpec> notes;
    int64_t tick;
    std::string name;
    bool muted = false;
};

namespace LogicSynth {
Bytes buildNoteEventsPayload(std::vector<LogicNoteSpec> notes);
Bytes setRegionName(const Bytes& sequence, std::string_view name);
void synthesizeMidiRegions(LogicProjectData& data, const std::vector<LogicMidiRegion>& regions,
                           const LogicInfra& infra);
// The reference of the i-th region's records.
inline constexpr uint32_t midiRegionStep = 0x40000;
constexpr uint32_t midiRegionRef(int64_t i) { return 0x1200000 + static_cast<uint32_t>(i) * midiRegionStep; }
}  // namespace LogicSynth

}  // namespace trell::Logic
