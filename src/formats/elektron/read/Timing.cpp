/*
 * Converts steps, speed codes and length codes into ticks and unrolls a track's trigs into notes.
 * A section's length comes first, from the pattern or its track loops; trackNotes then repeats the
 * track's own loop to fill that span, restarting it on each pass. It works in two rounds, because
 * a held note ends at a later tick that is known only once all notes are collected.
 */
#include "formats/elektron/read/Timing.h"

#include <algorithm>
#include <numeric>

#include "base/Collections.h"

namespace trell::ElektronReader {
namespace {

constexpr int infiniteLength = 127;
constexpr int defaultKey = 60;
constexpr int defaultVelocity = 100;
constexpr int defaultLengthCode = 14;
constexpr int unset = 255;
constexpr double sixteenthsPerBeat = 16.0 * ticksPerBeat;  // a length code counts sixteenths of a step

// The sixteenths of a step that a length code gives.
int64_t sixteenths(int code) {
    // Short codes grow by one sixteenth: code 14 gives 16, a whole step. From code 30 on, each
    // group of 16 codes doubles the increment: 30 gives 32, 31 gives 34 and 46 gives 64.
    if (code < 30) return code + 2;
    const int group = (code - 30) / 16;
    const int rest = (code - 30) % 16;
    return (int64_t{1} << (group + 1)) * rest + (int64_t{1} << (group + 5));
}

// The least common multiple of the loops, or none once it passes `cap`, before it can overflow.
std::optional<int64_t> commonLoop(const std::vector<int64_t>& loops, int64_t cap) {
    int64_t common = 1;
    for (const int64_t loop : loops) {
        // Dividing before multiplying keeps the intermediate value no larger than the result.
        common = common / std::gcd(common, loop) * loop;
        if (common > cap) return std::nullopt;
    }
    return common;
}

struct Collected {
    int64_t tick;
    int key;
    int vel;
    int code;
};

}  // namespace

int64_t stepTicks(int speed) {
    return speed >= 0 && speed < std::ssize(stepTicksTable) ? stepTicksTable[speed] : stepTicksTable[2];
}

int64_t patternTicks(const Pattern& pattern, std::vector<std::string>& loopedLabels) {
    const int64_t st = stepTicks(pattern.speed);
    // The pattern's `ml` goes before `cl`, and values below 2 count as unset. Otherwise the track
    // loops decide: 16 and 12 steps meet after 48, within four times the longest, but 16 and 15
    // would need 240, so the longest loop is used.
    if (pattern.ml >= 2) return pattern.ml * st;
    if (pattern.cl >= 2) return pattern.cl * st;
    std::vector<int64_t> loops;
    for (size_t t = 0; t < std::min<size_t>(pattern.tracks.size(), 16); ++t) {
        const TrackRec& track = pattern.tracks[t];
        if (!track.trigs.empty()) loops.push_back(std::max(track.length, 1) * stepTicks(track.speed));
    }
    if (loops.empty()) return 16 * st;
    const int64_t longest = std::ranges::max(loops);
    if (const auto common = commonLoop(loops, 4 * longest)) return *common;
    if (!contains(loopedLabels, pattern.label)) loopedLabels.push_back(pattern.label);
    return longest;
}

TrackTiming trackTiming(const Pattern& pattern, int track) {
    const TrackRec& rec = pattern.tracks.at(track);
    if (pattern.perTrack || pattern.ml < 2) return {rec.length < 2 ? 1 : rec.length, stepTicks(rec.speed)};
    return {pattern.ml, stepTicks(pattern.speed)};
}

std::vector<SectionNote> trackNotes(const Pattern& pattern, int track, int64_t span, int passes, int64_t& infNotes,
                                    Budget& budget) {
    const TrackRec& rec = pattern.tracks.at(track);
    const auto [steps, st] = trackTiming(pattern, track);
    const int64_t loop = steps * st;
    const int trackKey = rec.note == unset ? defaultKey : rec.note;
    const int trackVelocity = rec.vel == unset ? defaultVelocity : rec.vel;
    const int trackCode = rec.lcode == unset ? defaultLengthCode : rec.lcode;
    const int64_t total = span * passes;
    // Rounded up so that the last loop may be cut short: a span of 4608 with a loop of 1728 takes
    // three loops, and trigs from tick 4608 on are skipped.
    const int64_t loopsPerPass = (span + loop - 1) / loop;

    std::vector<Collected> collected;
    for (int64_t pass = 0; pass < passes; ++pass) {
        for (int64_t w = 0; w < loopsPerPass; ++w) {
            budget.spend(static_cast<double>(rec.trigs.size()) + 1);
            for (const Trig& trig : rec.trigs) {
                const int64_t inPass = trig.step * st + w * loop;
                if (trig.step >= steps || inPass >= span || trig.lock) continue;
                for (const NoteRec& note : trig.notes) {
                    budget.spend();
                    // Micro timing counts 24ths of a step, 6 ticks at normal speed. A negative
                    // offset may reach into the previous pass but not before the section.
                    const int64_t tick = std::max<int64_t>(0, pass * span + inPass + st / 24 * note.micro);
                    if (tick >= total) continue;
                    collected.push_back({tick, std::clamp(note.note.value_or(trackKey), 0, 127),
                                         std::clamp(note.vel.value_or(trackVelocity), 1, 127),
                                         note.code == unset ? trackCode : note.code});
                }
            }
        }
    }

    std::vector<int64_t> ticks;
    for (const Collected& note : collected) ticks.push_back(note.tick);
    std::ranges::sort(ticks);
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());

    std::vector<SectionNote> notes;
    for (const Collected& note : collected) {
        const double rest = static_cast<double>(total) / ticksPerBeat - static_cast<double>(note.tick) / ticksPerBeat;
        double length;
        if (note.code == infiniteLength) {
            // Searches for a strictly later tick, so the notes of a chord do not cut each other
            // off.
            const auto next = std::ranges::upper_bound(ticks, note.tick);
            length = next == ticks.end() ? rest : static_cast<double>(*next - note.tick) / ticksPerBeat;
            ++infNotes;
        } else {
            length = static_cast<double>(sixteenths(note.code) * st) / sixteenthsPerBeat;
        }
        // No note outlasts the section, whatever its length code says.
        notes.push_back({note.tick, note.key, note.vel, std::min(length, rest)});
    }
    return notes;
}

}  // namespace trell::ElektronReader
