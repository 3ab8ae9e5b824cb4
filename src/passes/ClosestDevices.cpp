#include "passes/ClosestDevices.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "devices/plugins/NameKeys.h"
#include "devices/stock/LiveCatalogue.h"

namespace trell::TodoSuggestions {
namespace {

using Row = std::pair<std::string_view, std::string_view>;

constexpr Row logicToLive[] = {
    {"AVerb", "Reverb"},
    {"Adaptive Limiter", "Limiter"},
    {"Alchemy", "Drift"},
    {"Amp Designer", "Amp"},
    {"Arpeggiator", "Arpeggiator"},
    {"AutoFilter", "Auto Filter"},
    {"Bass Amp (legacy)", "Amp"},
    {"Bass Amp Designer", "Amp"},
    {"Beat Breaker", "Beat Repeat"},
    {"Bitcrusher", "Redux"},
    {"Channel EQ", "EQ Eight"},
    {"Chord Trigger", "Chord"},
    {"Chorus", "Chorus-Ensemble"},
    {"ChromaGlow", "Roar"},
    {"ChromaVerb", "Reverb"},
    {"Clip Distortion", "Saturator"},
    {"Compressor", "Compressor"},
    {"DJ EQ", "EQ Three"},
    {"DeEsser", "Compressor"},
    {"DeEsser 2", "Compressor"},
    {"Delay Designer", "Filter Delay"},
    {"Direction Mixer", "Utility"},
    {"Distortion", "Saturator"},
    {"Distortion II", "Saturator"},
    {"Drum Machine Designer (track stack)", "Drum Rack"},
    {"Drum Synth", "Drum Rack"},
    {"Ducker", "Compressor"},
    {"EFM1", "Operator"},
    {"ES E", "Drift"},
    {"ES M", "Drift"},
    {"ES P", "Drift"},
    {"ES1", "Drift"},
    {"ES2", "Drift"},
    {"EVOC 20 Filterbank", "Vocoder"},
    {"EVOC 20 PolySynth", "Vocoder"},
    {"EVOC 20 TrackOscillator", "Vocoder"},
    {"Echo", "Delay"},
    {"EnVerb", "Reverb"},
    {"Ensemble", "Chorus-Ensemble"},
    {"Enveloper", "Drum Buss"},
    {"Exciter", "Saturator"},
    {"Expander", "Compressor"},
    {"External Instrument", "External Instrument"},
    {"Flanger", "Phaser-Flanger"},
    {"Fuzz-Wah", "Pedal"},
    {"Gain", "Utility"},
    {"GoldVerb", "Reverb"},
    {"Guitar Amp Pro (legacy)", "Amp"},
    {"High Cut (legacy)", "EQ Eight"},
    {"High Pass Filter (legacy)", "EQ Eight"},
    {"High Shelving EQ (legacy)", "EQ Eight"},
    {"Limiter", "Limiter"},
    {"Linear Phase EQ", "EQ Eight"},
    {"Low Cut (legacy)", "EQ Eight"},
    {"Low Pass Filter (legacy)", "EQ Eight"},
    {"Low Shelving EQ (legacy)", "EQ Eight"},
    {"Match EQ", "EQ Eight"},
    {"Microphaser", "Phaser-Flanger"},
    {"Modulation Delay", "Chorus-Ensemble"},
    {"Multipressor", "Multiband Dynamics"},
    {"Noise Gate", "Gate"},
    {"Note Repeater", "Note Echo / Envelope MIDI / MPE Control (Max)"},
    {"Overdrive", "Overdrive"},
    {"Parametric EQ (legacy)", "EQ Eight"},
    {"Pedalboard (stompboxes)", "Pedal"},
    {"Phaser", "Phaser-Flanger"},
    {"Phat FX", "Roar"},
    {"Pitch Correction", "Auto Shift"},
    {"Pitch Shifter", "Shifter"},
    {"PlatinumVerb", "Reverb"},
    {"Quantec Room Simulator", "Reverb"},
    {"Quick Sampler", "Simpler"},
    {"Randomizer", "Random"},
    {"Remix FX", "Beat Repeat"},
    {"Retro Synth", "Drift"},
    {"Ringshifter", "Shifter"},
    {"Rotor Cabinet", "Auto Pan-Tremolo"},
    {"Sample Alchemy", "Simpler"},
    {"Sampler (EXS24)", "Sampler"},
    {"Scanner Vibrato", "Chorus-Ensemble"},
    {"Sculpture", "Tension"},
    {"Silver Compressor", "Compressor"},
    {"Silver Gate", "Gate"},
    {"SilverVerb", "Reverb"},
    {"Single Band EQ", "EQ Eight"},
    {"Space Designer", "Hybrid Reverb"},
    {"Spreader", "Chorus-Ensemble"},
    {"Step FX", "Auto Filter"},
    {"Stereo Delay", "Delay"},
    {"Stereo Spread", "Utility"},
    {"Tape Delay", "Delay"},
    {"Transposer", "Scale"},
    {"Tremolo", "Auto Pan-Tremolo"},
    {"Tuner", "Tuner"},
    {"Ultrabeat", "Drum Rack"},
    {"Velocity Processor", "Velocity"},
    {"Vintage Clav", "Collision"},
    {"Vintage Console EQ", "EQ Eight"},
    {"Vintage Electric Piano", "Electric"},
    {"Vintage Graphic EQ", "EQ Eight"},
    {"Vintage Tube EQ", "EQ Eight"},
    {"Vocal Transformer", "Shifter"},
};

constexpr Row liveToLogic[] = {
    {"Amp", "Amp Designer"},
    {"AutoFilter", "AutoFilter"},
    {"AutoFilter2", "AutoFilter"},
    {"AutoPan", "Tremolo"},
    {"AutoPan2", "Tremolo"},
    {"AutoShift", "Pitch Correction"},
    {"BeatRepeat", "Remix FX"},
    {"Cabinet", "Amp Designer"},
    {"ChannelEq", "Channel EQ"},
    {"Chorus", "Chorus"},
    {"Chorus2", "Chorus"},
    {"Collision", "Sculpture"},
    {"Compressor2", "Compressor"},
    {"Delay", "Stereo Delay"},
    {"Drift", "Retro Synth"},
    {"DrumBuss", "Enveloper"},
    {"DrumCell", "Quick Sampler"},
    {"DrumGroupDevice", "Drum Machine Designer"},
    {"Echo", "Tape Delay"},
    {"Eq8", "Channel EQ"},
    {"Erosion", "Bitcrusher"},
    {"Erosion2", "Bitcrusher"},
    {"FilterDelay", "Delay Designer"},
    {"FilterEQ3", "Channel EQ"},
    {"Flanger", "Flanger"},
    {"FrequencyShifter", "Ringshifter"},
    {"Gate", "Noise Gate"},
    {"GlueCompressor", "Compressor"},
    {"GrainDelay", "Delay Designer"},
    {"Hybrid", "Space Designer"},
    {"InstrumentImpulse", "Drum Machine Designer"},
    {"InstrumentMeld", "Alchemy"},
    {"InstrumentVector", "Retro Synth"},
    {"Limiter", "Limiter"},
    {"LoungeLizard", "Vintage Electric Piano"},
    {"MidiArpeggiator", "Arpeggiator"},
    {"MidiChord", "Chord Trigger"},
    {"MidiPitcher", "Transposer"},
    {"MidiRandom", "Randomizer"},
    {"MidiScale", "Transposer"},
    {"MidiVelocity", "Velocity Processor"},
    {"MultiSampler", "Sampler"},
    {"MultibandDynamics", "Multipressor"},
    {"MxDeviceMidiEffect", "Note Repeater"},
    {"Operator", "EFM1"},
    {"OriginalSimpler", "Quick Sampler"},
    {"Overdrive", "Overdrive"},
    {"Pedal", "Pedalboard"},
    {"Phaser", "Phaser"},
    {"PhaserNew", "Flanger"},
    {"ProxyInstrumentDevice", "External Instrument"},
    {"Redux", "Bitcrusher"},
    {"Redux2", "Bitcrusher"},
    {"Reverb", "ChromaVerb"},
    {"Roar", "ChromaGlow"},
    {"Saturator", "Distortion"},
    {"Shifter", "Pitch Shifter"},
    {"StereoGain", "Gain"},
    {"StringStudio", "Sculpture"},
    {"Tube", "Overdrive"},
    {"Tuner", "Tuner"},
    {"UltraAnalog", "Retro Synth"},
    {"Vocoder", "EVOC 20 Filterbank"},
};

// The devices that only Live Suite has, and what the Standard edition offers in their place.
constexpr Row liveSuiteOnly[] = {
    {"Echo", "Delay"},     {"Hybrid Reverb", "Reverb"}, {"Pedal", "Overdrive"},
    {"Roar", "Saturator"}, {"Spectral Time", "Delay"},  {"Spectral Resonator", "Resonators"},
    {"Meld", "Drift"},     {"Wavetable", "Drift"},      {"Amp", "Overdrive"},
    {"Operator", "Drift"}, {"Sampler", "Simpler"},      {"Granulator III", "Simpler"},
};

// The first row that matches counts. A key may end in "/" and the only kind of to-do entry that it is for.
constexpr std::pair<std::string_view, ClosestPair> reasonTo[] = {
    {"Europa", {"Wavetable", "Alchemy"}},
    {"Grain", {"Granulator III", "Alchemy"}},
    {"Polytone", {"Drift", "Retro Synth"}},
    {"SubTractor Analog Synth", {"Analog", "Retro Synth"}},
    {"Thor Polysonic Synthesizer", {"Wavetable", "Alchemy"}},
    {"Malstrom Graintable Synthesizer", {"Wavetable", "Alchemy"}},
    {"Malström Graintable Synthesizer", {"Wavetable", "Alchemy"}},
    {"Redrum Drum Computer", {"Drum Rack", "Drum Machine Designer"}},
    {"Kong Drum Designer", {"Drum Rack", "Drum Machine Designer"}},
    {"Dr.REX Loop Player", {"Simpler", "Quick Sampler"}},
    {"NNXT Digital Sampler", {"Sampler", "Sampler"}},
    {"NN19 Digital Sampler", {"Simpler", "Quick Sampler"}},
    {"Mimic", {"Simpler", "Quick Sampler"}},
    {"Combinator/instrument", {"Instrument Rack", ""}},
    {"Combinator/effect", {"Audio Effect Rack", ""}},
    {"RV7000 Reverb", {"Reverb", "ChromaVerb"}},
    {"RV7 Digital Reverb", {"Reverb", "SilverVerb"}},
    {"The Echo", {"Echo", "Delay Designer"}},
    {"Ripley", {"Delay", "Stereo Delay"}},
    {"DDL1 Digital Delay Line", {"Delay", "Stereo Delay"}},
    {"MClass Maximizer", {"Limiter", "Adaptive Limiter"}},
    {"MClass Stereo Compressor", {"Glue Compressor", "Compressor"}},
    {"MClass Compressor", {"Glue Compressor", "Compressor"}},
    {"MClass Equalizer", {"EQ Eight", "Channel EQ"}},
    {"MClass High Definition Equalizer", {"EQ Eight", "Channel EQ"}},
    {"MClass Stereo StereoImager", {"Utility", "Stereo Spread"}},
    {"Channel EQ", {"EQ Eight", "Channel EQ"}},
    {"Channel Dynamics", {"Compressor", "Compressor"}},
    {"Master Bus Compressor", {"Glue Compressor", "Compressor"}},
    {"Audiomatic", {"Vinyl Distortion", "Phat FX"}},
    {"Gain Tool", {"Utility", "Gain"}},
    {"Stereo Tool", {"Utility", "Direction Mixer"}},
    {"Scream 4 Distortion", {"Saturator", "Distortion"}},
    {"Pulveriser", {"Saturator", "Phat FX"}},
    {"Synchronous", {"Auto Filter", "Step FX"}},
    {"ECF42 Envelope Controlled Filter", {"Auto Filter", "AutoFilter"}},
    {"Quartet", {"Chorus-Ensemble", "Ensemble"}},
    {"CF101 Chorus/Flanger", {"Chorus-Ensemble", "Chorus"}},
    {"PH90 Phaser", {"Phaser-Flanger", "Phaser"}},
    {"D11 Foldback Distortion", {"Saturator", "Distortion"}},
    {"COMP01 Compressor", {"Compressor", "Compressor"}},
    {"PEQ2 Two Band Parametric EQ", {"EQ Eight", "Channel EQ"}},
    {"UN16 Unison", {"Chorus-Ensemble", "Ensemble"}},
    {"Reason Amp", {"Amp", "Amp Designer"}},
    {"Arpeggio", {"Arpeggiator", "Arpeggiator"}},
    {"Scales & Chords", {"Chord", "Chord Trigger"}},
};

// What stands before the first "/" is compared loosely, the rest exactly.
std::string reasonKey(std::string_view device) {
    const size_t slash = std::min(device.find('/'), device.size());
    const std::string_view rest = device.substr(slash);
    return VST3Twins::normName(device.substr(0, slash)).append(rest == "/" ? "" : rest);
}

}  // namespace

std::string_view closestInLive(std::string_view logicName) { return lookUp(logicToLive, logicName).value_or(""); }

std::string_view closestInLogic(std::string_view liveClass) { return lookUp(liveToLogic, liveClass).value_or(""); }

ClosestPair reasonPair(std::string_view device, std::string_view kind) {
    for (const std::string& wanted : {reasonKey(fmt::format("{}/{}", device, kind)), reasonKey(device)}) {
        for (const auto& [key, closest] : reasonTo) {
            if (reasonKey(key) == wanted) return closest;
        }
    }
    return {};
}

std::string liveSuggestion(std::string_view name) {
    const auto alternative = lookUp(liveSuiteOnly, name);
    if (!alternative) return std::string(name);
    if (StockFX::liveSuite()) return fmt::format("{} (Live Suite)", name);
    return fmt::format("{} (or {} with Live Suite)", *alternative, name);
}

}  // namespace trell::TodoSuggestions
