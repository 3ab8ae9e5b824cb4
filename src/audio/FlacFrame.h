// One frame of a FLAC stream: a block of samples for each channel.
#pragma once

#include "audio/Flac.h"
#include "base/ByteReader.h"

namespace trell::Flac {

// Reads bits, the most significant first. Reading past the end throws `Bad`.
class Bits {
public:
    explicit Bits(ByteView bytes) : bytes_(bytes, std::endian::big) {}

    // At most 57 bits.
    int64_t read(int count) { return count == 0 ? 0 : static_cast<int64_t>(take(count) >> (64 - count)); }
    int64_t readSigned(int count) { return count == 0 ? 0 : static_cast<int64_t>(take(count)) >> (64 - count); }
    int readInt(int count) { return static_cast<int>(read(count)); }

    // The number of zeros before the next one.
    int64_t readUnary() {
        int64_t zeros = 0;
        for (; peek() == 0; zeros += wordBits) skip(wordBits);
        const int more = std::countl_zero(peek());
        skip(more + 1);
        return zeros + more;
    }

    // A unary quotient and `lowBits` more bits. Nearly every one lies within a single word.
    uint64_t readRice(int lowBits) {
        const uint64_t word = peek();
        const int quotient = std::countl_zero(word);
        if (quotient + 1 + lowBits > wordBits) {
            const uint64_t high = static_cast<uint64_t>(readUnary()) << lowBits;
            return high | read(lowBits);
        }
        skip(quotient + 1 + lowBits);
        return static_cast<uint64_t>(quotient) << lowBits | (word << quotient << 1 >> 1 >> (63 - lowBits));
    }

    void skip(int64_t count) {
        position_ += count;
        if (position_ > bytes_.size() * 8) throw Bad();
    }
    int64_t bytesBegun() const { return (position_ + 7) / 8; }

private:
    static constexpr int wordBits = 57;

    // The next `wordBits` or more bits at the top of a word, with zeros past the end.
    uint64_t peek() const {
        const int64_t first = position_ >> 3;
        uint64_t word = 0;
        if (bytes_.has(first, sizeof word)) {
            std::memcpy(&word, bytes_.bytes().data() + first, sizeof word);
        } else {
            std::ranges::copy(bytes_.bytes().subspan(first), reinterpret_cast<uint8_t*>(&word));
        }
        return (std::endian::native == std::endian::big ? word : __builtin_bswap64(word)) << (position_ & 7);
    }

    uint64_t take(int count) {
        const uint64_t word = peek();
        skip(count);
        return word;
    }

    ByteReader bytes_;
    int64_t position_ = 0;
};

using Block = std::vector<int64_t>;

// Decodes the frame at the start of the bytes into `channels`, whose number it must have. Returns the frame's length.
int64_t readFrame(ByteView bytes, int streamBits, std::vector<Block>& channels);

}  // namespace trell::Flac
