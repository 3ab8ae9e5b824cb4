/*
 * Converts both Logic delays to and from one set of delay parameters. The readers collect their
 * slots in a MonoDelay, whose params() writes each value to the left and the right alike. The
 * writers go the other way: writeLevels averages mix and feedback over the two sides, while note
 * length and time are taken from the left side alone.
 */
#include "devices/stock/effects/TapeDelay.h"

#include <fmt/format.h>

#include "devices/stock/DelayNote.h"
#include "devices/stock/effects/Band.h"

namespace trell::StockFX {
namespace {

namespace Slot = TapeDelaySlot;

// In beats.
constexpr double echoTimes[] = {3, 2, 4.0 / 3, 1.5, 1, 2.0 / 3, 0.75, 0.5, 1.0 / 3, 0.375, 0.25, 1.0 / 6};

struct MonoDelay {
    bool sync;
    double beats;
    double time;
    double feedback;
    double mix;
    // The two cuts default to the ends of the range, which echoFromLogic relies on because it sets
    // neither.
    double lowCut = lowestHertz;
    double highCut = highestHertz;

    Params params() const {
        // clang-format off
        return {{"sync", flag(sync)}, {"link", 1},
                {"beats_l", beats}, {"beats_r", beats},
                {"time_l", time}, {"time_r", time},
                {"feedback_l", feedback}, {"feedback_r", feedback},
                {"mix_l", mix}, {"mix_r", mix},
                {"crossfeed_l", 0}, {"crossfeed_r", 0},
                {"low_cut", lowCut}, {"high_cut", highCut}};
        // clang-format on
    }
};

// The mix is the wet share of the total, so 30 dry and 90 wet give 0.75. The overall level of such
// a pair is lost, hence the warning. Two levels of zero give 0 and avoid a division by zero.
double readMix(const LogicSource& logic) {
    const double total = logic[Slot::dry] + logic[Slot::wet];
    if (std::abs(total - 100) > 1) {
        logic.warn(fmt::format("approximated: {} dry / wet levels as a crossfade", logic.device.name));
    }
    return total > 1e-9 ? logic[Slot::wet] / total : 0;
}

// An older Logic stored it as a groove, with 50 for none.
double readDeviation(const LogicSource& logic) {
    if (logic.holds(Slot::last)) return logic[Slot::deviation];
    // On the groove scale 50 becomes 0 and 75 becomes 50, before the limits of DelayNote apply.
    return std::clamp((logic[Slot::deviation] / 50 - 1) * 100, DelayNote::leastDeviation, DelayNote::mostDeviation);
}

void writeLevels(const ParamView& p, LogicTarget& logic, size_t feedbackSlot) {
    // Sides of 0.2 and 0.4 give a mix of 0.3, written as 70 dry and 30 wet. The pair adds up to
    // 100, so readMix gets the same mix back without a warning.
    const double mix = (p["mix_l"] + p["mix_r"]) / 2;
    logic[Slot::dry] = logic.clamp((1 - mix) * 100, 0, 100, "dry");
    logic[Slot::wet] = logic.clamp(mix * 100, 0, 100, "wet");
    logic[feedbackSlot] = logic.clamp((p["feedback_l"] + p["feedback_r"]) / 2 * 100, 0, 100, "feedback");
}

}  // namespace

Params tapeDelayFromLogic(const LogicSource& logic) {
    const bool sync = logic.on(Slot::sync);
    // Zero beats means that there is no usable note, either because sync is off or because the
    // stored note is not positive. The time below then comes from its own slot.
    const double beats = sync && logic[Slot::note] > 0 ? DelayNote{logic[Slot::note], readDeviation(logic)}.beats() : 0;
    const double tempo = logic[Slot::tempo];
    // With a usable note the time follows from the tempo: one beat at 120 is 60000 / 120 = 500 ms.
    // The low cut is held at or below the high cut.
    const MonoDelay delay{.sync = sync,
                          .beats = beats,
                          .time = beats > 0 && tempo > 0 ? beats * 60000 / tempo : logic[Slot::time],
                          .feedback = logic.percent(Slot::feedback),
                          .mix = readMix(logic),
                          .lowCut = std::min(logic[Slot::lowCut], logic[Slot::highCut]),
                          .highCut = logic[Slot::highCut]};
    if (logic[Slot::flutterDepth] > 1e-6 || logic[Slot::lfoDepth] > 1e-6) {
        logic.warn("Tape Delay flutter / LFO not converted");
    }
    return delay.params();
}

void tapeDelayLogicParams(const ParamView& p, LogicTarget& logic) {
    writeLevels(p, logic, Slot::feedback);
    // Sync without a positive length has no note to write, so it is written as a free time.
    const bool sync = p.on("sync") && p["beats_l"] > 0;
    logic[Slot::sync] = flag(sync);
    if (sync) {
        const DelayNote length = delayNote(p["beats_l"]);
        logic[Slot::note] = length.note;
        logic[Slot::deviation] = length.deviation;
    }
    // The time is written for a synced delay too, next to its note.
    logic[Slot::time] = logic.clamp(p["time_l"], 0, 5000, "delay time");
    logic[Slot::highCut] = clampAudible(logic, p["high_cut"], "high cut");
    logic[Slot::lowCut] = clampAudible(logic, p["low_cut"], "low cut");
}

Params echoFromLogic(const LogicSource& logic) {
    constexpr double millisecondsPerBeat = 500;  // at 120 BPM
    const double beats = choice(echoTimes, roundHalfUp(logic[Slot::echoTime]));
    const MonoDelay delay{.sync = true,
                          .beats = beats,
                          .time = millisecondsPerBeat * beats,
                          .feedback = logic.percent(Slot::echoFeedback),
                          .mix = readMix(logic)};
    return delay.params();
}

void echoLogicParams(const ParamView& p, LogicTarget& logic) {
    writeLevels(p, logic, Slot::echoFeedback);
    // The slot takes the position in echoTimes, not the length: 1 beat is stored as 4.
    logic[Slot::echoTime] = nearest(echoTimes, p["beats_l"]);
}

}  // namespace trell::StockFX
