// One run of the engine: what it reads and what it fills.
#pragma once

#include "model/Project.h"
#include "tracker/model/Record.h"
#include "tracker/model/Song.h"
#include "tracker/model/Timeline.h"

namespace trell::Tracker {

struct Run {
    Project& project;
    const Song& song;
    const Timeline& timeline;
    Record& rec;

    // The channel that has a tracker track's mixer and effects, or null. Known once the tracks are built.
    Channel* channelOf(int track) const {
        if (song.tracks[track].kind == SongTrack::Kind::master) return project.master.get();
        const TrackPtr* model = findValue(rec.modelOf, track);
        return model ? (*model)->channel.get() : nullptr;
    }
};

}  // namespace trell::Tracker
