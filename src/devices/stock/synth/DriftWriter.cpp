/*
 * Turns the neutral synth's parameters into values for a Drift device, and reports through the
 * LiveTarget what Drift can only approximate. A DriftWriter gathers path and value pairs in one
 * list while write() goes through the sections of the device. The order matters: the oscillators
 * go first because the sine level and the vibrato later replace some of their entries, and the
 * filter is chosen before the sine level, which needs its type. The filter values are written
 * after that, since they depend on whether oscillator 2 was taken for the sine.
 */
#include <fmt/format.h>

#include <numbers>

#include "base/Collections.h"
#include "devices/stock/effects/Band.h"
#include "devices/stock/effects/Lfo.h"
#include "devices/stock/synth/Cutoff.h"
#include "devices/stock/synth/Drift.h"
#include "devices/stock/synth/NeutralSynth.h"

namespace trell::StockSynth {
namespace {

using namespace StockFX;
using namespace Drift;

// Noise has no entry and falls back to saw, which is not heard because oscillator 1 is then
// switched off.
constexpr CodePair osc1Out[] = {
    {Wave::saw, osc1Saw}, {Wave::square, osc1Rectangle}, {Wave::triangle, osc1Triangle}, {Wave::sine, osc1Sine}};
constexpr CodePair osc2Out[] = {
    {Wave::saw, osc2Saw}, {Wave::square, osc2Rectangle}, {Wave::triangle, osc2Triangle}, {Wave::sine, osc2Sine}};
// Roughly the reverse of driftLfoIn. Neutral shapes 3 and 4 both become Drift's 4, which reads
// back as 3.
constexpr CodePair driftLfoOut[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 0}, {6, 5}};
constexpr int triangleLfo = 1;

constexpr std::pair<int, std::string_view> engineNames[] = {
    {Engine::sync, "sync"}, {Engine::wavetable, "wavetable"}, {Engine::fm, "FM"}};

// Serves for a single write(), which moves the list out and leaves the flags as they were set.
class DriftWriter {
public:
    DriftWriter(const ParamView& params, LiveTarget& live) : p_(params), live_(live) {}

    LiveValues write() {
        noteWhatDriftLacks();
        writeOscillators();
        const Filter filter = chooseFilter();
        writeSineLevel(filter.type);
        writeFilter(filter);
        writeEnvelope("Envelope1_", "amp_");
        writeEnvelope("Envelope2_", "flt_");
        writeGlobals();
        writeLfo();
        return std::move(values_);
    }

private:
    // The defaults describe a filter that passes everything, which is what chooseFilter() returns
    // when the filter is off.
    struct Filter {
        int type = 0;
        double lowPass = highestHertz;
        double highPass = 10;
    };
    struct Lfo {
        bool synced;
        double rate;
        int shape;
    };

    void add(const LiveValues& more) { append(values_, more); }

    // These take the place of earlier values for the same paths.
    void replace(const LiveValues& newer) {
        for (const LiveValue& entry : newer) {
            std::erase_if(values_, [&](const LiveValue& older) { return older.path == entry.path; });
        }
        add(newer);
    }

    double mix() const { return std::clamp(p_["osc_mix"], 0.0, 1.0); }
    bool playsNoise() const { return p_.whole("osc1_wave") == Wave::noise; }

    // Only reports and adds no values. The small thresholds keep rounding noise from raising a
    // message.
    void noteWhatDriftLacks() {
        if (const int engine = p_.whole("engine"); engine != Engine::plain) {
            const std::string_view name = lookUp(engineNames, engine).value_or("oscillator");
            live_.approximated(fmt::format("{} oscillator as plain waveforms", name));
        }
        if (p_.whole("osc2_wave") == Wave::square && std::abs(p_["osc2_pw"] - 0.5) > 1e-6) {
            live_.approximated("osc 2 pulse width (Drift's osc 2 rectangle is square)");
        }
        if (p_["sync"] > 1e-6 || p_["fm"] > 1e-6) live_.approximated("sync / FM amount");
        if (std::abs(p_["tune"]) > 0.5) live_.approximated("fine tune (Drift has none)");
    }

    void writeOscillators() {
        const int type1 = lookUp(osc1Out, p_.whole("osc1_wave")).value_or(osc1Saw);
        // Splits the pitch into Drift's octave switch and its detune. At 36 semitones the octave
        // stops at 2, which leaves a detune of 12; that is more than 7, so it is reported and
        // limited.
        const int octave = std::clamp(whole(p_.osc2Pitch() / 12), -3, 2);
        const double detune = p_.osc2Pitch() - 12 * octave;
        if (std::abs(detune) > 7) live_.approximated("osc 2 pitch");
        add({
            {"Oscillator1_Type", type1},
            {"Oscillator1_Shape", type1 == osc1Rectangle ? 1 - 2 * std::clamp(p_["osc1_pw"], 0.0, 0.5) : 0},
            {"Oscillator1_Transpose", 0},
            {"Oscillator1_ShapeMod", 0.0},
            {"Oscillator2_Type", lookUp(osc2Out, p_.whole("osc2_wave")).value_or(osc2Saw)},
            {"Oscillator2_Transpose", octave},
            {"Oscillator2_Detune", live_.clamp(detune, -7, 7, "osc 2 detune")},
            {"Mixer_OscillatorOn1", !playsNoise()},
            {"Mixer_OscillatorGain1", playsNoise() ? 0 : 1 - mix()},
            {"Mixer_OscillatorOn2", true},
            {"Mixer_OscillatorGain2", mix()},
            {"Mixer_NoiseOn", playsNoise()},
            {"Mixer_NoiseLevel", playsNoise() ? 1 - mix() : 0},
            {"PitchModulation_Amount1", 0.0},
            {"PitchModulation_Amount2", 0.0},
            {"Lfo_ModAmount", 0.0},
            {"ModulationMatrix_Amount1", 0.0},
            {"ModulationMatrix_Amount2", 0.0},
            {"ModulationMatrix_Amount3", 0.0},
            {"Global_DriftDepth", 0.0},
            {"Global_Envelope2Mode", 0},
        });
    }

    Filter chooseFilter() {
        const auto [type, knob] = driftLP(p_["cutoff"], p_.whole("filter_slope"), p_.whole("filter_char"));
        // Beyond its last point a fitted curve goes on in proportion, so an 18 dB low-pass at
        // 12000 Hz asks for a knob of about 23133. It is brought down to highestHertz before
        // clampAudible() sees it.
        const Filter lowPass{type, clampAudible(live_, std::min(knob, highestHertz), "cutoff")};
        if (!p_.on("filter_on")) return {};
        const int mode = p_.whole("filter_mode");
        if (mode == FilterMode::highPass) {
            live_.approximated("high-pass as Drift's high-pass filter");
            // The low-pass keeps its default and stays open, so that only the high-pass shapes the
            // sound. A cutoff of 710 Hz needs the knob at 1000.
            return {.highPass = live_.clamp(p_["cutoff"] / highPassRatio, 10, highestHertz, "cutoff")};
        }
        if (mode != FilterMode::lowPass) live_.approximated("band-pass / notch / peak filter as a low-pass");
        return lowPass;
    }

    // Plays the sine on oscillator 2, which must be free: any share in the mix, or noise, rules it
    // out. Must run after writeOscillators(), whose entries it replaces, and before writeFilter(),
    // which reads osc2PlaysSineLevel_.
    void writeSineLevel(int filterType) {
        constexpr double mostGain = 1.995;
        if (p_["sub_level"] <= 0.05) return;
        if (mix() > 1e-6 || playsNoise()) return live_.approximated("sine level (Drift's osc 2 is in use)");

        const double knob = std::min(p_["sub_level"], 1.0);
        const double amplitude = std::numbers::pi * knob * knob;
        // The level of saw plus sine relative to the saw alone; the reader's sineLevel() solves
        // the same equation for the amplitude. At level 1 the amplitude is 3.142 and the sum
        // 2.918.
        const double sum = std::sqrt(amplitude * amplitude + 1 - 2 * sinePhaseCosine * amplitude);
        const double gain1 = 1 - mix();
        // Oscillator 1 passes the filter and gains level there while the sine goes round it, so
        // the sine is raised by the same factor. At level 1 with filter type 0 this is 1.918 *
        // 1.537 / 1.621, about 1.82. Levels below about 0.49 bring the sum under 1, and the gain
        // is then 0.
        const double gain2 = gain1 * std::max(sum - 1, 0.0) * filterGain(filterType) / sineGain;
        if (gain2 > mostGain) mixerScale_ = mostGain / gain2;
        osc2PlaysSineLevel_ = true;
        replace({
            {"Oscillator2_Type", osc2Sine},
            {"Oscillator2_Transpose", 0},
            {"Oscillator2_Detune", 0.0},
            {"Mixer_OscillatorGain1", gain1 * mixerScale_},
            {"Mixer_OscillatorGain2", std::min(gain2, mostGain)},
        });
    }

    void writeFilter(const Filter& filter) {
        // With the filter off every amount is 0, so neither resonance nor modulation can colour
        // the open filter.
        const auto amount = [&](std::string_view key, double least, std::string_view name) {
            return p_.on("filter_on") ? live_.clamp(p_[key], least, 1, name) : 0;
        };
        add({
            {"Filter_Frequency", filter.lowPass},
            {"Filter_HiPassFrequency", filter.highPass},
            {"Filter_Type", filter.type},
            {"Filter_Resonance", amount("resonance", 0, "resonance")},
            {"Filter_Tracking", amount("key_track", 0, "key follow")},
            {"=Filter_ModSource1", envelope2Source},
            {"Filter_ModAmount1", amount("env_amount", -1, "env amount")},
            {"=Filter_ModSource2", lfoSource},
            {"Filter_ModAmount2", amount("lfo_cutoff", 0, "LFO amount")},
            {"Filter_OscillatorThrough1", true},
            {"Filter_OscillatorThrough2", !osc2PlaysSineLevel_},
            {"Filter_NoiseThrough", true},
        });
    }

    void writeEnvelope(const std::string& path, const std::string& prefix) {
        constexpr double longest = 60;
        const auto fall = [&](const std::string& key, double shortest) {
            // Goes from milliseconds as heard to seconds on the knob: 200 becomes 0.6. Times below
            // the shortest are raised by std::max first, so the clamp has only the upper limit
            // left to enforce.
            return live_.clamp(std::max(p_[key] / 1000 / fallRatio, shortest), shortest, longest, key);
        };
        add({
            {path + "Attack", live_.clamp(p_[prefix + "attack"] / 1000, 0, longest, prefix + "attack")},
            {path + "Decay", fall(prefix + "decay", 0.005)},
            {path + "Sustain", live_.clamp(p_[prefix + "sustain"], 0, 1, prefix + "sustain")},
            {path + "Release", fall(prefix + "release", 0.01)},
        });
    }

    void writeGlobals() {
        const int voices = p_.whole("voices");
        add({
            {"Global_VolVelMod", live_.clamp(p_["amp_velocity"], 0, 1, "velocity")},
            {"Global_Glide", live_.clamp(p_["glide"] / 1000 / glideRatio, 0, 2, "glide")},
            {"=Global_VoiceMode", p_.on("unison") ? unisonMode
                                  : voices < 2    ? monoMode
                                                  : polyMode},
            {"=Global_VoiceCount", nearest(voiceCounts, voices)},
            {"Global_Legato", p_.on("legato")},
            {"Global_UnisonVoiceDepth", live_.clamp(p_["voice_detune"], 0, 1, "detune")},
            {"Global_Volume", live_.clamp(finiteGain(p_["volume"]) / mixerScale_, 0, 1, "volume")},
            {"Global_Transpose", live_.clamp(p_.whole("transpose"), -48, 48, "transpose")},
        });
    }

    // Drift has one LFO. The vibrato takes it over unless it moves the filter.
    void writeVibrato(Lfo& lfo) {
        const double rate = p_["vib_rate"];
        // When the filter does not use the LFO, the vibrato is free to change it. A rate of 0
        // means that the vibrato has none of its own; then only the shape changes, and a synced
        // LFO stays synced.
        if (!(p_.on("filter_on") && p_["lfo_cutoff"] > 1e-6)) {
            lfo.shape = triangleLfo;
            if (rate > 0) lfo = {.synced = false, .rate = rate, .shape = triangleLfo};
        } else if (rate > 0 && (lfo.synced || std::abs(lfo.rate - rate) > rate * 0.01)) {
            return live_.approximated("vibrato (Drift's one LFO runs the filter at another rate)");
        }
        replace({{"=PitchModulation_Source2", lfoSource},
                 {"PitchModulation_Amount2", live_.clamp(p_["vibrato"] / fullVibrato, 0, 1, "vibrato")}});
    }

    void writeLfo() {
        Lfo lfo{p_.lfoSynced(), p_["lfo_rate"], lookUp(driftLfoOut, p_.whole("lfo_wave")).value_or(triangleLfo)};
        // Has to come before the sync test, because the vibrato may replace a synced LFO with a
        // free one.
        if (p_["vibrato"] > 1e-6) writeVibrato(lfo);
        const std::optional<LiveSync> sync = liveSyncIndex(p_["lfo_beats"]);
        if (lfo.synced && (!sync || sync->mode != LiveSync::straight)) {
            live_.approximated("synced LFO rate as Hz");
            lfo.synced = false;
            // Beats per second over beats per cycle: at 120 bpm a cycle of 0.75 beats runs at 2.67
            // Hz. The lower limit avoids a division by zero.
            lfo.rate = live_.context.bpm / 60 / std::max(p_["lfo_beats"], 1e-6);
        }
        add({
            {"Lfo_Mode", lfo.synced ? lfoSynced : lfoInHertz},
            {"Lfo_Rate", live_.clamp(lfo.rate > 0 ? lfo.rate : 1, 0.17, 1700, "LFO rate")},
            {"Lfo_Shape", lfo.shape},
            {"Lfo_Amount", 1.0},
            {"Lfo_Retrigger", false},
        });
        // The LFO is still synced here only if sync holds a value, since the test above clears the
        // flag otherwise. That is what allows the dereference.
        if (lfo.synced) values_.push_back({"Lfo_SyncedRate", sync->index});
    }

    SynthView p_;
    LiveTarget& live_;
    LiveValues values_;
    bool osc2PlaysSineLevel_ = false;  // and so bypasses the filter
    double mixerScale_ = 1;            // by which both oscillators were turned down; the volume makes up for it
};

}  // namespace

// A fresh writer for each call, so no flag or value carries over from one device to the next.
LiveValues synthLiveValues(const ParamView& p, LiveTarget& live) { return DriftWriter(p, live).write(); }

}  // namespace trell::StockSynth
