/*
 * Packs floats into little-endian integers, one after another, sized up front and written through
 * a moving pointer.
 */
#include "audio/Pcm.h"

namespace trell::Pcm {

Bytes encode(std::span<const float> samples, int bits) {
    const int width = bits / 8;
    Bytes bytes(samples.size() * width);
    uint8_t* next = bytes.data();
    for (const float sample : samples) next = put(next, quantise(sample, bits), width);
    return bytes;
}

}  // namespace trell::Pcm
