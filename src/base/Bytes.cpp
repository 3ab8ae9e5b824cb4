/*
 * Converts bytes to hex and Base64 text and back. The encoders take any input, empty included; the
 * decoders give no value at the first character they cannot use, so a caller gets the whole result
 * or nothing.
 */
#include "base/Bytes.h"

#include <algorithm>

#include "base/Text.h"

namespace trell {
namespace {

constexpr std::string_view hexDigits = "0123456789abcdef";
constexpr std::string_view base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::optional<uint8_t> hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return std::nullopt;
}

}  // namespace

std::string toHex(ByteView bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        text += hexDigits[byte >> 4];
        text += hexDigits[byte & 15];
    }
    return text;
}

std::optional<Bytes> fromHex(std::string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    bool halfDone = false;
    for (const char digit : text) {
        const auto value = hexValue(digit);
        if (!value) {
            // White space may stand between bytes, not inside one.
            if (halfDone || whiteSpace.find(digit) == std::string_view::npos) return std::nullopt;
            continue;
        }
        // The first digit of a pair opens a byte with its high half and the second fills the low
        // half: "4a" pushes 0x40, then turns it into 0x4a.
        if (halfDone) {
            bytes.back() |= *value;
        } else {
            bytes.push_back(*value << 4);
        }
        halfDone = !halfDone;
    }
    if (halfDone) return std::nullopt;
    return bytes;
}

std::string toBase64(ByteView bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - at);
        uint32_t group = 0;
        for (size_t i = 0; i < count; ++i) group |= uint32_t{bytes[at + i]} << (16 - 8 * i);
        // A group of `count` bytes fills `count + 1` digits and padding takes the rest: the single
        // byte 0x41 makes the group 0x410000, whose first two digits are 16 and 16, so "QQ==".
        for (size_t i = 0; i < 4; ++i) text += i <= count ? base64Digits[(group >> (18 - 6 * i)) & 63] : '=';
    }
    return text;
}

std::optional<Bytes> fromBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two signs come off. A third, or one inside the text, is not in the alphabet and
    // fails below.
    for (int padding = 0; padding < 2 && text.ends_with('='); ++padding) text.remove_suffix(1);
    Bytes bytes;
    bytes.reserve(text.size() * 3 / 4);
    uint32_t pending = 0;
    int pendingBits = 0;
    for (const char digit : text) {
        const size_t value = base64Digits.find(digit);
        if (value == std::string_view::npos) return std::nullopt;
        // Used bits may run off the top: at most the low 12 still matter here.
        pending = pending << 6 | static_cast<uint32_t>(value);
        pendingBits += 6;
        if (pendingBits < 8) continue;
        pendingBits -= 8;
        bytes.push_back(static_cast<uint8_t>(pending >> pendingBits));
    }
    return bytes;
}

}  // namespace trell
