// The mixer stage: each written track's volume, pan, mute and solo into the strip its object drives, and the master's
// level into Stereo Out.
#pragma once

#include <functional>

#include "formats/logic/format/ProjectData.h"
#include "model/Project.h"

namespace trell::Logic {

// -1 is 0, the centre 64 and +1 127: 64 steps to the left and 63 to the right.
int64_t panByte(double pan);

int64_t setMixer(LogicProjectData& data, const std::vector<std::pair<std::string, ChannelPtr>>& tracks,
                 const ChannelPtr& master, const std::function<void(std::string)>& warn);

// The strips of the tracks of these written names become mono; new tracks are stereo.
void setMonoStrips(LogicProjectData& data, const std::vector<std::string>& names);

}  // namespace trell::Logic
