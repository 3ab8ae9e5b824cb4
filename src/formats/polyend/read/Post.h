// After the engine has built the tracks: the tracker's own words in the to-do list, MIDI and synth instruments, the
// samplers' fine tune and volume envelope, what did not carry over, and the extension record.
#pragma once

#include "formats/polyend/read/SongBuilding.h"
#include "formats/polyend/read/Timeline.h"
#include "model/Project.h"

namespace trell::PolyendReader {

struct PostInputs {
    const Proj& project;
    const Tracker::Song& song;
    const Tracker::Record& rec;
    Facts& facts;
    const Slots& slots;
    const Time& time;
};

void post(Project& song, const PostInputs& in);
ExtValue buildExt(const Proj& project, const Slots& slots);

}  // namespace trell::PolyendReader
