// Writes a song as a DAWproject archive: the document, its metadata, media, plug-in states, and the round-trip records
// that let this system's reader put back what the format cannot hold.
#pragma once

#include "model/Project.h"

namespace trell::DAWprojectWriter {

struct Options {
    bool preferVST3 = false;        // Audio Units as their installed VST3 twins
    bool samplerAudio = false;      // samplers rendered to audio companions, the source tracks muted
    bool clipLanesOnTrack = false;  // controller lanes of clips that do not overlap, as one lane of the track
};

// Flattens the song's curves and adds warnings and to-do entries; leaves its tracks and records as they were.
Counts write(Project& song, const Path& output, const Path& workDir, const Options& options);

}  // namespace trell::DAWprojectWriter
