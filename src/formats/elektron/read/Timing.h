// How long a pattern's pass lasts, how long each track loops, and which notes a track plays over a section.
// Everything is counted in ticks, 576 to the beat; a step at normal speed is 144.
#pragma once

#include <array>

#include "base/Limits.h"
#include "formats/elektron/format/Records.h"

namespace trell::ElektronReader {

inline constexpr int ticksPerBeat = 576;
inline constexpr std::array<int64_t, 7> stepTicksTable{72, 96, 144, 192, 288, 576, 1152};

// Ticks per step of a speed code; one beyond the table counts as normal speed.
int64_t stepTicks(int speed);

// One laid-out pass of a pattern, repeated `reps` times.
struct Section {
    int pat = 0;
    int64_t one = 0;  // ticks of one pass
    int reps = 1;
    int tempoRaw = 0;
    int mute = 0;
    std::string marker;
    int swing = 50;
};

struct TrackTiming {
    int64_t steps;
    int64_t st;  // ticks per step
};

struct SectionNote {
    int64_t tick;  // from the start of the section
    int key;
    int vel;
    double dur;  // beats
};

// May add the pattern's label to `loopedLabels` when its tracks' loops have no short common length.
int64_t patternTicks(const Pattern& pattern, std::vector<std::string>& loopedLabels);
TrackTiming trackTiming(const Pattern& pattern, int track);
// Counts held (INF) notes in `infNotes`. Spends a unit of `budget` for each note and each trig that it looks at.
std::vector<SectionNote> trackNotes(const Pattern& pattern, int track, int64_t span, int passes, int64_t& infNotes,
                                    Budget& budget);

}  // namespace trell::ElektronReader
