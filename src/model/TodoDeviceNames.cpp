// How the to-do list names devices and their presets.

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"
#include "model/Plugin.h"
#include "model/Todo.h"
#include "platform/Unicode.h"

namespace trell {
namespace {

using Renaming = std::pair<std::string_view, std::string_view>;

constexpr Renaming logicNames[] = {
    {"AdLimit", "Adaptive Limiter"},
    {"Amp", "Amp Designer"},
    {"Bass Amp", "Bass Amp Designer"},
    {"Beat Break", "Beat Breaker"},
    {"ChordTrig", "Chord Trigger"},
    {"Clav", "Vintage Clav"},
    {"ClipDist", "Clip Distortion"},
    {"Cnsl EQ", "Vintage Console EQ"},
    {"Console EQ", "Vintage Console EQ"},
    {"Delay D", "Delay Designer"},
    {"DirMix", "Direction Mixer"},
    {"Dist II", "Distortion II"},
    {"E-Piano", "Vintage Electric Piano"},
    {"EVOC FB", "EVOC 20 Filterbank"},
    {"EVOC PS", "EVOC 20 PolySynth"},
    {"EVOC TO", "EVOC 20 TrackOscillator"},
    {"Graph EQ", "Vintage Graphic EQ"},
    {"Graphic EQ", "Vintage Graphic EQ"},
    {"GtrAmpPro", "Guitar Amp Pro (legacy)"},
    {"HiPass", "High Pass Filter (legacy)"},
    {"High Cut", "High Cut (legacy)"},
    {"Linear EQ", "Linear Phase EQ"},
    {"LoPass", "Low Pass Filter (legacy)"},
    {"Low Cut", "Low Cut (legacy)"},
    {"Mastering", "Mastering Assistant"},
    {"ModDel", "Modulation Delay"},
    {"Multipr", "Multipressor"},
    {"Note Rep", "Note Repeater"},
    {"P-Dist", "Phase Distortion"},
    {"PShft", "Pitch Shifter"},
    {"PhaseDist", "Phase Distortion"},
    {"PitchCor", "Pitch Correction"},
    {"PtVerb", "PlatinumVerb"},
    {"QRS", "Quantec Room Simulator"},
    {"ScanVib", "Scanner Vibrato"},
    {"Single EQ", "Single Band EQ"},
    {"SmpleDly", "Sample Delay"},
    {"Space D", "Space Designer"},
    {"SpecGate", "Spectral Gate"},
    {"Spread", "Stereo Spread"},
    {"St-Delay", "Stereo Delay"},
    {"Tube EQ", "Vintage Tube EQ"},
    {"Velocity", "Velocity Processor"},
    {"Vintage B3", "Vintage B3 / Tonewheel Organ"},
    {"VocalTrf", "Vocal Transformer"},
};

constexpr Renaming liveNames[] = {
    {"Amp", "Amp"},
    {"AudioEffectGroupDevice", "Audio Effect Rack"},
    {"AutoFilter", "Auto Filter (legacy)"},
    {"AutoFilter2", "Auto Filter"},
    {"AutoPan", "Auto Pan (legacy)"},
    {"AutoPan2", "Auto Pan-Tremolo"},
    {"AutoShift", "Auto Shift"},
    {"BeatRepeat", "Beat Repeat"},
    {"Cabinet", "Cabinet"},
    {"ChannelEq", "Channel EQ"},
    {"Chorus", "Chorus (legacy)"},
    {"Chorus2", "Chorus-Ensemble"},
    {"Collision", "Collision"},
    {"Compressor2", "Compressor"},
    {"Corpus", "Corpus"},
    {"Delay", "Delay"},
    {"Drift", "Drift"},
    {"DrumBuss", "Drum Buss"},
    {"DrumCell", "Drum Sampler"},
    {"DrumGroupDevice", "Drum Rack"},
    {"Echo", "Echo"},
    {"Eq8", "EQ Eight"},
    {"Erosion", "Erosion (legacy)"},
    {"Erosion2", "Erosion"},
    {"FilterDelay", "Filter Delay"},
    {"FilterEQ3", "EQ Three"},
    {"Flanger", "Flanger (legacy)"},
    {"FrequencyShifter", "Frequency Shifter (legacy)"},
    {"Gate", "Gate"},
    {"GlueCompressor", "Glue Compressor"},
    {"GrainDelay", "Grain Delay"},
    {"Hybrid", "Hybrid Reverb"},
    {"InstrumentGroupDevice", "Instrument Rack"},
    {"InstrumentImpulse", "Impulse"},
    {"InstrumentMeld", "Meld"},
    {"InstrumentVector", "Wavetable"},
    {"Limiter", "Limiter"},
    {"Looper", "Looper"},
    {"LoungeLizard", "Electric"},
    {"MidiArpeggiator", "Arpeggiator"},
    {"MidiChord", "Chord"},
    {"MidiEffectGroupDevice", "MIDI Effect Rack"},
    {"MidiNoteLength", "Note Length"},
    {"MidiPitcher", "Pitch"},
    {"MidiRandom", "Random"},
    {"MidiScale", "Scale"},
    {"MidiVelocity", "Velocity"},
    {"MultiSampler", "Sampler"},
    {"MultibandDynamics", "Multiband Dynamics"},
    {"MxDeviceAudioEffect", "Max audio effects (Envelope Follower, LFO, ...)"},
    {"MxDeviceInstrument", "Granulator III / other Max instruments"},
    {"MxDeviceMidiEffect", "Note Echo / Envelope MIDI / MPE Control (Max)"},
    {"Operator", "Operator"},
    {"OriginalSimpler", "Simpler"},
    {"Overdrive", "Overdrive"},
    {"Pedal", "Pedal"},
    {"Phaser", "Phaser (legacy)"},
    {"PhaserNew", "Phaser-Flanger"},
    {"ProxyAudioEffectDevice", "External Audio Effect"},
    {"ProxyInstrumentDevice", "External Instrument"},
    {"Redux", "Redux (legacy)"},
    {"Redux2", "Redux"},
    {"Resonator", "Resonators"},
    {"Reverb", "Reverb"},
    {"Roar", "Roar"},
    {"Saturator", "Saturator"},
    {"Shifter", "Shifter"},
    {"Spectral", "Spectral Time"},
    {"SpectrumAnalyzer", "Spectrum"},
    {"StereoGain", "Utility"},
    {"StringStudio", "Tension"},
    {"Transmute", "Spectral Resonator"},
    {"Tube", "Dynamic Tube"},
    {"Tuner", "Tuner"},
    {"UltraAnalog", "Analog"},
    {"Vinyl", "Vinyl Distortion"},
    {"Vocoder", "Vocoder"},
};

constexpr std::string_view presetExts[] = {".pst", ".aupreset", ".vstpreset", ".fxp", ".adv", ".adg", ".patch", ".exs"};
constexpr std::string_view noPreset[] = {"",          "#custom#", "#custom", "#default",
                                         "#default#", "default",  "init",    "untitled"};

bool isManufacturerCode(std::string_view vendor) {
    return Unicode::characterCount(vendor) == 4 && !containsText(vendor, " ");
}

}  // namespace

std::string Todo::logicName(std::string_view stored) {
    return std::string(lookUp(logicNames, stored).value_or(stored));
}

std::string Todo::liveName(std::string_view deviceClass) {
    return std::string(lookUp(liveNames, deviceClass).value_or(deviceClass));
}

std::string Todo::deviceOf(const Plugin& plugin) {
    constexpr std::string_view livePrefix = "live.";
    if (plugin.format != PluginFormat::native) return "";
    if (plugin.sourceApp.starts_with("Logic")) return logicName(plugin.name);
    if (plugin.sourceApp.starts_with("Ableton") && plugin.pluginID.starts_with(livePrefix)) {
        return plugin.pluginID.substr(livePrefix.size());
    }
    return plugin.sourceApp == "Reason" ? plugin.name : "";
}

std::string Todo::label(const Plugin& plugin) {
    if (const std::string device = deviceOf(plugin); !device.empty()) {
        if (plugin.sourceApp.starts_with("Logic")) return device;
        return plugin.name == device && plugin.sourceApp.starts_with("Ableton") ? liveName(device) : plugin.name;
    }
    const std::string vendor = trimmed(plugin.vendor, blanks);
    if (vendor.empty() || lowerASCII(vendor) == "apple" || isManufacturerCode(vendor)) return plugin.name;
    return fmt::format("{} ({})", plugin.name, vendor);
}

std::string Todo::presetOf(const Plugin& plugin) {
    std::string preset = trimmed(plugin.presetName, blanks);
    for (const std::string_view extension : presetExts) {
        if (lowerASCII(preset).ends_with(extension)) preset.resize(preset.size() - extension.size());
    }
    return contains(noPreset, lowerASCII(preset)) ? "" : preset;
}

std::string Todo::builtIn(const Plugin& plugin) {
    const bool native = plugin.format == PluginFormat::native;
    if (!native && !plugin.pluginID.ends_with(":appl") && lowerASCII(plugin.vendor) != "apple") return "";
    if (!plugin.sourceApp.empty()) return plugin.sourceApp;
    return native ? "the source app" : "Apple's apps";
}

std::string Todo::missing(const Plugin& plugin, std::string_view targetApp, const std::string& fallback) {
    const std::string owner = builtIn(plugin);
    if (owner.empty()) return fallback;
    if (owner == targetApp) return owner + "'s own device, which the converter does not recreate";
    return fmt::format("built into {}, not available in {}", owner, targetApp);
}

}  // namespace trell
