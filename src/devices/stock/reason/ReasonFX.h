// Reason's own effect devices as neutral descriptions: the reading side of the effect mapping.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "base/Bytes.h"
#include "devices/stock/reason/Parm.h"
#include "devices/stock/reason/Patches.h"
#include "model/Plugin.h"

namespace trell::ReasonFX {

// The device's type name, its patch body, the PARM leaf of its patch and its own PARM leaf.
struct DeviceBytes {
    std::string_view type;
    ByteView patch;
    ByteView ptchParm;
    ByteView parm;
};

// None for a device that no translator knows, or whose settings are missing.
std::optional<Stock> stockFrom(const DeviceBytes& device);
std::optional<Eq> eqFrom(std::string_view type, ByteView patch);
// What reading the device leaves out, in one line; empty when nothing is lost.
std::string readLoss(const DeviceBytes& device);
// What of a device read as a static filter moves its cutoff in Reason, in words; empty when nothing does.
std::string filterMovedBy(const DeviceBytes& device);

// The values to set on the copy of a chosen device: XML properties of its patch body, its patch's PARM tables and
// its own one, or named entries in both PARM leaves.
struct ParmValues {
    ParmTable patchSmall;
    ParmTable patchBig;
    ParmTable deviceSmall;
};
using Values = std::variant<XMLValues, ParmValues, NamedValues>;

// The device that replaces a plug-in, by its key in the device library, with one note for each deviation.
struct DeviceChoice {
    int key;
    Values values;
    std::vector<std::string> notes;
};

// Decided by the stock's kind; the EQ is looked at only without one. None when no Reason device fits.
std::optional<DeviceChoice> device(const Plugin& plugin);

namespace DeviceKey {
inline constexpr int rv7000 = 3;
inline constexpr int mclassCompressor = 5;
inline constexpr int ddl = 6;
inline constexpr int scream = 8;
inline constexpr int cf101 = 9;
inline constexpr int ph90 = 10;
inline constexpr int ecf42 = 11;
inline constexpr int maximizer = 12;
inline constexpr int channelEQ = 13;
inline constexpr int channelDynamics = 14;
inline constexpr int echo = 15;
inline constexpr int gainTool = 18;
inline constexpr int alligator = 4079;
}  // namespace DeviceKey

// The writing translators.
DeviceChoice gainTool(const Stock::Params& params);
DeviceChoice ddl(const Stock::Params& params);
DeviceChoice ceq(const Eq& eq);
DeviceChoice cdyn(std::string_view kind, const Stock::Params& params);
DeviceChoice echo(const Stock::Params& params);
std::optional<DeviceChoice> alligator(const Stock::Params& params);
std::optional<DeviceChoice> nativeBDevice(const Stock& stock);
DeviceChoice rv7000(const Stock& stock);
double echoFilterValue(double lowCut, double highCut);

// The translators, by device.
// The Gain Tool's gain is gainToolTop · knob³ as a linear factor: knob 0.5 is 0 dB, knob 1 its top.
inline constexpr double gainToolTop = 8;
inline constexpr double gainMaxDB = 18.06179973983887;  // 20·log10(gainToolTop)
inline constexpr std::array<double, 2> stepBeats{0.25, 1.0 / 3};
std::optional<Stock> gainToolStock(ByteView patch);
Stock ddlStock(ByteView ptchParm);
std::optional<Stock> cdynStock(ByteView patch);
Stock echoStock(ByteView ptchParm, ByteView parm);
std::optional<Stock> alligatorStock(ByteView ptchParm);
std::optional<Stock> nativeBStock(std::string_view type, ByteView ptchParm);
std::optional<Stock> rv7000Stock(ByteView ptchParm, ByteView parm);

std::string echoReadLoss(ByteView ptchParm, ByteView parm);
std::string cdynReadLoss(ByteView patch);
std::string nativeBReadLoss(std::string_view type, ByteView ptchParm);
std::string rv7000ReadLoss(ByteView ptchParm);

bool isNativeBType(std::string_view type);

// The Channel EQ's 6 dB/oct shelves, "LF" or "HF": the midpoint in Hz and the level reached in dB, for the
// frequency knob in Hz and the gain knob in dB.
double ceqShelfMidHz(std::string_view slot, double frequency, double gain);
double ceqShelfDB(std::string_view slot, double frequency, double gain);
// The frequency knob in Hz and the gain knob in dB that come nearest a wanted midpoint and level.
std::pair<double, double> ceqShelfKnob(std::string_view slot, double middle, double level);
// Every choice of `count` of the slots, their order kept.
std::vector<std::vector<std::string_view>> combinations(const std::vector<std::string_view>& slots, size_t count);

// The Echo's filter edges in Hz for its "Filter Frequency".
std::pair<double, double> echoFilterEdges(double value);
inline constexpr std::array<std::pair<double, const char*>, 16> echoDiv{{
    {0.03125, "1/128"},
    {0.0625, "1/64"},
    {0.125, "1/32"},
    {1.0 / 6, "1/16T"},
    {0.25, "1/16"},
    {1.0 / 3, "1/8T"},
    {0.375, "3/32"},
    {0.5, "1/8"},
    {2.0 / 3, "2/8T"},
    {0.75, "3/16"},
    {1, "1/4"},
    {1.25, "5/16"},
    {4.0 / 3, "4/8T"},
    {1.5, "3/8"},
    {1.75, "7/16"},
    {2, "1/2"},
}};

}  // namespace trell::ReasonFX
