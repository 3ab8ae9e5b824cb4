/*
 * Converts phaser and flanger settings between Live's one device and three Logic devices. The
 * shared readings describe a sweep both by its edges in Hz and by a depth from 0 to 1, and a
 * target uses whichever it has a setting for. The sign of the mix says whether the wet signal is
 * inverted. Logic's Phaser and Microphaser share the helpers for rate, feedback and sync, while
 * the Flanger has its own slots.
 */
#include "devices/stock/effects/Phaser.h"

#include <fmt/format.h>

#include "devices/stock/effects/Band.h"
#include "devices/stock/effects/Lfo.h"

namespace trell::StockFX {
namespace {

constexpr int phaserMode = 0, flangerMode = 1, doublerMode = 2;

// The range at full amount, half of it on each side of the centre.
constexpr double fullSweepOctaves = 8;

// A sweep on a logarithmic scale: 100 to 1600 Hz has its centre at 400 and spans 4 octaves, a
// depth of 0.5. A ceiling below the floor gives depth 0.
struct Sweep {
    double floor;
    double ceiling;

    // Edges below 1 Hz are raised to 1, which keeps the ratio and its logarithm finite. With 1.0
    // as the first argument, NaN becomes 1 too.
    Sweep(double low, double high) : floor(std::max(1.0, low)), ceiling(std::max(1.0, high)) {}
    double centre() const { return std::sqrt(floor * ceiling); }
    double depth() const { return std::clamp(std::log2(ceiling / floor) / fullSweepOctaves, 0.0, 1.0); }
};

// While the LFO is synced, its slot holds no rate in Hz.
double readRate(const LogicSource& logic, size_t rate, size_t sync, std::string_view what) {
    // The slot is trusted as Hz only with sync off; otherwise the device's default for the same
    // slot stands in.
    if (!logic.on(sync)) return logic[rate];
    logic.warn(fmt::format("{}: tempo-synced {} not converted (default rate)", logic.device.name, what));
    return logic.device.defaults[rate];
}

// What the Phaser and the Microphaser have in common.
Params readPhaser(const LogicSource& logic, Params own) {
    using namespace PhaserSlot;
    // Feedback below 0 is cut to 0 here, whereas flangerFromLogic keeps its sign.
    own.insert({{"flanger", 0},
                {"rate", readRate(logic, rate, sync, "LFO")},
                {"feedback", std::clamp(logic.percent(feedback), 0.0, 1.0)}});
    return own;
}

void writePhaser(const ParamView& p, LogicTarget& logic) {
    using namespace PhaserSlot;
    logic[rate] = logic.clamp(p["rate"], 0, 10, "rate");
    logic[feedback] = logic.clamp(p["feedback"] * 100, 0, 100, "feedback");
    // Sync must be off, or readRate would pass over the rate just written.
    logic[sync] = 0;
    if (p.on("flanger")) logic.approximated("flanger as a phaser");
}

}  // namespace

Readings phaserFromLive(const LiveSource& live) {
    const int mode = whole(live.value("Mode", phaserMode));
    if (mode == doublerMode) live.warn("approximated: Phaser-Flanger Doubler mode as a flanger");
    if (live.on("Modulation_Sync")) live.warn("Phaser-Flanger synced LFO not converted (its Hz rate is used)");

    // Doubler counts as a flanger too, since its number is the higher one.
    const bool flanger = mode >= flangerMode;
    const double amount = live.value("Modulation_Amount", 0.75);
    const double centre = live.value("CenterFrequency", 400);
    // Amount 0.75 reaches 3 octaves each way, a factor of 8: a centre of 400 Hz gives 50 to 3200
    // Hz.
    const double reach = std::exp2(fullSweepOctaves / 2 * amount);
    const double wet = live.value("DryWet", 1) * (live.on("InvertWet") ? -1 : 1);
    // Each notch takes two stages, so 2 notches read as 4. phaserLiveValues undoes this and the
    // halved mix.
    return {
        {"flanger", flag(flanger)},
        {"rate", live.value("Modulation_Frequency", 0.15)},
        {"depth", amount},
        {"floor", centre / reach},
        {"ceiling", centre * reach},
        {"stages", 2 * live.value("Notches", 2)},
        {"feedback", live.value("Feedback", 0)},
        {"mix", flanger ? wet : wet / 2},  // Live's fully wet phaser is an even mix
        {"phase", wrap360(live.value("Modulation_PhaseOffset", 0))},
    };
}

LiveValues phaserLiveValues(const ParamView& p, LiveTarget& live) {
    const bool flanger = p.on("flanger");
    // Logic's Phaser is set by its edges, so its amount is worked out from them; other sources
    // give the depth directly.
    const bool bySweep = !flanger && p.stock().source == "logic.Phaser";
    const double wet = std::abs(p["mix"]);
    if (flanger && p["feedback"] < -1e-6) live.approximated("negative feedback as positive");
    if (bySweep) live.approximated("sweep range as centre and amount");
    // The small margin keeps rounding in an exact 50 % from raising a note.
    if (!flanger && wet > 0.500001) live.approximated("output mix above 50 % as 100 %");

    const Sweep sweep(p["floor"], p["ceiling"]);
    // Size and sign of the mix part ways here: a phaser mix of -0.4 becomes DryWet 0.8 with
    // InvertWet on, a flanger mix of -0.4 becomes 0.4 with InvertWet on.
    return {
        {"Mode", flanger ? flangerMode : phaserMode},
        {"Modulation_Frequency", live.clamp(p["rate"], 0.01, 40, "rate")},
        {"Modulation_Amount", live.clamp(bySweep ? sweep.depth() : p["depth"], 0, 1, "amount")},
        {"Modulation_Sync", false},
        {"Feedback", live.clamp(std::abs(p["feedback"]), 0, 0.99, "feedback")},
        {"Notches", std::clamp(whole(p["stages"] / 2), 1, 42)},
        {"CenterFrequency", live.clamp(sweep.centre(), 70, 18500, "centre")},
        {"DryWet", live.clamp(flanger ? wet : 2 * wet, 0, 1, "mix")},
        {"InvertWet", p["mix"] < -1e-6},
        {"Modulation_PhaseOffset", wrap360(p["phase"])},
        {"Modulation_Spin", 0.0},
        {"Modulation_SpinEnabled", false},
        {"Modulation_EnvelopeAmount", 0.0},
    };
}

Params phaserFromLogic(const LogicSource& logic) {
    using namespace PhaserSlot;
    // The depth is derived as well, for targets that have an amount or intensity in place of
    // edges.
    return readPhaser(logic, {{"floor", logic[sweepFloor]},
                              {"ceiling", logic[sweepCeiling]},
                              {"depth", Sweep(logic[sweepFloor], logic[sweepCeiling]).depth()},
                              {"stages", logic[stages]},
                              {"phase", wrap360(logic[phase])},
                              {"mix", logic.percent(mix)}});
}

void phaserLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace PhaserSlot;
    writePhaser(p, logic);
    logic[sweepFloor] = clampAudible(logic, p["floor"], "sweep floor");
    logic[sweepCeiling] = clampAudible(logic, p["ceiling"], "sweep ceiling");
    logic[stages] = std::clamp(whole(p["stages"]), 4, 12);
    // The shared phase runs from 0 to 360, Logic's from -180: 270 is written as -90.
    logic[phase] = wrap180(p["phase"]);
    logic[mix] = logic.clamp(p["mix"] * 100, -100, 100, "output mix");
}

Params microphaserFromLogic(const LogicSource& logic) {
    // There is no mix slot to read, so an even mix is given. No edges are given either, only the
    // depth.
    return readPhaser(logic, {{"depth", logic.percent(PhaserSlot::intensity)}, {"mix", 0.5}});
}

void microphaserLogicParams(const ParamView& p, LogicTarget& logic) {
    writePhaser(p, logic);
    logic[PhaserSlot::intensity] = logic.clamp(p["depth"] * 100, 0, 100, "intensity");
}

Params flangerFromLogic(const LogicSource& logic) {
    using namespace FlangerSlot;
    return {
        {"flanger", 1},
        {"mix", logic.percent(mix)},
        {"depth", logic.percent(intensity)},
        {"rate", readRate(logic, rate, sync, "rate")},
        {"feedback", logic.percent(feedback)},
    };
}

void flangerLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace FlangerSlot;
    // The range starts at 0, so an inverted mix is written as 0, while feedback below keeps its
    // sign.
    logic[mix] = logic.clamp(p["mix"] * 100, 0, 100, "mix");
    logic[intensity] = logic.clamp(p["depth"] * 100, 0, 100, "intensity");
    logic[rate] = logic.clamp(p["rate"], 0, 20, "rate");
    logic[feedback] = logic.clamp(p["feedback"] * 100, -99, 99, "feedback");
    logic[sync] = 0;
}

}  // namespace trell::StockFX
