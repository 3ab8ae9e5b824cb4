/*
 * Lists in words what a converted device loses or changes. `problems` picks the check for the
 * device type, and the check tests settings against their neutral values and adds a sentence for
 * each that matters. The limits and defaults have to agree with the translations that they
 * describe. The delay's sentence is special: it can be replaced later by delayMakeupNote, so both
 * are built on delayMix.
 */
#include <fmt/core.h>

#include "base/Collections.h"
#include "tracker/effects/RenoiseFX.h"
#include "tracker/effects/Settings.h"

namespace trell::RenoiseFX {
namespace {

using Tracker::decibels;

struct Problems {
    std::vector<std::string> texts;

    template <class... Arguments>
    void addIf(bool applies, fmt::format_string<Arguments...> text, Arguments&&... arguments) {
        if (applies) texts.push_back(fmt::format(text, std::forward<Arguments>(arguments)...));
    }
};

// Levels that add up to 1 survive as a mix: 0.3 and 0.7 pass, while 0.5 wet with 1 dry adds up to
// 1.5 and is reported.
bool changesLevel(Levels levels) { return std::abs(levels.sum() - 1) > 0.01; }

void mixedLevels(Levels levels, Problems& found) {
    found.addIf(changesLevel(levels), "its wet ({:.1f} dB) and dry ({:.1f} dB) levels became a mix ({:.0f} % wet)",
                decibels(levels.wet), decibels(levels.dry), levels.mix() * 100);
}

// The sentence is left open inside its last bracket.
std::string delayMix(double send) {
    // Must begin with wetLevel, by which addMakeup finds the sentence to replace. The caller
    // closes the bracket: a send of 0.5 ends in "(33 % wet" and still needs its end.
    return fmt::format("{}{:.1f} dB) next to the full dry signal became a dry / wet mix ({:.0f} % wet", wetLevel,
                       decibels(send), send / (send + 1) * 100);
}

void delay(const Settings& v, Problems& found) {
    const double send = v.delaySend();
    // When muted, the translation sets the mix to 1 whatever the send is, so a send below full
    // level is lost. Otherwise the send shapes the mix and the overall level drops.
    if (v.isOn("MuteDrySignal")) {
        found.addIf(send < 0.999, "{}{:.1f} dB) with the dry signal muted is not carried", wetLevel, decibels(send));
    } else {
        found.addIf(send > negligible, "{}, {:.1f} dB quieter overall)", delayMix(send), dbFromGain(send + 1));
    }
    // By default the taps sit at 0 and 1, so these values count as unchanged.
    found.addIf(v.differs("LTapPan", 0) || v.differs("RTapPan", 1), "the taps' panning is not carried");
}

void maximizer(const Settings& v, Problems& found) {
    // Doubles as the default, so a device without a stored threshold is not reported.
    constexpr double usualThreshold = -0.02;
    const double threshold = v("Threshold", usualThreshold);
    found.addIf(v.isRaised("Ceiling"), "the ceiling above 0 dB ({:+.1f}) is at 0 dB", v("Ceiling", 0));
    found.addIf(std::abs(threshold - usualThreshold) > 0.01, "the threshold ({:.1f} dB) is not carried", threshold);
}

void filter(const Settings& v, Problems& found) {
    // Matches the limit of 24 in autoFilter: an eight-pole model has 48 and is reported.
    found.addIf(v.filterSlope() > 24, "its {:.0f} dB per octave slope ({}) is 24 dB per octave", v.filterSlope(),
                v.text("Model"));
    found.addIf(v.is("DigitalFilterDevice") && v.isRaised("Ripple"), "its ripple setting is not carried");
}

void compressor(const Settings& v, Problems& found) {
    // This and the next sentence exclude each other: a limiting compressor has no ratio to
    // compare.
    found.addIf(v.compressorLimits(), "its ratio LIMIT became 30:1");
    found.addIf(
        v("Ratio", 2) > 1.001 && !v.compressorLimits(),
        "Renoise's Compressor compresses far more gently than its ratio says (measured: 4:1 at -20 dB takes 3.9 "
        "dB off a 0 dBFS sine where a plain 4:1 takes 15 dB): the target compresses harder");
}

void busCompressor(const Settings& v, Problems& found) {
    // The translation divides the knee by 18 and stops at 1, so a larger one is cut to 18 dB.
    found.addIf(v("Knee", 0) > 18, "its {:.0f} dB knee is 18 dB", v("Knee", 0));
}

void gate(const Settings& v, Problems& found) {
    found.addIf(v.isOn("Type"), "its Duck mode is not carried (it gates)");
    found.addIf(v.gateFiltersKey(), "its side-chain filter is not carried");
}

void reverb(const Settings& v, Problems& found) {
    found.addIf(v.differs("LPGain", 0), "its low band ({:+.1f} dB at {:.0f} Hz) is not carried", v("LPGain", 0),
                v("LPFilter", 4000));
    // Shown in the filter's own unit: 0.5 becomes 1750 Hz.
    found.addIf(v.isRaised("Color"), "its colour filter ({:.0f} Hz) is not carried", v("Color", 0) * 2500 + 500);
    found.addIf(v.differs("Pan", 0.5), "its panning is not carried");
}

void legacyReverb(const Settings& v, Problems& found) {
    const double size = v("RoomSize", 1);
    // The limit lies a hair under 0.2, so a size of 20 % with a rounding error is not reported.
    found.addIf(size < 0.199999999,
                "its room size ({:.0f} %) is below the measured range: the decay is {:.2f} s (the 20 % value)",
                size * 100, legacyReverbDecay(size));
}

void lofi(const Settings& v, Problems& found) {
    const double full = v.is("LofiDevice") ? 100 : 1;  // the older one counts in per cent
    mixedLevels(v.levels("WetOut", "DryOut", full), found);
    // Both scales end in per cent: 30 of 100 in the older device and 0.3 of 1 in the newer one
    // each read 30 %.
    found.addIf(v.isRaised("Noise"), "its noise ({:.0f} %) is not carried", v("Noise", 0) * (100 / full));
    found.addIf(v.isOn("Interpolate"), "its smoothing is not carried");
}

void chorus(const Settings& v, Problems& found) {
    found.addIf(v.differs("Feedback", 0), "its feedback ({:.0f} %) is not carried", v("Feedback", 0) * 100);
    // The delay setting is squared: 0.1 stands for 10 ms.
    found.addIf(v.isRaised("Delay"), "its delay ({:.1f} ms) is not carried", v("Delay", 0) * 1000 * v("Delay", 0));
    found.addIf(v.filters("FilterFreq") || v.isRaised("FilterResonance"), "its filter is not carried");
}

void distortion(const Settings& v, Problems& found) {
    // The neutral tone is 0.5, and the distance from it is shown doubled: 0.75 reads +50 %.
    // Anything within 1 % is ignored.
    const double tone = v("Tone", 0.5) - 0.5;
    mixedLevels(v.levels("WetOut", "DryOut"), found);
    found.addIf(std::abs(tone) > 0.005, "its tone ({:+.0f} %) is not carried", tone * 200);
}

bool anyGain(const Settings& v, std::initializer_list<std::string_view> bands) {
    // An absent band counts as 0 dB and so as flat.
    return std::ranges::any_of(bands, [&](std::string_view name) { return v.differs(name, 0); });
}

void cabinet(const Settings& v, Problems& found) {
    const Levels levels = v.levels("Wet", "Dry");
    // Added for every cabinet, since no setting makes its sound carry over.
    found.texts.push_back(fmt::format(
        "the sound of its {} cabinet is not carried (only its level: the drive is the measured broadband level)",
        cabinetOf(v).name));
    found.addIf(changesLevel(levels), "its wet ({:.0f} %) and dry ({:.0f} %) levels became a mix ({:.0f} % wet)",
                levels.wet * 100, levels.dry * 100, levels.mix() * 100);
    found.addIf(anyGain(v, {"Gain0", "Gain1", "Gain2", "Gain3", "Gain4"}), "its EQ bands are not carried");
    found.addIf(v.selector("Routing") != 0, "its routing order is not carried");
}

void mixerEq(const Settings& v, Problems& found) {
    found.addIf(anyGain(v, {"LowGain", "MidGain", "HiGain"}),
                "its bands are close standard shelves and a bell (Renoise's shelves move with their gain)");
}

void phaser(const Settings& v, Problems& found) {
    found.addIf(v("Floor", 2000) < v("Ceilling", 20),
                "its sweep runs from the top down (floor above ceiling): swapped");
}

void flanger(const Settings& v, Problems& found) {
    constexpr int plainLowPass = 3;
    found.addIf(v.differs("Delay", 1), "its delay ({:.1f} ms) is not carried", v("Delay", 1));
    // An absent type counts as the plain low pass, which is reported only when its frequency
    // setting filters.
    found.addIf(v.selector("FilterType", plainLowPass) != plainLowPass || v.filters("FilterFreq"),
                "its filter is not carried");
}

// A type without an entry here gives an empty list, as the gainer does.
constexpr std::pair<std::string_view, void (*)(const Settings&, Problems&)> checks[] = {
    {"DelayDevice", delay},
    {"MaximizerDevice", maximizer},
    {"AnalogFilterDevice", filter},
    {"DigitalFilterDevice", filter},
    {"Filter3Device", filter},
    {"CompressorDevice", compressor},
    {"BusCompressorDevice", busCompressor},
    {"Gate2Device", gate},
    {"Reverb3Device", reverb},
    {"ReverbDevice", legacyReverb},
    {"Lofi2Device", lofi},
    {"LofiDevice", lofi},
    {"ChorusDevice", chorus},
    {"Distortion2Device", distortion},
    {"CabinetSimulatorDevice", cabinet},
    {"MixerEqDevice", mixerEq},
    {"PhaserDevice", phaser},
    {"FlangerDevice", flanger},
};

}  // namespace

std::vector<std::string> problems(const Device& device) {
    const Settings v(device);
    if (v.is("Filter3Device") && isEq(device)) return {};  // a shelf has no slope to lose
    Problems found;
    if (const auto check = lookUp(checks, device.type)) (*check)(v, found);
    // The texts are a member of a local object, so without the move they would be copied.
    return std::move(found.texts);
}

std::string delayMakeupNote(const Device& device) {
    // Computed from the same send as delayMakeupDB, so the note states the gain that was added: a
    // send of 1 reads 50 % wet and +6.0 dB.
    const double send = Settings(device).delaySend();
    return fmt::format("{}) with a gain of +{:.1f} dB after it", delayMix(send), dbFromGain(send + 1));
}

}  // namespace trell::RenoiseFX
