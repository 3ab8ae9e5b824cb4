// What only Live's sets hold, on the way to another target: said, or, for deactivated notes, left out.
#pragma once

#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::LiveDetails {

// Notes that Live keeps switched off would play in any other target: they are left out, and said.
void dropDeactivatedNotes(Project& song, const WriterHolds& target);

// Says what the target does not play as Live does: transposed audio, notes whose velocity or playing varies, tracks
// heard through their sends alone or playing another track's MIDI, grooves, warp modes, launcher clips' own launch
// settings and scenes' tempi. Scenes laid out on the timeline have set their tempi there.
void note(Project& song, const WriterHolds& target, bool scenesLaidOut);

}  // namespace trell::LiveDetails
