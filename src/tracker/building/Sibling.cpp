/*
 * Gives a track a sibling that copies its look and mixing, and copies devices for it. The sibling
 * goes into the project's track tree, beside the source at whatever depth that stands.
 */
#include "tracker/building/Sibling.h"

namespace trell::Tracker {
namespace {

bool insertAfter(std::vector<TrackPtr>& tracks, const Track& source, const TrackPtr& sibling) {
    for (auto each = tracks.begin(); each != tracks.end(); ++each) {
        if (each->get() == &source) {
            // Inserting can invalidate the iterators, so the search must end here; the true ends
            // the outer loops too.
            tracks.insert(each + 1, sibling);
            return true;
        }
        if (insertAfter((*each)->children, source, sibling)) return true;
    }
    return false;
}

}  // namespace

PluginPtr copyDevice(const Plugin& plugin) {
    const PluginPtr copy = plugin.copy();
    if (plugin.sampler) {
        copy->sampler = plugin.sampler->copyOne();
        copy->sampler->zones = plugin.sampler->zones;
    }
    return copy;
}

TrackPtr addSibling(Project& project, const Track& source, std::string name) {
    const auto sibling = std::make_shared<Track>(std::move(name), source.kind);
    sibling->color = source.color;
    mixLike(*sibling->channel, *source.channel);  // no devices and no lanes: the caller gives it those it plays
    insertAfter(project.tracks, source, sibling);
    return sibling;
}

}  // namespace trell::Tracker
