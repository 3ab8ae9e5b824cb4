/*
 * Converts reverb settings between Live's Reverb and Logic's ChromaVerb and SilverVerb. The shared
 * readings hold dry and wet as separate levels, decay in seconds, predelay in ms and size from 0
 * to 1. Damping is a ratio where 1 means none, and a filter edge that is off sits at the end of
 * the audible range. Helpers translate what the devices shape differently: Live's single input
 * band, its dry / wet mix and ChromaVerb's bent wet knob.
 */
#include "devices/stock/effects/Reverb.h"

#include "base/Collections.h"
#include "devices/stock/LiveLaws.h"
#include "devices/stock/effects/Band.h"

namespace trell::StockFX {
namespace {

// Live's room size runs on a logarithmic scale between these.
constexpr double smallestRoom = 0.222, largestRoom = 500;

// Live filters the input with one band, given as a centre and a width in octaves. Either edge can be switched off.
LiveValues inputFilter(const ParamView& p, LiveTarget& live) {
    constexpr double widest = 9;
    const double low = std::max(p["low_cut"], lowestHertz);
    const double high = p["high_cut"] > lowestHertz ? std::min(p["high_cut"], highestHertz) : lowestHertz;
    // Both switches are written in every case, but a frequency and width only when at least one
    // edge cuts.
    LiveValues values{{"BandLowOn", cutsLows(low)}, {"BandHighOn", cutsHighs(high)}};
    const auto addBand = [&](double centre, double octaves) {
        values.push_back({"BandFreq", live.clamp(centre, 50, 18000, "filter")});
        values.push_back({"BandWidth", live.clamp(octaves, 0.5, widest, "filter bandwidth")});
    };
    if (cutsLows(low) && cutsHighs(high)) {
        // Edges that meet or cross would give a width of zero or less, so the top is kept just
        // above the low edge. Normally 200 and 3200 Hz give a centre of 800 and a width of 4
        // octaves.
        const double top = std::max(high, 1.0001 * low);
        addBand(std::sqrt(low * top), std::log2(top / low));
    } else if (cutsLows(low)) {
        // With one edge in use, the band takes its full width and the centre moves half of that
        // away, so the edge lands on the cut. A low cut of 100 Hz puts the centre 4.5 octaves up,
        // near 2263 Hz.
        addBand(low * std::exp2(widest / 2), widest);
    } else if (cutsHighs(high)) {
        addBand(high / std::exp2(widest / 2), widest);
    }
    return values;
}

// ChromaVerb's wet knob bends below this level.
constexpr double wetKnee = 0.3;

// Both branches meet at the knee, as 0.3 * (0.3 + 0.7) is 0.3. A knob at 0.1 gives 0.08.
double wetOfKnob(double knob) { return knob < wetKnee ? knob * (knob + 0.7) : knob; }

// The inverse of wetOfKnob, from solving its quadratic below the knee: 0.08 gives (0.9 - 0.7) / 2
// = 0.1. Zero, negative and NaN levels give 0.
double knobOfWet(double wet) {
    if (finiteOr(wet, 0) <= 0) return 0;
    return wet < wetKnee ? (std::sqrt(4 * wet + 0.49) - 0.7) / 2 : wet;
}

constexpr double silverVerbLargestRoom = 200;

}  // namespace

Readings reverbFromLive(const LiveSource& live) {
    // The diffusion level stands for the whole wet level; the reflection level is only compared
    // with it.
    const double diffusion = live.value("MixDiffuse", 1);
    if (std::abs(live.value("MixReflect", 1) - diffusion) > 0.001) {
        live.warn("Reverb reflection / diffusion levels not converted");
    }
    if (whole(live.value("SizeSmoothing", 2)) != 2) live.warn("Reverb size smoothing not converted");

    const ReverbLevels levels = reverbLevelsFromLive(live.value("MixDirect", 0.55), diffusion);
    // The lower bound keeps the logarithm for the size at 0 or above. A room of 100 reads as about
    // 0.79.
    const double room = std::max(live.value("RoomSize", 100), smallestRoom);
    const double centre = live.value("BandFreq", 830);
    // Half the width lies on each side of the centre: 4 octaves around 800 Hz gives a ratio of 4,
    // so edges at 200 and 3200 Hz, the reverse of inputFilter.
    const double edgeRatio = std::exp2(live.value("BandWidth", 5.85) / 2);
    // A shelf that is off reads as ratio 1, whatever its gain says. Modulation depth is scaled by
    // a quarter, so Live's 4 is full depth.
    return {
        {"dry", levels.dry},
        {"wet", levels.wet},
        {"decay", live.value("DecayTime", 1200) / 1000},
        {"predelay", live.value("PreDelay", 2.5)},
        {"size", std::log(room / smallestRoom) / std::log(largestRoom / smallestRoom)},
        {"width", live.value("StereoSeparation", 100) / 100},
        {"freeze", live.value("FreezeOn", 0)},
        {"damp_hi_freq", live.value("ShelfHiFreq", 4500)},
        {"damp_hi_ratio", live.on("ShelfHighOn") ? live.value("ShelfHiGain", 0.7) : 1},
        {"damp_lo_freq", live.value("ShelfLoFreq", 90)},
        {"damp_lo_ratio", live.on("ShelfLowOn") ? live.value("ShelfLoGain", 0.75) : 1},
        {"mod_depth", live.on("ChorusOn") ? std::min(0.25 * live.value("SizeModDepth", 0.02), 1.0) : 0},
        {"mod_rate", live.value("SizeModFreq", 0.02)},
        {"low_cut", live.on("BandLowOn") ? centre / edgeRatio : lowestHertz},
        {"high_cut", live.on("BandHighOn") ? centre * edgeRatio : highestHertz},
    };
}

LiveValues reverbLiveValues(const ParamView& p, LiveTarget& live) {
    const ReverbMix mix = liveReverbMix(p["dry"], p["wet"]);
    if (mix.error > 1) live.approximated("dry / wet levels (Live's dry is at most 0 dB, its wet gain -30 … +6 dB)");
    const double highRatio = p["damp_hi_ratio"];
    const double lowRatio = p["damp_lo_ratio"];
    if (highRatio > 1.001 || lowRatio > 1.001) live.approximated("damping above 1 (longer decay) as none");

    // Predelay, damping and modulation depth are first brought to the near limit, so a plain 0 or
    // 1 does not reach clamp as out of range. Both wet levels get the same gain, which is what
    // reverbFromLive expects. A size of 0.5 gives a room of about 10.5, the geometric middle of
    // the scale.
    LiveValues values{
        {"PreDelay", live.clamp(std::max(p["predelay"], 0.5), 0.5, 250, "predelay")},
        {"DecayTime", live.clamp(p["decay"] * 1000, 200, 60000, "decay")},
        {"RoomSize", smallestRoom * std::pow(largestRoom / smallestRoom, live.clamp(p["size"], 0, 1, "size"))},
        {"StereoSeparation", live.clamp(p["width"] * 100, 0, 120, "width")},
        {"FreezeOn", p.on("freeze")},
        {"MixDirect", mix.fraction},
        {"MixReflect", mix.gain},
        {"MixDiffuse", mix.gain},
        {"ShelfHighOn", highRatio < 0.999},
        {"ShelfHiFreq", live.clamp(p["damp_hi_freq"], 20, 16000, "damping")},
        {"ShelfHiGain", live.clamp(std::min(highRatio, 1.0), 0.2, 1, "damping")},
        {"ShelfLowOn", lowRatio < 0.999},
        {"ShelfLoFreq", live.clamp(p["damp_lo_freq"], 20, 15000, "damping")},
        {"ShelfLoGain", live.clamp(std::min(lowRatio, 1.0), 0.2, 1, "damping")},
        {"ChorusOn", p["mod_depth"] > 1e-6},
        {"SizeModDepth", live.clamp(std::max(4 * p["mod_depth"], 0.01), 0.01, 4, "modulation")},
        {"SizeModFreq", live.clamp(p["mod_rate"], 0.01, 8, "modulation rate")},
    };
    append(values, inputFilter(p, live));
    return values;
}

Params chromaVerbFromLogic(const LogicSource& logic) {
    using namespace ChromaVerbSlot;
    if (logic.on(predelaySync) || logic.on(decaySync)) {
        logic.warn("ChromaVerb: tempo-synced predelay / decay not converted (read as ms / s)");
    }
    // The wet knob goes through its curve, after negative values are cut to 0. Each filter edge
    // counts only if the EQ and its own switch are both on.
    return {
        {"dry", logic.percent(dry)},
        {"wet", wetOfKnob(std::max(logic.percent(wet), 0.0))},
        {"predelay", logic[predelay]},
        {"decay", logic[decay]},
        {"size", logic.percent(size)},
        {"density", logic.percent(density)},
        {"width", logic.percent(width)},
        {"freeze", flag(logic.on(freeze))},
        {"mod_depth", logic.percent(modDepth)},
        {"mod_rate", logic[modRate]},
        {"damp_lo_freq", logic[lowDampFreq]},
        {"damp_lo_ratio", logic[lowDampRatio]},
        {"damp_hi_freq", logic[highDampFreq]},
        {"damp_hi_ratio", logic[highDampRatio]},
        {"low_cut", logic.on(eqOn) && logic.on(lowCutOn) ? logic[lowCut] : lowestHertz},
        {"high_cut", logic.on(eqOn) && logic.on(highCutOn) ? logic[highCut] : highestHertz},
    };
}

void chromaVerbLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace ChromaVerbSlot;
    logic[dry] = logic.clamp(p["dry"] * 100, 0, 100, "dry");
    // The level is turned back into a knob position before it is scaled to percent.
    logic[wet] = logic.clamp(knobOfWet(p["wet"]) * 100, 0, 100, "wet");
    logic[predelay] = logic.clamp(p["predelay"], 0, 999, "predelay");
    logic[decay] = logic.clamp(p["decay"], 0.25, 100, "decay");
    // Both syncs go off, so that the values above are read as ms and s.
    logic[predelaySync] = logic[decaySync] = 0;
    logic[size] = logic.clamp(p["size"] * 100, 0, 100, "size");
    logic[density] = logic.clamp(p["density"] * 100, 0, 100, "density");
    logic[width] = logic.clamp(p["width"] * 100, 0, 150, "width");
    logic[freeze] = flag(p.on("freeze"));
    logic[modDepth] = logic.clamp(p["mod_depth"] * 100, 0, 100, "modulation depth");
    logic[modRate] = logic.clamp(p["mod_rate"], 0.1, 10, "modulation speed");
    logic[lowDampFreq] = clampAudible(logic, p["damp_lo_freq"], "damping");
    logic[highDampFreq] = clampAudible(logic, p["damp_hi_freq"], "damping");
    // The ratios are not written, only compared with what the target already holds; a difference
    // above 0.01 raises the note.
    if (std::abs(p["damp_lo_ratio"] - logic[lowDampRatio]) > 0.01 ||
        std::abs(p["damp_hi_ratio"] - logic[highDampRatio]) > 0.01) {
        logic.approximated("damping ratios left at Logic's (Logic 13 replaces written ones)");
    }
    // The EQ switch governs both cuts, so it stays on even when neither is used.
    logic[eqOn] = 1;
    logic[lowCutOn] = flag(cutsLows(p["low_cut"]));
    // An unused cut is parked at the end of the range, where it reads back as no cut.
    logic[lowCut] = cutsLows(p["low_cut"]) ? clampAudible(logic, p["low_cut"], "low cut") : lowestHertz;
    logic[highCutOn] = flag(cutsHighs(p["high_cut"]));
    logic[highCut] = cutsHighs(p["high_cut"]) ? clampAudible(logic, p["high_cut"], "high cut") : highestHertz;
}

Params silverVerbFromLogic(const LogicSource& logic) {
    using namespace SilverVerbSlot;
    // Settings without a wet slot have one mix knob, and dry is then the remainder: a mix of 30 %
    // gives dry 0.7 and wet 0.3.
    const bool oneMixKnob = !logic.holds(wet);
    const double size = logic[room] / silverVerbLargestRoom;
    // Decay is estimated from size and density: 0.5 and 50 % give 0.2 + 0.5 * 4.8 * 0.5 = 1.4 s. A
    // missing modulation switch counts as on.
    return {
        {"dry", oneMixKnob ? 1 - logic.percent(mix) : logic.percent(dry)},
        {"wet", logic.percent(oneMixKnob ? mix : wet)},
        {"predelay", logic[predelay]},
        {"size", size},
        {"high_cut", logic[highCut]},
        {"low_cut", logic[lowCut]},
        {"density", logic.percent(density)},
        {"decay", std::max(0.2 + size * 4.8 * logic.percent(density), 0.2)},  // it has no knob for this
        {"mod_rate", logic[modRate]},
        {"mod_depth", !logic.holds(modOn) || logic.on(modOn) ? logic[modDepth] : 0},
        {"width", 1},
        {"damp_lo_ratio", 1},
        {"damp_hi_ratio", 1},
    };
}

void silverVerbLogicParams(const ParamView& p, LogicTarget& logic) {
    using namespace SilverVerbSlot;
    // The mix slot gets the wet level as well, matching the two places silverVerbFromLogic may
    // read it from.
    logic[mix] = logic.clamp(p["wet"] * 100, 0, 100, "mix");
    logic[dry] = logic.clamp(p["dry"] * 100, 0, 100, "dry");
    logic[wet] = logic.clamp(p["wet"] * 100, 0, 100, "wet");
    logic[predelay] = logic.clamp(p["predelay"], 0, 200, "predelay");
    // Sizes below 0.05 end at the smallest room, 10. Decay has no slot, so on reading back it
    // follows from this and the density.
    logic[room] = logic.clamp(p["size"] * silverVerbLargestRoom, 10, silverVerbLargestRoom, "room size");
    logic[highCut] = logic.clamp(p["high_cut"], 1200, 12000, "high cut");
    logic[lowCut] = logic.clamp(p["low_cut"], 20, 6000, "low cut");
    logic[density] = logic.clamp(p["density"] * 100, 0, 100, "density");
    logic[modRate] = logic.clamp(p["mod_rate"], 0.1, 100, "modulation rate");
    logic[modDepth] = logic.clamp(p["mod_depth"], 0, 1, "modulation intensity");
    logic[modOn] = flag(p["mod_depth"] > 0);
}

}  // namespace trell::StockFX
