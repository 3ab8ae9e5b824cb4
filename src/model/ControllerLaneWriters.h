// Which applications' songs the converter writes with the controller lanes of MIDI clips: controllers, pitch bend
// and channel pressure. The preparation of a song keeps such lanes, and says nothing of them, only for these.
#pragma once

#include <algorithm>
#include <array>

#include "model/DAWFormat.h"

namespace trell {

inline constexpr std::array controllerLaneWriters{DAWFormat::logic, DAWFormat::ableton, DAWFormat::dawproject,
                                                  DAWFormat::midi, DAWFormat::reason};

constexpr bool writesControllerLanes(DAWFormat format) {
    return std::ranges::find(controllerLaneWriters, format) != controllerLaneWriters.end();
}

}  // namespace trell
