// The classes of Live's built-in devices that are read and written as a `Stock`. A class is the name of the device's
// element in a set. The tables are searched with `lookUp` and `contains`.
#pragma once

#include <atomic>
#include <optional>
#include <string_view>
#include <utility>

#include "model/BuiltInDevices.h"
#include "model/Plugin.h"

namespace trell::StockFX {

inline constexpr std::string_view livePrefix = "live.";

inline constexpr std::pair<std::string_view, std::string_view> liveKind[] = {
    {"Compressor2", "compressor"},
    {"GlueCompressor", "compressor"},
    {"Delay", "delay"},
    {"Echo", "delay"},
    {"StereoGain", "gain"},
    {"Redux2", "bitcrusher"},
    {"Gate", "gate"},
    {"Limiter", "limiter"},
    {"Reverb", "reverb"},
    {"Overdrive", "drive"},
    {"Saturator", "drive"},
    {"Chorus2", "chorus"},
    {"PhaserNew", "phaser"},
    {"AutoPan2", "tremolo"},
    {"AutoFilter2", "autofilter"},
    {"MidiArpeggiator", "arpeggiator"},
    {"MidiPitcher", "pitch"},
    {"MidiChord", "chord"},
    {"Drift", "synth"},
};

// An older class is read as the one that replaced it.
struct LiveSuccessor {
    BuiltIn::Live current;
    std::string_view olderName;  // as a note names the older device

    std::string_view currentClass() const { return BuiltIn::row(current).deviceClass; }
    std::string_view currentName() const { return BuiltIn::row(current).name; }
};
inline constexpr std::pair<std::string_view, LiveSuccessor> liveLegacy[] = {
    {"PingPongDelay", {BuiltIn::Live::delay, "Ping Pong Delay"}},
    {"CrossDelay", {BuiltIn::Live::delay, "Simple Delay"}},
    {"Chorus", {BuiltIn::Live::chorusEnsemble, "Chorus (Legacy)"}},
    {"Phaser", {BuiltIn::Live::phaserFlanger, "Phaser (Legacy)"}},
    {"AutoFilter", {BuiltIn::Live::autoFilter, "the older Auto Filter (Live 8 … 12.1)"}},
    {"Tube", {BuiltIn::Live::saturator, "Dynamic Tube"}},
    {"Redux", {BuiltIn::Live::redux, "Redux (Legacy)"}},
};

// The preset that serves as the template of each class, inside the resources of the installed Live.
inline constexpr std::pair<std::string_view, std::string_view> livePresets[] = {
    {"Compressor2", "Core Library/Devices/Audio Effects/Compressor/Generic Compressor.adv"},
    {"GlueCompressor", "Core Library/Devices/Audio Effects/Glue Compressor/Mastering - Make It Loud.adv"},
    {"Delay", "Core Library/Defaults/Audio Effects/Delay.adv"},
    {"Echo", "Core Library/Devices/Audio Effects/Echo/Clean Delay/8DotBall.adv"},
    {"StereoGain", "Core Library/Devices/Audio Effects/Utility/Phase Invert.adv"},
    {"Redux2", "Core Library/Devices/Audio Effects/Redux/Low Sample Rate.adv"},
    {"Gate", "Core Library/Devices/Audio Effects/Gate/Softy.adv"},
    {"Limiter", "Core Library/Defaults/Audio Effects/Limiter.adv"},
    {"Reverb", "Core Library/Defaults/Audio Effects/Reverb.adv"},
    {"Overdrive", "Core Library/Devices/Audio Effects/Overdrive/Overdrive.adv"},
    {"Saturator", "Core Library/Defaults/Audio Effects/Saturator.adv"},
    {"Chorus2", "Core Library/Defaults/Audio Effects/Chorus-Ensemble.adv"},
    {"PhaserNew", "Core Library/Defaults/Audio Effects/Phaser-Flanger.adv"},
    {"AutoPan2", "Core Library/Devices/Audio Effects/Auto Pan-Tremolo/Trem Vintage Eights.adv"},
    {"MidiArpeggiator", "Core Library/Devices/MIDI Effects/Arpeggiator/Classic UpDown 8th.adv"},
    {"MidiPitcher", "Core Library/Devices/MIDI Effects/Pitch/+ 12.adv"},
    {"MidiChord", "Core Library/Devices/MIDI Effects/Chord/Major Triad.adv"},
    {"AutoFilter2", "Core Library/Defaults/Audio Effects/Auto Filter.adv"},
    {"Drift", "Core Library/Defaults/Instruments/Drift.adv"},
};

// The classes for which the set writer consults its own list of parameters.
inline constexpr std::string_view liveNewClasses[] = {"AutoPan2", "AutoFilter2", "MidiArpeggiator", "MidiPitcher",
                                                      "MidiChord"};

inline constexpr std::string_view liveSuiteTags[] = {"Echo"};
inline constexpr std::string_view suiteLabel = " (needs Live Suite)";

// Set by the app on its own thread, while conversions read it on theirs.
inline std::atomic<std::optional<bool>> liveSuiteOverride;

// Whether devices that only Live Suite has may be written: the override, else TRELL_LIVE_SUITE, else whether a Suite is
// installed. Each call looks afresh.
bool liveSuite();

// The class to write: the device's target if that is of its kind, else one chosen by kind and source.
std::string liveTag(const Stock& stock);

}  // namespace trell::StockFX
