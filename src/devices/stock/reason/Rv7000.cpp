// RV7000, its Hall and its Plate algorithms, read through their measured curves and written back.
#include <cmath>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "devices/stock/reason/Knobs.h"
#include "devices/stock/reason/Parm.h"
#include "devices/stock/reason/ReasonFX.h"
#include "fmt/format.h"

namespace trell::ReasonFX {

namespace {

// Seconds for a decay knob of 0 to 126. Up to 124 the curve is a hyperbola whose pole lies beyond
// the knob's range; 125 and 126 leave it and have values of their own. Plate knob 96 gives 68.84 /
// 32.25 + 0.0508 = 2.19 s. `size` scales the Hall alone.
double rvDecayS(double knob, bool plate, double size) {
    if (knob >= 126) return plate ? 28.2 : size * 3.1;
    if (knob >= 125) return plate ? 20.5 : size * 1.57;
    return plate ? 68.84 / (128.25 - knob) + 0.0508 : size * (3.0616 / (126.85 - knob) + 0.00155);
}

// Knobs up to 20 don't damp at all. Above that the effect grows with the decay knob between 64 and
// 96: HF Damp 70 at decay 96 gives 1 / (0.0168 · 50 + 1) = 0.54.
double rvDampRatio(double knob, double decay) {
    const double k = 0.0112 + 0.0056 * std::clamp((decay - 64) / 32, 0.0, 1.0);
    return 1 / (k * std::max(knob - 20, 0.0) + 1);
}

// The inverse of rvDecayS. A time at or below the curve's floor keeps raw at -1 and ends as knob
// 0. For the Plate, 2 s gives 128.25 - 68.84 / 1.9492 = 92.9, so knob 93.
int64_t rvDecayValue(double seconds, bool plate, double size) {
    double raw = -1;
    if (plate) {
        if (seconds > 0.0508) raw = 128.25 - 68.84 / (seconds - 0.0508);
    } else {
        const double g = seconds - 0.00155 * size;
        if (g > 0) raw = 126.85 - 3.0616 * size / g;
    }
    const double rounded = roundHalfEven(raw);
    if (rounded <= 123) return std::max<int64_t>(0, clampToInteger<int64_t>(rounded, -1, 123));
    // Past 123 the formula can't be trusted to land on 125 or 126, so the candidates are compared
    // by the times they really give.
    if (seconds <= rvDecayS(124, plate, size)) return 124;
    // Distance is taken as a ratio, not in seconds. On the Plate 124 gives 16.25 s and 125 gives
    // 20.5 s: 18.3 s goes to 125, though 124 is nearer in seconds. A tie keeps the lower knob.
    const auto miss = [&](double knobValue) { return std::abs(std::log(seconds / rvDecayS(knobValue, plate, size))); };
    int64_t best = miss(125) < miss(124) ? 125 : 124;
    if (miss(126) < miss(static_cast<double>(best))) best = 126;
    return best;
}

// The inverse of rvDampRatio. Ratio 0.5 at decay knob 96 gives 1 / 0.0168 + 20 = 79.5 before
// knob(). The floor of 1e-6 keeps a ratio of 0 from dividing by zero.
int64_t rvHFDampValue(double ratio, double decayKnob) {
    if (ratio >= 0.999999999) return 0;
    const double k = 0.0112 + 0.0056 * std::clamp((decayKnob - 64) / 32, 0.0, 1.0);
    return knob((1 / std::max(ratio, 1e-6) - 1) / k + 20);
}

// The decay knob, or 127 for a frozen reverb, with a note where the decay is out of reach.
int64_t rvDecayKnob(const Stock& stock, bool plate, double room, std::vector<std::string>& notes) {
    if (param(stock, "freeze", 0) >= 0.5) return 127;
    const double decay = param(stock, "decay", 1.1);
    const int64_t n = rvDecayValue(decay, plate, room);
    const double reached = rvDecayS(static_cast<double>(n), plate, room);
    // Between the ends, the error of rounding to a knob goes unmentioned; a note is due when the
    // time lies beyond knob 0 or 126 by more than 5 ms. The Plate's knob 0 gives 0.59 s, so 0.3 s
    // gets one.
    if ((n == 0 && decay < reached - 0.005) || (n == 126 && decay > reached + 0.005)) {
        notes.push_back(fmt::format("decay {:g} s set to {:.2f} s (the RV7000 {}'s {} decay{})", decay, reached,
                                    plate ? "Plate" : "Hall", n == 0 ? "shortest" : "longest measured",
                                    plate ? "" : " at this size"));
    }
    return n;
}

int64_t rvDampKnob(const Stock& stock, int64_t decayKnob, std::vector<std::string>& notes) {
    const double damping = param(stock, "damp_hi_ratio", 1);
    const int64_t knob = rvHFDampValue(damping, static_cast<double>(decayKnob));
    // Without damping its frequency has no effect, so no note about it is due.
    if (damping >= 0.999999999) return knob;
    const double reached = rvDampRatio(static_cast<double>(knob), static_cast<double>(decayKnob));
    if (damping < reached - 0.005) {
        notes.push_back(fmt::format("high damping ratio {:g} set to {:.2f} (the RV7000's most HF Damp at this decay)",
                                    damping, reached));
    }
    const double frequency = param(stock, "damp_hi_freq", 4000);
    if (std::abs(frequency - 4000) > 1) {
        notes.push_back(fmt::format(
            "high damping frequency {:g} Hz taken as 4 kHz (the RV7000's HF Damp has no frequency)", frequency));
    }
    return knob;
}

void rvLosses(const Stock& stock, bool plate, std::vector<std::string>& notes) {
    std::vector<std::string> lost;
    if (const auto low = lookUp(stock.params, "damp_lo_ratio"); low && std::abs(*low - 1) > 1e-6) {
        lost.emplace_back("low damping");
    }
    // An absent depth counts as 1, so a Plate escapes this note only with a stored depth of 0,
    // which is what rv7000Stock gives it.
    if (plate && lookUp(stock.params, "mod_depth").value_or(1) > 1e-6) {
        lost.emplace_back("modulation (the Plate has none)");
    }
    const auto lowCut = lookUp(stock.params, "low_cut");
    const auto highCut = lookUp(stock.params, "high_cut");
    if ((lowCut && *lowCut > 20.000001) || (highCut && *highCut < 19999.999999)) lost.emplace_back("low / high cut");
    if (!lost.empty()) notes.push_back(join(lost, ", ") + " not carried over (the RV7000 is written with its EQ off)");
}

}  // namespace

std::optional<Stock> rv7000Stock(ByteView ptchParm, ByteView parm) {
    const ParmTable small = parmTables(ptchParm).small;
    const ParmTable device = parmTables(parm).small;
    const int64_t algorithm = smallOr(small, 10, 4);
    if (algorithm != 2 && algorithm != 4) return std::nullopt;
    const bool plate = algorithm == 4;
    const double decayKnob = smallValue(small, 2, 96);
    // Knob 127 means freeze and has no decay time, so the decay and damping formulas use the
    // longest measured knob instead.
    const double usable = std::min(decayKnob, 126.0);
    const double wet = smallValue(device, 1, 127);
    // The Hall's size knob runs the room from 13.2 to 39.6; the default 25 gives 18.4. The Plate's
    // figure is a placeholder argument, as its decay ignores size.
    const double room = plate ? 26.5 : smallValue(small, 25, 25) * 26.4 / 127 + 13.2;
    Stock::Params params{
        {"decay", round9(rvDecayS(usable, plate, room))},
        {"freeze", decayKnob >= 127 ? 1 : 0},
        {"damp_hi_ratio", round9(rvDampRatio(smallValue(small, 3, 4), usable))},
        {"damp_hi_freq", 4000},
        {"damp_lo_ratio", 1},
        {"dry", round9(1 - wet / 127)},
        {"wet", round9(wet / 127)},
        {"low_cut", 20},
        {"high_cut", 20000},
    };
    if (plate) {
        params["predelay"] = round9(smallValue(small, 37, 16) * 250 / 127);
        params["mod_depth"] = 0;
        return StockFX::newStock("reverb", "reason.RV7000Plate", params);
    }
    params["predelay"] = round9(smallValue(small, 30, 14) * 250 / 127);
    params["size"] = round9(smallValue(small, 25, 25) / 127);
    params["mod_depth"] = round9(smallValue(small, 31, 20) / 127);
    return StockFX::newStock("reverb", "reason.RV7000", params);
}

std::string rv7000ReadLoss(ByteView ptchParm) {
    const ParmTable small = parmTables(ptchParm).small;
    std::vector<std::string> parts;
    if (smallOr(small, 4, 0) != 0) {
        // at() can't fail here: a missing number 4 would have read as 0 above.
        const auto b = static_cast<double>(signedByte(small.at(4)));
        parts.push_back(
            fmt::format("Hi EQ {} (a high shelf of {:+.1f} dB above about 960 Hz)", b, dbFromGain(b / 134.8 + 1)));
    }
    parts.emplace_back(smallOr(small, 10, 4) == 2 ? "the Hall's Diffusion, Room Shape and early reflections"
                                                  : "the Plate's LF Damp");
    if (smallOr(small, 6, 0) != 0) parts.emplace_back("its EQ");
    if (smallOr(small, 5, 0) != 0) parts.emplace_back("its Gate");
    return "read as a reverb: " + join(parts, ", ") + " not carried over";
}

DeviceChoice rv7000(const Stock& stock) {
    std::vector<std::string> notes;
    const bool plate = stock.source == "reason.RV7000Plate" || stock.target == "reason.RV7000Plate";
    const double predelay = param(stock, "predelay", 8);
    const int64_t predelayKnob = knob(predelay * 127 / 250);
    if (predelay < -1e-9 || predelay > 250.000000001) {
        notes.push_back(fmt::format("predelay {:g} ms set to {:.0f} ms (the RV7000 holds 0 to 250 ms)", predelay,
                                    static_cast<double>(predelayKnob) * 250 / 127));
    }
    // Zeros switch off what rv7000ReadLoss reports as Hi EQ, Gate and EQ, so that the copied
    // device's own settings for them don't colour the result.
    ParmTable small{{4, 0}, {5, 0}, {6, 0}, {10, plate ? 4 : 2}};
    double room = 26.5;
    if (plate) {
        small[37] = predelayKnob;
    } else {
        small[26] = 127;
        small[27] = 0;
        small[28] = 64;
        small[29] = 64;
        small[25] = knob(param(stock, "size", 0.6) * 127);
        small[30] = predelayKnob;
        small[31] = knob(param(stock, "mod_depth", 0.25) * 127);
        // Uses the rounded size knob, not the wanted size, so that the decay is fitted to the room
        // the device will really have. Size 0.6 becomes knob 76 and a room of 29.0.
        room = static_cast<double>(small[25]) * 26.4 / 127 + 13.2;
    }
    // The order matters: the decay needs the room from above, and the damping curve depends on the
    // decay knob just chosen.
    small[2] = rvDecayKnob(stock, plate, room, notes);
    small[3] = rvDampKnob(stock, small[2], notes);
    const double dry = param(stock, "dry", 1);
    const double wet = param(stock, "wet", 0.5);
    // One mix knob holds just the proportion of wet to dry, not their overall level: dry 1 and wet
    // 0.5 give 127 / 3, about 42. With both at 0 there is no proportion, and the knob goes to
    // fully dry.
    const int64_t mix = dry + wet <= 1e-12 ? 0 : knob(wet / (dry + wet) * 127);
    rvLosses(stock, plate, notes);
    return {DeviceKey::rv7000, ParmValues{.patchSmall = std::move(small), .deviceSmall = {{1, mix}}}, std::move(notes)};
}

}  // namespace trell::ReasonFX
