/*
 * Translates device type names into the names shown to the user, and tells apart the devices that
 * only control others. The two lookups are independent: each has its own table, and a type may be
 * in one and not in the other.
 */
#include "tracker/effects/DeviceNames.h"

#include "base/Collections.h"
#include "base/Text.h"

namespace trell::Tracker {
namespace {

// Two generations of a device may share a name, as both choruses do, or the older is marked, as in
// "Gate (legacy)". A type needs an entry only where cutting "Device" from it would not give the
// right name.
constexpr std::pair<std::string_view, std::string_view> deviceNames[] = {
    {"AnalogFilterDevice", "Analog Filter"},
    {"AudioPluginDevice", "plug-in"},
    {"BusCompressorDevice", "Bus Compressor"},
    {"CabinetSimulatorDevice", "Cabinet Simulator"},
    {"Chorus2Device", "Chorus"},
    {"ChorusDevice", "Chorus"},
    {"Comb2Device", "Comb Filter"},
    {"CombDevice", "Comb Filter"},
    {"CompressorDevice", "Compressor"},
    {"ConvolverDevice", "Convolver"},
    {"CrossoverDevice", "Crossover"},
    {"DcOffsetDevice", "DC Offset"},
    {"DelayDevice", "Delay"},
    {"DigitalFilterDevice", "Digital Filter"},
    {"Distortion2Device", "Distortion"},
    {"DistortionDevice", "Distortion (legacy)"},
    {"DooferDevice", "Doofer"},
    {"Eq10Device", "EQ 10"},
    {"Eq5Device", "EQ 5"},
    {"ExciterDevice", "Exciter"},
    {"Filter1Device", "Filter (legacy)"},
    {"Filter2Device", "Filter (legacy)"},
    {"Filter3Device", "Filter"},
    {"FilterDistortionDevice", "Scream Filter"},
    {"Flanger2Device", "Flanger"},
    {"FlangerDevice", "Flanger"},
    {"GainerDevice", "Gainer"},
    {"Gate2Device", "Gate"},
    {"GateDevice", "Gate (legacy)"},
    {"HydraDevice", "Hydra"},
    {"InstrumentAutomationDevice", "Instr. Automation"},
    {"InstrumentMacroDevice", "Instr. Macros"},
    {"KeyTrackingDevice", "Key Tracker"},
    {"LfoDevice", "LFO"},
    {"Lofi2Device", "LofiMat"},
    {"LofiDevice", "LofiMat (legacy)"},
    {"MaximizerDevice", "Maximizer"},
    {"MetaMixerDevice", "Meta Mixer"},
    {"MidiCCDevice", "MIDI CC"},
    {"MixerEqDevice", "Mixer EQ"},
    {"MultiBandSendDevice", "Multiband Send"},
    {"MultitapDevice", "Multitap"},
    {"Phaser2Device", "Phaser"},
    {"PhaserDevice", "Phaser"},
    {"RepeaterDevice", "Repeater"},
    {"Reverb3Device", "mpReverb 2"},
    {"ReverbDevice", "Reverb"},
    {"RingMod2Device", "RingMod"},
    {"RingModDevice", "RingMod"},
    {"SideChainDevice", "Sidechain"},
    {"SignalFollowerDevice", "Signal Follower"},
    {"StereoExpanderDevice", "Stereo Expander"},
    {"VelocityDevice", "Velocity Tracker"},
    {"XYPadDevice", "XY Pad"},
};

// Holds type names, not the names shown. "FormulaDevice" is listed here without an entry above,
// while "MidiCCDevice" has a name above but does not count as a meta device.
constexpr std::string_view metaDevices[] = {
    "LfoDevice",         "SignalFollowerDevice",  "HydraDevice",
    "KeyTrackingDevice", "VelocityDevice",        "MetaMixerDevice",
    "XYPadDevice",       "InstrumentMacroDevice", "InstrumentAutomationDevice",
    "DooferDevice",      "FormulaDevice",         "InstrumentMidiControlDevice",
};

}  // namespace

std::string deviceName(std::string_view type) {
    const auto name = lookUp(deviceNames, type);
    // An unlisted type still gets a readable name: "FormulaDevice" becomes "Formula". The result
    // is a string of its own, so it does not depend on the lifetime of `type`.
    return name ? std::string(*name) : replaceAll(type, "Device", "");
}

// The whole type name has to match, so an unknown type counts as an ordinary device.
bool isMetaDevice(std::string_view type) { return contains(metaDevices, type); }

}  // namespace trell::Tracker
