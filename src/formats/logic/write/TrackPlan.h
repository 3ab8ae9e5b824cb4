// Which of the song's tracks the Logic writer writes, and as what: instrument and audio tracks, returns, summing
// and folder stacks, with the aliases that keep their names unique.
#pragma once

#include "formats/logic/write/TrackNames.h"
#include "model/Project.h"

namespace trell::Logic {

struct TrackPlan {
    NamedTracks instruments, audio;
    std::vector<TrackPtr> returns;  // written as audio tracks that move onto Aux strips
    std::vector<TrackPtr> stacks;   // summing stacks: main tracks on Aux strips, their members output to its bus
    std::vector<TrackPtr> folders;  // folder stacks: main tracks on folder strips of their own
    Aliases aliases;
};

// A track with MIDI clips becomes an instrument track, one with audio clips an audio track, one with both a track of
// each; a track without clips goes by its kind, and a return or the main track of a summing stack becomes an audio
// track on an Aux strip, and that of a folder stack one on a folder strip. Groups without clips or members are not
// written, and say so.
TrackPlan planTracks(Project& song);

}  // namespace trell::Logic
