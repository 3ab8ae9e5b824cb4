/*
 * Converts arpeggiators between the neutral parameters and what Live, Logic and Reason's Dual
 * Arpeggio store. Reading maps the stored order and rate back through tables, falls back to Up or
 * a sixteenth where there is no match, and warns about settings that have no neutral form. Writing
 * clamps values to the device's limits, takes the nearest synced rate from ArpRates and collects
 * notes on what changed. Live can also be written with a free rate, while Logic and Reason get a
 * synced one in every case.
 */
#include "devices/stock/notes/Arpeggiator.h"

#include "base/Collections.h"
#include "devices/stock/notes/ArpRates.h"

namespace trell::StockFX {
namespace {

// The neutral "order" parameter holds these numbers, so asPlayed is 3. Reordering the names would
// change the meaning of parameters that already hold an order.
enum Order { up, down, upDown, asPlayed, atRandom };

// Each neutral order, and what a device stores for it.
using OrderTable = std::span<const std::pair<int, int>>;
constexpr std::pair<int, int> liveOrders[] = {{up, 0}, {down, 1}, {upDown, 2}, {asPlayed, 13}, {atRandom, 15}};
constexpr std::pair<int, int> logicOrders[] = {{up, 0}, {down, 1}, {upDown, 2}, {asPlayed, 5}, {atRandom, 4}};
// There is no entry for asPlayed, so storedOrder finds none and reasonArpProps reports the change
// to Up.
constexpr std::pair<int, int> reasonOrders[] = {{up, 0}, {down, 1}, {upDown, 2}, {atRandom, 3}};

// Searches the table backwards, by the device's number: Live's 13 gives asPlayed, while a number
// outside the table gives none and leaves the fallback to the caller.
std::optional<int> neutralOrder(OrderTable orders, double stored) {
    for (const auto& [order, deviceOrder] : orders) {
        if (deviceOrder == whole(stored)) return order;
    }
    return std::nullopt;
}

std::optional<int> storedOrder(OrderTable orders, const ParamView& p) { return lookUp(orders, whole(p["order"])); }

constexpr double usualRate = 8;  // Hz
constexpr double usualMilliseconds = 1000 / usualRate;
constexpr int octave = 12;
// liveSixteenthRate is the index of 1/4 beat in liveArpRates and has to move with that table.
constexpr int liveSixteenthRate = 6, liveMostOctaves = 9, logicMostOctaves = 4;

namespace Slot {
constexpr size_t latch = 2, rate = 4, unknownSwitch = 5, order = 6, octaves = 9, octavingMode = 10, noteLength = 15;
}
constexpr int inversionsMode = 1;

namespace DualArpeggio {
// sixteenthRate is the index of 0.25 in reasonArpRates. The controls for transpose and shift are
// stored with an offset, so 24 and 16 are the values that change nothing.
constexpr int sixteenthRate = 15, mostOctaves = 4, noTranspose = 24, noShift = 16;
// Its gate control runs from the one to the other on an exponential law. Both are percent of the step.
constexpr double shortestGate = 25, longestGate = 400;
}  // namespace DualArpeggio

int writtenOctaves(const ParamView& p, int most, Notes& notes) {
    const int octaves = std::clamp(whole(p["octaves"]), 1, most);
    // Comparing with the unrounded value reports fractions as well as values out of range. With a
    // limit of 4, both 6 and 2.5 are noted. A value that is not finite counts as 0 here, which
    // differs from any result, so it is noted too.
    if (std::abs(finiteOr(p["octaves"], 0) - octaves) > 1e-6) notes.clamped("octaves");
    return octaves;
}

// The result is in the application's own form: a code such as 1.004 for Logic, an index for the
// others. A free rate is first turned into beats at this bpm.
double syncedRate(const ParamView& p, std::string_view application, double bpm, Notes& notes) {
    const ArpRate chosen = arpRate(application, arpStepBeats(p, bpm));
    if (const auto note = arpNote(p, chosen.beats, bpm)) notes.approximated(*note);
    return chosen.rate;
}

// Gives one entry, either the synced index or the free time, so the other name is absent from the
// written values. Live's free rate is a period in milliseconds: 8 Hz becomes 1000 / 8 = 125. A
// rate of 0 or less would have no period and takes the usual one.
LiveValue liveTiming(const ParamView& p, LiveTarget& live) {
    if (p.on("sync")) return {"SyncedRate", whole(syncedRate(p, "ableton", live.context.bpm, live))};
    const double rate = finiteOr(p["rate"], 0);
    return {"FreeRate", live.clamp(rate > 0 ? 1000 / rate : usualMilliseconds, 10, 1000, "rate")};
}

void reportDualArpeggioLosses(const NamedSource& reason) {
    using namespace DualArpeggio;
    if (reason.off("Arpeggio On 1")) reason.warn("Dual Arpeggio arpeggio 1 is off: read as on");
    if (reason.on("Arpeggio On 2")) reason.warn("Dual Arpeggio's second arpeggio not converted");
    // The fallbacks for transpose and shift are their neutral values, so a patch without these
    // controls does not cause a warning.
    if (reason.on("Pattern On 1") || reason.on("Arp Steps On 1") || reason.on("Repeat 1") ||
        reason.on("Velocity On 1") || whole(reason.value("Transpose 1", noTranspose)) != noTranspose ||
        whole(reason.value("Shift Step 1", noShift)) != noShift) {
        reason.warn("Dual Arpeggio pattern / steps / repeat / velocity / transpose / shift not converted");
    }
}

}  // namespace

Readings arpFromLive(const LiveSource& live) {
    const auto isSet = [&](std::string_view name) { return whole(live.value(name, 0)) != 0; };
    const std::optional<int> order = neutralOrder(liveOrders, live.value("Mode", 0));
    // Negative steps count as none, which keeps the octave count below at 1 or more.
    const int steps = std::max(whole(live.value("TransposeSteps", 0)), 0);
    const bool inOctaves = whole(live.value("TransposeDistance", octave)) == octave;
    if (!order) live.warn("approximated: Arpeggiator style other than Up / Down / UpDown / Play Order / Random as Up");
    if (steps > 0 && !inOctaves) live.warn("Arpeggiator transposition steps other than octaves not converted");
    if (isSet("Retrigger") || isSet("RepeatCount") || isSet("Groove") || live.on("VelocitySwitch")) {
        live.warn("Arpeggiator retrigger / repeats / groove / velocity decay not converted");
    }

    const bool synced = !live.off("SyncState");
    const double milliseconds = live.value("FreeRate", usualMilliseconds);
    // Live counts the added transpositions, the neutral form counts octaves: 2 steps of 12
    // semitones read as 3 octaves, and steps of another distance as 1. The free time is used for
    // the rate only when sync is off and the time is above 0, which also avoids dividing by 0.
    // Gate goes from percent to a fraction.
    return {
        {"order", order.value_or(up)},
        {"sync", flag(synced)},
        {"beats", choice(liveArpRates, whole(live.value("SyncedRate", liveSixteenthRate)))},
        {"rate", !synced && milliseconds > 0 ? 1000 / milliseconds : usualRate},
        {"octaves", inOctaves ? steps + 1 : 1},
        {"gate", live.value("Gate", 100) / 100},
        {"latch", flag(live.on("Hold"))},
    };
}

// Live features without a neutral counterpart are written as 0 or false, so that they don't alter
// the pattern. Octaves go back to added steps, 3 becoming 2, with a distance of 12 semitones. An
// order missing from the table becomes 0, which is Up in Live.
LiveValues arpLiveValues(const ParamView& p, LiveTarget& live) {
    return {
        {"SyncState", p.on("sync")},
        liveTiming(p, live),
        {"Mode", storedOrder(liveOrders, p).value_or(0)},
        {"Gate", live.clamp(p["gate"] * 100, 1, 200, "gate")},
        {"Hold", p.on("latch")},
        {"TransposeSteps", writtenOctaves(p, liveMostOctaves, live) - 1},
        {"TransposeDistance", octave},
        {"TransposeMode", 0},
        {"Retrigger", 0},
        {"RepeatCount", 0},
        {"Groove", 0},
        {"PatternOffset", 0},
        {"VelocitySwitch", false},
        {"UseCurrentScale", false},
    };
}

Params arpFromLogic(const LogicSource& logic) {
    const std::optional<int> order = neutralOrder(logicOrders, logic[Slot::order]);
    if (!order) logic.warn("approximated: Arpeggiator note order Outside-In as Up");
    if (whole(logic[Slot::octavingMode]) == inversionsMode)
        logic.warn("Arpeggiator Octaving Mode Inversions not converted (octaves)");
    const double beats = logicArpBeats(logic[Slot::rate]);
    // The rate is a note length in Logic, so sync is on and "rate" just gets the usual value. A
    // number that logicArpBeats can't read comes back as 0 and becomes a sixteenth.
    return {
        {"order", order.value_or(up)},
        {"sync", 1},
        {"beats", beats > 0 ? beats : usualArpStep},
        {"rate", usualRate},
        {"octaves", std::clamp(whole(logic[Slot::octaves]), 1, logicMostOctaves)},
        {"gate", logic.percent(Slot::noteLength)},
        {"latch", flag(logic.on(Slot::latch))},
    };
}

// Writes these six slots and leaves the others as they came in the target. The octave count is
// stored as it is, without the subtraction that Live and Reason need.
void arpLogicParams(const ParamView& p, LogicTarget& logic) {
    logic[Slot::rate] = syncedRate(p, "logic", logic.bpm, logic);
    logic[Slot::latch] = flag(p.on("latch"));
    logic[Slot::unknownSwitch] = 0;
    logic[Slot::order] = storedOrder(logicOrders, p).value_or(0);
    logic[Slot::octaves] = writtenOctaves(p, logicMostOctaves, logic);
    logic[Slot::noteLength] = logic.clamp(p["gate"] * 100, 1, 150, "note length");
}

Stock arpFromReason(const ReasonProperties& properties, const Warn& warn) {
    using namespace DualArpeggio;
    const ParameterReader read = readerOf(properties);
    const NamedSource reason{read, warn};
    const double beats = choice(reasonArpRates, whole(reason.value("Rate 1", sixteenthRate)));
    // Shuffle has the entry -1 in the table, so it arrives here as a length below 0 and is
    // replaced by a sixteenth further down.
    if (beats <= 0) warn("approximated: Dual Arpeggio rate Shuffle as 1/16");
    reportDualArpeggioLosses(reason);

    // The control runs from 0 to 1, and the gate is 0.25 * 16^control: 0 gives a quarter of the
    // step, 0.5 the whole step and 1 four steps. The clamp keeps the result within those ends.
    const double gateControl = std::clamp(reason.value("Gate Length 1", 0.5), 0.0, 1.0);
    const Params params{
        {"order", neutralOrder(reasonOrders, reason.value("Direction 1", 0)).value_or(up)},
        {"sync", 1},
        {"beats", beats > 0 ? beats : usualArpStep},
        {"rate", usualRate},
        {"octaves", std::clamp(whole(reason.value("Octaves 1", 0)) + 1, 1, mostOctaves)},
        {"gate", shortestGate / 100 * std::pow(longestGate / shortestGate, gateControl)},
        {"latch", flag(reason.on("Hold"))},
    };
    return newStock("arpeggiator", "reason.DualArpeggio", params);
}

ReasonValues reasonArpProps(const Stock& stock, const Warn& warn, double bpm) {
    using namespace DualArpeggio;
    const ParamView p(stock);
    Notes notes;
    const std::optional<int> direction = storedOrder(reasonOrders, p);
    if (!direction)
        notes.approximated("arpeggiator order as played written as Up (the Dual Arpeggio has no such order)");
    // Clamping comes before the logarithm below, so the ratio is at least 1 and the control lands
    // between 0 and 1. This inverts arpFromReason: a gate of 2 is 200 percent, and log(8) /
    // log(16) gives 0.75.
    const double gate = notes.clamp(p["gate"] * 100, shortestGate, longestGate, "gate");
    ReasonValues values{
        {"On", 1},
        {"Arpeggio On 1", 1},
        {"Rate 1", syncedRate(p, "reason", bpm, notes)},
        {"Direction 1", direction.value_or(0)},
        {"Octaves 1", writtenOctaves(p, mostOctaves, notes) - 1},
        {"Gate Length 1", std::log(gate / shortestGate) / std::log(longestGate / shortestGate)},
        {"Repeat 1", 0},
        {"Arp Steps On 1", 0},
        {"Pattern On 1", 0},
        {"Velocity On 1", 0},
        {"Shift Step 1", noShift},
        {"Transpose 1", noTranspose},
        {"Low Key 1", 0},
        {"High Key 1", 127},
        {"Arpeggio On 2", 0},
        {"Hold", flag(p.on("latch"))},
    };
    // The rate and octave helpers add their notes while the list above is being built, so the
    // report has to follow it.
    notes.report(warn, "the Dual Arpeggio");
    return values;
}

}  // namespace trell::StockFX
