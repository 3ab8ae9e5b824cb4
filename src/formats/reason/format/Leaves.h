// The leaves that describe a rack device, and the byte helpers that reading them shares. Numbers are big-endian.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"

namespace trell::Reason {

// None when the four bytes do not fit.
std::optional<uint32_t> u32At(ByteView bytes, int64_t position);
std::optional<int32_t> i32At(ByteView bytes, int64_t position);

// A u32 length and that many bytes of UTF-8; ("", position + 4) when they do not fit.
std::pair<std::string, int64_t> countedString(ByteView bytes, int64_t position);

// The first occurrence at or after `from`.
std::optional<int64_t> findBytes(ByteView bytes, ByteView pattern, int64_t from = 0);
inline std::optional<int64_t> findBytes(ByteView bytes, std::string_view pattern, int64_t from = 0) {
    return findBytes(bytes, asBytes(pattern), from);
}

inline constexpr int paletteSize = 32;

// DESC: BC, a version byte, an id at 6, the name from 10, and after it the kind (which is also the type identifier)
// and a colour.
namespace DescLayout {
inline constexpr uint8_t mark = 0xBC;
inline constexpr int64_t id = 6;
inline constexpr int64_t name = 10;
inline constexpr int64_t kindLength = 12;  // after the name: one byte, then the product name
inline constexpr int64_t colourFromEnd = 7;
inline constexpr int64_t shortest = 14;
inline constexpr int64_t shortestColoured = 26;
}  // namespace DescLayout

struct Desc {
    uint32_t id = 0;
    std::string name;
    std::string kind;  // the product name, empty when it is not clean text
    std::string type;  // the type identifier: the same text
    std::optional<int> colour;
};

// None for a leaf too short to be one.
std::optional<Desc> readDesc(ByteView leaf);
// Whether a DESC leaf has a colour word, whatever it holds now (a seed's is 99, no colour of the palette).
bool hasColourWord(ByteView leaf);
std::optional<int> descColour(ByteView leaf);

// DCHL, a chain of devices: BC 01 00 00 00, the u32 count at 5, then the device ids from 9.
namespace ChainLayout {
inline constexpr std::array<uint8_t, 5> mark{0xBC, 0x01, 0x00, 0x00, 0x00};
inline constexpr int64_t count = 5;
inline constexpr int64_t devices = 9;
}  // namespace ChainLayout
std::vector<int64_t> readChain(ByteView leaf);

// CNCT: device A, socket A, device B, socket B.
struct Cable {
    int64_t deviceA;
    int64_t socketA;
    int64_t deviceB;
    int64_t socketB;

    bool operator==(const Cable&) const = default;
};
namespace CableLayout {
inline constexpr int64_t deviceA = 6;
inline constexpr int64_t socketA = 10;
inline constexpr int64_t deviceB = 14;
inline constexpr int64_t socketB = 18;
inline constexpr int64_t shortestRead = 22;  // the reader passes over shorter leaves
inline constexpr int64_t written = 26;
}  // namespace CableLayout
std::optional<Cable> readCable(ByteView leaf);

}  // namespace trell::Reason
