// What a Reason write takes from the song before the template is edited: the song's length, the returns that the
// Master Section's FX sends hold, the chords written into notes, the folders' mix, and the sample instruments that
// play as rendered audio.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "devices/sampler/SamplerAudio.h"
#include "formats/reason/write/SongParts.h"
#include "model/Project.h"

namespace trell::ReasonWriter {

using namespace Reason;

struct Plan {
    int64_t songTicks = 0;  // whole bars, at most the last tick
    Path songPath;          // the output, links resolved, beside which NN-XT patches go
    // The song's returns in its order; those past the Master Section's FX sends are left out.
    std::vector<TrackPtr> returnTracks;
    ReturnIndexes returns;   // the written ones, by track
    std::set<Serial> baked;  // chord effects written into their track's notes
    FolderMixes mixes;       // what its folders give each track
    // With a work folder: the audio track that plays each sampler track's rendering, and the notes of renderings that
    // are approximations.
    std::map<Serial, TrackPtr> rendered;
    SamplerAudio::RoughNotes rough;
};

// Writes chord effects into their tracks' notes and renders sample instruments; failures to render go to the song's
// warnings.
Plan planWrite(Project& song, const Path& output, const std::optional<Path>& work);

}  // namespace trell::ReasonWriter
