// Reason's own effect devices as neutral descriptions: the reading side of the effect mapping.
#pragma once

#include <optional>
#include <string>

#include "base/Bytes.h"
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

// The translators, by device.
inline constexpr double gainMaxDB = 18.06179973983887;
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
