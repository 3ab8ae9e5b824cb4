// What a change of pan law does to a channel's automation.
#pragma once

#include <functional>

#include "model/Track.h"
#include "passes/panlaw/Laws.h"

namespace trell::PanLaw {

// Adds points, still in the source's values, wherever the target's segments would stray by more than 0.25 dB.
void subdivide(Automation& pan, Law from, Law to);

// Multiplies the channel's volume, along the pan lane, by the scale that each pan value needs.
void compensate(Channel& channel, const Automation& pan, const std::function<double(double)>& scale);

// Removes points that add nothing: only those inside straight ramps, or all of them.
enum class Pruning { straightOnly, all };
void prune(Automation& lane, Pruning pruning);

// Null when the channel has none.
AutomationPtr firstVolumeLane(const Channel& channel);

}  // namespace trell::PanLaw
