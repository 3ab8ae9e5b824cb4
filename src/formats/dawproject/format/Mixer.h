// DAWproject's mixer levels, the same for reading and for writing.
#pragma once

namespace trell::DAWproject {

// A channel's volume and a send's level are linear gains from 0 to this top, +6 dB.
inline constexpr double faderTop = 2.0;
// Bitwig plays a send no louder than 0 dB, where its send range ends.
inline constexpr double playedSendTop = 1.0;

}  // namespace trell::DAWproject
