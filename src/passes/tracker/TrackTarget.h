// One track of a song on its way to a target, which each step of the preparation works on.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::Tracker {

struct TrackTarget {
    Project& song;
    Track& track;
    const WriterHolds& target;

    // The track's to-do entries about one thing.
    std::vector<TodoPtr> entries(std::string_view what) const;

    // Whether the target's writer writes the volume lanes of a track's channel.
    bool writesVolumeLanes() const;
    // Whether it writes the note effects in front of the track's instrument.
    bool writesNoteEffects() const;
    // Whether it writes the controller lanes of the track's MIDI clips, pitch bend among them.
    bool writesClipLanes() const;

    void removeLanesOf(const PluginPtr& device) const;
    // With its lanes.
    void remove(const PluginPtr& device) const;
};

// Does nothing when the text does not hold `from`.
void replaceFirst(std::string& text, std::string_view from, std::string_view to);

}  // namespace trell::Tracker
