// What this program calls itself: in the songs it writes, in its windows and in its notifications.
#pragma once

namespace trell {

inline constexpr char productName[] = "Tavrin Trellan";

}  // namespace trell
