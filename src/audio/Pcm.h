// Samples as bytes: signed little-endian integers, and floats.
#pragma once

#include "base/Bytes.h"
#include "base/Numbers.h"

namespace trell::Pcm {

constexpr int64_t fullScale(int bits) { return int64_t{1} << (bits - 1); }

// Halves round up, what is too loud is clipped, and what is not a number is 0.
inline int64_t quantise(double sample, int bits) {
    const int64_t scale = fullScale(bits);
    return clampToInteger<int64_t>(roundHalfUp(sample * static_cast<double>(scale)), -scale, scale - 1);
}

// Writes the low `width` bytes of the value and returns their end.
inline uint8_t* put(uint8_t* target, int64_t value, int width) {
    for (int i = 0; i < width; ++i) *target++ = static_cast<uint8_t>(value >> (8 * i));
    return target;
}

// The value of a sample of one to four bytes, full scale 1.
inline double sampleOf(ByteView bytes, std::endian order = std::endian::little) {
    uint32_t word = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        word = word >> 8 | uint32_t{bytes[order == std::endian::little ? i : bytes.size() - 1 - i]} << 24;
    }
    return static_cast<int32_t>(word) / static_cast<double>(fullScale(32));
}

// The samples as integers of 16, 24 or 32 bits.
Bytes encode(std::span<const float> samples, int bits);

}  // namespace trell::Pcm
