// Reads Impulse Tracker modules (.it) into the module model.
#pragma once

#include "formats/module/Buf.h"
#include "formats/module/Module.h"
#include "formats/module/SampleBudget.h"

namespace trell::ITReader {

TrackerSong::Module parse(ByteView bytes);

// A volume-column byte: the volume it sets (or -1) and its commands. The keys name the memory of pitch slides and
// of glides, which some modules share.
std::pair<int, std::vector<TrackerSong::Cmd>> volume(int byte, const std::string& slideKey,
                                                     const std::string& glideKey);

// An effect number (1 to 26 for "A" to "Z") and its parameter.
std::vector<TrackerSong::Cmd> effect(int number, int p, const std::string& slideKey, const std::string& glideKey);

// The sample header at `at` with its audio.
TrackerSong::Smp sample(const TrackerSong::Buf& buf, int64_t at, TrackerSong::SampleBudget& budget);

// The instrument header at `at`, whose layout follows the module's compatible-with version.
TrackerSong::Inst instrument(const TrackerSong::Buf& buf, int64_t at, int compatible,
                             const TrackerSong::Module& module);

// The volume envelope at `at`, and what of it does not carry over.
std::pair<std::optional<TrackerSong::Env>, std::vector<std::string>> envelope(const TrackerSong::Buf& buf, int64_t at);

struct Decoded {
    std::vector<int> frames;
    int64_t next;  // where the block after the last one started begins
};

// One channel of a compressed sample (Impulse Tracker 2.14; with `doubleDelta`, 2.15). Short or damaged data ends
// it early with the frames decoded so far.
Decoded decompress(const TrackerSong::Buf& buf, int64_t at, int64_t frames, bool wide, bool doubleDelta);

}  // namespace trell::ITReader
