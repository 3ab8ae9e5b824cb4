// Reason's Channel EQ: a low cut, a high cut, LF and HF shelves that can be bells, and two mid bells.
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "devices/stock/eq/Bands.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"
#include "fmt/format.h"

namespace trell::ReasonFX {

namespace {

// Converts between Channel EQ patches and the program's own Eq. eqFrom turns 0 … 1 knob values
// into bands, using the shelf formulas to give a shelf its actual midpoint and level. ceq goes the
// other way: pass filters and shelves take their own slots first, the bells are spread over the
// slots left free, one E Mode is picked for both mid bells, and a CeqWriter gathers knobs and
// notes. The shelf and Q laws come as forward and inverse pairs, so a change to one needs its
// match in the other.
struct Range {
    double lo;
    double hi;
};

// Span of each slot in Hz, from knob 0 to knob 1 on a log scale: LMF at 0.5 is 200 * sqrt(10),
// about 632 Hz. eqFrom spells the HPF and LPF spans out again as 20 and 100 times 200^knob, so
// they must change together with this table.
constexpr std::pair<std::string_view, Range> ceqRange[] = {
    {"HPF", {20, 4000}},  {"LPF", {100, 20000}}, {"LF", {40, 600}},
    {"LMF", {200, 2000}}, {"HMF", {600, 7000}},  {"HF", {1500, 22000}},
};
// Multiplies the high cut's knob frequency on reading and is divided out on writing, so in an Eq
// the LPF slot spans 108.5 … 21700 Hz.
constexpr double lowPassFactor = 1.085;

// The slot must be one of the six names in the table, since the lookup's result is used directly.
Range rangeOf(std::string_view slot) { return *lookUp(ceqRange, slot); }

// This and the next two test for LF alone, so they are meant for the outer slots: another name
// would get the HF figure.
double fixedQ(std::string_view slot) { return slot == "LF" ? 1.27 : 1.33; }
// Fall of the shelf factor p per dB of knob gain. At 20 dB p is 0.085 for LF and 0.1 for HF, so it
// stays above 0 over the whole knob.
double shelfK(std::string_view slot) { return slot == "LF" ? 0.04575 : 0.045; }
double shelfMid(std::string_view slot) { return slot == "LF" ? 20 / std::numbers::pi : 3 / std::numbers::pi; }

// The Q of a mid bell at a knob and a gain.
double bellQ(bool eMode, double knob, double gain) {
    // Square root of the linear gain, the same for boost and cut: 1 at 0 dB, about 3.16 at 20 dB.
    const double g = std::pow(10.0, std::abs(gain) / 40);
    // Gain widens a bell with E Mode on and narrows it with E Mode off. At 0 dB the knob spans Q
    // 0.69 … 2.53 or 0.07 … 0.25; at 20 dB both laws give about 0.22 … 0.79.
    return eMode ? 0.692 * std::pow(3.649, knob) / g : 0.0695 * std::pow(3.598, knob) * g;
}

}  // namespace

// Takes knob values, not the wanted curve, and its gain is the knob's. More gain of either sign
// pulls the midpoint down: LF at 40 Hz moves from about 255 Hz near 0 dB to about 74 Hz at 20 dB.
double ceqShelfMidHz(std::string_view slot, double frequency, double gain) {
    const double p = 1 - std::abs(gain) * shelfK(slot);
    return frequency * shelfMid(slot) * std::sqrt(p);
}

// The level a shelf reaches for a knob gain, which isn't the knob's own figure: HF at 10 dB has p
// = 0.55 and reaches about 5.2 dB, while at 20 dB it reaches 20.
double ceqShelfDB(std::string_view slot, double frequency, double gain) {
    const double p = 1 - std::abs(gain) * shelfK(slot);
    double level = 0;
    if (slot == "HF") {
        level = -dbFromGain(p);
    } else {
        // The LF level also depends on frequency: a 20 dB knob reaches about 21.3 dB at 40 Hz but
        // 19.5 dB at 600 Hz. That is why ceqShelfKnob has to iterate for this slot.
        const double b = std::exp(-frequency / 1200);
        level = dbFromGain((1 - b) / (1 - std::pow(b, p)));
    }
    return gain < 0 ? -level : level;
}

std::optional<Eq> eqFrom(std::string_view type, ByteView patch) {
    if (type != "se.propellerheads.ChannelEQ" || patch.empty()) return std::nullopt;
    const ReasonProperties v = xmlValues(patch);
    const auto value = [&](std::string_view name, double fallback) { return lookUp(v, name).value_or(fallback); };
    const bool eMode = value("E Mode On", 0) >= 0.5;
    Eq eq;
    if (value("HPF On", 0) >= 0.5) {
        eq.bands.push_back({.type = EqBandType::highPass,
                            .freq = round9(20 * std::pow(200.0, value("HPF Frequency", 0))),
                            .q = StockEQ::flatQ,
                            .slope = 18});
    }
    for (const std::string_view slot : {"LF", "LMF", "HMF", "HF"}) {
        const std::string name(slot);
        const double gain = value(name + " Gain", 0.5) * 40 - 20;
        // A missing gain or one of 0 dB makes the band flat, so it is dropped whatever its other
        // knobs say.
        if (!v.contains(name + " Gain") || std::abs(gain) < 1e-9) continue;
        const Range range = rangeOf(slot);
        const double frequency = range.lo * std::pow(range.hi / range.lo, value(name + " Frequency", 0.5));
        // The outer slots have a bell switch and no Q knob; the mid slots are bells with a Q knob.
        const bool outer = slot == "LF" || slot == "HF";
        if (outer && value(name + " Bell On", 0) >= 0.5) {
            eq.bands.push_back(
                {.type = EqBandType::bell, .freq = round9(frequency), .gain = round9(gain), .q = fixedQ(slot)});
        } else if (outer) {
            eq.bands.push_back({.type = slot == "LF" ? EqBandType::lowShelf : EqBandType::highShelf,
                                .freq = round9(ceqShelfMidHz(slot, frequency, gain)),
                                .gain = round9(ceqShelfDB(slot, frequency, gain)),
                                .q = StockEQ::flatQ});
        } else {
            eq.bands.push_back({.type = EqBandType::bell,
                                .freq = round9(frequency),
                                .gain = round9(gain),
                                .q = round9(bellQ(eMode, value(name + " Q", 0.5), gain))});
        }
    }
    if (value("LPF On", 0) >= 0.5) {
        eq.bands.push_back({.type = EqBandType::lowPass,
                            .freq = round9(100 * std::pow(200.0, value("LPF Frequency", 1)) * lowPassFactor),
                            .q = StockEQ::flatQ});
    }
    // Knob 0.5 is 0 dB. Adding 0.0 turns a rounded -0 into plain 0.
    eq.outputGain = round9(value("Gain", 0.5) * 36 - 18) + 0.0;
    return eq;
}

namespace {

// ln 1.1: a Q may differ from the wanted one by a factor of 1.1 either way before a note is made.
constexpr double lnTenPercent = 0.09531017980432493;

struct Slot {
    std::string_view name;
    std::string_view label;
    // 0 marks a shelf, and placeFixedBands branches on it.
    int slope;  // of the pass filters
};

// The values list of a Channel EQ being written: setting a property replaces its entry or appends one.
class CeqWriter {
public:
    // Starts with filters and bells off and gains at 0.5, which is 0 dB, so a slot that gets no
    // band stays flat.
    CeqWriter()
        : values_{{"HPF On", 0},    {"LPF On", 0},     {"LF Bell On", 0}, {"HF Bell On", 0},
                  {"LF Gain", 0.5}, {"LMF Gain", 0.5}, {"HMF Gain", 0.5}, {"HF Gain", 0.5}} {}

    void set(const std::string& name, double value) {
        const auto found = std::ranges::find(values_, name, &XMLValues::value_type::first);
        if (found != values_.end()) {
            found->second = value;
        } else {
            values_.emplace_back(name, value);
        }
    }

    void frequency(std::string_view slot, std::string_view label, double wanted) {
        // The limits and the knob formula both work with this factor. A high cut at 1085 Hz
        // becomes 1000 Hz on the knob, which is ln 10 / ln 200 = 0.435.
        const double c = slot == "LPF" ? lowPassFactor : 1;
        const Range range = rangeOf(slot);
        const double v = std::clamp(wanted, range.lo * c, range.hi * c);
        // Clamping by 0.5 % or less goes without a note: 21800 Hz becomes 21700 silently, 22000
        // doesn't.
        if (std::abs(v - wanted) > 0.005 * wanted) {
            note(fmt::format("{} {:g} Hz set to {:g} Hz (the Channel EQ's {} spans {:g} … {:g} Hz)", label, wanted, v,
                             slot, range.lo * c, range.hi * c));
        }
        set(std::string(slot) + " Frequency", std::log(v / c / range.lo) / std::log(range.hi / range.lo));
    }

    void shelf(std::string_view slot, std::string_view label, double wanted, double gain) {
        // The knobs come back already limited to their ranges. The level and midpoint are then
        // worked out forward from them, so the notes tell what the written shelf does.
        auto [frequency, knobGain] = ceqShelfKnob(slot, wanted, gain);
        // Snaps to the exact end, so that the gain knob below is exactly 0 or 1.
        if (std::abs(std::abs(knobGain) - 20) < 1e-9) knobGain = knobGain < 0 ? -20 : 20;
        const double level = ceqShelfDB(slot, frequency, knobGain);
        const double middle = ceqShelfMidHz(slot, frequency, knobGain);
        const Range range = rangeOf(slot);
        if (std::abs(level - gain) > 0.05) {
            note(
                fmt::format("{} gain {:+.1f} dB set to {:+.1f} dB (the Channel EQ's {} shelf reaches ±{:.1f} dB there)",
                            label, gain, level, slot, ceqShelfDB(slot, frequency, 20)));
        }
        if (std::abs(middle - wanted) > 0.005 * wanted) {
            note(fmt::format(
                "{} {:g} Hz set to {:.0f} Hz (the Channel EQ's {} shelf, 6 dB/oct, has its midpoint at {:.0f} … {:.0f} "
                "Hz at {:+.1f} dB)",
                label, wanted, middle, slot, ceqShelfMidHz(slot, range.lo, knobGain),
                ceqShelfMidHz(slot, range.hi, knobGain), level));
        }
        set(std::string(slot) + " Frequency", std::log(frequency / range.lo) / std::log(range.hi / range.lo));
        set(std::string(slot) + " Gain", (knobGain + 20) / 40);
    }

    void note(std::string text) { notes_.push_back(std::move(text)); }

    // Moves the lists out, so it must be the last call on the writer.
    DeviceChoice take() {
        for (auto& [name, value] : values_) {
            // A knob at an end of its range stays there: a shelf read back at its lowest frequency would otherwise
            // come back a hair above it, and move again with every writing.
            if (std::abs(value) < 1e-9) value = 0;
            if (std::abs(value - 1) < 1e-9) value = 1;
            value += 0.0;  // no -0
        }
        return {DeviceKey::channelEQ, std::move(values_), std::move(notes_)};
    }

private:
    XMLValues values_;
    std::vector<std::string> notes_;
};

// The knob of a mid bell's Q under one law, and the Q it gives.
double bellKnob(bool eMode, double q, double gain) {
    // Inverse of bellQ, whose constants it shares: the divisors are ln 3.649 and ln 3.598. With E
    // Mode on, Q 1 at 0 dB gives knob 0.284. A Q out of reach ends at 0 or 1, so callers work the
    // written Q out again with bellQ.
    const double g = std::pow(10.0, std::abs(gain) / 40);
    const double knob =
        eMode ? std::log(q * g / 0.692) / 1.2944531574543106 : std::log(q / (0.0695 * g)) / 1.2803781355283412;
    return std::clamp(knob, 0.0, 1.0);
}

}  // namespace

// Inverse of ceqShelfMidHz and ceqShelfDB: returns the knob frequency and signed knob gain. For
// HF, +6 dB at 5000 Hz gives t = 0.501, then about 7396 Hz and a gain of 11.1 dB.
std::pair<double, double> ceqShelfKnob(std::string_view slot, double middle, double level) {
    const double l = gainFromDB(std::abs(level));
    const double k = shelfK(slot);
    const double c = shelfMid(slot);
    // The least p the knob can give, at 20 dB. Holding t at or above it keeps the gain within the
    // knob's range.
    const double o = 1 - 20 * k;
    const Range range = rangeOf(slot);
    double frequency = 0;
    double t = 0;
    if (slot == "HF") {
        t = std::max(1 / l, o);
        frequency = std::clamp(middle / (std::sqrt(t) * c), range.lo, range.hi);
    } else {
        // Solves the LF level for p at a given frequency. As l is at least 1, the argument of the
        // inner logarithm is at least b and stays positive.
        const auto reach = [&](double f) {
            const double b = std::exp(-f / 1200);
            return std::max(std::log(1 - (1 - b) / l) / std::log(b), o);
        };
        frequency = std::clamp(middle / c, range.lo, range.hi);
        // The frequency depends on t and t on the frequency, so the two are refined in turn from a
        // start at t = 1.
        for (int round = 0; round < 40; ++round) {
            t = reach(frequency);
            frequency = std::clamp(middle / (c * std::sqrt(t)), range.lo, range.hi);
        }
        // Taken once more from the final frequency, so that the returned gain belongs to the
        // returned frequency.
        t = reach(frequency);
    }
    const double gain = std::min((1 - t) / k, 20.0);
    return {frequency, level < 0 ? -gain : gain};
}

// Picks count slots in their given order: two of LF, LMF, HMF give LF LMF, LF HMF and LMF HMF. A
// count of 0 gives one empty pick, which ends the recursion; a count above the number of slots
// gives none.
std::vector<std::vector<std::string_view>> combinations(const std::vector<std::string_view>& slots, size_t count) {
    if (count == 0) return {{}};
    std::vector<std::vector<std::string_view>> all;
    for (size_t first = 0; first + count <= slots.size(); ++first) {
        const std::vector<std::string_view> rest(slots.begin() + static_cast<std::ptrdiff_t>(first) + 1, slots.end());
        for (std::vector<std::string_view> tail : combinations(rest, count - 1)) {
            tail.insert(tail.begin(), slots[first]);
            all.push_back(std::move(tail));
        }
    }
    return all;
}

namespace {

// What the bands of an EQ take: the fixed slots, and the bells still to place.
struct BandUse {
    std::set<std::string_view> taken;
    // Points into the Eq passed to ceq, which must outlive this.
    std::vector<const EqBand*> bells;
    int leftOut = 0;
    int notches = 0;
};

// The pass filters and shelves go to their own slots; the first band of a type takes its slot.
BandUse placeFixedBands(const Eq& eq, CeqWriter& out) {
    constexpr std::pair<EqBandType, Slot> fixedSlots[] = {
        {EqBandType::highPass, {"HPF", "low cut", 18}},
        {EqBandType::lowPass, {"LPF", "high cut", 12}},
        {EqBandType::lowShelf, {"LF", "low shelf", 0}},
        {EqBandType::highShelf, {"HF", "high shelf", 0}},
    };
    BandUse use;
    for (const EqBand& band : eq.bands) {
        if (!band.enabled) continue;
        if (const auto slot = lookUp(fixedSlots, band.type)) {
            // A second band of the same type finds its slot taken and is only counted.
            if (!use.taken.insert(slot->name).second) {
                ++use.leftOut;
                continue;
            }
            // Shelves have no On switch, so they skip the rest.
            if (slot->slope == 0) {
                out.shelf(slot->name, slot->label, band.freq, band.gain);
                continue;
            }
            out.frequency(slot->name, slot->label, band.freq);
            out.set(std::string(slot->name) + " On", 1);
            if (band.slope != slot->slope) {
                out.note(fmt::format("{} slope {} dB/oct set to {} dB/oct (the Channel EQ's {} is fixed)", slot->label,
                                     band.slope, slot->slope, slot->name));
            }
        } else if (band.type == EqBandType::bell) {
            use.bells.push_back(&band);
        } else {
            ++use.notches;
        }
    }
    return use;
}

// With more bells than free slots, the loudest stay, in band order; then they go by frequency.
void keepLoudestBells(BandUse& use, size_t free) {
    if (use.bells.size() > free) {
        std::vector<const EqBand*> loudest = use.bells;
        std::ranges::stable_sort(loudest, std::greater<>(), [](const EqBand* b) { return std::abs(b->gain); });
        loudest.resize(free);
        // Must be counted before the erase below shrinks the list.
        use.leftOut += static_cast<int>(use.bells.size() - free);
        std::erase_if(use.bells, [&](const EqBand* b) { return !contains(loudest, b); });
    }
    // Rising frequency matches the rising order of the free slots, since bellSlots pairs the two
    // lists by index.
    std::ranges::stable_sort(use.bells, {}, &EqBand::freq);
}

// The free slots that hold the bells, in order, with the least frequency clamped away; the outer slots cost a little.
std::vector<std::string_view> bellSlots(const std::vector<const EqBand*>& bells,
                                        const std::vector<std::string_view>& free) {
    std::vector<std::string_view> placed;
    if (bells.empty()) return placed;
    double best = std::numeric_limits<double>::infinity();
    for (const std::vector<std::string_view>& choice : combinations(free, bells.size())) {
        double cost = 0;
        for (size_t i = 0; i < bells.size(); ++i) {
            const Range range = rangeOf(choice[i]);
            const double f = bells[i]->freq;
            // 0 inside the slot's range, else the log of the shift: 300 Hz costs nothing in LMF
            // and ln 2 in HMF.
            cost += std::abs(std::log(std::clamp(f, range.lo, range.hi) / f));
            // Enough to break ties in favor of the mid slots, whose Q can be set, but too little
            // to outweigh a real shift.
            if (choice[i] == "LF" || choice[i] == "HF") cost += 1e-6;
        }
        // On equal cost the earlier choice stays: a lone 1000 Hz bell fits LMF and HMF and goes to
        // LMF.
        if (cost < best) {
            best = cost;
            placed = choice;
        }
    }
    return placed;
}

// E Mode is on when its Q law comes nearer the mid bells' Qs.
bool eModeFor(const std::vector<std::string_view>& placed, const std::vector<const EqBand*>& bells) {
    double onMiss = 0;
    double offMiss = 0;
    bool anyMid = false;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (placed[i] != "LMF" && placed[i] != "HMF") continue;
        anyMid = true;
        const double g = std::clamp(bells[i]->gain, -20.0, 20.0);
        const double q = std::max(bells[i]->q, 0.001);
        // The miss is what remains after the knob is clamped. Q 1 at 0 dB is within reach with E
        // Mode on, but misses by ln 4 or so with it off.
        onMiss += std::abs(std::log(bellQ(true, bellKnob(true, q, g), g) / q));
        offMiss += std::abs(std::log(bellQ(false, bellKnob(false, q, g), g) / q));
    }
    // One switch serves both mid bells, so their misses are summed; a tie leaves it off.
    return anyMid && onMiss < offMiss - 1e-9;
}

void writeBell(CeqWriter& out, const std::string& slot, const EqBand& bell, bool eMode) {
    const bool outer = slot == "LF" || slot == "HF";
    if (outer) out.set(slot + " Bell On", 1);
    out.frequency(slot, "bell", bell.freq);
    // Limited before the Q is worked out, because the Q law depends on the gain that is really
    // written.
    const double g = std::clamp(bell.gain, -20.0, 20.0);
    if (std::abs(g - bell.gain) > 1e-6) {
        out.note(fmt::format("bell gain {:+.1f} dB set to {:+.1f} dB (the Channel EQ holds ±20 dB)", bell.gain, g));
    }
    out.set(slot + " Gain", (g + 20) / 40);
    const double q = std::max(bell.q, 0.001);
    if (outer) {
        if (std::abs(std::log(q / fixedQ(slot))) > lnTenPercent) {
            out.note(fmt::format("bell Q {:g} set to {:g} (the Channel EQ's {} bell has a fixed Q)", bell.q,
                                 fixedQ(slot), slot));
        }
        return;
    }
    const double knob = bellKnob(eMode, q, g);
    out.set(slot + " Q", knob);
    const double written = bellQ(eMode, knob, g);
    if (std::abs(std::log(q / written)) > lnTenPercent) {
        out.note(fmt::format(
            "bell Q {:g} set to {:.2f} (the Channel EQ's {} at {:+.1f} dB holds Q {:.2f} … {:.2f} with E Mode {})",
            bell.q, written, slot, g, bellQ(eMode, 0, g), bellQ(eMode, 1, g), eMode ? "on" : "off"));
    }
}

void writeOutputGain(CeqWriter& out, double gain) {
    const double output = std::clamp(gain, -18.0, 18.0);
    if (std::abs(output - gain) > 1e-6) {
        out.note(fmt::format("output gain {:+.1f} dB set to {:+.1f} dB (the Channel EQ holds ±18 dB)", gain, output));
    }
    out.set("Gain", (output + 18) / 36);
}

}  // namespace

// The order matters: the fixed bands show which slots are free, the bells are cut down to that
// number so that a placement exists, and E Mode must be known before a mid bell's Q is written.
DeviceChoice ceq(const Eq& eq) {
    CeqWriter out;
    BandUse use = placeFixedBands(eq, out);
    std::vector<std::string_view> free;
    for (const std::string_view slot : {"LF", "LMF", "HMF", "HF"}) {
        if (!use.taken.contains(slot)) free.push_back(slot);
    }
    keepLoudestBells(use, free.size());
    const std::vector<std::string_view> placed = bellSlots(use.bells, free);
    const bool eMode = eModeFor(placed, use.bells);
    for (size_t i = 0; i < placed.size(); ++i) writeBell(out, std::string(placed[i]), *use.bells[i], eMode);
    out.set("E Mode On", eMode ? 1 : 0);
    if (use.leftOut > 0) {
        out.note(fmt::format("{} band(s) left out (the Channel EQ has a low cut, a high cut, LF / HF shelves or bells "
                             "and LMF / HMF bells)",
                             use.leftOut));
    }
    if (use.notches > 0) {
        out.note(fmt::format("{} notch / band-pass band(s) left out (the Channel EQ has none)", use.notches));
    }
    writeOutputGain(out, eq.outputGain);
    return out.take();
}

}  // namespace trell::ReasonFX
