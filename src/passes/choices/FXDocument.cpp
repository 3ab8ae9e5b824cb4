/*
 * Builds the table that relates the effects of Logic, Live and Reason to each other by what they
 * do. Three device tables give each effect a short id and a category, and functions() groups those
 * ids under a sound-shaping task with a rating. For Logic and Live the displayed name comes from
 * the built-in device rows, and a key is added where the effect is one that is translated. data()
 * puts the parts together on its first call and hands out the same document from then on.
 */
#include "passes/choices/FXDocument.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "devices/stock/LiveCatalogue.h"
#include "devices/stock/LogicDevice.h"
#include "model/BuiltInDevices.h"

namespace trell::FXMap {
namespace {

using BuiltIn::Live;
using BuiltIn::Logic;
using enum DAWFormat;
using enum Tier;

// The Logic and Live devices are named by their rows; Reason's by the document alone.
struct LogicEntry {
    // The text by which functions() refers to the device. The two are matched as plain strings, so
    // the compiler does not notice when an id is changed in one place and not in the other.
    std::string_view id;
    // Has the same type as the id, and the tables and the loops in devices() go by position, so
    // swapping these two fields would still compile and put each text in the other's place.
    std::string_view category;
    // Leads to the displayed name and to the stored form from which nativeKey makes the key, so
    // neither is repeated in the table.
    Logic device;
};

// A type apart from LogicEntry because the type of `device` picks the overloads of BuiltIn::row
// and nativeKey. The order of the fields is the same, which lets devices() unpack both tables
// alike.
struct LiveEntry {
    std::string_view id;
    std::string_view category;
    Live device;
};

// Sorted by category and then by id. devices() keeps this order, so a new row belongs at its
// sorted place within its category. The prefix "lg_" keeps the ids apart from those of the other
// two tables where the names agree: "lg_compressor" here and "ab_compressor" for Live.
constexpr LogicEntry logicEntries[] = {
    {"lg_amp_designer", "amp", Logic::ampDesigner},
    {"lg_bass_amp_designer", "amp", Logic::bassAmpDesigner},
    {"lg_pedalboard", "amp", Logic::pedalboard},
    {"lg_delay_designer", "delay", Logic::delayDesigner},
    {"lg_echo", "delay", Logic::echo},
    {"lg_stereo_delay", "delay", Logic::stereoDelay},
    {"lg_tape_delay", "delay", Logic::tapeDelay},
    {"lg_bitcrusher", "distortion", Logic::bitcrusher},
    {"lg_chromaglow", "distortion", Logic::chromaGlow},
    {"lg_clip_distortion", "distortion", Logic::clipDistortion},
    {"lg_distortion_ii", "distortion", Logic::distortionII},
    {"lg_exciter", "distortion", Logic::exciter},
    {"lg_overdrive", "distortion", Logic::overdrive},
    {"lg_phase_distortion", "distortion", Logic::phaseDistortion},
    {"lg_adaptive_limiter", "dynamics", Logic::adaptiveLimiter},
    {"lg_compressor", "dynamics", Logic::compressor},
    {"lg_deesser_2", "dynamics", Logic::deEsser2},
    {"lg_enveloper", "dynamics", Logic::enveloper},
    {"lg_limiter", "dynamics", Logic::limiter},
    {"lg_multipressor", "dynamics", Logic::multipressor},
    {"lg_noise_gate", "dynamics", Logic::noiseGate},
    {"lg_channel_eq", "eq", Logic::channelEQ},
    {"lg_linear_phase_eq", "eq", Logic::linearPhaseEQ},
    {"lg_vintage_console_eq", "eq", Logic::vintageConsoleEQ},
    {"lg_vintage_graphic_eq", "eq", Logic::vintageGraphicEQ},
    {"lg_vintage_tube_eq", "eq", Logic::vintageTubeEQ},
    {"lg_autofilter", "filter", Logic::autoFilter},
    {"lg_evoc_20_filterbank", "filter", Logic::evocFilterbank},
    {"lg_chorus", "modulation", Logic::chorus},
    {"lg_ensemble", "modulation", Logic::ensemble},
    {"lg_flanger", "modulation", Logic::flanger},
    {"lg_microphaser", "modulation", Logic::microphaser},
    {"lg_phaser", "modulation", Logic::phaser},
    {"lg_ringshifter", "modulation", Logic::ringshifter},
    {"lg_tremolo", "modulation", Logic::tremolo},
    {"lg_pitch_correction", "pitch", Logic::pitchCorrection},
    {"lg_pitch_shifter", "pitch", Logic::pitchShifter},
    {"lg_vocal_transformer", "pitch", Logic::vocalTransformer},
    {"lg_chromaverb", "reverb", Logic::chromaVerb},
    {"lg_enverb", "reverb", Logic::enVerb},
    {"lg_platinumverb", "reverb", Logic::platinumVerb},
    {"lg_space_designer", "reverb", Logic::spaceDesigner},
    {"lg_direction_mixer", "utility", Logic::directionMixer},
    {"lg_gain", "utility", Logic::gain},
    {"lg_stereo_spread", "utility", Logic::stereoSpread},
};

// Sorted like the Logic table, with "creative" as a category that neither of the other tables has.
// A row here does not mean that the device is translated: nativeKey decides that, and liveNames
// leaves out those for which it gives an empty key.
constexpr LiveEntry liveEntries[] = {
    {"ab_amp", "amp", Live::amp},
    {"ab_cabinet", "amp", Live::cabinet},
    {"ab_pedal", "amp", Live::pedal},
    {"ab_beat_repeat", "creative", Live::beatRepeat},
    {"ab_corpus", "creative", Live::corpus},
    {"ab_looper", "creative", Live::looper},
    {"ab_resonators", "creative", Live::resonators},
    {"ab_spectral_resonator", "creative", Live::spectralResonator},
    {"ab_spectral_time", "creative", Live::spectralTime},
    {"ab_delay", "delay", Live::delay},
    {"ab_echo", "delay", Live::echo},
    {"ab_filter_delay", "delay", Live::filterDelay},
    {"ab_grain_delay", "delay", Live::grainDelay},
    {"ab_dynamic_tube", "distortion", Live::dynamicTube},
    {"ab_erosion", "distortion", Live::erosion},
    {"ab_overdrive", "distortion", Live::overdrive},
    {"ab_redux", "distortion", Live::redux},
    {"ab_roar", "distortion", Live::roar},
    {"ab_saturator", "distortion", Live::saturator},
    {"ab_vinyl_distortion", "distortion", Live::vinylDistortion},
    {"ab_compressor", "dynamics", Live::compressor},
    {"ab_drum_buss", "dynamics", Live::drumBuss},
    {"ab_gate", "dynamics", Live::gate},
    {"ab_glue_compressor", "dynamics", Live::glueCompressor},
    {"ab_limiter", "dynamics", Live::limiter},
    {"ab_multiband_dynamics", "dynamics", Live::multibandDynamics},
    {"ab_channel_eq", "eq", Live::channelEQ},
    {"ab_eq_eight", "eq", Live::eqEight},
    {"ab_eq_three", "eq", Live::eqThree},
    {"ab_auto_filter", "filter", Live::autoFilter},
    {"ab_vocoder", "filter", Live::vocoder},
    {"ab_auto_pan_tremolo", "modulation", Live::autoPanTremolo},
    {"ab_chorus_ensemble", "modulation", Live::chorusEnsemble},
    {"ab_phaser_flanger", "modulation", Live::phaserFlanger},
    {"ab_auto_shift", "pitch", Live::autoShift},
    {"ab_shifter", "pitch", Live::shifter},
    {"ab_hybrid_reverb", "reverb", Live::hybridReverb},
    {"ab_reverb", "reverb", Live::reverb},
    {"ab_utility", "utility", Live::utility},
};

// These are finished Device values, since the names are written out here instead of being read
// from a built-in row. They stop after the category, where the Logic and Live devices go on with
// the result of nativeKey, so no key is given for a Reason device. A name may carry a remark, as
// that of "rs_mix_channel" does.
constexpr Device reasonDevices[] = {
    {"rs_ddl_1", reason, "DDL-1 Digital Delay Line", "delay"},
    {"rs_audiomatic", reason, "Audiomatic Retro Transformer", "distortion"},
    {"rs_d_11", reason, "D-11 Foldback Distortion", "distortion"},
    {"rs_pulveriser", reason, "Pulveriser", "distortion"},
    {"rs_scream_4", reason, "Scream 4 Sound Destruction Unit", "distortion"},
    {"rs_comp_01", reason, "COMP-01 Auto Make-up Gain Compressor", "dynamics"},
    {"rs_mclass_compressor", reason, "MClass Compressor", "dynamics"},
    {"rs_mclass_maximizer", reason, "MClass Maximizer", "dynamics"},
    {"rs_mix_channel", reason, "Mix Channel (SSL-style EQ and dynamics)", "dynamics"},
    {"rs_mclass_equalizer", reason, "MClass Equalizer", "eq"},
    {"rs_peq_2", reason, "PEQ-2 Two Band Parametric EQ", "eq"},
    {"rs_alligator", reason, "Alligator Triple Filtered Gate", "filter"},
    {"rs_bv512", reason, "BV512 Vocoder", "filter"},
    {"rs_ecf_42", reason, "ECF-42 Envelope Controlled Filter", "filter"},
    {"rs_cf_101", reason, "CF-101 Chorus/Flanger", "modulation"},
    {"rs_ph_90", reason, "PH-90 Phaser", "modulation"},
    {"rs_un_16", reason, "UN-16 Unison", "modulation"},
    {"rs_neptune", reason, "Neptune Pitch Adjuster / Voice Synth", "pitch"},
    {"rs_rv7000", reason, "RV7000 Mk II Advanced Reverb", "reverb"},
    {"rs_rv_7", reason, "RV-7 Digital Reverb", "reverb"},
    {"rs_rv_9", reason, "RV-9 Reverb Station", "reverb"},
    {"rs_mclass_stereo_imager", reason, "MClass Stereo Imager", "utility"},
};

// A device's key, if it is one that is translated.
std::string nativeKey(Logic device) {
    // The key is made from the first stored form of the device's row, so changing the order of
    // those forms can change the key or make the lookup below miss.
    std::string key = StockFX::logicPluginID(BuiltIn::row(device).stored[0]);
    // The lookup serves as a test alone: what is returned is the key itself, or an empty text when
    // the device is not among the translated ones.
    return StockFX::byPluginID(key) ? key : "";
}

// Looks up the bare device class and puts the prefix in front only for the result. Searching with
// the prefixed key would miss, as the table is keyed by class. A class that is not found gives an
// empty text, as in the overload for Logic.
std::string nativeKey(Live device) {
    const std::string_view deviceClass = BuiltIn::row(device).deviceClass;
    return lookUp(StockFX::liveKind, deviceClass) ? fmt::format("{}{}", StockFX::livePrefix, deviceClass) : "";
}

// Joins the three tables into one list, first Logic, then Live, then Reason, each in its table's
// own order. Devices without a key are included too, because a function can name a device that is
// not translated.
std::vector<Device> devices() {
    std::vector<Device> all;
    for (const auto& [id, category, device] : logicEntries) {
        all.push_back({id, logic, BuiltIn::row(device).name, category, nativeKey(device)});
    }
    for (const auto& [id, category, device] : liveEntries) {
        all.push_back({id, ableton, BuiltIn::row(device).name, category, nativeKey(device)});
    }
    // Copied as they are, since these values already have the type of the list.
    append(all, reasonDevices);
    return all;
}

// Each row holds a task, its tier, a short verdict and the devices that do it, each with an
// optional note on the mode or limit that matters. The verdict has to be kept in step with the
// tier by hand: A goes with "Direct" or "Logic and Live", B with a text starting "Close" or with
// "Logic and Live", C with a text starting "Partial", and none with a text naming the program that
// has the effect.
std::vector<Function> functions() {
    // Within a row the devices stand in the order Logic, Live, Reason, and one program may have
    // several, as in "Phaser" with "lg_phaser" and "lg_microphaser". Tier none does not mean a
    // single program: the opto row says "Logic only" yet lists "rs_comp_01" as nearest in feel. A
    // device may serve several tasks, as "lg_compressor" does in five rows, with the note telling
    // which circuit or setting is meant.
    return {
        {"Clean digital compressor",
         B,
         "Close",
         {{"lg_compressor", "Platinum Digital circuit"}, {"ab_compressor"}, {"rs_mclass_compressor"}}},
        {"Bus glue (VCA) compressor",
         B,
         "Close",
         {{"lg_compressor", "Classic or Studio VCA circuit"},
          {"ab_glue_compressor"},
          {"rs_mix_channel", "SSL-style dynamics; parameters not retrieved"}}},
        {"FET (1176-style) compressor", none, "Logic only", {{"lg_compressor", "Studio FET, Vintage FET circuits"}}},
        {"Opto (LA-2A-style) compressor",
         none,
         "Logic only",
         {{"lg_compressor", "Vintage Opto circuit"}, {"rs_comp_01", "nearest in feel only"}}},
        {"Simple auto make-up compressor",
         A,
         "Direct",
         {{"lg_compressor", "Auto Gain on"}, {"ab_compressor", "Makeup"}, {"rs_comp_01"}}},
        {"Multiband compressor",
         B,
         "Logic and Live",
         {{"lg_multipressor", "up to 4 bands"}, {"ab_multiband_dynamics", "3 bands, up/down"}}},
        {"Limiter / maximizer",
         A,
         "Direct",
         {{"lg_adaptive_limiter"}, {"lg_limiter"}, {"ab_limiter"}, {"rs_mclass_maximizer"}}},
        {"Noise gate / expander",
         B,
         "Close",
         {{"lg_noise_gate", "also Ducker mode"}, {"ab_gate"}, {"rs_mix_channel", "gate; parameters not retrieved"}}},
        {"Rhythmic filtered gate", C, "Partial", {{"ab_auto_filter", "with S&H LFO"}, {"rs_alligator"}}},
        {"De-esser", none, "Logic only", {{"lg_deesser_2"}}},
        {"Transient shaper",
         C,
         "Partial (Logic/Live)",
         {{"lg_enveloper"}, {"ab_drum_buss", "Transients, Crunch, Boom"}}},
        {"Parametric EQ (general)",
         A,
         "Direct",
         {{"lg_channel_eq"}, {"ab_eq_eight"}, {"rs_mclass_equalizer"}, {"rs_peq_2", "for two bands"}}},
        {"Simple channel EQ", A, "Direct", {{"lg_channel_eq"}, {"ab_channel_eq"}, {"rs_mclass_equalizer"}}},
        {"Linear-phase EQ", none, "Logic only", {{"lg_linear_phase_eq"}}},
        {"Console-style EQ",
         C,
         "Partial",
         {{"lg_vintage_console_eq"}, {"rs_mix_channel", "SSL-style EQ; not retrieved"}}},
        {"Pultec-style tube EQ", none, "Logic only", {{"lg_vintage_tube_eq"}}},
        {"Graphic EQ",
         C,
         "Partial",
         {{"lg_vintage_graphic_eq", "10 bands"}, {"rs_bv512", "Equalizer mode, up to 32 or 512 bands"}}},
        {"DJ isolator EQ", none, "Live only", {{"ab_eq_three"}}},
        {"Filter with LFO and envelope",
         B,
         "Close",
         {{"lg_autofilter"}, {"ab_auto_filter"}, {"rs_ecf_42", "also the filters in Pulveriser and Alligator"}}},
        {"Vocoder",
         A,
         "Direct",
         {{"lg_evoc_20_filterbank", "with EVOC 20 TrackOscillator"}, {"ab_vocoder"}, {"rs_bv512"}}},
        {"Algorithmic reverb (general)",
         B,
         "Close",
         {{"lg_chromaverb"}, {"ab_reverb"}, {"rs_rv7000"}, {"rs_rv_9", "alternative"}}},
        {"Modern lush or shimmer reverb",
         B,
         "Close",
         {{"lg_chromaverb"},
          {"ab_hybrid_reverb", "Shimmer, Dark Hall, Tides, Prism"},
          {"rs_rv_9", "new; parameters not retrieved"}}},
        {"Vintage digital reverb", B, "Close", {{"lg_platinumverb"}, {"ab_reverb"}, {"rs_rv_7"}}},
        {"Convolution reverb",
         A,
         "Direct",
         {{"lg_space_designer"}, {"ab_hybrid_reverb", "convolution engine"}, {"rs_rv7000", "Convolution algorithm"}}},
        {"Gated or envelope reverb",
         B,
         "Close",
         {{"lg_enverb"},
          {"ab_reverb", "used with Gate"},
          {"ab_gate", "used with Reverb"},
          {"rs_rv_7", "Gated algorithm"},
          {"rs_rv7000", "Gate"}}},
        {"Spring reverb", none, "Reason only", {{"rs_rv7000", "Spring"}}},
        {"Reverse reverb", none, "Reason only", {{"rs_rv7000", "Reverse"}}},
        {"Stereo synced delay", A, "Direct", {{"lg_stereo_delay"}, {"ab_delay"}, {"rs_ddl_1"}}},
        {"Tape or character delay", B, "Close (Logic/Live)", {{"lg_tape_delay"}, {"ab_echo"}}},
        {"Multitap delay",
         C,
         "Partial",
         {{"lg_delay_designer", "up to 26 taps"}, {"ab_filter_delay", "3 taps"}, {"rs_rv7000", "Multi Tap, 4 taps"}}},
        {"Granular or pitch delay", none, "Live only", {{"ab_grain_delay"}}},
        {"Glitch and stutter", none, "Live (Logic has others)", {{"ab_beat_repeat"}}},
        {"Spectral freeze and delay", none, "Live only", {{"ab_spectral_time"}}},
        {"Live looper", none, "Live only", {{"ab_looper"}}},
        {"Chorus", A, "Direct", {{"lg_chorus"}, {"ab_chorus_ensemble", "Chorus mode"}, {"rs_cf_101"}}},
        {"Ensemble",
         B,
         "Close (Logic/Live)",
         {{"lg_ensemble"}, {"ab_chorus_ensemble", "Ensemble mode"}, {"rs_un_16", "nearest"}}},
        {"Flanger", A, "Direct", {{"lg_flanger"}, {"ab_phaser_flanger", "Flanger mode"}, {"rs_cf_101"}}},
        {"Phaser",
         A,
         "Direct",
         {{"lg_phaser"}, {"lg_microphaser"}, {"ab_phaser_flanger", "Phaser mode"}, {"rs_ph_90"}}},
        {"Tremolo and auto-pan",
         A,
         "Logic and Live",
         {{"lg_tremolo", "Distribution handles panning"}, {"ab_auto_pan_tremolo"}}},
        {"Ring mod and frequency shifter",
         B,
         "Close (Logic/Live)",
         {{"lg_ringshifter"}, {"ab_shifter", "Ring and Freq modes"}, {"rs_scream_4", "Modulate; only a rough analog"}}},
        {"Vibrato",
         none,
         "Live",
         {{"lg_chorus", "D-Mode is loose; Scanner Vibrato exists, not verified"},
          {"ab_chorus_ensemble", "Vibrato mode"}}},
        {"Pitch shifter",
         B,
         "Close",
         {{"lg_pitch_shifter"},
          {"ab_shifter", "Pitch mode"},
          {"rs_neptune", "Pitch Adjuster; parameters not retrieved"}}},
        {"Pitch correction / auto-tune",
         B,
         "Close",
         {{"lg_pitch_correction"}, {"ab_auto_shift"}, {"rs_neptune", "parameters not retrieved"}}},
        {"Vocal formant and robot effects",
         C,
         "Partial",
         {{"lg_vocal_transformer"},
          {"ab_auto_shift", "Formant Shift, Poly mode"},
          {"rs_neptune", "Voice Synth; parameters not retrieved"}}},
        {"Soft saturation / tape / tube",
         B,
         "Close",
         {{"lg_chromaglow"}, {"ab_saturator"}, {"ab_dynamic_tube"}, {"rs_scream_4", "Tape or Tube damage type"}}},
        {"Overdrive",
         A,
         "Direct",
         {{"lg_overdrive"}, {"ab_overdrive"}, {"rs_scream_4", "Overdrive damage type"}, {"rs_d_11"}}},
        {"Hard clipping distortion",
         B,
         "Close",
         {{"lg_clip_distortion"},
          {"ab_saturator", "Digital Clip"},
          {"ab_pedal", "Distortion"},
          {"rs_scream_4", "Distortion damage type"}}},
        {"Wavefolding",
         B,
         "Close",
         {{"lg_bitcrusher", "Fold mode"}, {"ab_saturator", "Sinoid Fold"}, {"ab_roar", "Tri Fold"}, {"rs_d_11"}}},
        {"Bitcrusher", A, "Direct", {{"lg_bitcrusher"}, {"ab_redux"}, {"rs_scream_4", "Digital damage type"}}},
        {"Multi-stage creative distortion",
         C,
         "Partial",
         {{"lg_distortion_ii"}, {"lg_phase_distortion"}, {"ab_roar"}, {"rs_pulveriser"}}},
        {"Lo-fi or character", C, "Partial", {{"ab_erosion"}, {"ab_vinyl_distortion"}, {"rs_audiomatic"}}},
        {"Exciter", C, "Partial", {{"lg_exciter"}, {"ab_saturator", "Color"}, {"ab_drum_buss", "Crunch"}}},
        {"Guitar amp and cabinet", B, "Logic and Live", {{"lg_amp_designer"}, {"ab_amp"}, {"ab_cabinet"}}},
        {"Bass amp", B, "Logic and Live", {{"lg_bass_amp_designer"}, {"ab_amp", "Bass model"}}},
        {"Guitar pedals", B, "Logic and Live", {{"lg_pedalboard"}, {"ab_pedal"}}},
        {"Gain and phase utility", A, "Logic and Live", {{"lg_gain"}, {"ab_utility"}}},
        {"Stereo width / M-S",
         B,
         "Close",
         {{"lg_stereo_spread"},
          {"lg_direction_mixer"},
          {"ab_utility", "Width, Mid/Side"},
          {"rs_mclass_stereo_imager"}}},
        {"Resonant and physical modeling effects",
         none,
         "Live only",
         {{"ab_resonators"}, {"ab_corpus"}, {"ab_spectral_resonator"}}},
    };
}

// The translated Live devices by class.
std::map<std::string_view, std::string_view> liveNames() {
    // Keys and values are views, not copies, and the map ends up in the static document, so the
    // texts of the built-in rows have to stay in place as long as the program uses it.
    std::map<std::string_view, std::string_view> names;
    for (const auto& [id, category, device] : liveEntries) {
        // An empty key marks a device that is not translated, which keeps this map in agreement
        // with the keys in the device list. The map is keyed by the bare class, without the prefix
        // that nativeKey adds. Should two entries share a class, emplace keeps the first.
        if (!nativeKey(device).empty()) names.emplace(BuiltIn::row(device).deviceClass, BuiltIn::row(device).name);
    }
    return names;
}

}  // namespace

// Callers share one constant document and may keep the reference, which stays valid until the
// program's static objects are destroyed.
const Data& data() {
    // Built once, on the first call, and the language makes other threads that arrive meanwhile
    // wait for it. The three values are matched to the members of Data by position, so their order
    // here must follow its declaration.
    static const Data document{devices(), functions(), liveNames()};
    return document;
}

}  // namespace trell::FXMap
