/*
 * Suggests which built-in device of Live or Logic comes closest to a device from elsewhere, using
 * fixed tables keyed by device identifiers. The lookups turn the caller's text into a row of a
 * table, and `BuiltIn::row` turns the identifier found there into a name to show; where no row
 * fits, the name is empty. Logic devices are found by to-do name, Live devices by class, and
 * Reason devices by a partly normalised name with an optional kind. `liveSuggestion` is a separate
 * step that takes a Live device's name and words it according to the edition of Live.
 */
#include "passes/ClosestDevices.h"

#include <fmt/core.h>

#include <map>
#include <optional>

#include "audio/RexPlayer.h"
#include "base/Collections.h"
#include "devices/plugins/NameKeys.h"
#include "devices/stock/LiveCatalogue.h"
#include "formats/reason/format/Leaves.h"
#include "model/BuiltInDevices.h"

namespace trell::TodoSuggestions {
namespace {

using BuiltIn::Live;
using BuiltIn::Logic;

// One Reason device and its counterparts in both applications. An empty optional means that there
// is none to suggest, as for Logic in the two Combinator rows; `reasonPair` then gives an empty
// name for that side and still fills in the other.
struct ReasonRow {
    std::string_view device;
    std::optional<Live> live;
    std::optional<Logic> logic;
};

// Looked up by the name under which the to-do list knows the Logic device.
constexpr std::pair<Logic, Live> logicToLive[] = {
    {Logic::aVerb, Live::reverb},
    {Logic::adaptiveLimiter, Live::limiter},
    {Logic::alchemy, Live::drift},
    {Logic::ampDesigner, Live::amp},
    {Logic::arpeggiator, Live::arpeggiator},
    {Logic::autoFilter, Live::autoFilter},
    {Logic::bassAmp, Live::amp},
    {Logic::bassAmpDesigner, Live::amp},
    {Logic::beatBreaker, Live::beatRepeat},
    {Logic::bitcrusher, Live::redux},
    {Logic::channelEQ, Live::eqEight},
    {Logic::chordTrigger, Live::chord},
    {Logic::chorus, Live::chorusEnsemble},
    {Logic::chromaGlow, Live::roar},
    {Logic::chromaVerb, Live::reverb},
    {Logic::clipDistortion, Live::saturator},
    {Logic::compressor, Live::compressor},
    {Logic::djEQ, Live::eqThree},
    {Logic::deEsser, Live::compressor},
    {Logic::deEsser2, Live::compressor},
    {Logic::delayDesigner, Live::filterDelay},
    {Logic::directionMixer, Live::utility},
    {Logic::distortion, Live::saturator},
    {Logic::distortionII, Live::saturator},
    {Logic::drumMachineDesigner, Live::drumRack},
    {Logic::drumSynth, Live::drumRack},
    {Logic::ducker, Live::compressor},
    {Logic::efm1, Live::operatorSynth},
    {Logic::esE, Live::drift},
    {Logic::esM, Live::drift},
    {Logic::esP, Live::drift},
    {Logic::es1, Live::drift},
    {Logic::es2, Live::drift},
    {Logic::evocFilterbank, Live::vocoder},
    {Logic::evocPolySynth, Live::vocoder},
    {Logic::evocTrackOscillator, Live::vocoder},
    {Logic::echo, Live::delay},
    {Logic::enVerb, Live::reverb},
    {Logic::ensemble, Live::chorusEnsemble},
    {Logic::enveloper, Live::drumBuss},
    {Logic::exciter, Live::saturator},
    {Logic::expander, Live::compressor},
    {Logic::externalInstrument, Live::externalInstrument},
    {Logic::flanger, Live::phaserFlanger},
    {Logic::fuzzWah, Live::pedal},
    {Logic::gain, Live::utility},
    {Logic::goldVerb, Live::reverb},
    {Logic::guitarAmpPro, Live::amp},
    {Logic::highCut, Live::eqEight},
    {Logic::highPassFilter, Live::eqEight},
    {Logic::highShelvingEQ, Live::eqEight},
    {Logic::limiter, Live::limiter},
    {Logic::linearPhaseEQ, Live::eqEight},
    {Logic::lowCut, Live::eqEight},
    {Logic::lowPassFilter, Live::eqEight},
    {Logic::lowShelvingEQ, Live::eqEight},
    {Logic::matchEQ, Live::eqEight},
    {Logic::microphaser, Live::phaserFlanger},
    {Logic::modulationDelay, Live::chorusEnsemble},
    {Logic::multipressor, Live::multibandDynamics},
    {Logic::noiseGate, Live::gate},
    {Logic::noteRepeater, Live::maxMidiEffects},
    {Logic::overdrive, Live::overdrive},
    {Logic::parametricEQ, Live::eqEight},
    {Logic::pedalboard, Live::pedal},
    {Logic::phaser, Live::phaserFlanger},
    {Logic::phatFX, Live::roar},
    {Logic::pitchCorrection, Live::autoShift},
    {Logic::pitchShifter, Live::shifter},
    {Logic::platinumVerb, Live::reverb},
    {Logic::quantecRoomSimulator, Live::reverb},
    {Logic::quickSampler, Live::simpler},
    {Logic::randomizer, Live::random},
    {Logic::remixFX, Live::beatRepeat},
    {Logic::retroSynth, Live::drift},
    {Logic::ringshifter, Live::shifter},
    {Logic::rotorCabinet, Live::autoPanTremolo},
    {Logic::sampleAlchemy, Live::simpler},
    {Logic::sampler, Live::sampler},
    {Logic::scannerVibrato, Live::chorusEnsemble},
    {Logic::sculpture, Live::tension},
    {Logic::silverCompressor, Live::compressor},
    {Logic::silverGate, Live::gate},
    {Logic::silverVerb, Live::reverb},
    {Logic::singleBandEQ, Live::eqEight},
    {Logic::spaceDesigner, Live::hybridReverb},
    {Logic::spreader, Live::chorusEnsemble},
    {Logic::stepFX, Live::autoFilter},
    {Logic::stereoDelay, Live::delay},
    {Logic::stereoSpread, Live::utility},
    {Logic::tapeDelay, Live::delay},
    {Logic::transposer, Live::scale},
    {Logic::tremolo, Live::autoPanTremolo},
    {Logic::tuner, Live::tuner},
    {Logic::ultrabeat, Live::drumRack},
    {Logic::velocityProcessor, Live::velocity},
    {Logic::vintageClav, Live::collision},
    {Logic::vintageConsoleEQ, Live::eqEight},
    {Logic::vintageElectricPiano, Live::electric},
    {Logic::vintageGraphicEQ, Live::eqEight},
    {Logic::vintageTubeEQ, Live::eqEight},
    {Logic::vocalTransformer, Live::shifter},
};

// Looked up by the Live device's class.
constexpr std::pair<Live, Logic> liveToLogic[] = {
    {Live::amp, Logic::ampDesigner},
    {Live::autoFilterLegacy, Logic::autoFilter},
    {Live::autoFilter, Logic::autoFilter},
    {Live::autoPanLegacy, Logic::tremolo},
    {Live::autoPanTremolo, Logic::tremolo},
    {Live::autoShift, Logic::pitchCorrection},
    {Live::beatRepeat, Logic::remixFX},
    {Live::cabinet, Logic::ampDesigner},
    {Live::channelEQ, Logic::channelEQ},
    {Live::chorusLegacy, Logic::chorus},
    {Live::chorusEnsemble, Logic::chorus},
    {Live::collision, Logic::sculpture},
    {Live::compressor, Logic::compressor},
    {Live::delay, Logic::stereoDelay},
    {Live::drift, Logic::retroSynth},
    {Live::drumBuss, Logic::enveloper},
    {Live::drumSampler, Logic::quickSampler},
    {Live::drumRack, Logic::drumMachineDesigner},
    {Live::echo, Logic::tapeDelay},
    {Live::eqEight, Logic::channelEQ},
    {Live::erosionLegacy, Logic::bitcrusher},
    {Live::erosion, Logic::bitcrusher},
    {Live::filterDelay, Logic::delayDesigner},
    {Live::eqThree, Logic::channelEQ},
    {Live::flangerLegacy, Logic::flanger},
    {Live::frequencyShifterLegacy, Logic::ringshifter},
    {Live::gate, Logic::noiseGate},
    {Live::glueCompressor, Logic::compressor},
    {Live::grainDelay, Logic::delayDesigner},
    {Live::hybridReverb, Logic::spaceDesigner},
    {Live::impulse, Logic::drumMachineDesigner},
    {Live::meld, Logic::alchemy},
    {Live::wavetable, Logic::retroSynth},
    {Live::limiter, Logic::limiter},
    {Live::electric, Logic::vintageElectricPiano},
    {Live::arpeggiator, Logic::arpeggiator},
    {Live::chord, Logic::chordTrigger},
    {Live::pitch, Logic::transposer},
    {Live::random, Logic::randomizer},
    {Live::scale, Logic::transposer},
    {Live::velocity, Logic::velocityProcessor},
    {Live::sampler, Logic::sampler},
    {Live::multibandDynamics, Logic::multipressor},
    {Live::maxMidiEffects, Logic::noteRepeater},
    {Live::operatorSynth, Logic::efm1},
    {Live::simpler, Logic::quickSampler},
    {Live::overdrive, Logic::overdrive},
    {Live::pedal, Logic::pedalboard},
    {Live::phaserLegacy, Logic::phaser},
    {Live::phaserFlanger, Logic::flanger},
    {Live::externalInstrument, Logic::externalInstrument},
    {Live::reduxLegacy, Logic::bitcrusher},
    {Live::redux, Logic::bitcrusher},
    {Live::reverb, Logic::chromaVerb},
    {Live::roar, Logic::chromaGlow},
    {Live::saturator, Logic::distortion},
    {Live::shifter, Logic::pitchShifter},
    {Live::utility, Logic::gain},
    {Live::tension, Logic::sculpture},
    {Live::dynamicTube, Logic::overdrive},
    {Live::tuner, Logic::tuner},
    {Live::analog, Logic::retroSynth},
    {Live::vocoder, Logic::evocFilterbank},
};

// The devices that only Live Suite has, and what the Standard edition offers in their place.
constexpr std::pair<Live, Live> liveSuiteOnly[] = {
    {Live::echo, Live::delay},          {Live::hybridReverb, Live::reverb}, {Live::pedal, Live::overdrive},
    {Live::roar, Live::saturator},      {Live::spectralTime, Live::delay},  {Live::spectralResonator, Live::resonators},
    {Live::meld, Live::drift},          {Live::wavetable, Live::drift},     {Live::amp, Live::overdrive},
    {Live::operatorSynth, Live::drift}, {Live::sampler, Live::simpler},     {Live::granulator, Live::simpler},
};

// The first row that matches counts. A key may end in "/" and the only kind of to-do entry that it is for.
constexpr ReasonRow reasonTo[] = {
    {"Europa", Live::wavetable, Logic::alchemy},
    {"Grain", Live::granulator, Logic::alchemy},
    {"Polytone", Live::drift, Logic::retroSynth},
    {"SubTractor Analog Synth", Live::analog, Logic::retroSynth},
    {"Thor Polysonic Synthesizer", Live::wavetable, Logic::alchemy},
    {"Malstrom Graintable Synthesizer", Live::wavetable, Logic::alchemy},
    {"Malström Graintable Synthesizer", Live::wavetable, Logic::alchemy},
    {"Redrum Drum Computer", Live::drumRack, Logic::drumMachineDesigner},
    {"Kong Drum Designer", Live::drumRack, Logic::drumMachineDesigner},
    {Rex2::rexType, Live::simpler, Logic::quickSampler},
    {Reason::nnxtType, Live::sampler, Logic::sampler},
    {"NN19 Digital Sampler", Live::simpler, Logic::quickSampler},
    {"Mimic", Live::simpler, Logic::quickSampler},
    {"Combinator/instrument", Live::instrumentRack, std::nullopt},
    {"Combinator/effect", Live::audioEffectRack, std::nullopt},
    {"RV7000 Reverb", Live::reverb, Logic::chromaVerb},
    {"RV7 Digital Reverb", Live::reverb, Logic::silverVerb},
    {"The Echo", Live::echo, Logic::delayDesigner},
    {"Ripley", Live::delay, Logic::stereoDelay},
    {"DDL1 Digital Delay Line", Live::delay, Logic::stereoDelay},
    {"MClass Maximizer", Live::limiter, Logic::adaptiveLimiter},
    {"MClass Stereo Compressor", Live::glueCompressor, Logic::compressor},
    {"MClass Compressor", Live::glueCompressor, Logic::compressor},
    {"MClass Equalizer", Live::eqEight, Logic::channelEQ},
    {"MClass High Definition Equalizer", Live::eqEight, Logic::channelEQ},
    {"MClass Stereo StereoImager", Live::utility, Logic::stereoSpread},
    {"Channel EQ", Live::eqEight, Logic::channelEQ},
    {"Channel Dynamics", Live::compressor, Logic::compressor},
    {"Master Bus Compressor", Live::glueCompressor, Logic::compressor},
    {"Audiomatic", Live::vinylDistortion, Logic::phatFX},
    {"Gain Tool", Live::utility, Logic::gain},
    {"Stereo Tool", Live::utility, Logic::directionMixer},
    {"Scream 4 Distortion", Live::saturator, Logic::distortion},
    {"Pulveriser", Live::saturator, Logic::phatFX},
    {"Synchronous", Live::autoFilter, Logic::stepFX},
    {"ECF42 Envelope Controlled Filter", Live::autoFilter, Logic::autoFilter},
    {"Quartet", Live::chorusEnsemble, Logic::ensemble},
    {"CF101 Chorus/Flanger", Live::chorusEnsemble, Logic::chorus},
    {"PH90 Phaser", Live::phaserFlanger, Logic::phaser},
    {"D11 Foldback Distortion", Live::saturator, Logic::distortion},
    {"COMP01 Compressor", Live::compressor, Logic::compressor},
    {"PEQ2 Two Band Parametric EQ", Live::eqEight, Logic::channelEQ},
    {"UN16 Unison", Live::chorusEnsemble, Logic::ensemble},
    {"Reason Amp", Live::amp, Logic::ampDesigner},
    {"Arpeggio", Live::arpeggiator, Logic::arpeggiator},
    {"Scales & Chords", Live::chord, Logic::chordTrigger},
};

// What stands before the first "/" is compared loosely, the rest exactly.
std::string reasonKey(std::string_view device) {
    // Without a "/", `find` gives `npos`, which `min` brings down to the length of the name. The
    // rest is then empty, where `substr` would throw for a start beyond the end.
    const size_t slash = std::min(device.find('/'), device.size());
    const std::string_view rest = device.substr(slash);
    // A bare "/" is dropped, so a device looked up with an empty kind has the same key as the
    // device alone. "Combinator/effect" becomes the normalised "Combinator" followed by "/effect"
    // as it stands. The split is at the first "/" even when that belongs to the name: "CF101
    // Chorus/Flanger" keeps "/Flanger" exactly as written, in the table's key and in the caller's
    // alike.
    return VST3Twins::normName(device.substr(0, slash)).append(rest == "/" ? "" : rest);
}

}  // namespace

std::string_view closestInLive(std::string_view logicName) {
    // Built on the first call and kept for later ones; the language makes sure that this happens
    // once, even with several threads.
    static const auto byName = [] {
        // `std::less<>` lets the map compare its keys with a `string_view` directly, without a
        // string being made for the search.
        std::map<std::string, Live, std::less<>> closest;
        // `emplace` leaves an existing key alone, so if two Logic devices shared a to-do name, the
        // earlier row of the table would count.
        for (const auto& [logic, live] : logicToLive) closest.emplace(BuiltIn::todoName(BuiltIn::row(logic)), live);
        return closest;
    }();
    const Live* found = findValue(byName, logicName);
    return found ? BuiltIn::row(*found).name : "";
}

// Takes the device's class, not the name shown to the user, and compares it exactly. The table is
// not the reverse of `logicToLive`: several Logic reverbs lead to `Live::reverb`, which leads back
// to `Logic::chromaVerb` alone, and `Logic::alchemy` leads to `Live::drift`, which leads to
// `Logic::retroSynth`. A change to one table therefore does not carry over to the other.
std::string_view closestInLogic(std::string_view liveClass) {
    const auto found = std::ranges::find(liveToLogic, liveClass,
                                         [](const auto& pair) { return BuiltIn::row(pair.first).deviceClass; });
    // The end of the table stands for no match and must not be dereferenced, so it is tested
    // before the row is read.
    return found == std::end(liveToLogic) ? "" : BuiltIn::row(found->second).name;
}

// Searches the whole table for the device with its kind before it tries the device alone, so a row
// for one kind wins wherever it stands. "Combinator" of kind "effect" finds its own row at once.
// "Europa" of kind "instrument" matches nothing with the kind added and is found by the second
// key. "Combinator" of a kind that has no row finds nothing either way, as the table has no plain
// row for it.
ClosestPair reasonPair(std::string_view device, std::string_view kind) {
    // Generic because the two sides are optionals of different enums.
    const auto name = [](const auto& closest) { return closest ? BuiltIn::row(*closest).name : ""; };
    for (const std::string& wanted : {reasonKey(fmt::format("{}/{}", device, kind)), reasonKey(device)}) {
        for (const ReasonRow& row : reasonTo) {
            // The row's name goes through `reasonKey` as well, since both sides must be normalised
            // in the same way to compare equal. This also lets the table keep the names as they
            // are written, with "Malstrom" and "Malström" in rows of their own.
            if (reasonKey(row.device) == wanted) return {name(row.live), name(row.logic)};
        }
    }
    // Neither key matched, so there is no suggestion for either application.
    return {};
}

// Expects the name from a Live device's row, as `closestInLive` and `reasonPair` give it, not its
// class. A name that is not among the Suite devices comes back unchanged. For `Live::roar` the
// text is its own name with "(Live Suite)" where `liveSuite` holds, and otherwise the name of
// `Live::saturator`, with Roar's in brackets as the choice for Suite.
std::string liveSuggestion(std::string_view name) {
    // One lookup is enough because no replacement in the table is itself listed as a Suite device.
    // A new row has to keep to that, or the text would offer a Suite device as the Standard one.
    const auto suiteDevice =
        std::ranges::find(liveSuiteOnly, name, [](const auto& pair) { return BuiltIn::row(pair.first).name; });
    if (suiteDevice == std::end(liveSuiteOnly)) return std::string(name);
    if (StockFX::liveSuite()) return fmt::format("{} (Live Suite)", name);
    // The replacement comes first here, as the device that can be used without Suite.
    return fmt::format("{} (or {} with Live Suite)", BuiltIn::row(suiteDevice->second).name, name);
}

}  // namespace trell::TodoSuggestions
