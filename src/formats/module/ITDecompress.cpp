/*
 * Unpacks compressed samples, which are stored as blocks of bit-packed differences. decompress()
 * walks the blocks by their length words, and decodeBlock() reads codes of changing width through
 * a BitReader and sums them into frames. Width state and sums start afresh in each block.
 */
#include "formats/module/ITReader.h"

namespace trell::ITReader {
namespace {

// The figures that differ between 8-bit and 16-bit samples; either way a full block decodes to
// 32768 bytes.
struct Width {
    int64_t blockFrames;
    int largest;
    int shortField;
    int signBits;
    int borderOffset;
    int borderRange;
    int mask;
    int bias;
};

constexpr Width narrowWidth{32768, 9, 3, 8, 4, 8, 255, 128};
constexpr Width wideWidth{16384, 17, 4, 16, 8, 16, 65535, 32768};

// Least significant bit first, within one block.
class BitReader {
public:
    BitReader(ByteView block) : block_(block) {}

    std::optional<int> read(int bits) {
        int value = 0;
        for (int bit = 0; bit < bits; ++bit) {
            if (byte_ >= block_.size()) return std::nullopt;
            // Of a byte 10110101, a first read of 3 bits gives 101 and the next read of 5 gives
            // 10110.
            value |= (block_[byte_] >> bit_ & 1) << bit;
            if (++bit_ == 8) {
                bit_ = 0;
                ++byte_;
            }
        }
        return value;
    }

private:
    ByteView block_;
    size_t byte_ = 0;
    int bit_ = 0;
};

// False when the data ends or is damaged, which ends the sample.
bool decodeBlock(BitReader& bits, const Width& k, int64_t quota, bool doubleDelta, bool wide, std::vector<int>& out) {
    // Keeps sums in the sample's signed range by wrapping: for 8 bits, 128 becomes -128.
    const auto wrap = [&](int x) { return ((x + k.bias) & k.mask) - k.bias; };
    int width = k.largest;
    int d1 = 0;
    int d2 = 0;
    for (int64_t made = 0; made < quota;) {
        const std::optional<int> code = bits.read(width);
        if (!code) return false;
        const int v = *code;
        if (width <= 6) {
            if (v == 1 << (width - 1)) {
                const std::optional<int> field = bits.read(k.shortField);
                if (!field) return false;
                // The current width is never encoded, so values from it upwards shift by one: at
                // width 5, field 3 means 4 and field 4 means 6.
                width = *field + 1 >= width ? *field + 2 : *field + 1;
                continue;
            }
        } else if (width < k.largest) {
            // For 8 bits at width 7 the border is 63 - 4 = 59, so codes 60 to 67 change the width.
            const int border = (k.mask >> (k.largest - width)) - k.borderOffset;
            if (v > border && v <= border + k.borderRange) {
                width = v - border >= width ? v - border + 1 : v - border;
                continue;
            }
        } else if (v & (1 << (k.largest - 1))) {
            width = (v + 1) & 255;
            if (width == 0 || width > k.largest) return false;
            continue;
        }
        const int signBits = std::min(width, k.signBits);
        // Sign extension: at width 5, 17 stands for 17 - 32 = -15.
        const int difference = v & (1 << (signBits - 1)) ? v - (1 << signBits) : v;
        d1 = wrap(d1 + difference);
        d2 = wrap(d2 + d1);
        const int frame = doubleDelta ? d2 : d1;
        out.push_back(wide ? frame : frame * 256);
        ++made;
    }
    return true;
}

}  // namespace

Decoded decompress(const TrackerSong::Buf& buf, int64_t at, int64_t frames, bool wide, bool doubleDelta) {
    const Width& k = wide ? wideWidth : narrowWidth;
    Decoded decoded{{}, at};
    while (std::ssize(decoded.frames) < frames) {
        const int64_t start = decoded.next;
        if (buf.size() - start < 2) break;
        const int64_t length = buf.u16(start);
        if (length == 0) {
            decoded.next = start + 2;
            break;
        }
        // Set before decoding, so a damaged block still leaves the position after it.
        decoded.next = start + 2 + length;
        BitReader bits(buf.avail(start + 2, length));
        const int64_t quota = std::min(frames - std::ssize(decoded.frames), k.blockFrames);
        if (!decodeBlock(bits, k, quota, doubleDelta, wide, decoded.frames)) break;
    }
    if (std::ssize(decoded.frames) > frames) decoded.frames.resize(frames);
    return decoded;
}

}  // namespace trell::ITReader
