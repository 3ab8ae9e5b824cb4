/*
 * Handles volume changes inside notes in two passes over one track's notes. endFaded() shortens
 * overlapped notes that fade to silence and must run before levelsToLanes(), which reads the new
 * ends. levelsToLanes() then leaves out and counts the notes that still overlap, gathers those
 * that switch on and off regularly for one tremolo device, and writes the remaining changes into
 * the channel's volume lane.
 */
#include "tracker/shaping/LevelLanes.h"

#include <numeric>

#include "base/Collections.h"
#include "devices/stock/Schema.h"
#include "tracker/model/EngineDevices.h"
#include "tracker/model/NoteOrder.h"

namespace trell::Tracker {
namespace {

// Beats, as numerator and denominator.
constexpr std::pair<int, int> syncedRates[] = {{1, 24}, {1, 16}, {3, 32}, {1, 12}, {1, 8}, {3, 16}, {1, 6},  {1, 4},
                                               {3, 8},  {1, 3},  {1, 2},  {3, 4},  {2, 3}, {1, 1},  {3, 2},  {4, 3},
                                               {2, 1},  {3, 1},  {8, 3},  {4, 1},  {6, 1}, {8, 1},  {12, 1}, {16, 1}};
constexpr size_t fewestGateCycles = 4;
constexpr double gateLevelTolerance = 1e-9;

Curve changesInside(const PlayedNote& note) {
    Curve changes = note.levels;
    std::erase_if(changes,
                  [&](Step step) { return isBefore(step.beat, note.start) || !isBefore(step.beat, note.end); });
    return changes;
}

// Multiplies instead of dividing: a period of 0.375 beats matches {3, 8} because 8 times 0.375 is
// 3.
bool isSynced(double period) {
    return std::ranges::any_of(syncedRates, [&](auto rate) { return sameBeat(rate.second * period, rate.first); });
}

bool isSteady(const std::vector<double>& lengths) {
    return lengths.size() >= fewestGateCycles && lengths.front() > 0 &&
           std::ranges::all_of(lengths, [&](double length) { return sameBeat(length, lengths.front()); });
}

// The level at the note's start is on, and the first lower level is off; a third level means no
// gate. Level 1 dropping to 0.25 and back every 0.25 beats gives on 0.25, period 0.5 and depth
// 0.75, after at least eight changes. The note's level must be above 0, as it is a divisor.
std::optional<Gate> regularGate(const PlayedNote& note, Curve changes) {
    const auto sameLevel = [](double a, double b) { return std::abs(a - b) < gateLevelTolerance; };
    sortBy(changes, &Step::beat);
    Step last{note.start, note.level};
    std::optional<double> low;
    std::vector<double> on;
    std::vector<double> off;
    for (const Step change : changes) {
        if (sameValue(change.value, last.value)) continue;
        if (!sameLevel(change.value, note.level)) {
            if (!low) low = change.value;
            if (*low > note.level || !sameLevel(change.value, *low)) return std::nullopt;
        }
        (sameLevel(last.value, note.level) ? on : off).push_back(change.beat - last.beat);
        last = change;
    }
    // The order matters: isSteady() turns down empty lists before front() is read, and once off
    // has entries, low is set.
    if (!isSteady(on) || !isSteady(off) || !isSynced(on.front() + off.front())) return std::nullopt;
    return Gate{on.front() + off.front(), on.front(), 1 - *low / note.level, note.start};
}

// The beats from the start of a cycle, counted from the start of the song.
double phaseOf(const Gate& gate) {
    // A start of 2.25 with period 0.5 gives 0.25. Rounding can leave fmod just under a full
    // period, which counts as 0 too.
    const double phase = std::fmod(gate.start, gate.period);
    return sameBeat(phase, 0) || sameBeat(phase, gate.period) ? 0 : phase;
}

// One device serves the whole track, so notes must also agree in phase: with a period of 0.5,
// starts at 0 and 2 agree, 0 and 2.25 do not.
bool isSameGate(const Gate& a, const Gate& b) {
    return a.period == b.period && a.on == b.on && a.depth == b.depth && sameBeat(phaseOf(a), phaseOf(b));
}

std::vector<AutoPoint> depthPoints(std::vector<GatedNote> notes, double depth) {
    sortBy(notes, [](const GatedNote& note) { return std::pair(note.start, note.end); });
    std::vector<AutoPoint> points{{0, 0, true}};
    for (const GatedNote& note : notes) {
        // After the opening point, the last point is the previous note's return to 0. A note that
        // touches it pushes it later, so notes 0 to 2 and 2 to 4 share one stretch.
        if (points.size() > 1 && !isBefore(points.back().time, note.start)) {
            points.back().time = std::max(points.back().time, note.end);
        } else {
            putPoint(points, note.start, depth);
            points.push_back({note.end, 0, true});
        }
    }
    return points;
}

void addGateDevice(Channel& channel, const std::vector<GatedNote>& notes) {
    const Gate& gate = notes.back().gate;
    const double phase = phaseOf(gate);
    // A phase of 0.125 in a period of 0.5 gives an offset of 270: 0.375 / 0.5 * 360.
    const Stock::Params params{{"depth", gate.depth},
                               {"sync", 1},
                               {"beats", gate.period},
                               {"symmetry", gate.on / gate.period},
                               {"smoothing", 0},
                               {"phase", 0},
                               {"offset", phase == 0 ? 0 : (gate.period - phase) / gate.period * 360}};
    const PluginPtr device =
        stockDevice("Tremolo", PluginRole::audioFX, StockFX::newStock("tremolo", gateSource, params));
    channel.plugins.push_back(device);
    channel.automation.push_back(engineLane(stockTarget(device, "depth"), depthPoints(notes, gate.depth)));
}

// For each note, in the order given.
std::vector<bool> overlapFlags(const NoteRefs& notes) {
    std::vector<size_t> order(notes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    sortBy(order, [&](size_t index) { return notes[index]->start; });
    NoteRefs sorted;
    for (const size_t index : order) sorted.push_back(notes[index]);

    OverlapSweep sweep(sorted);
    std::vector<bool> flags(notes.size());
    for (size_t position = 0; position < order.size(); ++position)
        flags[order[position]] = sweep.isOverlapped(position);
    return flags;
}

}  // namespace

void endFaded(const NoteRefs& notes) {
    const NoteRefs sorted = byStartColumn(notes);
    OverlapSweep sweep(sorted);
    for (size_t position = 0; position < sorted.size(); ++position) {
        PlayedNote& note = *sorted[position];
        const Curve changes = changesInside(note);
        // base() of the reverse search is the step after the last audible one: levels 0.5, 0, 0
        // give the first 0. It is the end when the last step still sounds or there are no steps.
        const auto silence =
            std::find_if(changes.rbegin(), changes.rend(), [](Step step) { return step.value > 0; }).base();
        if (silence == changes.end() || note.level <= 0 || !sweep.isOverlapped(position)) continue;
        note.end = std::max(silence->beat, note.start);
        std::erase_if(note.levels, [&](Step step) { return !isBefore(step.beat, note.end); });
    }
}

void levelsToLanes(Track& track, const NoteRefs& notes, Record& rec) {
    Channel& channel = *track.channel;
    const std::vector<bool> overlapped = overlapFlags(notes);
    Curve volumes{{0, channel.volume}};
    std::vector<GatedNote> gated;

    for (size_t index = 0; index < notes.size(); ++index) {
        const PlayedNote& note = *notes[index];
        const Curve changes = changesInside(note);
        if (note.level <= 0) continue;
        if (std::ranges::all_of(changes, [&](Step step) { return sameValue(step.value, note.level); })) continue;
        // A lane would also change the notes that sound at the same time, so the loss is just
        // counted.
        if (overlapped[index]) {
            rec.inc(keyOf(Case::levelsLost, track.name));
        } else if (const auto gate = regularGate(note, changes);
                   gate && (gated.empty() || isSameGate(gated.back().gate, *gate))) {
            gated.push_back({note.start, note.end, *gate});
        } else {
            // Levels count relative to the note's own: at channel volume 0.8, a drop from 0.5 to
            // 0.25 gives 0.4. The point at the note's end restores the channel volume for what
            // follows.
            for (const auto [beat, level] : changes) volumes.push_back({beat, channel.volume * level / note.level});
            volumes.push_back({note.end, channel.volume});
            rec.inc(keyOf(Case::chop, track.name), std::ssize(changes));
        }
    }
    if (volumes.size() > 1) channel.automation.push_back(engineLane({.kind = AutoKind::volume}, heldPoints(volumes)));
    if (gated.empty()) return;
    addGateDevice(channel, gated);
    append(rec.gates[keyOf(Case::gate, track.name)], gated);
}

}  // namespace trell::Tracker
