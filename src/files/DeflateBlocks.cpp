#include "files/DeflateBlocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "platform/Deflate.h"

namespace trell::Deflate {
namespace {

constexpr int longestCode = 15;

// The bits of the stream, each byte's from its least significant end, as DEFLATE packs them.
class Bits {
public:
    explicit Bits(ByteView bytes) : bytes_(bytes) {}

    // Up to 32 bits; past the end of the stream they read as 0, which `requireInside` then refuses.
    uint32_t peek(int count) {
        if (held_ < count) refill();
        return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << count) - 1));
    }
    void drop(int count) {
        buffer_ >>= count;
        held_ -= count;
    }
    uint32_t take(int count) {
        const uint32_t value = peek(count);
        drop(count);
        return value;
    }
    // How many bits have been taken.
    int64_t position() const { return static_cast<int64_t>(next_) * 8 - held_; }
    void requireInside() const {
        if (next_ > bytes_.size() + static_cast<size_t>(held_ / 8)) failDamaged();
    }
    // The same, at the cost of one comparison while the buffer has not read past the end.
    void requireInsideOften() const {
        if (next_ > bytes_.size()) [[unlikely]]
            requireInside();
    }

    // A stored block: its length, its complement, and its bytes, from the next whole byte.
    int64_t skipStoredBlock() {
        drop(held_ % 8);
        const uint32_t length = take(16);
        if ((take(16) ^ 0xFFFF) != length) failDamaged();
        const size_t at = next_ - static_cast<size_t>(held_ / 8);  // the buffer holds whole bytes now
        if (at > bytes_.size() || bytes_.size() - at < length) failDamaged();
        next_ = at + length;
        buffer_ = 0;
        held_ = 0;
        return length;
    }

private:
    // To 56 bits or more: eight bytes at once, of which those that do not fit come again with the next refill, and a
    // byte at a time near the end.
    [[gnu::always_inline]] void refill() {
        const int room = (63 - held_) / 8;
        if (next_ + 8 <= bytes_.size()) {
            uint64_t word = 0;
            std::memcpy(&word, bytes_.data() + next_, 8);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            buffer_ |= word << held_;
            next_ += static_cast<size_t>(room);
            held_ += room * 8;
            return;
        }
        for (int byte = 0; byte < room; ++byte) {
            if (next_ < bytes_.size()) buffer_ |= uint64_t{bytes_[next_]} << held_;
            ++next_;
            held_ += 8;
        }
    }

    ByteView bytes_;
    size_t next_ = 0;  // the next byte to take into the buffer, which may pass the end
    uint64_t buffer_ = 0;
    int held_ = 0;
};

// A canonical Huffman code, read through a table of the first bits and, for the rare longer codes, bit by bit.
class Code {
public:
    // Code lengths of 0 leave a symbol out. As the decoder of the media does, a code that is not complete is taken
    // only when it has no codes or one of one bit, and then every first bit reads as its symbol, or as symbol 0.
    explicit Code(std::span<const uint8_t> lengths) {
        for (const uint8_t length : lengths) ++count_[length];
        count_[0] = 0;
        int left = 1;
        for (int length = 1; length <= longestCode; ++length) {
            left = left * 2 - count_[length];
            if (left < 0) failDamaged();  // more codes than the lengths allow
        }
        if (left > 0) {
            const bool single = left == 1 << (longestCode - 1) && count_[1] == 1;
            if (!single && left != 1 << longestCode) failDamaged();
            const auto symbol = single ? std::ranges::find(lengths, 1) - lengths.begin() : 0;
            tableBits_ = 1;
            table_[0] = table_[1] = static_cast<uint16_t>(symbol << 4 | 1);
            return;
        }
        // As many first bits as the longest code has, up to the table's most: every entry is then filled, and only
        // those of a code longer than the most are left 0.
        tableBits_ = longestCode;
        while (count_[tableBits_] == 0) --tableBits_;
        if (tableBits_ > mostTableBits) {
            tableBits_ = mostTableBits;
            table_.fill(0);
        }
        const uint32_t tableSize = 1u << tableBits_;
        std::array<int, longestCode + 2> offset{};
        for (int length = 1; length <= longestCode; ++length) offset[length + 1] = offset[length] + count_[length];
        uint32_t code = 0;
        std::array<uint32_t, longestCode + 1> nextCode{};
        for (int length = 1; length <= longestCode; ++length) {
            code = (code + count_[length - 1]) << 1;
            nextCode[length] = code;
        }
        for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            const int length = lengths[symbol];
            if (length == 0) continue;
            sorted_[offset[length]++] = static_cast<uint16_t>(symbol);
            const uint32_t reversed = reverse(nextCode[length]++, length);
            if (length > tableBits_) continue;
            for (uint32_t index = reversed; index < tableSize; index += 1u << length) {
                table_[index] = static_cast<uint16_t>(symbol << 4 | length);
            }
        }
    }

    int decode(Bits& bits) const {
        if (const uint16_t entry = table_[bits.peek(tableBits_)]) [[likely]] {
            bits.drop(entry & 15);
            return entry >> 4;
        }
        const auto [symbol, length] = decodeLong(bits.peek(longestCode));
        bits.drop(length);
        return symbol;
    }

private:
    static constexpr int mostTableBits = 10;

    // Longer than the table, from the next bits: the first code of each length, and how many there are of it. Gives
    // the symbol and its code's length.
    [[gnu::noinline]] std::pair<int, int> decodeLong(uint32_t next) const {
        uint32_t code = 0;
        int first = 0;
        int index = 0;
        for (int length = 1; length <= longestCode; ++length) {
            code |= next >> (length - 1) & 1;
            const int count = count_[length];
            if (static_cast<int>(code) - count < first)
                return {sorted_[index + (static_cast<int>(code) - first)], length};
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        failDamaged();
    }

    // The code's bits in the other order: DEFLATE sends a code from its most significant bit.
    static uint32_t reverse(uint32_t code, int length) {
        uint32_t bits = code;
        bits = (bits & 0x5555) << 1 | (bits >> 1 & 0x5555);
        bits = (bits & 0x3333) << 2 | (bits >> 2 & 0x3333);
        bits = (bits & 0x0F0F) << 4 | (bits >> 4 & 0x0F0F);
        bits = (bits & 0x00FF) << 8 | (bits >> 8 & 0x00FF);
        return bits >> (16 - length);
    }

    std::array<int, longestCode + 1> count_{};
    std::array<uint16_t, 320> sorted_{};  // the symbols by code
    int tableBits_ = 0;
    std::array<uint16_t, 1 << mostTableBits> table_;  // a symbol and its length, or 0 for a longer code
};

constexpr int lengthSymbols = 288;
constexpr int distanceSymbols = 32;
constexpr int endOfBlock = 256;

// Of the length symbols from 257: the shortest length, and its extra bits. The decoder of the media reads the two
// symbols that the format leaves unused as the last ones before them: 286 and 287 as 258, and the distances 30 and
// 31 as 29.
constexpr std::array<uint16_t, 31> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23,  27, 31,
                                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 258, 258};
constexpr std::array<uint8_t, 31> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                                 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
constexpr std::array<uint16_t, 32> distanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                                   49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                                   2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 24577, 24577};
constexpr std::array<uint8_t, 32> distanceExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                   7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 13, 13};

struct Codes {
    Code lengths;
    Code distances;
};

Codes fixedCodes() {
    std::array<uint8_t, lengthSymbols + distanceSymbols> lengths{};
    for (int symbol = 0; symbol < lengthSymbols; ++symbol) {
        lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    for (int symbol = 0; symbol < distanceSymbols; ++symbol) lengths[lengthSymbols + symbol] = 5;
    return {Code(std::span(lengths).first(lengthSymbols)), Code(std::span(lengths).subspan(lengthSymbols))};
}

// The two codes of a block, themselves sent in a code of code lengths.
Codes dynamicCodes(Bits& bits) {
    const int lengthCount = static_cast<int>(bits.take(5)) + 257;
    const int distanceCount = static_cast<int>(bits.take(5)) + 1;
    const int codeLengthCount = static_cast<int>(bits.take(4)) + 4;
    constexpr std::array<uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<uint8_t, 19> codeLengths{};
    for (int n = 0; n < codeLengthCount; ++n) codeLengths[order[n]] = static_cast<uint8_t>(bits.take(3));
    const Code codeLengthCode(codeLengths);

    // A repeat that runs past the last length is cut there, as the decoder of the media cuts it.
    constexpr int longestRepeat = 138;
    std::array<uint8_t, lengthSymbols + distanceSymbols + longestRepeat> lengths{};
    const int total = lengthCount + distanceCount;
    for (int n = 0; n < total;) {
        const int symbol = codeLengthCode.decode(bits);
        if (symbol < 16) {
            lengths[n++] = static_cast<uint8_t>(symbol);
            continue;
        }
        if (symbol == 16 && n == 0) failDamaged();  // a repeat of nothing
        const uint8_t repeated = symbol == 16 ? lengths[n - 1] : 0;
        const int times = symbol == 16   ? 3 + static_cast<int>(bits.take(2))
                          : symbol == 17 ? 3 + static_cast<int>(bits.take(3))
                                         : 11 + static_cast<int>(bits.take(7));
        for (int k = 0; k < times; ++k) lengths[n++] = repeated;
    }
    bits.requireInside();
    const std::span all(lengths);
    return {Code(all.first(lengthCount)), Code(all.subspan(lengthCount, distanceCount))};
}

// The walk of the first stream, which stops once its size passes `mostBytes`.
struct Walk {
    std::optional<int64_t> size;
    LastBlock last;
};

Walk walk(ByteView stream, int64_t mostBytes) {
    static const Codes fixed = fixedCodes();
    Bits bits(stream);
    int64_t size = 0;
    LastBlock block;
    for (bool last = false; !last;) {
        block.start = bits.position();
        last = bits.take(1) == 1;
        const uint32_t kind = bits.take(2);
        if (kind == 0) {
            size += bits.skipStoredBlock();
            if (size > mostBytes) return {std::nullopt, block};
            continue;
        }
        if (kind == 3) failDamaged();
        const std::optional<Codes> dynamic = kind == 2 ? std::optional(dynamicCodes(bits)) : std::nullopt;
        const Codes& codes = dynamic ? *dynamic : fixed;
        for (;;) {
            const int symbol = codes.lengths.decode(bits);
            if (symbol < endOfBlock) {
                ++size;
            } else if (symbol == endOfBlock) {
                break;
            } else {
                // The tables hold every symbol that a code can have.
                const size_t lengthSymbol = static_cast<size_t>(symbol) - 257;
                const int64_t length = lengthBase[lengthSymbol] + bits.take(lengthExtra[lengthSymbol]);
                const auto distanceSymbol = static_cast<size_t>(codes.distances.decode(bits));
                const int64_t distance = distanceBase[distanceSymbol] + bits.take(distanceExtra[distanceSymbol]);
                if (distance > size) failDamaged();  // before the start of the stream
                size += length;
            }
            if (size > mostBytes) return {std::nullopt, block};
            bits.requireInsideOften();  // a cut stream reads on as zeros, which may spell symbols without end
        }
        bits.requireInside();
    }
    block.end = bits.position();
    return {size, block};
}

}  // namespace

std::optional<int64_t> inflatedSize(ByteView stream, int64_t mostBytes) { return walk(stream, mostBytes).size; }

LastBlock lastBlock(ByteView stream) { return walk(stream, std::numeric_limits<int64_t>::max()).last; }

}  // namespace trell::Deflate
