#include "model/Track.h"

#include "base/Collections.h"

namespace trell {

std::vector<TrackPtr> walk(const TrackPtr& track) {
    std::vector<TrackPtr> tracks{track};
    for (const TrackPtr& child : track->children) append(tracks, walk(child));
    return tracks;
}

}  // namespace trell
