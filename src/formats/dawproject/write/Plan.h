// What a DAWproject write takes from the song before any element is made: the lanes as they were before their curves
// are flattened, the tempo map, the sampler tracks rendered to audio companions, the track that owns each channel,
// and the send targets that are reached through an added return.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "formats/dawproject/write/DAWprojectWriter.h"
#include "model/TempoMap.h"

namespace trell::DAWprojectWriter {

// Lanes whose written form differs from the song's, with the points each had before the write, by lane.
struct LaneChanges {
    std::map<Serial, std::vector<AutoPoint>> snapshot;
    std::set<Serial> changed;

    // The lane's points before its curves were flattened; its points for a lane made during the write.
    const std::vector<AutoPoint>& pointsBefore(const Automation& lane) const;
};

struct Plan {
    LaneChanges lanes;
    TempoMap tempo;
    std::map<Serial, TrackPtr> companions;  // source track -> rendered companion (with sampler audio)
    std::map<Serial, std::string> owners;   // channel -> the name of its track
    // Written tracks that sends reach although they are no returns, each once, in the order their returns are added.
    std::vector<TrackPtr> returnTargets;

    // The track that owns a channel, for warnings and to-do entries; "Master" for the master channel.
    std::string trackName(const Channel& channel) const;
};

// Flattens the song's curves and renders its samplers when asked; their warnings go to the song.
Plan planWrite(Project& song, const Path& workDir, const Options& options);

}  // namespace trell::DAWprojectWriter
