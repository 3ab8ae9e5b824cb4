// Controller lanes of MIDI clips that do not overlap in time, merged into one lane of the track in song time.
#pragma once

#include "model/Project.h"

namespace trell::DAWprojectWriter {

struct LaneMember {
    size_t index;  // of the clip among the track's MIDI clips as written
    MidiClipPtr clip;
    AutomationPtr lane;
    size_t pos;  // of the lane in the clip
};
struct LaneGroup {
    std::string key;
    std::vector<LaneMember> members;
};

// The groups of lanes to lift from the clips, in the order their keys first occur.
std::vector<LaneGroup> liftedLanes(const std::vector<MidiClipPtr>& clips);
AutomationPtr mergedLane(const std::vector<LaneMember>& members);

}  // namespace trell::DAWprojectWriter
