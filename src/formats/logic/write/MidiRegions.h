// MIDI regions cloned from the region prototype of the record templates, with their notes, and placed on the arrange
// rows of their instrument tracks.
#pragma once

#include "formats/logic/format/ProjectData.h"
#include "formats/logic/format/Records.h"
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
    uint16_t fraction = 0;  // of a tick past `tick`, in 1/65536: where the region starts off the tick
};

namespace LogicSynth {
Bytes buildNoteEventsPayload(std::vector<LogicNoteSpec> notes);
Bytes setRegionName(const Bytes& sequence, std::string_view name);
void synthesizeMidiRegions(LogicProjectData& data, const std::vector<LogicMidiRegion>& regions,
                           const LogicInfra& infra);
// The reference of the i-th region's records.
inline constexpr uint32_t midiRegionStep = 0x40000;
constexpr uint32_t midiRegionRef(int64_t i) { return 0x1200000 + static_cast<uint32_t>(i) * midiRegionStep; }
// A region's sequence is numbered in 14 bits, after the numbers of the project's own sequences.
inline constexpr int64_t mostMidiRegions = Sequence::numbers - (Sequence::firstWrittenRegion >> 18);
static_assert(midiRegionRef(0) == Sequence::firstWrittenRegion && midiRegionStep == 1 << 18);
}  // namespace LogicSynth

}  // namespace trell::Logic
