// Logic's and Live's built-in devices, one row each: how a project stores the device and how the application shows
// it. The to-do list, the suggestions, the effect choices and the Logic device registry name a device through its
// row, so a name is written once.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace trell::BuiltIn {

// clang-format off
enum class Logic : uint8_t {
    adaptiveLimiter, alchemy, ampDesigner, arpeggiator, autoFilter, aVerb, bassAmp, bassAmpDesigner, beatBreaker,
    bitcrusher, channelEQ, chordTrigger, chorus, chromaGlow, chromaVerb, clipDistortion, compressor, deEsser, deEsser2,
    delayDesigner, directionMixer, distortion, distortionII, djEQ, drumMachineDesigner, drumSynth, ducker, echo, efm1,
    ensemble, enveloper, enVerb, esE, esM, esP, es1, es2, evocFilterbank, evocPolySynth, evocTrackOscillator, exciter,
    expander, externalInstrument, flanger, fuzzWah, gain, goldVerb, guitarAmpPro, highCut, highPassFilter,
    highShelvingEQ, limiter, linearPhaseEQ, lowCut, lowPassFilter, lowShelvingEQ, masteringAssistant, matchEQ,
    microphaser, modifier, modulationDelay, modulator, multipressor, noiseGate, noteRepeater, overdrive, parametricEQ, pedalboard,
    phaseDistortion, phaser, phatFX, pitchCorrection, pitchShifter, platinumVerb, quantecRoomSimulator, quickSampler,
    randomizer, remixFX, retroSynth, ringshifter, rotorCabinet, sampleAlchemy, sampleDelay, sampler, scannerVibrato,
    scripter, sculpture, silverCompressor, silverGate, silverVerb, singleBandEQ, spaceDesigner, spectralGate, spreader, stepFX,
    stereoDelay, stereoSpread, tapeDelay, transposer, tremolo, tuner, ultrabeat, velocityProcessor, vintageB3,
    vintageClav, vintageConsoleEQ, vintageElectricPiano, vintageGraphicEQ, vintageTubeEQ, vocalTransformer
};

enum class Live : uint8_t {
    amp, audioEffectRack, autoFilterLegacy, autoFilter, autoPanLegacy, autoPanTremolo, autoShift, beatRepeat, cabinet,
    channelEQ, chorusLegacy, chorusEnsemble, collision, compressor, corpus, delay, drift, drumBuss, drumSampler,
    drumRack, echo, eqEight, erosionLegacy, erosion, filterDelay, eqThree, flangerLegacy, frequencyShifterLegacy, gate,
    glueCompressor, grainDelay, hybridReverb, instrumentRack, impulse, meld, wavetable, limiter, looper, electric,
    arpeggiator, chord, midiEffectRack, noteLength, pitch, random, scale, velocity, sampler, multibandDynamics,
    maxAudioEffects, maxInstruments, maxMidiEffects, operatorSynth, simpler, overdrive, pedal, phaserLegacy,
    phaserFlanger, externalAudioEffect, externalInstrument, reduxLegacy, redux, resonators, reverb, roar, saturator,
    shifter, spectralTime, spectrum, utility, tension, spectralResonator, dynamicTube, tuner, analog, vinylDistortion,
    vocoder, granulator
};
// clang-format on

struct LogicRow {
    Logic device;
    std::string_view name;  // as Logic shows it: "Stereo Delay"
    // The short names a project keeps in the insert header, where they are known: "St-Delay". Logic has used two
    // spellings for some; the first is the one written.
    std::array<std::string_view, 2> stored = {};
    std::string_view remark = {};  // what the to-do list adds in brackets: "legacy"
};

struct LiveRow {
    Live device;
    std::string_view deviceClass;  // the device's element in a set; empty for a Max device
    std::string_view name;         // as Live shows it
};

const LogicRow& row(Logic device);
const LiveRow& row(Live device);
std::span<const LogicRow> logicRows();
std::span<const LiveRow> liveRows();

// The name under which the to-do list knows a Logic device: its name, and the remark in brackets.
std::string todoName(const LogicRow& row);

}  // namespace trell::BuiltIn
