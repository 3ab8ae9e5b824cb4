// Channel Dynamics, a compressor and a gate in one device, and The Echo.
#include <cmath>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "devices/stock/reason/Patches.h"
#include "devices/stock/reason/ReasonFX.h"
#include "fmt/format.h"

namespace trell::ReasonFX {

namespace {

// Reads Channel Dynamics and The Echo into stock compressor, gate and delay settings, and writes
// such settings back as device values. cdynStock yields one kind of device per patch, and the
// ReadLoss functions tell in words what reading leaves behind. On writing, CdynWriter and echo fit
// the settings to the device's ranges, steps and switches, and add notes where a result differs or
// a feature has no counterpart. The scalings of the two directions are inverses of each other and
// have to be changed in pairs.
double ratioFromKnob(double knob) { return knob >= 1 ? 100000 : std::min(1 / ((1 - knob) * (1 - knob)), 100000.0); }

// Controls that echoReadLoss reports when they aren't 0, each with its wording. echo writes all of
// them as 0, so what it writes gives no such report when read.
constexpr std::pair<const char*, const char*> echoLost[] = {
    {"Diffuse On", "diffusion"},  {"Drive Amount", "drive"},
    {"Wobble", "wobble"},         {"LFO Amount", "LFO"},
    {"Envelope", "envelope"},     {"Ducking", "ducking"},
    {"Keep Pitch", "keep pitch"}, {"Right Ch Feedback Offset", "right-channel feedback offset"},
};

// Filter Frequency values and the upper band edge in Hz at each. They must rise, as
// echoFilterEdges interpolates between neighbors.
constexpr std::pair<double, double> echoFilterHi[] = {{0, 3400}, {32, 7700}, {64, 14000}, {96, 19000}, {112, 20000}};

// The device's own entries over those of its patch.
ReasonProperties echoSettings(ByteView ptchParm, ByteView parm) {
    // Starts from the patch and lets the device's entries overwrite it, so a name present in both
    // takes the device's value.
    ReasonProperties values = echoValues(ptchParm);
    for (const auto& [name, value] : echoValues(parm)) values[name] = value;
    return values;
}

}  // namespace

std::optional<Stock> cdynStock(ByteView patch) {
    const ReasonProperties v = xmlValues(patch);
    const auto value = [&](std::string_view name, double fallback) { return valueOr(v, name, fallback); };
    // The compressor wins when both sections are on. A missing Comp On counts as on, so a patch
    // without values gives a compressor with the fallbacks below.
    if (v.empty() || value("Comp On", 1) >= 0.5) {
        return StockFX::newStock(
            "compressor", "reason.ChannelDynamics",
            {{"threshold", v.contains("Comp Threshold") ? round9(v.at("Comp Threshold") * 52 - 52) : -26},
             {"ratio", v.contains("Comp Ratio") ? round9(ratioFromKnob(v.at("Comp Ratio"))) : 4},
             {"attack", value("Comp Fast On", 0) >= 0.5 ? 1.5 : 25},
             {"release", v.contains("Comp Release") ? round9(v.at("Comp Release") * 900 + 100) : 550},
             {"auto_release", 0},
             {"auto_gain", 0},
             {"makeup", 0},
             {"rms", value("Comp Peak On", 0) >= 0.5 ? 0 : 1},
             {"mix", round9(value("Mix", 1))},
             {"input_gain", v.contains("Input Gain") ? round9(v.at("Input Gain") * 36 - 18) : 0}});
    }
    // With the compressor off, a gate that is off or missing means there is nothing to read.
    if (value("Gate On", 0) < 0.5) return std::nullopt;
    const double hold = value("Gate Hold", 0);
    return StockFX::newStock(
        "gate", "reason.ChannelDynamics",
        {{"threshold", v.contains("Gate Threshold") ? round9(v.at("Gate Threshold") * 52 - 52) : -33.8},
         {"reduction", v.contains("Gate Range") ? round9(v.at("Gate Range") * -40) : -20},
         {"hold", round9(4000 * hold * hold)},
         {"attack", 1},
         {"release", v.contains("Gate Release") ? round9(v.at("Gate Release") * 900 + 100) : 550}});
}

// Follows cdynStock's choice of section: with both on the gate is lost, and with the gate alone
// only its expander switch is. A missing Comp On counts as on here too.
std::string cdynReadLoss(ByteView patch) {
    const ReasonProperties v = xmlValues(patch);
    if (v.empty() || !v.contains("Gate On")) return "";
    const bool compressor = valueOr(v, "Comp On", 1) >= 0.5;
    const bool gate = v.at("Gate On") >= 0.5;
    if (compressor && gate) {
        const double threshold = v.contains("Gate Threshold") ? v.at("Gate Threshold") * 52 - 52 : -33.8;
        return fmt::format(
            "its gate (threshold {:.1f} dB) not carried over: Channel Dynamics with Comp and Gate both on is read as "
            "its compressor",
            threshold);
    }
    if (!compressor && gate && valueOr(v, "Gate Exp On", 0) >= 0.5) {
        return "the gate's Expander switch (a 1:2 downward expander under the threshold) not carried over";
    }
    return "";
}

// Both edges of the band-pass in Hz for one control value, and both rise with it: 0 gives about 9
// and 3400 Hz, 64 about 52 and 14000 Hz. The writer searches this same curve, so the two
// directions agree.
std::pair<double, double> echoFilterEdges(double value) {
    const double lower = 9.126 * std::exp(0.027316 * value);
    // Holds for values above 112, the last point of the table.
    double upper = 20000;
    for (size_t i = 1; i < std::size(echoFilterHi); ++i) {
        const auto [a, ha] = echoFilterHi[i - 1];
        const auto [b, hb] = echoFilterHi[i];
        if (value >= a && value <= b) {
            // Interpolates by ratio, not by difference: 16, halfway from 0 to 32, gives sqrt(3400
            // * 7700), about 5117 Hz.
            upper = ha * std::pow(hb / ha, (value - a) / (b - a));
            break;
        }
    }
    if (value < 0) upper = echoFilterHi[0].second;
    return {lower, upper};
}

Stock echoStock(ByteView ptchParm, ByteView parm) {
    ReasonProperties v = echoSettings(ptchParm, parm);
    // Controls are taken as whole steps, so they are rounded before the divisions by 8 below.
    for (auto& [name, value] : v) value = roundHalfEven(value);
    const auto value = [&](std::string_view name, double fallback) { return valueOr(v, name, fallback); };
    const double delay = value("Delay Time", 76);
    // The index is held to 0 … 15, so an out-of-range control can't run past the division table.
    const auto division = [](double index) { return echoDiv[clampToInteger<size_t>(index, 0, 15)].first; };
    // Eight control steps share one division: the default 76 gives index 9. The same control is
    // also a time, 76 * 1000 / 127 = 598 ms. Both are filled in, and sync says which one counts.
    const double beatsL = division(std::floor(delay / 8));
    const double timeL = std::max(delay * 1000 / 127, 1.0);
    double feedback = 0.21875;
    double mix = 1;
    double offset = 0;
    if (!v.empty()) {
        // The control's 127 is a feedback of about 1.39, and its default 20 gives 0.21875, the
        // same as the start value above.
        feedback = value("Feedback", 20) * 35 / 3200;
        mix = value("Dry-Wet Balance", 127) / 127;
        // Can't go below 0: the right channel is only ever as late as the left, or later.
        offset = std::clamp(value("Right Ch Time Offset", 0), 0.0, 127.0);
    }
    Stock::Params params{
        {"sync", value("Sync", 1) >= 0.5 ? 1 : 0},
        {"time_l", round9(timeL)},
        {"time_r", round9(timeL + offset * 1000 / 127)},
        {"beats_l", round9(beatsL)},
        {"beats_r", round9(beatsL + (offset > 0 ? division(std::floor(offset / 8)) : 0))},
        {"feedback_l", round9(feedback)},
        {"feedback_r", round9(feedback)},
        {"mix_l", round9(mix)},
        {"mix_r", round9(mix)},
        {"ping_pong", value("Ping-Pong Mode", 0) >= 0.5 ? 1 : 0},
        {"link", offset == 0 ? 1 : 0},
    };
    // With the filter off no cut parameters are set at all, which differs from setting them to
    // some open value.
    if (value("Filter On", 0) >= 0.5) {
        const auto [low, high] = echoFilterEdges(std::clamp(value("Filter Frequency", 64), 0.0, 127.0));
        // The lower edge is under 20 Hz up to control value 28, so the low cut then stays at 20
        // Hz.
        params["low_cut"] = round9(std::max(low, 20.0));
        params["high_cut"] = round9(std::min(high, 20000.0));
    }
    return StockFX::newStock("delay", "reason.TheEcho", params);
}

std::string echoReadLoss(ByteView ptchParm, ByteView parm) {
    const ReasonProperties v = echoSettings(ptchParm, parm);
    const auto whole = [&](std::string_view name) { return roundHalfEven(valueOr(v, name, 0)); };
    std::vector<std::string> items;
    // Resonance is reported only while the filter is on, since otherwise it has no effect.
    if (whole("Filter On") != 0 && whole("Filter Resonance") != 0) {
        items.push_back(
            fmt::format("filter resonance {} (read as the filter at Resonance 0)", whole("Filter Resonance")));
    }
    for (const auto& [control, name] : echoLost) {
        if (whole(control) != 0) items.emplace_back(name);
    }
    if (items.empty()) return "";
    return "The Echo's " + join(items, ", ") +
           " not carried over (the model's delay has none; read with its time, feedback, filter and right-channel "
           "offset)";
}

namespace {

// Distance of a control value from the wanted cuts, as a sum of log ratios so that low and high
// edges weigh alike. A low cut at 20 Hz counts as open and adds nothing, which leaves the choice
// to the high cut.
double echoFilterCost(int value, double lowCut, double highCut) {
    const auto [lower, upper] = echoFilterEdges(value);
    const double low = lowCut > 20.000001 ? std::abs(std::log(std::max(lowCut, 1.0) / lower)) : 0;
    return low + std::abs(std::log(std::min(highCut, 20000.0) / upper));
}

// The division nearest in ratio, the shorter one on a tie.
int nearestDivision(double beats) {
    int best = 0;
    for (int i = 1; i < std::ssize(echoDiv); ++i) {
        // Compared by ratio, with a floor of 1e-9 that keeps the logarithm finite at 0 beats.
        const auto miss = [&](int index) { return std::abs(std::log(std::max(beats, 1e-9) / echoDiv[index].first)); };
        if (miss(i) < miss(best)) best = i;
    }
    return best;
}

}  // namespace

// Tries all 128 values, as one control moves both edges. The margin keeps the lowest on a tie: 112
// and above share the upper edge of 20000 Hz, so with an open low cut 112 is taken. A low cut of
// 100 Hz with an open high cut gives 88, with edges near 101 and 17600 Hz.
double echoFilterValue(double lowCut, double highCut) {
    int best = 0;
    for (int i = 1; i <= 127; ++i) {
        if (echoFilterCost(i, lowCut, highCut) < echoFilterCost(best, lowCut, highCut) - 1e-12) best = i;
    }
    return best;
}

namespace {

// The values list of a Channel Dynamics being written, as a compressor or as a gate.
class CdynWriter {
public:
    CdynWriter(std::string_view kind, const Stock::Params& params)
        : kind_(kind), params_(params), defaults_(StockFX::kindDefaults(kind)) {}

    DeviceChoice write() {
        const bool compressor = kind_ == "compressor";
        // The order matters: writeCompressor reaches Comp Fast On by its index 2, so an entry put
        // before it must move that index too.
        values_ = {{"builtin_onoffbypass", 1},
                   {"Sidechain", 0},
                   {"Comp Fast On", 0},
                   {"Gate Fast On", 0},
                   {"Gate Exp On", 0},
                   {"Comp On", compressor ? 1 : 0},
                   {"Gate On", compressor ? 0 : 1}};
        if (compressor) {
            writeCompressor();
        } else {
            writeGate();
        }
        // Runs after all sections have written; a gate range of 0, for one, comes out as 0 / -40,
        // which is -0.
        for (auto& [name, number] : values_) number += 0.0;  // no -0
        return {DeviceKey::channelDynamics, std::move(values_), std::move(notes_)};
    }

private:
    // A given parameter comes first, then the kind's default, then 0 for a name that neither has.
    double value(std::string_view name) const { return valueOr(params_, name, valueOr(defaults_, name, 0)); }

    void threshold(std::string_view name) {
        const double t = value("threshold");
        const double b = std::clamp(t, -52.0, 0.0);
        if (std::abs(b - t) > 1e-6) {
            notes_.push_back(
                fmt::format("{} threshold {:g} dB set to {:g} dB (Channel Dynamics holds -52 … 0 dB)", kind_, t, b));
        }
        // The inverse of the reading formula, on the limited value: -13 dB gives 0.75.
        values_.emplace_back(name, (b + 52) / 52);
    }

    void release(std::string_view name) {
        const double r = value("release");
        const double b = std::clamp(r, 100.0, 1000.0);
        if (std::abs(b - r) > 1e-6) {
            notes_.push_back(
                fmt::format("{} release {:g} ms set to {:g} ms (Channel Dynamics holds 100 … 1000 ms)", kind_, r, b));
        }
        // 100 ms is knob 0, 550 ms is 0.5 and 1000 ms is 1.
        values_.emplace_back(name, (b - 100) / 900);
    }

    void writeCompressor() {
        const double attack = value("attack");
        // 6 ms lies near the middle of 1.5 and 25 ms in ratio, so the nearer of the two settings
        // is taken.
        const bool fast = attack < 6;
        values_[2].second = fast ? 1 : 0;
        const double written = fast ? 1.5 : 25;
        if (std::abs(attack - written) > 1e-6) {
            notes_.push_back(fmt::format(
                "attack {:g} ms written as Fast {} (about {:g} ms; Channel Dynamics has a Fast switch, no attack knob)",
                attack, fast ? "on" : "off", written));
        }
        threshold("Comp Threshold");
        const double ratio = value("ratio");
        // Inverse of ratioFromKnob: ratio 4 gives 1 - 1/2 = 0.5. Ratios below 1 become 1, which is
        // knob 0, and 100000 is the knob's end.
        values_.emplace_back("Comp Ratio", ratio >= 100000 ? 1 : 1 - 1 / std::sqrt(std::max(ratio, 1.0)));
        release("Comp Release");
        // The switch is the opposite of rms: peak detection is on when rms is off.
        values_.emplace_back("Comp Peak On", value("rms") >= 0.5 ? 0 : 1);
        values_.emplace_back("Mix", std::clamp(value("mix"), 0.0, 1.0));
        const double input = value("input_gain");
        const double b = std::clamp(input, -18.0, 18.0);
        if (std::abs(b - input) > 1e-6) {
            notes_.push_back(
                fmt::format("input gain {:+.1f} dB set to {:+.1f} dB (Channel Dynamics holds ±18 dB)", input, b));
        }
        values_.emplace_back("Input Gain", (b + 18) / 36);
        compressorLosses();
    }

    void compressorLosses() {
        if (value("auto_release") >= 0.5) {
            notes_.emplace_back("auto release not carried over (the release time is used)");
        }
        // The two gains act as one sum, so +3 dB and -3 dB cancel and give no note.
        const double makeup = value("makeup") + value("output_gain");
        if (std::abs(makeup) > 1e-6) {
            notes_.push_back(
                fmt::format("make-up {:+.1f} dB not carried over (Channel Dynamics has no output gain)", makeup));
        }
        if (value("auto_gain") >= 0.5) notes_.emplace_back("auto gain not carried over (Channel Dynamics has none)");
        constexpr std::pair<const char*, const char*> features[] = {{"expand", "expand mode"},
                                                                    {"limiter", "output limiter"},
                                                                    {"distortion", "output distortion"},
                                                                    {"sc_filter", "side-chain filter"}};
        for (const auto& [name, text] : features) {
            if (value(name) >= 0.5)
                notes_.push_back(std::string(text) + " not carried over (Channel Dynamics has none)");
        }
    }

    void writeGate() {
        threshold("Gate Threshold");
        const double reduction = value("reduction");
        const double h = std::clamp(reduction, -40.0, 0.0);
        if (std::abs(h - reduction) > 1e-6) {
            notes_.push_back(fmt::format("gate range {:g} dB set to {:g} dB (Channel Dynamics' gate holds 0 … -40 dB)",
                                         reduction, h));
        }
        // Both are negative, so -20 dB gives 0.5.
        values_.emplace_back("Gate Range", h / -40);
        const double hold = value("hold");
        const double s = hold / 1000;
        const double m = std::clamp(s, 0.0, 4.0);
        if (std::abs(m - s) > 1e-9) {
            notes_.push_back(
                fmt::format("gate hold {:g} ms set to {:g} ms (Channel Dynamics holds 0 … 4 s)", hold, m * 1000));
        }
        // Undoes the square used on reading: 1000 ms is m = 1, and sqrt(1 / 4) = 0.5.
        values_.emplace_back("Gate Hold", std::sqrt(m / 4));
        release("Gate Release");
        gateLosses();
    }

    void gateLosses() {
        const double attack = value("attack");
        // The gate's attack isn't adjustable, so a wanted time within 0.5 ms of it passes without
        // a note.
        if (std::abs(attack - 1) > 0.5) {
            notes_.push_back(
                fmt::format("attack {:g} ms not carried over (Channel Dynamics' gate opens in about 1 ms)", attack));
        }
        if (value("lookahead") > 1e-6) {
            notes_.push_back(
                fmt::format("look-ahead {:g} ms not carried over (Channel Dynamics has none)", value("lookahead")));
        }
        if (value("duck") >= 0.5) notes_.emplace_back("ducking mode not carried over (Channel Dynamics has none)");
        if (value("key_filter") >= 0.5) {
            notes_.emplace_back("side-chain filter not carried over (Channel Dynamics has none)");
        }
    }

    std::string_view kind_;
    // Held by reference, so the caller's parameters must live until write has returned.
    const Stock::Params& params_;
    const Stock::Params& defaults_;
    XMLValues values_;
    std::vector<std::string> notes_;
};

// The Echo's right channel can only be later than its left: an offset, and what of the right side is lost.
int64_t echoRightOffset(const Stock::Params& p, bool synced, std::vector<std::string>& notes) {
    const auto value = [&](std::string_view name, double fallback) { return valueOr(p, name, fallback); };
    int64_t offset = 0;
    std::vector<std::string> own;
    if (synced) {
        // The fallbacks differ between the sides, so a synced delay without either value has a
        // right side half a beat shorter, which is reported as lost.
        const double more = value("beats_r", 0.5) - value("beats_l", 1);
        if (more > 1e-9) {
            const int index = nearestDivision(more);
            // The middle of the eight steps that read back as this division: index 3 gives 28, and
            // floor(28 / 8) is 3. It is never 0, so echoStock can tell it from no offset, and
            // index 15 gives 124, still within 127.
            offset = index * 8 + 4;
            if (std::abs(echoDiv[index].first - more) > 1e-6) {
                notes.push_back(fmt::format("the right side's {:g} beats more set to {} (The Echo's right-channel "
                                            "offset adds one of its synced times)",
                                            more, echoDiv[index].second));
            }
        } else if (more < -1e-9) {
            own.emplace_back("shorter time");
        }
    } else {
        const double more = value("time_r", 250) - value("time_l", 500);
        if (more > 1e-6) {
            // One step is 1000 / 127 ms, about 7.9: 100 ms more is 12.7 steps, written as 13,
            // which is 102.4 ms and gets a note.
            offset = clampToInteger<int64_t>(roundHalfEven(more * 127 / 1000), 0, 127);
            const double written = static_cast<double>(offset) * 1000 / 127;
            if (std::abs(written - more) > 0.5) {
                notes.push_back(fmt::format("the right side's {:g} ms more set to {:.1f} ms (The Echo's right-channel "
                                            "offset adds 0 to 1000 ms in steps of 7.9 ms)",
                                            more, written));
            }
        } else if (more < -1e-6) {
            own.emplace_back("shorter time");
        }
    }
    // The device gets one feedback and one mix, taken from the left side, so a right value that
    // differs can only be reported.
    if (std::abs(value("feedback_r", 0.35) - value("feedback_l", 0.35)) > 1e-6) own.emplace_back("feedback");
    if (std::abs(value("mix_r", 0.3) - value("mix_l", 0.3)) > 1e-6) own.emplace_back("mix");
    if (!own.empty()) {
        notes.push_back("the right side's own " + join(own, ", ") +
                        " not carried over (The Echo's right channel can only be later; it uses the left side's)");
    }
    return offset;
}

// The "Delay Time" of The Echo, in note values when synced, else in steps of 1000 / 127 ms.
int64_t echoDelayTime(const Stock::Params& p, bool synced, std::vector<std::string>& notes) {
    if (synced) {
        const double beats = valueOr(p, "beats_l", 1);
        const int index = nearestDivision(beats);
        if (std::abs(echoDiv[index].first - beats) > 1e-6) {
            notes.push_back(
                fmt::format("delay of {:g} beats set to {} ({:g} beats): The Echo's synced times are 1/128 … 1/2",
                            beats, echoDiv[index].second, echoDiv[index].first));
        }
        // Middle of the division's eight steps, so that echoStock's floor(value / 8) returns the
        // same index.
        return index * 8 + 4;
    }
    const double time = valueOr(p, "time_l", 500);
    // 500 ms is 63.5 steps and rounds to the even 64, which is 503.9 ms.
    const int64_t delayTime = clampToInteger<int64_t>(roundHalfEven(time * 127 / 1000), 0, 127);
    // Step 0 counts as 1 ms, the same floor that echoStock applies.
    const double written = std::max(static_cast<double>(delayTime) * 1000 / 127, 1.0);
    if (std::abs(written - time) > 0.5) {
        notes.push_back(fmt::format("delay {:g} ms set to {:.1f} ms (The Echo holds 1 to 1000 ms in steps of 7.9 ms)",
                                    time, written));
    }
    return delayTime;
}

// The "Filter Frequency" for the delay's cut filters; none when they are open.
std::optional<int64_t> echoFilter(const Stock::Params& p, std::vector<std::string>& notes) {
    const double low = valueOr(p, "low_cut", 20);
    const double high = valueOr(p, "high_cut", 20000);
    // The small margins keep rounding noise on fully open cuts from switching the filter on.
    if (!(high < 19999.999999 || low > 20.000001)) return std::nullopt;
    const double value = echoFilterValue(low, high);
    const auto [l, h] = echoFilterEdges(value);
    const double miss =
        std::max(low > 20.000001 ? std::abs(std::log(low / l)) : 0.0, std::abs(std::log(std::min(high, 20000.0) / h)));
    // ln 1.25: a note is made when an edge that counts is off by more than a factor of 1.25.
    if (miss > 0.22314355131420976) {
        notes.push_back(fmt::format("low / high cut {:g} / {:g} Hz set to {:.0f} / {:.0f} Hz (The Echo's filter is "
                                    "one band-pass whose edges move together)",
                                    low, high, l, h));
    }
    return toInteger<int64_t>(value);
}

}  // namespace

DeviceChoice cdyn(std::string_view kind, const Stock::Params& params) { return CdynWriter(kind, params).write(); }

DeviceChoice echo(const Stock::Params& p) {
    std::vector<std::string> notes;
    // A missing sync counts as on, the same default that echoStock uses.
    const bool synced = !p.contains("sync") || p.at("sync") >= 0.5;
    const int64_t delayTime = echoDelayTime(p, synced, notes);
    const double feedback = valueOr(p, "feedback_l", 0.35);
    // Inverse of the reading scale: 0.35 gives 32. The note below is made only where the value
    // would round past 127.
    const int64_t feedbackValue = clampToInteger<int64_t>(roundHalfEven(feedback * 3200 / 35), 0, 127);
    if (feedback * 3200 / 35 > 127.5) {
        notes.push_back(fmt::format("feedback {:.0f} % set to 139 % (The Echo's most)", feedback * 100));
    }
    const int64_t balance = clampToInteger<int64_t>(roundHalfEven(valueOr(p, "mix_l", 0.3) * 127), 0, 127);
    const bool linked = p.contains("link") && p.at("link") >= 0.5;
    // Linked sides share the left's settings, so the right ones are neither read nor reported.
    const int64_t offset = linked ? 0 : echoRightOffset(p, synced, notes);
    const bool pingPong = valueOr(p, "ping_pong", 0) >= 0.5;
    // Crossfeed is reported only with ping-pong off; with it on, the device's own Ping-Pong Mode
    // is written instead.
    if (!pingPong && (valueOr(p, "crossfeed_l", 0) > 1e-6 || valueOr(p, "crossfeed_r", 0) > 1e-6)) {
        notes.emplace_back("crossfeed not carried over (The Echo has none)");
    }
    const std::optional<int64_t> filter = echoFilter(p, notes);
    NamedValues values{{"Delay Time", delayTime},
                       {"Sync", synced ? 1 : 0},
                       {"Keep Pitch", 0},
                       {"Right Ch Time Offset", offset},
                       {"Ping-Pong Mode", pingPong ? 1 : 0},
                       {"Feedback", feedbackValue},
                       {"Right Ch Feedback Offset", 0},
                       {"Diffuse On", 0},
                       {"Drive Amount", 0},
                       {"Filter On", filter ? 1 : 0}};
    // The two filter controls exist only when the filter is used, and are added before the tail to
    // keep their place after Filter On.
    if (filter) {
        values.emplace_back("Filter Frequency", *filter);
        values.emplace_back("Filter Resonance", 0);
    }
    const NamedValues tail{{"Envelope", 0},   {"Wobble", 0},  {"LFO Amount", 0},
                           {"Input Mode", 2}, {"Ducking", 0}, {"Dry-Wet Balance", balance},
                           {"Enabled", 1}};
    append(values, tail);
    return {DeviceKey::echo, std::move(values), std::move(notes)};
}

}  // namespace trell::ReasonFX
