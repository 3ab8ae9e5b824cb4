// The controller lanes of a track's MIDI clips, lifted onto the track in song time: the written project carries
// automation per track only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/Track.h"

namespace trell::Logic::LogicAutomation {

// One lane per MIDI controller, pitch bend and channel pressure of each MIDI channel. Muted clips give nothing, and
// the value steps at every clip border. Where clips overlap the later one wins, with one warning.
std::vector<AutomationPtr> clipLanes(const Track& track, const std::function<void(std::string)>& warn);

}  // namespace trell::Logic::LogicAutomation
