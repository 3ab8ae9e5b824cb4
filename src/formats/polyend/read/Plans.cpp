/*
 * Chooses how sample notes are panned and which key each slice sits on, and looks up a synth
 * part's engine. planSamples groups the notes by instrument and picks a plan from the instrument's
 * mode; for sliced modes its helpers also rewrite the notes' keys and store the slice index in
 * meta, so the plan and the changed notes belong together. notes and meta run in parallel: index n
 * means the same note in both. planPans spreads pan across linked tracks and instruments until
 * nothing more joins.
 */
#include "formats/polyend/read/Plans.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/Collections.h"
#include "formats/polyend/format/Tables.h"
#include "formats/polyend/read/Folder.h"
#include "platform/FileSystem.h"

namespace trell::PolyendReader {
namespace {

constexpr int sliceMode = 4;
constexpr int beatSliceMode = 5;
constexpr int firstSliceKey = 24;

bool isSample(const Tracker::PlayedNote& note) { return note.inst < sampleInstruments; }

// Slices chosen by the steps: one slice for every note, or each slice and key on a key of its own.
SamplePlan sliceByStep(const Inst& inst, int instrument, const std::vector<size_t>& played, Tracker::PlayedNotes& notes,
                       std::vector<Meta>& meta, Facts& facts) {
    for (const size_t n : played) {
        const int s = meta[n].slice.value_or(inst.selectedSlice);
        meta[n].k = inst.sliceCount == 0 ? 0 : std::min(s, inst.sliceCount - 1);
    }
    const int first = meta[played.front()].k;
    // With one slice throughout, the notes keep their keys and so their pitches; no remapping is
    // needed.
    if (std::ranges::all_of(played, [&](size_t n) { return meta[n].k == first; })) return Plan::OneSlice{first};
    std::set<std::pair<int, int>> pairs;  // slice, key
    std::set<int> keys;
    for (const size_t n : played) {
        pairs.insert({meta[n].k, notes[n].key});
        keys.insert(notes[n].key);
    }
    // Keys 24 to 127 hold 104 pairs; from 105 pairs up, numbering starts at key 0 to make room for
    // 128.
    const int base = pairs.size() < 105 ? firstSliceKey : 0;
    std::map<std::pair<int, int>, int> newKeys;
    Plan::SliceKeys made;
    int i = 0;
    for (const auto& pair : pairs) {
        // With a single pitch the key follows the slice number: slices 0 and 5 land on keys 24 and
        // 29. With several, the sorted pairs take keys in a row: (0, 60), (0, 62), (5, 60) become
        // 24, 25, 26.
        const int key = keys.size() == 1 ? pair.first + firstSliceKey : std::min(base + i, 127);
        newKeys[pair] = key;
        if (made.entries.empty() || made.entries.back().key != key)
            made.entries.push_back({key, pair.first, pair.second});
        ++i;
    }
    if (pairs.size() > 128) facts.keyed[{"slice_clamped", std::to_string(instrument)}] = std::ssize(pairs);
    // The lookup uses the note's old key, so each note may be remapped only once.
    for (const size_t n : played) notes[n].key = newKeys.at({meta[n].k, notes[n].key});
    // Counts the distinct pitches, not the slices; factTodos words its text by whether this is 1.
    facts.keyed[{"slice_keys", std::to_string(instrument)}] = std::ssize(keys);
    return made;
}

// Slices chosen by the notes, from C1 up.
Plan::SliceKeys sliceByNote(const Inst& inst, const std::vector<size_t>& played, Tracker::PlayedNotes& notes,
                            std::vector<Meta>& meta) {
    std::set<int> used;
    for (const size_t n : played) {
        int s = 0;
        if (inst.sliceCount > 0) {
            // A slice set on the step wins. Otherwise, with 8 slices, note 26 gives slice 2, and
            // notes below 24 give slice 0.
            s = meta[n].slice ? std::min(*meta[n].slice, inst.sliceCount - 1)
                              : std::max(0, std::min(meta[n].note - 24, inst.sliceCount - 1));
        }
        notes[n].key = s + firstSliceKey;
        meta[n].k = s;
        used.insert(s);
    }
    Plan::SliceKeys made;
    for (const int s : used) made.entries.push_back({s + firstSliceKey, s, 60});
    return made;
}

}  // namespace

std::string synthEngine(const Path& folder, int n) {
    const auto patch = entry(entries(folder), fmt::format("{}.patch", n));
    if (!patch || !pathExists(*patch) || isFolder(*patch)) return "";
    Bytes bytes;
    try {
        bytes = readBytes(*patch, 1'048'576);
    } catch (const std::exception&) {
        return "";
    }
    if (bytes.size() < 2 || bytes[0] != 8 || bytes[1] > 12) return "";
    return synthEngineName(bytes[1]);
}

std::set<int> planPans(const Slots& slots, Tracker::PlayedNotes& notes, Tracker::Record& rec) {
    std::set<int> tracks;
    for (const auto& note : notes) {
        if (!note.pans.empty() && isSample(note)) tracks.insert(note.track);
    }
    std::set<int> instruments;
    // Both sets only grow, so the loop ends. If track 0 has pan and plays instrument 3, and track
    // 1 plays 3 and 5, the result is instruments 3 and 5 on tracks 0 and 1.
    for (;;) {
        std::set<int> nextInstruments;
        for (const auto& note : notes) {
            if (isSample(note) && tracks.contains(note.track)) nextInstruments.insert(note.inst);
        }
        std::set<int> nextTracks = tracks;
        for (const auto& note : notes) {
            if (nextInstruments.contains(note.inst)) nextTracks.insert(note.track);
        }
        if (nextInstruments == instruments && nextTracks == tracks) break;
        instruments = std::move(nextInstruments);
        tracks = std::move(nextTracks);
    }
    for (auto& note : notes) {
        if (!instruments.contains(note.inst)) continue;
        // Maps 0 to 100 onto -1 to 1: 75 becomes 0.5.
        const double pan = slots[note.inst] ? (slots[note.inst]->inst.pan - 50) / 50.0 : 0;
        // A note whose first pan step comes after its start needs the instrument's pan until then;
        // the tolerance avoids a double step at the start.
        if (note.pans.empty() || note.start + 1e-9 < note.pans.front().beat) {
            note.pans.insert(note.pans.begin(), {note.start, pan});
        }
    }
    for (const int track : tracks) {
        const auto onTrack = [&](const Tracker::PlayedNote& note) { return note.track == track; };
        // Runs after the instruments' own pans are filled in, so those count too; a track that
        // stays centred is not reported.
        const bool panned = std::ranges::any_of(notes, [&](const Tracker::PlayedNote& note) {
            return onTrack(note) && std::ranges::any_of(note.pans, [](const Tracker::Step& step) {
                       return std::abs(step.value) > 1e-12;
                   });
        });
        if (!panned) continue;
        rec.counts[Tracker::keyOf(Tracker::Case::pan, track)] = std::ranges::count_if(
            notes, [&](const Tracker::PlayedNote& note) { return onTrack(note) && isSample(note); });
    }
    return instruments;
}

SamplePlans planSamples(const Slots& slots, Tracker::PlayedNotes& notes, std::vector<Meta>& meta, Facts& facts) {
    std::map<int, std::vector<size_t>> byInstrument;
    for (size_t n = 0; n < notes.size(); ++n) {
        if (isSample(notes[n])) byInstrument[notes[n].inst].push_back(n);
    }
    SamplePlans plans;
    for (const auto& [instrument, played] : byInstrument) {
        const std::optional<Slot>& slot = slots[instrument];
        SamplePlan& plan = plans[instrument];
        if (!slot || !slot->audio) {
            plan = Plan::None{};
        } else if (slot->inst.mode == sliceMode) {
            plan = sliceByStep(slot->inst, instrument, played, notes, meta, facts);
        } else if (slot->inst.mode == beatSliceMode) {
            plan = sliceByNote(slot->inst, played, notes, meta);
        } else {
            plan = Plan::Plain{};
        }
    }
    return plans;
}

FrameRange sliceBounds(const Inst& inst, int k, int64_t frames) {
    if (inst.sliceCount == 0) return {0, frames};
    const int i = std::clamp(k, 0, inst.sliceCount - 1);
    // Slice points are fractions of 65535: 13107 of 100000 frames gives 20000.
    const int64_t start = inst.slices[i] * frames / 65535;
    const bool toEnd = i == inst.sliceCount - 1 || inst.playThru != 0;
    const int64_t end0 = toEnd ? frames : inst.slices[i + 1] * frames / 65535;
    // Slice points out of order give an empty range, not a negative one.
    return {start, std::max(start, std::min(end0, frames))};
}

}  // namespace trell::PolyendReader
