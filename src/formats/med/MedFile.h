// The layout of OctaMED modules, MMD0 to MMD3. Numbers are big-endian and pointers are offsets in the file; a
// pointer of 0 is an item that is not there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/ConversionError.h"
#include "base/Path.h"

namespace trell::MEDReader {

// What the OctaMED reader throws when a file is not a module it reads or is damaged.
class MEDError : public ConversionError {
public:
    using ConversionError::ConversionError;
};

struct MedCell {
    int note = 0;                           // from 1; below 1 starts no note
    int ins = 0;                            // from 1; 0 keeps the track's last
    std::vector<std::pair<int, int>> cmds;  // command and argument, the main one first, then the pages
};

struct Block {
    int tracks = 0;
    int rows = 1;
    std::string name;
    std::vector<std::vector<MedCell>> cells;  // by row, then track
    bool ok = false;                          // false for one that could not be read, which keeps its place
    bool vol7bit = false;
};

struct SeqE {
    int block = 0;
    std::optional<std::string> section;  // on the first entry of a section
    std::optional<int> jump;             // the entry that play goes on at
    bool stop = false;                   // play ends here, without this entry
    std::optional<int> pseqPos;
};

struct SData {
    int type = 0;
    int64_t offset = 0;
    int64_t length = 0;
    int64_t bytes = 0;
    bool ok = false;
};

struct Inst {
    std::string name;
    int64_t loopStart = 0;  // bytes
    int64_t loopLen = 0;
    int midiCh = 0;  // 1 to 16 for a MIDI instrument
    int preset = 0;
    int volume = 0;
    int transpose = 0;
    int hold = 0;
    int decay = 0;
    int finetune = 0;
    int extVolume = -1;
    std::optional<bool> loopOn;
    bool pingpong = false;
    bool disabled = false;
    int longPreset = 0;
    int defaultPitch = 0;
    std::optional<SData> data;
};

struct Med {
    int version = 0;
    int deftempo = 0;
    int playTranspose = 0;
    int flags = 0;
    int flags2 = 0;
    int tempo2 = 0;
    int masterVol = 0;
    int extraSongs = 0;
    std::string name;
    std::string annotation;
    std::vector<Block> blocks;
    std::vector<SeqE> sequence;
    std::vector<Inst> instruments;
    std::vector<int> trackVols;
    std::vector<int> trackPans;
    std::vector<std::string> trackNames;
    int volAdjust = 100;
    bool mix = false;
    bool freepan = false;
};

inline constexpr int64_t mostFileBytes = 64 * 1024 * 1024;

// "mmd" for MMD0 to MMD3, "med_old" for the older MED songs, else empty.
std::string signature(ByteView bytes);

// The whole file, or a failure for one that is not an OctaMED module or is too large.
Bytes readBytes(const Path& path);

Med parse(ByteView bytes);

// The sample header at the offset.
SData sampleData(ByteView bytes, int64_t offset);

}  // namespace trell::MEDReader
