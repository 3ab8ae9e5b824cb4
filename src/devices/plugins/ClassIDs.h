// VST3 class identifiers: 16 bytes, written as 32 hexadecimal digits. Those made here are in upper case.
#pragma once

#include "base/Bytes.h"

namespace trell::VST3Twins {

inline constexpr int64_t classIDDigits = 32;

// Starts the identifier of a plug-in that replaces a VST2 one. The bytes spell "VST".
inline constexpr std::string_view vst2CIDPrefix = "565354";
// Starts the identifier that JUCE gives by default; the maker's code and the plug-in's follow.
inline constexpr std::string_view juceCIDPrefix = "ABCDEF019182FAEB";

// In either case.
bool isClassID(std::string_view text);

// A four-character code as ISO Latin-1. None for any other text.
std::optional<Bytes> code(std::string_view text);

// A pair of characters that is no number gives no byte.
Bytes hex(std::string_view text);
std::string hexString(ByteView bytes);

// The identifier of the VST3 plug-in that replaces the VST2 plug-in of this code and name. The name must be ASCII.
std::optional<std::string> juceVST2CID(std::string_view subtype, std::string_view name);

}  // namespace trell::VST3Twins
