// DAWproject's mixer levels, the same for reading and for writing.
#pragma once

namespace trell::DAWproject {

// A channel's volume and a send's level are linear gains from 0 to this top, +6 dB.
inline constexpr double faderTop = 2.0;

}  // namespace trell::DAWproject
