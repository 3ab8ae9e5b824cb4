/*
 * Turns the bits of one frame into a block of samples for each channel. `readFrame` reads the
 * header, then one subframe per channel. A predicted subframe first lays its opening samples and
 * residuals into the block, and the prediction is then added in place. Where a pair was coded with
 * a difference, `restoreStereo` runs last, since it needs both blocks complete. The steps share
 * one `Bits`, so the order of the reads is the order of the format.
 */
#include "audio/FlacFrame.h"

#include <utility>

namespace trell::Flac {
namespace {

// By the codes of a frame header. 0 marks a code that is reserved or has a rule of its own.
constexpr int blockSizes[] = {0, 192, 576, 1152, 2304, 4608, 0, 0, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
constexpr int sampleSizes[] = {0, 8, 12, 0, 16, 20, 24, 32};

enum Assignment { leftSide = 8, sideRight = 9, midSide = 10 };
enum SubframeType { constant = 0, verbatim = 1, firstFixed = 8, lastFixed = 12, firstLinear = 32 };

constexpr int highestOrder = 32;

// Coefficient j multiplies the sample j + 1 places back.
using Coefficients = std::array<int64_t, highestOrder>;
// Row n serves order n. Row 2 continues a straight line: after 10 and 13 it predicts 2 * 13 - 10 =
// 16. Row 0 is all zeros and also the blank that linear coefficients are read into.
constexpr Coefficients fixed[] = {{}, {1}, {2, -1}, {3, -3, 1}, {4, -6, 4, -1}};

struct FrameHeader {
    int blockSize;
    int assignment;
    int sampleBits;
};

// A damaged stream can overflow anything, so samples are summed as unsigned numbers, which wrap.
int64_t plus(uint64_t a, uint64_t b) { return static_cast<int64_t>(a + b); }
int64_t minus(uint64_t a, uint64_t b) { return static_cast<int64_t>(a - b); }

// The size and rate codes come early, but the bytes some of them call for follow the frame's
// number, so these reads cannot be reordered. In that number a first byte with three leading ones
// has two more bytes after it, and one with none stands alone.
FrameHeader readHeader(Bits& bits, int streamBits) {
    bits.skip(16);  // sync and blocking strategy
    const int sizeCode = bits.readInt(4);
    const int rateCode = bits.readInt(4);
    const int assignment = bits.readInt(4);
    const int widthCode = bits.readInt(3);
    bits.skip(1);
    // The frame's number, coded like UTF-8.
    bits.skip(8 * std::max(std::countl_one(static_cast<uint8_t>(bits.read(8))) - 1, 0));

    // Codes 6 and 7 store the size less one, so a byte of 99 means 100 samples.
    const int blockSize = sizeCode == 6   ? bits.readInt(8) + 1
                          : sizeCode == 7 ? bits.readInt(16) + 1
                                          : blockSizes[sizeCode];
    // The rate is not used here, but its bytes must be passed to reach the subframes.
    bits.skip(rateCode == 12 ? 8 : rateCode == 13 || rateCode == 14 ? 16 : 0);
    bits.skip(8);  // CRC
    const int sampleBits = widthCode == 0 ? streamBits : sampleSizes[widthCode];
    if (blockSize == 0 || sampleBits == 0 || assignment > midSide) throw Bad();
    return {blockSize, assignment, sampleBits};
}

void readVerbatim(Bits& bits, int width, std::span<int64_t> samples) {
    for (int64_t& sample : samples) sample = bits.readSigned(width);
}

void readRiceCoded(Bits& source, int parameter, std::span<int64_t> residuals) {
    Bits bits = source;  // a copy can stay in registers
    for (int64_t& residual : residuals) {
        const uint64_t folded = bits.readRice(parameter);
        // The lowest bit is the sign: 0, 1, 2, 3 unfold to 0, -1, 1, -2.
        residual = static_cast<int64_t>(folded >> 1 ^ -(folded & 1));
    }
    // Without this the caller would read the same bits again for the next partition.
    source = bits;
}

// The first partition is shorter by `order`, whose samples are already in the block. With 4096
// samples, partition order 3 and order 8, it holds 504 residuals and the other seven 512.
void readResiduals(Bits& bits, size_t order, Block& block) {
    const int method = bits.readInt(2);
    const int parameterBits = 4 + method;
    const int partitionOrder = bits.readInt(4);
    const size_t length = block.size() >> partitionOrder;
    // A length of 0 fails here too, as the block is not empty, so the loop below always advances.
    if (method > 1 || length < order || length << partitionOrder != block.size()) throw Bad();

    for (size_t start = 0; start < block.size(); start += length) {
        const auto partition = std::span(block).subspan(start, length).subspan(start == 0 ? order : 0);
        const int parameter = bits.readInt(parameterBits);
        // A parameter of all ones is an escape: plain signed numbers follow, of the width in the
        // next five bits. Width 0 makes them all 0.
        if (parameter == (1 << parameterBits) - 1) {
            readVerbatim(bits, bits.readInt(5), partition);
        } else {
            readRiceCoded(bits, parameter, partition);
        }
    }
}

// Most of the decoder's time goes here, so each order has its own unrolled loop.
template <size_t order>
void addPrediction(Coefficients coefficients, int shift, std::span<int64_t> samples) {
    // Goes upwards in place: the samples behind `i` are finished, while `samples[i]` still holds
    // its residual.
    for (size_t i = order; i < samples.size(); ++i) {
        uint64_t sum = 0;
#pragma GCC unroll 32
        for (size_t back = order; back > 0; --back)
            sum += static_cast<uint64_t>(coefficients[back - 1]) * samples[i - back];
        samples[i] = plus(samples[i], static_cast<int64_t>(sum) >> shift);
    }
}

// Entry n is the loop for order n, from 0 to 32, hence the one added to the count.
constexpr auto predictors = []<size_t... orders>(std::index_sequence<orders...>) {
    return std::array{&addPrediction<orders>...};
}
(std::make_index_sequence<highestOrder + 1>());

void readPredicted(Bits& bits, int type, int width, Block& block) {
    const bool isLinear = type >= firstLinear;
    // Types 32 to 63 give linear orders 1 to 32, and types 8 to 12 give fixed orders 0 to 4.
    const size_t order = isLinear ? type - firstLinear + 1 : type - firstFixed;
    if (block.size() < order) throw Bad();
    readVerbatim(bits, width, std::span(block).first(order));

    Coefficients coefficients = fixed[isLinear ? 0 : order];
    int shift = 0;
    if (isLinear) {
        constexpr int reservedPrecision = 16;
        const int precision = bits.readInt(4) + 1;
        shift = static_cast<int>(bits.readSigned(5));
        if (precision == reservedPrecision || shift < 0) throw Bad();
        readVerbatim(bits, precision, std::span(coefficients).first(order));
    }
    readResiduals(bits, order, block);
    predictors[order](coefficients, shift, block);
}

void readSubframe(Bits& bits, int sampleBits, Block& block) {
    if (bits.read(1) != 0) throw Bad();
    const int type = bits.readInt(6);
    // Low bits that are 0 in the whole block are left out of the stream and shifted back in at the
    // end. With 4 of them, 16-bit samples are read as 12 bits. The check below keeps the width at
    // 1 or more.
    const int64_t wasted = bits.read(1) != 0 ? bits.readUnary() + 1 : 0;
    if (wasted >= sampleBits) throw Bad();
    const int width = sampleBits - static_cast<int>(wasted);

    if (type == constant) {
        std::ranges::fill(block, bits.readSigned(width));
    } else if (type == verbatim) {
        readVerbatim(bits, width, block);
    } else if (type >= firstLinear || (type >= firstFixed && type <= lastFixed)) {
        readPredicted(bits, type, width, block);
    } else {
        throw Bad();
    }
    if (wasted == 0) return;
    for (int64_t& sample : block) sample <<= wasted;
}

void restoreStereo(int assignment, Block& first, Block& second) {
    for (size_t i = 0; i < first.size(); ++i) {
        if (assignment == leftSide) {
            second[i] = minus(first[i], second[i]);
        } else if (assignment == sideRight) {
            first[i] = plus(first[i], second[i]);
        } else {
            // Halving the sum dropped its lowest bit, but sum and difference are both odd or both
            // even, so the side gives it back. Left 7 and right 4 are stored as 5 and 3: mid
            // becomes 11, then (11 + 3) / 2 = 7 and (11 - 3) / 2 = 4.
            const int64_t mid = first[i] << 1 | (second[i] & 1);
            first[i] = plus(mid, second[i]) >> 1;
            second[i] = minus(mid, second[i]) >> 1;
        }
    }
}

}  // namespace

int64_t readFrame(ByteView bytes, int streamBits, std::vector<Block>& channels) {
    Bits bits(bytes);
    const FrameHeader header = readHeader(bits, streamBits);
    const bool hasSide = header.assignment >= leftSide;
    if (std::ssize(channels) != (hasSide ? 2 : header.assignment + 1)) throw Bad();

    for (size_t channel = 0; channel < channels.size(); ++channel) {
        // A difference needs one bit more than the samples it is taken from. It comes first for
        // `sideRight` and second otherwise.
        const bool isSide = hasSide && channel == (header.assignment == sideRight ? 0 : 1);
        channels[channel].resize(header.blockSize);
        readSubframe(bits, header.sampleBits + isSide, channels[channel]);
    }
    if (hasSide) restoreStereo(header.assignment, channels[0], channels[1]);
    bits.skip(16);  // the CRC, which starts at the next whole byte
    return bits.bytesBegun();
}

}  // namespace trell::Flac
