// The tracker engine, which makes a project of a tracker song.
//
// A reader fills a Song, lays it out as a Timeline, names the project and calls `build`. One that plays its own notes
// calls the steps of `build` itself: `setTiming`, `settleBends`, `expandPhrases` if it has phrases, `writeSamples` or
// its own writing, and last `finish`.
#pragma once

#include "tracker/building/SampleFiles.h"
#include "tracker/model/Run.h"
#include "tracker/playing/BendSettling.h"
#include "tracker/playing/NoteCollection.h"
#include "tracker/playing/Phrases.h"

namespace trell::Tracker {

// Fails when a sample file cannot be written or the record's work budget runs out.
void build(const Run& run, const SampleSource& samples);

// The project's tempo, meter and section markers.
void setTiming(const Run& run);

// Builds the tracks, clips, instruments, lanes and effects, and tells the user what was approximated. Afterwards the
// record's `modelOf` and `byKey` say where everything went. A note without an end lasts to the end of the timeline.
void finish(const Run& run, PlayedNotes notes, const WrittenSamples& written);

}  // namespace trell::Tracker
