// The registry of Logic's built-in devices that are read and written as a `Stock`.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Bytes.h"

namespace trell::StockFX {

// In a default vector: the slot has no default of its own.
inline constexpr double noDefault = 1e30;

// Devices that share an id differ in their variant.
inline constexpr int64_t keysPerVariant = 65536;

namespace LogicKey {
inline constexpr int64_t compressor = 154, stereoDelay = 148, gain = 183, bitcrusher = 163, noiseGate = 179,
                         limiter = 199, adaptiveLimiter = 193;
inline constexpr int64_t chromaVerb = 287, silverVerb = 150, overdrive = 165, distortion = 164, chorus = 145,
                         ensemble = 161, tapeDelay = 147, echo = 147 + 33 * keysPerVariant, autoFilter = 162,
                         phaser = 152, microphaser = 152 + 34 * keysPerVariant, flanger = 146, tremolo = 185,
                         clipDistortion = 191, chromaGlow = 321;
inline constexpr int64_t retroSynth = 279, arpeggiator = 300, transposer = 290, chordTrigger = 308;
}  // namespace LogicKey

struct LogicDevice {
    struct ByWidth {
        int stereo;
        int mono;
    };

    int64_t id;
    std::string name;
    std::string display;  // the short name in the insert header, at most 11 bytes
    std::string kind;
    int version;  // of the settings data
    std::vector<double> defaults;

    // Fields of the insert header whose meaning is not known. Note effects have a header of their own.
    ByWidth b1;   // byte 81
    int b2;       // byte 82
    ByWidth h74;  // 16 bits at 116
    int h92;      // 16 bits at 146

    bool sidechain = false;
    Bytes tail = {};  // follows the values in the settings data
    int variant = 0;
    bool instrument = false;

    int64_t key() const { return id + keysPerVariant * variant; }
    // How a `Stock` names the device: "logic.StDelay".
    std::string pluginID() const;
};

// The plug-in key of a device with that short name.
std::string logicPluginID(std::string_view display);

const std::map<int64_t, LogicDevice>& logicDevices();
// The registry's names in the order of its tables: effects, then instruments and note effects.
std::vector<std::string> logicDeviceNames();
// Null for any other plug-in.
const LogicDevice* byPluginID(std::string_view pluginID);

// The device written for a kind when nothing more specific applies.
inline constexpr std::pair<std::string_view, int64_t> kindDevice[] = {
    {"synth", LogicKey::retroSynth},      {"compressor", LogicKey::compressor},
    {"delay", LogicKey::stereoDelay},     {"gain", LogicKey::gain},
    {"bitcrusher", LogicKey::bitcrusher}, {"gate", LogicKey::noiseGate},
    {"limiter", LogicKey::limiter},       {"reverb", LogicKey::chromaVerb},
    {"drive", LogicKey::overdrive},       {"chorus", LogicKey::chorus},
    {"phaser", LogicKey::phaser},         {"tremolo", LogicKey::tremolo},
    {"autofilter", LogicKey::autoFilter}, {"arpeggiator", LogicKey::arpeggiator},
    {"pitch", LogicKey::transposer},      {"chord", LogicKey::chordTrigger},
};

// The devices besides the Channel EQ that are read as an `Eq`.
inline constexpr int64_t linearEQID = 243, hipassID = 141, lowcutID = 172;

struct EqDeviceName {
    std::string_view name;
    std::string pluginID;
};
// What a read `Eq` is named, by device id.
const std::vector<std::pair<int64_t, EqDeviceName>>& eqDeviceNames();

// The slots of a delay that plays a low cut above its high cut as the high cut.
struct CutSlots {
    size_t high;
    std::vector<size_t> low;
};
// Null for any other device.
const CutSlots* lowCutIdx(int64_t key);
inline constexpr std::string_view lowCutNote =
    "clamped: low cut above the high cut plays as the high cut (as Logic does)";

}  // namespace trell::StockFX
