/*
 * Converts between beats and file seconds along warp markers, and uses that to place a clip's loop
 * start in beats. Both directions share one interpolation and differ only in which marker field
 * they read from.
 */
#include "model/Clip.h"

#include <algorithm>

namespace trell {

namespace {

// The value `to` of the markers at which `from` is `at`, along the pair of markers around it or the outer pair.
double alongMarkers(const std::vector<WarpMarker>& markers, double at, double WarpMarker::*from,
                    double WarpMarker::*to) {
    // Stops at the last pair at the latest, so positions outside the markers extend the outer
    // pair's line. Fewer than two markers would read past the end.
    size_t pair = 0;
    while (pair + 2 < markers.size() && at > markers[pair + 1].*from) ++pair;
    const WarpMarker& a = markers[pair];
    const WarpMarker& b = markers[pair + 1];
    if (a.*from == b.*from) return a.*to;
    return a.*to + (at - a.*from) * (b.*to - a.*to) / (b.*from - a.*from);
}

}  // namespace

double warpedSeconds(const std::vector<WarpMarker>& markers, double beat) {
    return alongMarkers(markers, beat, &WarpMarker::beat, &WarpMarker::sec);
}

double warpedBeat(const std::vector<WarpMarker>& markers, double second) {
    return alongMarkers(markers, second, &WarpMarker::sec, &WarpMarker::beat);
}

double loopStartBeat(const AudioClip& clip) {
    if (!clip.loopStart || *clip.loopStart <= clip.srcStart) return 0;
    double beat = 0;
    if (clip.warps && clip.warps->size() >= 2) {
        beat = warpedBeat(*clip.warps, *clip.loopStart);
    } else if (clip.srcEnd && *clip.srcEnd > clip.srcStart) {
        // Without warps the source range spreads evenly over the clip: second 3 of a range from 2
        // to 6 in a 16-beat clip is beat 4.
        beat = (*clip.loopStart - clip.srcStart) / (*clip.srcEnd - clip.srcStart) * clip.length;
    }
    return std::clamp(beat, 0.0, clip.length);
}

}  // namespace trell
