// Notes that no instrument can play: a key, velocity or channel outside what MIDI holds, or a time or length that is
// not a number. A damaged file holds them; no writer should make up a note from them.
#pragma once

#include "model/Project.h"

namespace trell {

bool isMalformed(const Note& note);

// Leaves such notes out of every clip of the song, launcher clips too, and counts them in one warning.
void leaveOutMalformedNotes(Project& song);

}  // namespace trell
