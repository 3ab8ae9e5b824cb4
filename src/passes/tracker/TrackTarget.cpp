/*
 * Holds the questions and edits that the preparation steps share for one track: which to-do
 * entries are about it, what the writer will write of it, and how a device leaves its chain.
 */
#include "passes/tracker/TrackTarget.h"

#include <algorithm>

namespace trell::Tracker {

std::vector<TodoPtr> TrackTarget::entries(std::string_view what) const {
    std::vector<TodoPtr> found;
    // Tracks are told apart by name alone, so two of the same name share their entries. The
    // pointers lead to the song's own entries, which callers reword in place.
    std::ranges::copy_if(song.todo, std::back_inserter(found),
                         [&](const TodoPtr& entry) { return entry->what == what && entry->track == track.name; });
    return found;
}

bool TrackTarget::writesVolumeLanes() const { return target.volumeLanes; }

bool TrackTarget::writesNoteEffects() const {
    if (!target.noteEffects) return false;
    if (!target.noteEffectsNeedInstrumentDevice) return true;
    const std::vector<PluginPtr>& plugins = track.channel->plugins;
    const auto instrument = std::ranges::find(plugins, PluginRole::instrument, &Plugin::role);
    // A track without an instrument passes; one whose instrument is a sampler or an external one
    // does not.
    return instrument == plugins.end() || (!(*instrument)->sampler && !(*instrument)->external);
}

bool TrackTarget::writesClipLanes() const { return target.controllerLanes; }

void TrackTarget::removeLanesOf(const PluginPtr& device) const {
    // The device must not be null: lanes that drive no plugin, such as volume, also lock to null
    // and would be erased.
    std::erase_if(track.channel->automation,
                  [&](const AutomationPtr& lane) { return lane->target.plugin.lock() == device; });
}

void TrackTarget::remove(const PluginPtr& device) const {
    removeLanesOf(device);
    // `device` must not refer to an element of this same list, since erasing moves the elements
    // while they are compared with it.
    std::erase(track.channel->plugins, device);
}

void replaceFirst(std::string& text, std::string_view from, std::string_view to) {
    if (const size_t at = text.find(from); at != text.npos) text.replace(at, from.size(), to);
}

}  // namespace trell::Tracker
