// Turning an Audio Unit's saved state into the preset that its VST3 twin loads, for the layouts that are understood.
#pragma once

#include "base/Bytes.h"

namespace trell::VST3Twins {

// Whether writers carry states across formats.
inline constexpr bool stateTransfer = true;

// `version` is the Audio Unit's. None when the state cannot be carried.
std::optional<Bytes> twinPreset(std::string_view cid, const std::optional<Bytes>& auState, int64_t version);

// What to tell the user about a unit whose settings do not all come through. Empty for any other.
std::string stateCaveat(std::string_view auID);

}  // namespace trell::VST3Twins
