/*
 * Applies a region's and then its track's parameters to the stored notes and events, and sums up
 * the changes as warnings. applyRegionParams works in a fixed order: velocity and key, gate, loop
 * passes, then delay and the move to the first note. applyTrackParams takes the notes that come
 * out of it. Steps that act put a key in a set, and regionParamWarnings counts regions by these
 * keys, so a key must be spelled the same in both places.
 */
#include "formats/logic/read/RegionParams.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/read/Tracks.h"

namespace trell::LogicRead {

namespace {

// Gate number to the numerator and denominator of the note length. 6 is left out because it keeps
// the length; 0 and 15 are no ratios and have branches of their own in applyGate.
constexpr std::pair<int, std::pair<int, int>> gateRatios[] = {
    {1, {1, 4}}, {2, {1, 2}},  {3, {3, 4}},  {4, {7, 8}},  {5, {15, 16}}, {7, {17, 16}}, {8, {9, 8}},
    {9, {5, 4}}, {10, {3, 2}}, {11, {7, 4}}, {12, {2, 1}}, {13, {3, 1}},  {14, {4, 1}},
};

// Gives the distance from the middle velocity 64, not a velocity: the caller adds 64 and clamps.
// Velocity 100 is 36 away, so dynamics 2 gives 18 and ends at 82, while dynamics 12 gives 72 and
// is clamped from 136 to 127. The shifts round down for negative distances too: -5 >> 1 is -3, so
// dynamics 2 turns -5 into -2.
int scaledVelocity(int velocity, int dynamics) {
    const int d = velocity < 1 ? -63 : velocity >= 127 ? 63 : velocity - 64;
    switch (dynamics) {
        case 0: return 0;
        case 1: return d >> 2;
        case 2: return d - (d >> 1);
        case 3: return d - (d >> 2);
        case 4: return d - (d >> 3);
        case 5: return d - (d >> 4);
        case 7: return d + (d >> 4);
        case 8: return d + (d >> 3);
        case 9: return d + (d >> 2);
        case 10: return d + (d >> 1);
        case 11: return 2 * d - (d >> 2);
        case 12: return 2 * d;
        case 13: return 3 * d;
        case 14:
        case 15: return 4 * d;
        default: return d;
    }
}

// Brings a key back into 0-127 by octaves, keeping its pitch class: from above into the highest
// twelve keys, 116-127, from below into 0-11. So 128 and 140 both become 116, and -1 becomes 11.
int foldKey(int key) {
    if (key >= 128) return 116 + (key - 128) % 12;
    while (key < 0) key += 12;
    return key;
}

// Dynamics and velocity offset, then transposition.
void applyVelocityAndKey(std::vector<RegionNote>& notes, const RegionParams& p, std::set<std::string>& used) {
    if (p.dynamics != 6 || p.velocityOffset != 0) {
        if (p.dynamics != 6) used.insert("dynamics");
        if (p.velocityOffset != 0) used.insert("velocity");
        for (RegionNote& note : notes) {
            note.velocity = std::clamp(scaledVelocity(note.velocity, p.dynamics) + 64 + p.velocityOffset, 1, 127);
        }
    }
    if (p.transpose != 0) {
        used.insert("transpose");
        for (RegionNote& note : notes) note.key = foldKey(note.key + p.transpose);
    }
}

// Fixed gate, a gate ratio, or legato (each note held until the next that starts after half its own length).
void applyGate(std::vector<RegionNote>& notes, int gate, int64_t length, std::set<std::string>& used) {
    if (gate == 0) {
        used.insert("gate");
        for (RegionNote& note : notes) note.length = 60;
    } else if (const auto ratio = std::ranges::find(gateRatios, gate, &std::pair<int, std::pair<int, int>>::first);
               ratio != std::end(gateRatios)) {
        used.insert("gate");
        const auto [num, den] = ratio->second;
        // The length is raised to 1 before and after the division, which drops the fraction: 480
        // at 7/8 gives 420, and 1 at 1/4 gives 0 and so 1.
        for (RegionNote& note : notes)
            note.length = std::max<int64_t>(1, std::max<int64_t>(1, note.length) * num / den);
    } else if (gate == 15) {
        used.insert("legato");
        // The notes are in time order, so the next far enough is found by halving.
        for (auto note = notes.begin(); note != notes.end(); ++note) {
            const int64_t own = std::max<int64_t>(1, note->length);
            // A note at 0 of length 480 passes over one at 240, as 480 >= 480, and stops at one at
            // 241: it then lasts to 240, one tick short of that start. Notes of the same chord are
            // at distance 0 and are passed over too.
            const auto next = std::partition_point(
                note + 1, notes.end(), [&](const RegionNote& later) { return own >= 2 * (later.tick - note->tick); });
            // With no such note it is held to the end of one play, since loops are not yet
            // unrolled and length is still the stored one.
            const int64_t until = next == notes.end() ? length : next->tick - 1;
            note->length = std::max<int64_t>(1, until - note->tick);
        }
    }
}

using Passes = std::vector<std::pair<int64_t, int64_t>>;  // (start, span) of each play of the region

// A looped region plays its length again and again up to the loop end (an open loop runs to the project's end);
// the notes beyond one length are dropped, and `length` becomes the loop end.
Passes loopPasses(std::vector<RegionNote>& notes, std::vector<RegionEvent>& events, const RegionParams& p,
                  const RegionShape& shape, int64_t& length, std::set<std::string>& used) {
    Passes passes{{0, length}};
    if ((p.flags & (1u << 9)) == 0 || length <= 0) return passes;
    std::optional<int64_t> loopEnd = p.loopEnd;
    std::string key = "loop";
    if (p.loopEnd == 0x3FFFFFFF) {
        if (shape.projectEnd) {
            loopEnd = *shape.projectEnd - shape.position;
            key = "loop_open";
        } else {
            used.insert("loop_unset");
            loopEnd.reset();
        }
    }
    if (!loopEnd || length >= *loopEnd) return passes;
    // Length 3840 with loop end 10000 gives 3 repeats: (0, 3840), (3840, 3840) and a last one cut
    // to (7680, 2320). The count is held against the limit and the shared budget before the passes
    // are built.
    const double repeats = std::ceil(static_cast<double>(*loopEnd) / static_cast<double>(length));
    checkLimit(repeats, Limits::clipRepeats, "repeats of a looped region");
    if (shape.budget) shape.budget->repeats.spend(repeats);
    used.insert(key);
    passes.clear();
    for (int64_t start = 0; start < *loopEnd; start += length)
        passes.emplace_back(start, std::min(length, *loopEnd - start));
    std::erase_if(notes, [&](const RegionNote& note) { return note.tick >= length; });
    std::erase_if(events, [&](const RegionEvent& event) { return event.tick >= length; });
    length = *loopEnd;
    return passes;
}

// A note that sounds before the region's start moves the whole clip earlier by as much, and longer.
void startAtTheFirstNote(std::vector<RegionNote>& notes, std::vector<RegionEvent>& events, int64_t& length,
                         AppliedParams& out) {
    // Only notes are looked at, so an event may keep a negative tick. With the first note at -120,
    // ticks and length grow by 120 and the shift is -120, which leaves the notes where they were
    // in the song.
    const auto first = std::ranges::min_element(notes, {}, &RegionNote::tick);
    if (first == notes.end() || first->tick >= 0) return;
    const int64_t lowest = first->tick;
    for (RegionNote& note : notes) note.tick -= lowest;
    for (RegionEvent& event : events) event.tick -= lowest;
    length -= lowest;
    out.shift = lowest;
}

// Every pass's notes or events, delayed, kept within the pass and not before the project's start.
template <typename Event>
std::vector<Event> unrolled(const std::vector<Event>& events, const Passes& passes, const RegionShape& shape,
                            const char* what) {
    const double count = static_cast<double>(events.size()) * static_cast<double>(passes.size());
    checkLimit(count, Limits::unrolledNotes, what);
    if (shape.budget) shape.budget->notes.spend(count);
    std::vector<Event> rebuilt;
    for (const auto& [start, span] : passes) {
        for (const Event& event : events) {
            // In a last pass that the loop end cuts short, what is stored past the cut stays out
            // even if a negative delay would bring it in. A single pass lets the delay decide.
            if (passes.size() > 1 && event.tick >= span) continue;
            const int64_t t = event.tick + shape.delay;
            // The first test keeps position + start + t at 0 or more. At position 0, a note at
            // tick 0 with delay -10 is dropped from the first pass, but from a second pass that
            // starts at 3840 it is kept at 3830.
            if (-shape.position - start <= t && t < span) {
                Event moved = event;
                moved.tick = start + t;
                rebuilt.push_back(moved);
            }
        }
    }
    return rebuilt;
}

// Every pass's notes, delayed, kept within the pass and not before the project's start; a note moved before the
// region's start moves the whole clip earlier by as much.
void unroll(std::vector<RegionNote>& notes, std::vector<RegionEvent>& events, const Passes& passes,
            const RegionShape& shape, int64_t& length, AppliedParams& out) {
    if (shape.delay != 0) out.used.insert("delay");
    notes = unrolled(notes, passes, shape, "notes of unrolled loops");
    // Before the clip's start, an event holds from it.
    events = unrolled(events, passes, shape, "events of unrolled loops");
    startAtTheFirstNote(notes, events, length, out);
}

}  // namespace

AppliedParams applyRegionParams(std::vector<RegionNote> notes, const RegionParams& p, const RegionShape& shape,
                                std::vector<RegionEvent> events) {
    AppliedParams out;
    int64_t length = shape.length;
    // The legato search in applyGate relies on this order.
    std::ranges::stable_sort(notes);
    applyVelocityAndKey(notes, p, out.used);
    applyGate(notes, p.gate, length, out.used);
    const Passes passes = loopPasses(notes, events, p, shape, length, out.used);
    if (shape.delay != 0 || passes.size() > 1) {
        unroll(notes, events, passes, shape, length, out);
    } else {
        // A plain region plays what it stores before its start too, as a drummer's early kick.
        startAtTheFirstNote(notes, events, length, out);
    }
    if (shape.clipOff && std::ranges::any_of(notes, [&](const RegionNote& note) {
            return note.tick + std::max<int64_t>(1, note.length) > length;
        })) {
        out.used.insert("clip_off");
    }
    std::ranges::stable_sort(notes);
    // Only the tick is compared, so events of one tick keep their stored order, and the later one
    // still wins where lanes are built from them.
    std::ranges::stable_sort(events, {}, &RegionEvent::tick);
    out.notes = std::move(notes);
    out.events = std::move(events);
    out.length = length;
    return out;
}

// Sets notes, shift, cut and used; length and events stay at their defaults, so the caller keeps
// its own and adjusts them by cut. The position is the clip's in ticks, region shift included.
AppliedParams applyTrackParams(std::vector<RegionNote> notes, int64_t position, const TrackParams& params,
                               const std::vector<TempoPoint>& tempo) {
    AppliedParams out;
    int64_t delay = params.delay;
    // A delay in milliseconds replaces the one in ticks, at the tempo of the clip's start: the
    // last point at or before it, which needs the points in time order. 50 ms at 120 bpm is 0.1
    // beat.
    if (params.delayMs) {
        double bpm = tempo.empty() ? 120 : tempo.front().bpm;
        for (const TempoPoint& point : tempo) {
            if (point.beat * Logic::Events::ticksPerBeat <= static_cast<double>(position)) bpm = point.bpm;
        }
        delay = clampToInteger<int64_t>(roundHalfUp(*params.delayMs / 1000 * bpm / 60 * Logic::Events::ticksPerBeat),
                                        -1'000'000'000, 1'000'000'000);
    }
    if (params.transpose != 0) {
        out.used.insert("track_transpose");
        for (RegionNote& note : notes) note.key = foldKey(note.key + params.transpose);
    }
    if (params.velocity != 0) {
        out.used.insert("track_velocity");
        for (RegionNote& note : notes) note.velocity = std::clamp(note.velocity + params.velocity, 1, 127);
    }
    if (delay != 0) {
        out.used.insert("track_delay");
        if (position + delay >= 0) {
            out.shift = delay;
        } else {
            // A note that would start before the song's start starts at it, ending where it would; one that would
            // end before it too keeps its length.
            const int64_t cut = -(position + delay);
            // With position 100 and delay -250 the cut is 150: a note at 100 of length 200 then
            // runs from 0 to 150, and one at 50 of length 60 would end at -40, so it sits at 0
            // with its 60.
            for (RegionNote& note : notes) {
                const int64_t end = note.tick + note.length - cut;
                note.tick = std::max<int64_t>(note.tick - cut, 0);
                if (end > note.tick) note.length = end - note.tick;
            }
            out.shift = -position;
            out.cut = cut;
        }
    }
    out.notes = std::move(notes);
    return out;
}

// The argument used holds one set for each region, so the numbers are of regions and not of notes.
std::vector<std::string> regionParamWarnings(const std::vector<std::set<std::string>>& used, int muted, int chordTrack,
                                             int keySignature) {
    const auto count = [&](std::string_view key) {
        return std::ranges::count_if(used, [&](const auto& keys) { return keys.contains(std::string(key)); });
    };
    std::vector<std::string> warnings;
    if (const auto n = count("dynamics")) {
        warnings.push_back(fmt::format("{} MIDI regions had Dynamics ≠ 100 %; applied to velocities", n));
    }
    constexpr std::pair<std::string_view, std::string_view> labels[] = {
        {"velocity", "Velocity"},
        {"transpose", "Transpose"},
        {"gate", "Gate Time"},
        {"legato", "Gate Time Legato"},
        {"delay", "Delay"},
        {"loop", "Loop"},
        {"loop_open", "Loop to the project end"},
        {"clip_off", "Clip Length off"},
        {"track_transpose", "Track Transpose"},
        {"track_velocity", "Track Velocity Offset"},
        {"track_delay", "Track Delay"},
    };
    std::vector<std::string> items;
    for (const auto& [key, label] : labels) {
        if (const auto n = count(key)) items.push_back(fmt::format("{} {}", label, n));
    }
    if (!items.empty()) warnings.push_back("MIDI region parameters applied to the notes: " + join(items, ", "));
    // Kept out of the list above because these loops were not applied.
    if (const auto n = count("loop_unset")) {
        warnings.push_back(
            fmt::format("{} looped MIDI regions loop to the project end; not expanded (played once)", n));
    }
    if (muted > 0) warnings.push_back(fmt::format("{} muted MIDI regions read as muted clips", muted));
    if (chordTrack > 0) {
        warnings.push_back(fmt::format("{} Session Player regions follow the Chord Track: their stored notes are read "
                                       "(what Logic plays); the player itself is not converted",
                                       chordTrack));
    }
    if (keySignature > 0) {
        warnings.push_back(
            fmt::format("{} MIDI regions follow the Key Signature (Pitch Source); read with their stored "
                        "pitches (unchanged in Logic under one key; key changes not applied)",
                        keySignature));
    }
    return warnings;
}

}  // namespace trell::LogicRead
