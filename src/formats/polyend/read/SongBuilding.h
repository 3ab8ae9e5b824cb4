// The engine song of a project: a track with its mixer for each project track, a master, the 67 instruments with the
// samples that the plans cut and write, and an empty pattern for each pattern. The notes go to the engine apart.
#pragma once

#include "formats/polyend/read/Plans.h"
#include "tracker/building/SampleFiles.h"
#include "tracker/model/Song.h"

namespace trell::PolyendReader {

struct BuiltSong {
    Tracker::Song song;
    std::vector<int> patternNumbers;  // ascending, one for each of the song's patterns
};

struct SongInputs {
    const Proj& project;
    const Slots& slots;
    const SamplePlans& plans;
    const Patterns& patterns;
    const Tracker::PlayedNotes& notes;
    const Path& workDir;  // empty for none: then no sample is written
    const std::array<std::string, 3>& synthLabels;
    const std::set<int>& pannedInstruments;
};

// Fills `written` with the files it makes. Fails when one cannot be written.
BuiltSong buildSong(const SongInputs& inputs, Tracker::WrittenSamples& written);

// Moves the loudest level of each sample instrument's notes into the instrument's volume.
void normalizeLevels(Tracker::Song& song, Tracker::PlayedNotes& notes);

}  // namespace trell::PolyendReader
