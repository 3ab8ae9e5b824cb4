/*
 * Converts raw sample data to signed values at 16-bit scale, joins separate channels into frames,
 * and packs values into little-endian bytes for a WAV file. The steps are independent, so a reader
 * chains those its format needs.
 */
#include "tracker/building/SamplePcm.h"

#include <algorithm>

#include "audio/Wav.h"
#include "base/MediaBudget.h"

namespace trell::Tracker {

std::vector<int> framesOf(ByteView data, PcmLayout layout) {
    std::vector<int> frames;
    if (layout.bits == 16) {
        frames.reserve(data.size() / 2);
        // Testing the second byte of the pair is what leaves out a trailing odd byte.
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
            const int word = data[i] | data[i + 1] << 8;
            // The signed cast turns 65535 into -1, while offset data has its middle, 32768, moved
            // to 0.
            frames.push_back(layout.isSigned ? static_cast<int16_t>(word) : word - 32768);
        }
    } else {
        frames.reserve(data.size());
        // Times 256 brings 8 bits to 16-bit scale: the offset byte 192 becomes 64 * 256 = 16384.
        for (const uint8_t byte : data)
            frames.push_back((layout.isSigned ? static_cast<int8_t>(byte) : byte - 128) * 256);
    }
    return frames;
}

Bytes pcm16(std::span<const int> values) {
    Bytes bytes;
    bytes.reserve(values.size() * 2);
    for (const int value : values) {
        // Each cast keeps 8 bits, so a value beyond 16 bits wraps and is not clamped.
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

std::vector<int> interleaved(const std::vector<std::vector<int>>& channels) {
    if (channels.empty()) return {};
    size_t frames = channels.front().size();
    // Channels {1, 2, 3} and {4, 5} give 1, 4, 2, 5; without the cut the loop would read past the
    // shorter one.
    for (const std::vector<int>& channel : channels) frames = std::min(frames, channel.size());
    std::vector<int> values;
    values.reserve(frames * channels.size());
    for (size_t frame = 0; frame < frames; ++frame) {
        for (const std::vector<int>& channel : channels) values.push_back(channel[frame]);
    }
    return values;
}

LoadedSample loadedPcm(int rate, int channels, int64_t frames, ByteView pcm) {
    if (frames <= 0) return {};
    // The sample still counts as loaded, with its format but no bytes.
    if (!MediaBudget::used()) return {LoadedSample::Status::ok, rate, channels, frames};
    return {LoadedSample::Status::ok, rate, channels, frames, wavFile({rate, channels, 16}, pcm)};
}

}  // namespace trell::Tracker
