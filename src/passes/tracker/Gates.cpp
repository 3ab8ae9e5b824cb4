/*
 * Decides what plays an engine-made volume chop on the target, and words the to-do entries to
 * match. Where gateFits finds no device for the settings, the gate is removed and its open
 * stretches are drawn as steps in the volume lane. Reason's device has to stay on, so there the
 * gate also needs a track whose notes are all gated, this one or one split off from it; failing
 * that, it falls back to volume too.
 */
#include "passes/tracker/Gates.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/Text.h"
#include "devices/stock/LiveLaws.h"
#include "devices/stock/Values.h"
#include "devices/stock/effects/Lfo.h"
#include "devices/stock/reason/Alligator.h"
#include "passes/tracker/GateSplit.h"
#include "tracker/model/Curve.h"
#include "tracker/report/Wording.h"

namespace trell::Tracker {
namespace {

constexpr double tolerance = 1e-9;

// Live needs equal on and off parts and a rate that liveSyncIndex knows, while for Logic only the
// offset counts, up to 180°. A target without a case here gets volume automation.
bool gateFits(const Stock::Params& gate, DAWFormat target) {
    switch (target) {
        case DAWFormat::reason: return ReasonFX::gatorGate(gate).has_value();
        case DAWFormat::ableton:
            return std::abs(gate.at("symmetry") - 0.5) < tolerance && StockFX::liveSyncIndex(gate.at("beats"));
        case DAWFormat::logic: return gate.at("offset") <= 180 + tolerance;
        default: return false;
    }
}

std::string alligatorText(const ReasonFX::GatorGate& gate) {
    return fmt::format("an Alligator (gate 1 only, a pattern on {}, Resolution {}, Shift {}, filters off), on all the "
                       "time: every note "
                       "of this track is chopped{}",
                       gate.pattern.name, ReasonFX::gatorResNames[gate.resolution], gate.shift,
                       gate.accentsSteps() ? fmt::format("; {}", ReasonFX::gatorAccentNote) : "");
}

// For a gate that fits.
std::string gateDevice(const Stock::Params& gate, DAWFormat target) {
    // gateFits has already found that gatorGate gives a value for these settings, so it is read
    // unchecked.
    if (target == DAWFormat::reason) return alligatorText(*ReasonFX::gatorGate(gate));
    const std::string offset = gate.at("offset") > tolerance ? fmt::format(", offset {:.0f}°", gate.at("offset")) : "";
    if (target == DAWFormat::logic) {
        return fmt::format("a Tremolo (Smoothing 0, Symmetry {:.0f} %{})", gate.at("symmetry") * 100, offset);
    }
    // Depth 0 gives a lift of 1, which is no change in level, and depth 1 gives 1 + tremoloLift.
    const double depth = std::clamp(gate.at("depth"), 0.0, 1.0);
    const double lift = 1 + StockFX::tremoloLift * depth / ((1 - depth) * StockFX::tremoloLift + 1);
    return fmt::format(
        "an Auto Pan-Tremolo (Tremolo, square shape{}; its on-part plays {:.1f} dB above the note, Live's tremolo law)",
        offset, StockFX::level(lift));
}

// What the entry says before it names the device.
std::string headOf(const Todo& entry) { return entry.problem.substr(0, entry.problem.find(Wording::playedBy)); }

std::vector<TodoPtr> tremoloEntries(const TrackTarget& on) {
    std::vector<TodoPtr> entries = on.entries(Wording::gateWhat);
    // Gate entries that do not name the tremolo are left out, so the callers do not reword them.
    std::erase_if(entries,
                  [](const TodoPtr& entry) { return !containsText(entry->problem, Wording::playedByTremolo); });
    return entries;
}

// Each cycle is a point at the channel's volume and, after the on-part, one lowered by the depth.
// With beats 0.5, symmetry 0.5, depth 1 and volume 0.8, a stretch from 0 to 1 gives 0.8 at 0, 0 at
// 0.25, 0.8 at 0.5, 0 at 0.75 and a closing 0.8 at 1.
void gateToVolume(Channel& channel, const Stock::Params& gate, const Stretches& open) {
    const double beats = gate.at("beats");
    const double onBeats = beats * gate.at("symmetry");
    AutomationPtr lane = laneOfKind(channel, AutoKind::volume);
    if (!lane) lane = channel.automation.emplace_back(engineLane({.kind = AutoKind::volume}, {{0, channel.volume}}));

    Curve steps;
    for (const AutoPoint& point : lane->points) steps.push_back({point.time, point.value});
    Budget budget(Limits::laneSamples, "points of volume automation");
    for (const auto [start, until] : open) {
        // The loop below would never end on an infinite stretch, so one that the lane never closes
        // gets no cycles, just a point at its start.
        const double end = std::isfinite(until) ? until : start;
        // Spent before the points are made, at two for each cycle: 4 beats at 0.5 beats a cycle
        // cost 16.
        budget.spend(2 * (end - start) / beats);
        // Each beat is worked out from the stretch's start, not from the beat before, so rounding
        // errors do not add up over a long stretch.
        for (double cycle = 0; isBefore(start + cycle * beats, end); ++cycle) {
            const double beat = start + cycle * beats;
            steps.push_back({beat, channel.volume});
            if (isBefore(beat + onBeats, end))
                steps.push_back({beat + onBeats, channel.volume * (1 - gate.at("depth"))});
        }
        steps.push_back({end, channel.volume});
    }
    lane->points = heldPoints(std::move(steps));
}

void replaceByVolume(const TrackTarget& on, const PluginPtr& gate) {
    // Read before the gate goes, because remove also erases the lane that the stretches come from.
    // The gate's settings stay readable afterwards through the caller's pointer.
    const auto open = openStretches(*on.track.channel, gate);
    on.remove(gate);
    if (open) gateToVolume(*on.track.channel, gate->stock->params, *open);
    for (const TodoPtr& entry : on.entries(Wording::gateWhat)) {
        *entry = on.writesVolumeLanes()
                     ? Todo{on.track.name, "track", "gate",
                            fmt::format("{}:{} (a tremolo or gate at that rate would replace it)", headOf(*entry),
                                        Wording::writtenAsVolume)}
                     : Todo{on.track.name, "track", "gate",
                            fmt::format("{}: not{} ({}; a tremolo or gate at that rate would play it)", headOf(*entry),
                                        Wording::writtenAsVolume, Wording::noTrackAutomation),
                            Wording::drawVolumeAgain};
    }
}

// An Alligator cannot be switched on and off, so the gated notes need a track on which it is always on.
// False when they cannot have one.
bool leaveOn(const TrackTarget& on, const PluginPtr& gate, const std::string& device) {
    const auto open = openStretches(*on.track.channel, gate);
    if (!open) return false;
    const Coverage coverage = coverageOf(on.track, *open);
    if (coverage == Coverage::all) {
        // No note lies outside the open stretches, so the gate can lose its lane and stay on
        // without chopping a note that it should not.
        on.removeLanesOf(gate);
        for (const TodoPtr& entry : tremoloEntries(on))
            entry->problem = fmt::format("{}{} {}", headOf(*entry), Wording::playedBy, device);
    } else if (coverage == Coverage::some) {
        const TrackPtr gated = splitGate(on, gate, *open);
        for (const TodoPtr& entry : tremoloEntries(on)) {
            // The entry follows the notes to the new track. From here on, entries() no longer
            // finds it under the old track's name.
            entry->track = gated->name;
            entry->problem =
                fmt::format("{} on \"{}\": moved to this track (the track's other notes play without it), played by {}",
                            headOf(*entry), on.track.name, device);
        }
    }
    // On either way to false the track is still unchanged, so prepareGate can go on to draw the
    // volume steps from the gate's lane.
    return coverage != Coverage::unusable;
}

}  // namespace

void prepareGate(const TrackTarget& on, const PluginPtr& gate) {
    if (!gateFits(gate->stock->params, on.target.format)) return replaceByVolume(on, gate);
    const std::string device = gateDevice(gate->stock->params, on.target.format);
    // Here the gate keeps its lane and only the wording of its entries changes.
    if (on.target.format != DAWFormat::reason) {
        for (const TodoPtr& entry : tremoloEntries(on)) {
            replaceFirst(entry->problem, Wording::playedByTremolo, fmt::format("{} {}", Wording::playedBy, device));
        }
    } else if (!leaveOn(on, gate, device)) {
        replaceByVolume(on, gate);
    }
}

}  // namespace trell::Tracker
