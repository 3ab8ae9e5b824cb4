/*
 * Reads sample data stored channel after channel into separate value lists, then joins those into
 * one interleaved PCM buffer. `plainChannels` charges the budget for each block before decoding
 * it.
 */
#include "formats/module/SampleData.h"

namespace trell::TrackerSong {

std::vector<std::vector<int>> plainChannels(const Buf& buf, int64_t offset, int64_t frames, int channels,
                                            Tracker::PcmLayout layout, SampleBudget& budget) {
    std::vector<std::vector<int>> values;
    const int64_t bytes = frames * layout.bytesPerValue();
    for (int channel = 0; channel < channels; ++channel) {
        const ByteView data = buf.avail(offset + bytes * channel, bytes);
        budget.spend(std::ssize(data) / layout.bytesPerValue());
        values.push_back(Tracker::framesOf(data, layout));
    }
    return values;
}

// `smp.channels` must already be set: two channels of 100 values interleave to 200, which gives
// 100 frames.
void setAudio(Smp& smp, const std::vector<std::vector<int>>& channels) {
    const std::vector<int> values = Tracker::interleaved(channels);
    smp.frames = std::ssize(values) / smp.channels;
    smp.pcm = Tracker::pcm16(values);
}

}  // namespace trell::TrackerSong
