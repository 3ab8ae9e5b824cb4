/*
 * Plays through the playlist once without sounding anything, to find where each step falls in
 * beats. The position, the swing and a step counter carry on from pattern to pattern. Before each
 * step its effects are gathered from the unmuted tracks, and they may change the tempo, end the
 * pattern or end the song.
 */
#include "formats/polyend/read/Timeline.h"

#include <algorithm>
#include <cmath>

#include "formats/polyend/format/Tables.h"

namespace trell::PolyendReader {
namespace {

constexpr double stepBeats = 0.25;

bool isMuted(const Proj& project, int track) {
    return track < sampleTracks ? project.trackMute[track] != 0 : project.midiMute[track - sampleTracks] != 0;
}

// What the effects of one step do to the layout.
struct StepEffects {
    std::optional<double> tempo;
    std::optional<int> swing;
    bool stop = false;
    bool breaks = false;
};

// Where several cells set tempo or swing, the last one read wins, by track and then A before B.
// One stop or break anywhere is enough.
StepEffects effectsAt(const Proj& project, const Pat& pattern, int step) {
    StepEffects found;
    for (int t = 0; t < std::min<int>(project.maxTracks, patternTracks); ++t) {
        if (isMuted(project, t)) continue;
        const Step& cell = pattern.tracks[t][step];
        for (const auto& [type, value] : {std::pair(cell.at, cell.av), std::pair(cell.bt, cell.bv)}) {
            if (type == Effect::tempo && value <= 4) found.stop = true;
            // The value is half the tempo: 60 gives 120, and the result is capped at 800.
            if (type == Effect::tempo && value >= 5) found.tempo = std::min(2.0 * value, 800.0);
            if (type == Effect::swing) found.swing = std::clamp(value, 25, 75);
            if (type == Effect::breakPattern) found.breaks = true;
        }
    }
    return found;
}

}  // namespace

Time timeline(const Proj& project, const Patterns& patterns) {
    Time time;
    time.tempo = {{0, project.tempo}};
    double beat = 0;
    int64_t counter = 0;
    std::optional<int> swing;
    for (size_t b = 0; b < project.playlist.size(); ++b) {
        const int number = project.playlist[b];
        const Pat& pattern = patterns.at(number);
        const double start = beat;
        bool ends = false;
        for (int i = 0; i < pattern.length && !ends; ++i) {
            const StepEffects effects = effectsAt(project, pattern, i);
            if (effects.swing) swing = effects.swing;
            if (effects.tempo && *effects.tempo != time.tempo.back().bpm) {
                // A change on the beat of the last point overwrites it, so no two points share a
                // beat.
                if (std::abs(time.tempo.back().beat - beat) <= 1e-9) {
                    time.tempo.back().bpm = *effects.tempo;
                } else {
                    time.tempo.push_back({beat, *effects.tempo});
                }
            }
            // A swing of 60 makes even steps 110% and odd ones 90%, so a pair still fills half a
            // beat. The counter runs across patterns, so one of odd length swaps which steps are
            // long.
            const double percent = !swing ? 100 : counter % 2 == 0 ? *swing + 50 : 150 - *swing;
            const double dur = percent / 100 * stepBeats;
            time.steps.push_back({static_cast<int>(b), number, i, beat, dur});
            beat += dur;
            ++counter;
            if (std::ssize(time.steps) >= mostSongSteps || effects.stop) {
                time.stopped = true;
                time.slots.push_back({static_cast<int>(b), number, start, beat, {}, {}, std::nullopt});
                time.end = beat;
                return time;
            }
            // Set only after the step is laid out, so the step with the break still plays in full.
            ends = effects.breaks;
        }
        time.slots.push_back({static_cast<int>(b), number, start, beat, {}, {}, std::nullopt});
    }
    time.end = beat;
    return time;
}

}  // namespace trell::PolyendReader
