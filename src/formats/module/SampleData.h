// Plain sample data as the module formats store it, channel after channel.
#pragma once

#include "formats/module/Module.h"
#include "formats/module/SampleBudget.h"
#include "tracker/building/SamplePcm.h"

namespace trell::TrackerSong {

// Each channel a block of `frames` values from `offset` on, cut short where the file ends.
std::vector<std::vector<int>> plainChannels(const Buf& buf, int64_t offset, int64_t frames, int channels,
                                            Tracker::PcmLayout layout, SampleBudget& budget);

// The sample's frames and PCM, as long as its shortest channel.
void setAudio(Smp& smp, const std::vector<std::vector<int>>& channels);

}  // namespace trell::TrackerSong
