#include "model/Clip.h"

namespace trell {

double warpedSeconds(const std::vector<WarpMarker>& markers, double beat) {
    size_t pair = 0;
    while (pair + 2 < markers.size() && beat > markers[pair + 1].beat) ++pair;
    const WarpMarker& a = markers[pair];
    const WarpMarker& b = markers[pair + 1];
    if (a.beat == b.beat) return a.sec;
    return a.sec + (beat - a.beat) * (b.sec - a.sec) / (b.beat - a.beat);
}

}  // namespace trell
