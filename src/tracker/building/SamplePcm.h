// Sample frames as trackers store them, turned into the 16-bit PCM and WAV files that the engine's samplers play.
#pragma once

#include <span>
#include <vector>

#include "base/Bytes.h"
#include "tracker/building/SampleFiles.h"

namespace trell::Tracker {

// How plain sample data is stored: 8 or 16 bits a value, signed or offset by half the range, little-endian.
struct PcmLayout {
    int bits = 8;
    bool isSigned = true;

    int bytesPerValue() const { return bits / 8; }
};

// One frame value per stored value, at 16-bit scale. A trailing odd byte of 16-bit data is left out.
std::vector<int> framesOf(ByteView data, PcmLayout layout);

// Two bytes per value, its low 16 bits little-endian.
Bytes pcm16(std::span<const int> values);

// The channels frame by frame, each cut to the shortest.
std::vector<int> interleaved(const std::vector<std::vector<int>>& channels);

// A sample for the engine, as a whole 16-bit WAV file, or without the file where the conversion plays no media. None
// without frames.
LoadedSample loadedPcm(int rate, int channels, int64_t frames, ByteView pcm);

}  // namespace trell::Tracker
