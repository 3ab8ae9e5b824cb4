// The time line of a DAWproject document: the arrangement's lanes, clips, notes, audio and automation, and the clips
// of the launcher's scenes.
#pragma once

#include "formats/dawproject/read/Structure.h"
#include "formats/dawproject/read/Transport.h"

namespace trell::DAWprojectReader {

// A lane read from a `Points` element, and how many points the element held.
struct KeptLane {
    AutomationPtr lane;
    int64_t points;
};
using LaneIds = std::map<std::string, KeptLane>;  // by `Points` element id

// What the time line met and did not carry, or carried otherwise.
struct TimelineLosses {
    int64_t lostLanes = 0;          // on unknown targets or expressions
    int64_t clipLanes = 0;          // inside clips
    int64_t mutedClips = 0;         // disabled, read as muted
    int64_t unknownTrackAudio = 0;  // audio clips on no known track
    int64_t hiddenSlotClips = 0;    // launcher clips under another in their slot
    int64_t unknownTrackSlots = 0;  // launcher clips in a slot of no known track
    int64_t expressiveNotes = 0;    // with lanes of their own inside them
    int64_t videoClips = 0;
    std::set<std::string> videoFiles;
};

struct Timeline {
    LaneIds laneIDs;
    TimelineLosses losses;
};

// The clips and lanes onto the tracks of the structure, and the scenes onto the song.
Timeline readTimeline(XmlElement root, const Transport& transport, const Structure& structure, ArchiveMedia& media,
                      Project& song);

}  // namespace trell::DAWprojectReader
