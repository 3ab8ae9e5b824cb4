// Plays an OctaMED song track by track and tick by tick into the engine's notes, and its MIDI instruments'
// controllers, bends and pressure into lane events.
#pragma once

#include <map>

#include "formats/med/MedFile.h"
#include "tracker/model/PlayedNote.h"
#include "tracker/model/Timeline.h"

namespace trell::MEDReader {

struct LaneEvent {
    double t;
    int ti;            // track
    int ii;            // instrument
    std::string kind;  // "midi_cc", "pitch_bend" or "channel_pressure"
    int ctl;
    int val;
};

// What was not carried, by a key of texts.
struct Counts {
    std::map<std::vector<std::string>, int64_t> q;

    void add(std::vector<std::string> key, int64_t n = 1) { q[std::move(key)] += n; }
};

inline constexpr int64_t mostTicks = 4'000'000;
inline constexpr int64_t mostEvents = 500'000;

// `kinds` has one kind per instrument slot: "midi", "sample", "multi" and others without audio.
Tracker::PlayedNotes collectNotes(const Med& med, const Tracker::Timeline& timeline,
                                  const std::vector<std::string>& kinds, Counts& counts,
                                  std::vector<LaneEvent>& events);

// The level of a volume for the instrument, with its extended volume.
double instLevel(const Inst& inst, int volume);

}  // namespace trell::MEDReader
