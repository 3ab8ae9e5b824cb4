// Logic's region and track parameters, which other applications lack, applied to the notes.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Limits.h"
#include "model/TempoMap.h"

namespace trell::LogicRead {

struct RegionParams {
    uint32_t flags = 0;  // bit 0 muted, bit 9 loop
    int dynamics = 6;    // 0-15; 6 is 100 %
    int velocityOffset = 0;
    int transpose = 0;
    int gate = 6;  // 0 fixed, 6 is 100 %, 15 legato
    int64_t loopEnd = 0;
    int pitchSource = 0;  // bit 5 Key Signature, bit 6 Chord Track
};

// A note as ticks from the region start.
struct RegionNote {
    int64_t tick;
    int key;
    int velocity;
    int64_t length;
    int channel;

    auto operator<=>(const RegionNote&) const = default;
};

// A controller, pressure, pitch-bend or program event as ticks from the region start.
struct RegionEvent {
    int64_t tick;
    uint8_t status;  // with the MIDI channel
    uint16_t id;     // the controller
    double value;    // on Logic's automation scale

    auto operator<=>(const RegionEvent&) const = default;
};

struct TrackParams;

struct AppliedParams {
    std::vector<RegionNote> notes;
    std::vector<RegionEvent> events;  // they play with the notes: delayed, looped and moved as they are
    int64_t shift = 0;                // ticks the clip moves by
    int64_t length = 0;               // ticks
    int64_t cut = 0;                  // ticks cut from the clip's start
    std::set<std::string> used;
};

// What the loops of one read may unroll, all regions together.
struct UnrollBudget {
    Budget repeats{Limits::clipRepeats, "repeats of looped regions"};
    Budget notes{Limits::unrolledNotes, "notes of unrolled loops"};
};

struct RegionShape {
    int64_t delay = 0;
    int64_t length = 0;
    int64_t position = 0;
    std::optional<int64_t> projectEnd;
    bool clipOff = false;
    UnrollBudget* budget = nullptr;
};

AppliedParams applyRegionParams(std::vector<RegionNote> notes, const RegionParams& params, const RegionShape& shape,
                                std::vector<RegionEvent> events = {});
AppliedParams applyTrackParams(std::vector<RegionNote> notes, int64_t position, const TrackParams& params,
                               const std::vector<TempoPoint>& tempo);
std::vector<std::string> regionParamWarnings(const std::vector<std::set<std::string>>& used, int muted, int chordTrack,
                                             int keySignature);

}  // namespace trell::LogicRead
