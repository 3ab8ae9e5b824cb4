// Standard MIDI Files.
#pragma once

#include "model/Project.h"

namespace trell::MIDIFile {

// One instrument track with one clip for each track chunk that has notes or controller data.
Project read(const Path& input);

// A format 1 file: a conductor track, then one track for each of the song's that has MIDI clips.
Counts write(Project& song, const Path& output);

}  // namespace trell::MIDIFile
