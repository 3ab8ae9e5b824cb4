// The texts of a MIDI file: decoded in the one encoding that they share, and counted where the song has no place for
// them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/Project.h"

namespace trell::MIDIFile {

// Text events state no encoding: files from newer programs hold UTF-8, older ones Latin-1, a Windows code page or
// Shift-JIS. A file's texts share one. `others` are decoded with the song's.
void decodeTexts(Project& song, const std::vector<std::string*>& others);

struct UnheldTexts {
    std::vector<std::string> copyrights;
    std::map<uint8_t, int64_t> counts;  // by meta type
};

// Names in the not-carried list what the song holds no place for.
void reportTexts(Project& song, const UnheldTexts& texts);

}  // namespace trell::MIDIFile
