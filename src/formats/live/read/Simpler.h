// Live's Simpler as a REX loop or as a sampler.
#pragma once

#include "formats/live/read/Devices.h"

namespace trell::AbletonReader {

// None unless the Simpler slices a REX loop file at the loop's own slices. Never warns.
std::optional<RexLoop> simplerRex(XmlElement simpler, const Resolve& resolve);

// None, after a warning, when the Simpler cannot be played by a sampler; none without one when no sample is found
// among several.
SamplerPtr simplerSampler(XmlElement simpler, const Resolve& resolve, const Warn& warn);

// One sample part. `modulators` is the Simpler's `Player/LoopModulators`, which may be missing.
SampleZonePtr simplerPart(XmlElement part, XmlElement simpler, XmlElement modulators, const Resolve& resolve,
                          const Warn& warn);

}  // namespace trell::AbletonReader
