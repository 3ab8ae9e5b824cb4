/*
 * Reads a Drift device's settings into the neutral synth's parameters. Each reader takes its own
 * group of Live values, with a fallback for those that are absent, converts units and codes, and
 * returns a set of readings that synthFromLive() merges. What the neutral synth cannot hold is
 * dropped or approximated, in many cases with a warning on the LiveSource. The factors and curves
 * are the ones DriftWriter divides by or reads backwards, so a change to one direction has to be
 * matched in the other.
 */
#include <fmt/format.h>

#include <numbers>

#include "base/Collections.h"
#include "devices/stock/effects/Lfo.h"
#include "devices/stock/synth/Cutoff.h"
#include "devices/stock/synth/Drift.h"
#include "devices/stock/synth/NeutralSynth.h"

namespace trell::StockSynth {
namespace {

using namespace StockFX;
using namespace Drift;

// Oscillator 1 has shapes that oscillator 2 lacks, so the same wave has different codes on each:
// saw is 4 here and 3 in osc2In. Hence the two tables.
constexpr CodePair osc1In[] = {
    {osc1Sine, Wave::sine}, {osc1Triangle, Wave::triangle}, {osc1SharkTooth, Wave::saw},  {osc1Saturated, Wave::sine},
    {osc1Saw, Wave::saw},   {osc1Pulse, Wave::square},      {osc1Rectangle, Wave::square}};
constexpr CodePair osc2In[] = {{osc2Sine, Wave::sine},
                               {osc2Triangle, Wave::triangle},
                               {osc2Saturated, Wave::sine},
                               {osc2Saw, Wave::saw},
                               {osc2Rectangle, Wave::square}};
constexpr int inexactOsc1[] = {osc1Sine, osc1SharkTooth, osc1Saturated, osc1Pulse};
constexpr int inexactOsc2[] = {osc2Sine, osc2Saturated};
// Codes 5 and 6 both become 6, and the writer turns 6 into 5, so Drift's code 6 does not survive a
// round trip.
constexpr CodePair driftLfoIn[] = {{0, 5}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 6}, {6, 6}};

// Gains up to this count as zero, which keeps them out of the divisions below.
constexpr double silent = 1e-9;

int lowPassType(const LiveSource& live) { return live.on("Filter_Type") ? 1 : 0; }

// None when the sine is louder than the neutral level can be.
std::optional<double> sineLevel(const LiveSource& live, double gain1, double gain2) {
    const auto pathGain = [&](std::string_view through) {
        return live.off(through) ? 1 : filterGain(lowPassType(live));
    };
    // The level of saw plus sine relative to the saw alone. An oscillator that bypasses the filter
    // lacks the filter's gain, so the two paths are weighed separately; when both go through, the
    // gains cancel.
    const double sum =
        gain2 * sineGain * pathGain("Filter_OscillatorThrough2") / (gain1 * pathGain("Filter_OscillatorThrough1")) + 1;
    // Solves amplitude^2 - 2 * cosine * amplitude + 1 = sum^2 for the larger root. The sum is at
    // least 1 for gains that are not negative, so the square root is real. With gains 0.5 and
    // 0.398, both through the filter, sum is 2.29, amplitude 2.47 and knob 0.886.
    const double amplitude = std::sqrt(sum * sum + sinePhaseCosine * sinePhaseCosine - 1) + sinePhaseCosine;
    const double knob = std::sqrt(amplitude / std::numbers::pi);
    return knob <= 1 ? std::optional(knob) : std::nullopt;
}

double osc1PulseWidth(const LiveSource& live, int type) {
    if (type == osc1Pulse) return 0.2;
    // Shape 0 is a square of width 0.5, and shape 0.6 gives 0.2, the width that the fixed pulse
    // also reads as.
    return type == osc1Rectangle ? (1 - std::clamp(live.value("Oscillator1_Shape", 0), 0.0, 1.0)) * 0.5 : 0.5;
}

Readings readOscillators(const LiveSource& live) {
    const double gain1 = live.off("Mixer_OscillatorOn1") ? 0 : live.value("Mixer_OscillatorGain1", 0.5);
    double gain2 = live.off("Mixer_OscillatorOn2") ? 0 : live.value("Mixer_OscillatorGain2", 0.398);
    const int type1 = whole(live.value("Oscillator1_Type", osc1Saw));
    const int type2 = whole(live.value("Oscillator2_Type", osc2Sine));
    const double octave1 = live.value("Oscillator1_Transpose", 0);
    // The pitch of oscillator 2 is taken relative to oscillator 1, whose octave goes into the
    // global transpose instead. With oscillator 1 an octave up and oscillator 2 at 0, pitch is -12
    // and transpose gains 12.
    const double pitch = (live.value("Oscillator2_Transpose", 0) - octave1) * 12 + live.value("Oscillator2_Detune", 0);

    const bool sineAtUnison = type2 == osc2Sine && gain1 > silent && gain2 > silent && pitch == 0;
    const std::optional<double> sine = sineAtUnison ? sineLevel(live, gain1, gain2) : std::nullopt;
    // The sine now lives in sub_level. Clearing its gain keeps it from counting again in osc_mix
    // and from raising the waveform warning.
    if (sine) gain2 = 0;
    if (contains(inexactOsc1, type1) || (contains(inexactOsc2, type2) && gain2 > silent)) {
        live.warn("Drift oscillator waveform approximated (Retro Synth has saw, square / pulse, triangle and noise)");
    }
    return {
        {"engine", Engine::plain},
        {"osc1_wave", lookUp(osc1In, type1).value_or(Wave::saw)},
        {"osc1_pw", osc1PulseWidth(live, type1)},
        {"osc2_wave", sine ? Wave::saw : lookUp(osc2In, type2).value_or(Wave::saw)},
        {"osc2_pw", 0.5},
        {"osc2_semi", whole(pitch)},
        {"osc2_detune", (pitch - whole(pitch)) * 100},
        {"osc_mix", gain1 + gain2 > silent ? gain2 / (gain1 + gain2) : 0},
        {"sub_level", sine.value_or(0)},
        {"transpose", live.value("Global_Transpose", 0) + 12 * octave1},
        {"tune", 0},
    };
}

struct FilterModulation {
    double envelope = 0;
    double lfo = 0;
};

// Each source fills its depth from the first slot that gives it a value other than 0. A slot that
// leaves the depth at 0 keeps it open for the second slot, and a second slot for a source already
// read only earns a warning.
FilterModulation readFilterModulation(const LiveSource& live) {
    FilterModulation depth;
    for (const int slot : {1, 2}) {
        const int source = whole(live.value(fmt::format("Filter_ModSource{}", slot), -1));
        const double amount = live.value(fmt::format("Filter_ModAmount{}", slot), 0);
        if (source == lfoSource && depth.lfo == 0) {
            depth.lfo = std::max(amount, 0.0);
        } else if (source == envelope2Source && depth.envelope == 0) {
            depth.envelope = amount;
        } else if (std::abs(amount) > 1e-6) {
            live.warn(fmt::format("Drift filter modulation {} (source {}) not converted", slot, source));
        }
    }
    return depth;
}

// Drift has a low-pass and a high-pass in series. The high-pass is the filter only while the low-pass is wide open.
Readings readFilter(const LiveSource& live) {
    // The fallbacks, 20000 and 10 Hz, stand for a filter that lets everything pass on both sides.
    const double lowPass = live.value("Filter_Frequency", 20000);
    const double highPass = live.value("Filter_HiPassFrequency", 10);
    const bool wideOpen = lowPass >= 19000;
    const bool asHighPass = highPass > 20 && wideOpen;
    if (highPass > 20 && !wideOpen) live.warn("Drift high-pass filter not converted (the low-pass is used)");

    const FilterModulation depth = readFilterModulation(live);
    return {
        {"filter_on", flag(asHighPass || !wideOpen || depth.envelope > 0 || depth.lfo > 0)},
        {"filter_mode", asHighPass ? FilterMode::highPass : FilterMode::lowPass},
        {"filter_slope", asHighPass || lowPassType(live) == 0 ? 12 : 24},
        {"cutoff", asHighPass ? highPass * highPassRatio : drift3dB(lowPass, lowPassType(live))},
        {"resonance", std::clamp(live.value("Filter_Resonance", 0), 0.0, 1.0)},
        {"key_track", live.value("Filter_Tracking", 0)},
        {"env_amount", depth.envelope},
        {"lfo_cutoff", depth.lfo},
        {"drive", 0},
    };
}

Readings readEnvelopes(const LiveSource& live) {
    if (live.on("Global_Envelope2Mode")) live.warn("Drift cycling envelope not converted (read as envelope 2)");
    // Live holds seconds and the neutral synth milliseconds. Falling times are scaled as well, so
    // a decay of 0.6 s reads as 200 ms while an attack of 0.001 s reads as 1 ms.
    const auto attack = [&](std::string_view name) { return live.value(name, 0.001) * 1000; };
    const auto fall = [&](std::string_view name) { return live.value(name, 0.6) * (1000 * fallRatio); };
    return {
        {"amp_attack", attack("Envelope1_Attack")},
        {"amp_decay", fall("Envelope1_Decay")},
        {"amp_sustain", live.value("Envelope1_Sustain", 0.7)},
        {"amp_release", fall("Envelope1_Release")},
        {"flt_attack", attack("Envelope2_Attack")},
        {"flt_decay", fall("Envelope2_Decay")},
        {"flt_sustain", live.value("Envelope2_Sustain", 0.2)},
        {"flt_release", fall("Envelope2_Release")},
    };
}

// Returns semitones: an amount of 0.5 gives 12. The sign is dropped, and as with the filter the
// first LFO slot with an amount wins.
double readVibrato(const LiveSource& live) {
    double vibrato = 0;
    for (const int slot : {1, 2}) {
        const int source = whole(live.value(fmt::format("PitchModulation_Source{}", slot), -1));
        const double amount = std::abs(live.value(fmt::format("PitchModulation_Amount{}", slot), 0));
        if (source == lfoSource && vibrato == 0) {
            vibrato = amount * fullVibrato;
        } else if (amount > 1e-6) {
            live.warn(fmt::format("Drift pitch modulation {} (source {}) not converted", slot, source));
        }
    }
    if (vibrato > 1e-6 && live.differs("Lfo_Amount", 1, 0.01)) {
        live.warn("Drift LFO Amount not converted (vibrato read at amount 1)");
    }
    return vibrato;
}

Readings readLfo(const LiveSource& live) {
    const double vibrato = readVibrato(live);
    const int mode = whole(live.value("Lfo_Mode", lfoInHertz));
    if (mode == lfoAsRatio || mode == lfoInSeconds) live.warn("Drift LFO in Ratio / Time mode: read as its Hz rate");
    const bool synced = mode == lfoSynced;
    // A synced LFO reports rate 0 and its length in lfo_beats; a free one does the reverse. The
    // vibrato shares this rate, so vib_rate 0 beside a vibrato means that it follows the synced
    // LFO, which is how writeVibrato() takes it.
    const double rate = synced ? 0 : live.value("Lfo_Rate", 0.4);
    return {
        {"lfo_wave", lookUp(driftLfoIn, whole(live.value("Lfo_Shape", 0))).value_or(0)},
        {"lfo_sync", flag(synced)},
        {"lfo_rate", rate},
        {"lfo_beats", synced ? liveSyncBeats(live.value("Lfo_SyncedRate", 15), LiveSync::straight) : 0},
        {"vibrato", vibrato},
        {"vib_rate", vibrato > 1e-6 ? rate : 0},
    };
}

Readings readVoices(const LiveSource& live) {
    const int mode = whole(live.value("Global_VoiceMode", polyMode));
    if (mode == stereoMode) live.warn("Drift Stereo voice mode read as poly");
    // Mono mode overrides the stored voice count, and the unison depth is passed on only in unison
    // mode. Glide goes from seconds to milliseconds as heard, so 1 s becomes 290.
    return {
        {"voices", mode == monoMode ? 1 : choice(voiceCounts, roundHalfUp(live.value("Global_VoiceCount", 4)))},
        {"legato", flag(live.on("Global_Legato"))},
        {"unison", flag(mode == unisonMode)},
        {"voice_detune", mode == unisonMode ? live.value("Global_UnisonVoiceDepth", 0) : 0},
        {"amp_velocity", live.value("Global_VolVelMod", 0.5)},
        {"glide", live.value("Global_Glide", 0) * (1000 * glideRatio)},
        {"volume", level(live.value("Global_Volume", 0.5))},
    };
}

}  // namespace

// No two readers fill the same key, so the merge order decides only the order of the warnings.
// Noise has no reading of its own and is looked at just for its warning.
Readings synthFromLive(const LiveSource& live) {
    Readings params = readOscillators(live);
    params.merge(readFilter(live));
    if (!live.off("Mixer_NoiseOn") && live.exceeds("Mixer_NoiseLevel")) live.warn("Drift noise not converted");
    params.merge(readEnvelopes(live));
    params.merge(readLfo(live));
    params.merge(readVoices(live));
    return params;
}

}  // namespace trell::StockSynth
