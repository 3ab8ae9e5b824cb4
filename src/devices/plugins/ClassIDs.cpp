/*
 * Checks and converts the text and byte forms of class identifiers and four-character codes, and
 * builds the identifier for a VST2 replacement from them.
 */
#include "devices/plugins/ClassIDs.h"

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Text.h"

namespace trell::VST3Twins {

bool isClassID(std::string_view text) {
    return std::ssize(text) == classIDDigits && text.find_first_not_of("0123456789ABCDEFabcdef") == text.npos;
}

// Characters are counted after decoding, so "é" is one although it takes two bytes in UTF-8. The
// size test must come first, since `max` needs a range that is not empty.
std::optional<Bytes> code(std::string_view text) {
    constexpr char32_t lastLatin1 = 0xFF;
    const std::u32string scalars = decodeUTF8(text);
    if (scalars.size() != 4 || std::ranges::max(scalars) > lastLatin1) return std::nullopt;
    return Bytes(scalars.begin(), scalars.end());
}

// A last odd digit is dropped: "ABC" gives the one byte AB.
Bytes hex(std::string_view text) {
    Bytes bytes;
    for (size_t at = 0; at + 2 <= text.size(); at += 2) {
        if (const auto byte = fromHex(text.substr(at, 2))) append(bytes, *byte);
    }
    return bytes;
}

std::string hexString(ByteView bytes) { return upperASCII(toHex(bytes)); }

std::optional<std::string> juceVST2CID(std::string_view subtype, std::string_view name) {
    constexpr int64_t nameBytes = 9;
    constexpr uint8_t lastASCII = 0x7F;
    const auto uniqueID = code(subtype);
    if (!uniqueID || name.empty() || std::ranges::max(asBytes(name)) > lastASCII) return std::nullopt;
    ByteWriter cid;
    // 3 + 4 + 9 bytes make the 16 of an identifier. With the code "Abcd", the text starts with
    // 56535441626364.
    cid.putBytes(hex(vst2CIDPrefix)).putBytes(*uniqueID).putPadded(lowerASCII(name), nameBytes);
    return hexString(cid.bytes());
}

}  // namespace trell::VST3Twins
