// The byte operations through which the Logic writer patches records, the text rules of the names it writes, and the
// random source of new record identifiers. A value that does not fit its field is refused, never cut.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bytes.h"

namespace trell::Logic {

void lxPut32(Bytes& bytes, int64_t offset, int64_t value);
void lxPut16(Bytes& bytes, int64_t offset, int64_t value);
uint8_t lxByte(int64_t value);
Bytes lxPack32(uint32_t value);
// Two hexadecimal digits a byte; a trailing odd digit is ignored. Only for templates fixed in the program.
Bytes lxHex(std::string_view text);
std::optional<int64_t> lxFind(ByteView haystack, ByteView needle, int64_t from = 0);
// Little-endian words at an offset of a record's bytes.
uint16_t lxGet16(ByteView bytes, int64_t offset);
uint32_t lxGet32(ByteView bytes, int64_t offset);
// The payload length of a whole record: all that follows its header.
void setPayloadLength(Bytes& record);
// The record with another name where one stands as a u16 length at `nameAt` - 2 and then its bytes, padded to an even
// length; what followed the old name follows the new one. Logic keeps such names as UTF-8, the length in bytes.
Bytes withName(const Bytes& record, int64_t nameAt, std::string_view name);
// Puts the mark of a sequence's parameters after its name, as real projects hold it in their region, folder and
// automation sequences.
void markSequenceParameters(Bytes& sequence);

// A byte per character: a scalar beyond Latin-1 becomes "?". Texts are UTF-8 here.
Bytes latin1Replace(std::string_view text);
// The first `count` Unicode scalars.
std::string scalarPrefix(std::string_view text, size_t count);
// Order by Unicode scalar values: no locale, no folding.
bool scalarLess(std::string_view a, std::string_view b);

// Sorted by `less`; equal elements keep their order.
template <class T, class Less>
std::vector<T> stableSorted(std::vector<T> items, Less less) {
    std::stable_sort(items.begin(), items.end(), less);
    return items;
}

// Random bytes for record identifiers: the system's source, or SplitMix64 from TRELL_LOGIC_SEED so that a write can
// be repeated byte for byte. The stream of a seed does not depend on how the requests are split.
class LogicRandom {
public:
    LogicRandom();  // reads the environment
    explicit LogicRandom(std::optional<uint64_t> seed) : state_(seed) {}

    Bytes bytes(size_t count);

    static std::optional<uint64_t> parseSeed(std::string_view text);
    static std::optional<uint64_t> environmentSeed();  // TRELL_LOGIC_SEED, when it holds a seed

private:
    std::optional<uint64_t> state_;
    Bytes buffer_;
    size_t used_ = 0;  // of the buffer, handed out
};

}  // namespace trell::Logic
