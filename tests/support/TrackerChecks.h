// A converted tracker song as short texts, for comparing.
#pragma once

#include <fmt/core.h>

#include "base/Text.h"
#include "support/Testing.h"
#include "support/TrackerSongs.h"
#include "tracker/model/Curve.h"

namespace trell {

// "60 0-1 v127, 62 1-2 v64": key, beats of the song and velocity.
inline std::string notesText(const Track& track) {
    std::vector<std::string> notes;
    for (const MidiClipPtr& clip : track.midiClips) {
        for (const Note& note : clip->notes) {
            const double start = clip->start + note.time;
            notes.push_back(fmt::format("{} {:.4g}-{:.4g} v{}", note.key, start, start + note.duration, note.velocity));
        }
    }
    return join(notes, ", ");
}

// "0:1 0.5:0~": time and value, and a tilde where a ramp starts.
inline std::string laneText(const AutomationPtr& lane) {
    if (!lane) return "no lane";
    std::vector<std::string> points;
    for (const AutoPoint& point : lane->points) {
        points.push_back(fmt::format("{:.4g}:{:.4g}{}", point.time, point.value, point.hold ? "" : "~"));
    }
    return join(points, " ");
}

inline std::string laneText(const Track& track, AutoKind kind) {
    return laneText(Tracker::laneOfKind(*track.channel, kind));
}

// "track|what|problem" for each to-do entry, one to a line.
inline std::string todoText(const Project& song) {
    std::string text;
    for (const TodoPtr& entry : song.todo) text += fmt::format("{}|{}|{}\n", entry->track, entry->what, entry->problem);
    return text;
}

template <class Named>
std::vector<std::string> namesOf(const std::vector<Named>& things) {
    std::vector<std::string> names;
    for (const Named& thing : things) names.push_back(thing->name);
    return names;
}

}  // namespace trell
