// The document "project.xml": the head and structure as built, then the time line, written as it is made: the lanes
// of every track and of the master, the clips, markers, tempo and meter automation, and the clip-launcher scenes.
#pragma once

#include "files/DeflateWriter.h"
#include "formats/dawproject/write/Head.h"
#include "formats/dawproject/write/Points.h"
#include "formats/dawproject/write/Structure.h"

namespace trell::DAWprojectWriter {

// What the time line refers to, made by the stages before it.
struct TimelineTargets {
    const TransportIds& transport;
    const Structure& structure;
    LaneTargets lanes;
};

// What is not written, told once the launcher clips are written too, as their lanes can be lost as well.
struct TimelineLosses {
    int64_t lanes = 0;           // with no target in DAWproject
    int64_t audioClipLanes = 0;  // automation lanes of audio clips
    int64_t clipGains = 0;       // audio clips whose gain is not 0 dB
};

struct Timeline {
    Deflated document;  // packed as it was written
    // lane_originals: the JSON text of each changed lane, by points id, and the clip lanes lifted onto their track.
    std::map<std::string, std::string> originals;
    std::map<std::string, std::string> lifted;
    Counts counts;
    TimelineLosses losses;
};

// Packages the audio of the clips; a clip whose file cannot be read is left out, and said so in the song's losses.
Timeline writeDocument(const XmlDocument& head, Project& song, const Plan& plan, const TimelineTargets& targets,
                       Ids& ids, MediaFiles& media, bool clipLanesOnTrack);

void tellLosses(Project& song, const TimelineLosses& losses);

}  // namespace trell::DAWprojectWriter
