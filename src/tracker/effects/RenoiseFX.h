// The settings of Renoise's own effects in neutral form. Every function takes a device whose type is in the table.
#pragma once

#include "tracker/effects/DeviceTable.h"
#include "tracker/model/Song.h"

namespace trell::RenoiseFX {

using Tracker::Device;

// Why the device, as it is set, cannot be converted. Empty when it can.
std::string unmapped(const Device& device);

// An EQ becomes an `eq`, any other device a stock record of its kind with `params`.
bool isEq(const Device& device);
std::string_view kindOf(const Device& device);
Eq eq(const Device& device);
Stock::Params params(const Device& device, int linesPerBeat);

// A kind as it is named in running text.
std::string_view words(std::string_view kind);

// What the converted device does not carry, each worded to follow its name.
std::vector<std::string> problems(const Device& device);

// Renoise's delay adds its echoes to the whole dry signal, where the neutral one mixes the two. This gain after it
// makes up the difference, and the note then replaces the problem that starts with `wetLevel`.
std::optional<double> delayMakeupDB(const Device& device);
std::string delayMakeupNote(const Device& device);
inline constexpr const char* wetLevel = "the wet level (";

}  // namespace trell::RenoiseFX
