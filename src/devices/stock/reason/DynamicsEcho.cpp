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

double valueOr(const ReasonProperties& values, std::string_view name, double fallback) {
    return lookUp(values, name).value_or(fallback);
}

double ratioFromKnob(double knob) { return knob >= 1 ? 100000 : std::min(1 / ((1 - knob) * (1 - knob)), 100000.0); }

constexpr std::pair<const char*, const char*> echoLost[] = {
    {"Diffuse On", "diffusion"},  {"Drive Amount", "drive"},
    {"Wobble", "wobble"},         {"LFO Amount", "LFO"},
    {"Envelope", "envelope"},     {"Ducking", "ducking"},
    {"Keep Pitch", "keep pitch"}, {"Right Ch Feedback Offset", "right-channel feedback offset"},
};

constexpr std::pair<double, double> echoFilterHi[] = {{0, 3400}, {32, 7700}, {64, 14000}, {96, 19000}, {112, 20000}};

// The device's own entries over those of its patch.
ReasonProperties echoSettings(ByteView ptchParm, ByteView parm) {
    ReasonProperties values = namedValues(ptchParm);
    for (const auto& [name, value] : namedValues(parm)) values[name] = value;
    return values;
}

}  // namespace

std::optional<Stock> cdynStock(ByteView patch) {
    const ReasonProperties v = xmlValues(patch);
    const auto value = [&](std::string_view name, double fallback) { return valueOr(v, name, fallback); };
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

std::pair<double, double> echoFilterEdges(double value) {
    const double lower = 9.126 * std::exp(0.027316 * value);
    double upper = 20000;
    for (size_t i = 1; i < std::size(echoFilterHi); ++i) {
        const auto [a, ha] = echoFilterHi[i - 1];
        const auto [b, hb] = echoFilterHi[i];
        if (value >= a && value <= b) {
            upper = ha * std::pow(hb / ha, (value - a) / (b - a));
            break;
        }
    }
    if (value < 0) upper = echoFilterHi[0].second;
    return {lower, upper};
}

Stock echoStock(ByteView ptchParm, ByteView parm) {
    ReasonProperties v = echoSettings(ptchParm, parm);
    for (auto& [name, value] : v) value = roundHalfEven(value);
    const auto value = [&](std::string_view name, double fallback) { return valueOr(v, name, fallback); };
    const double delay = value("Delay Time", 76);
    const auto division = [](double index) {
        return echoDiv[std::clamp<int64_t>(static_cast<int64_t>(index), 0, 15)].first;
    };
    const double beatsL = division(std::floor(delay / 8));
    const double timeL = std::max(delay * 1000 / 127, 1.0);
    double feedback = 0.21875;
    double mix = 1;
    double offset = 0;
    if (!v.empty()) {
        feedback = value("Feedback", 20) * 35 / 3200;
        mix = value("Dry-Wet Balance", 127) / 127;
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
    if (value("Filter On", 0) >= 0.5) {
        const auto [low, high] = echoFilterEdges(std::clamp(value("Filter Frequency", 64), 0.0, 127.0));
        params["low_cut"] = round9(std::max(low, 20.0));
        params["high_cut"] = round9(std::min(high, 20000.0));
    }
    return StockFX::newStock("delay", "reason.TheEcho", params);
}

std::string echoReadLoss(ByteView ptchParm, ByteView parm) {
    const ReasonProperties v = echoSettings(ptchParm, parm);
    const auto whole = [&](std::string_view name) { return roundHalfEven(valueOr(v, name, 0)); };
    std::vector<std::string> items;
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

}  // namespace trell::ReasonFX
