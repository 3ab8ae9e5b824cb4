// The layout of ProTracker modules (31 samples and a channel tag) and of the older Soundtracker ones (15 samples, no
// tag). Numbers are big-endian.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/Bytes.h"

namespace trell::ModReader {

struct ModCell {
    int per = 0;  // period; 0 is no note
    int smp = 0;  // sample number from 1; 0 is none
    int fx = 0;
    int par = 0;
};

struct ModSample {
    std::string name;
    int64_t length = 0;  // bytes
    int ft = 0;          // finetune, -8 to 7 eighths of a semitone
    int volume = 0;      // 0 to 64
    int64_t loopStart = 0;
    int64_t loopLen = 0;
    Bytes data;  // signed 8-bit; shorter than `length` when the file ends early
};

inline constexpr int patternRows = 64;
using ModRow = std::vector<ModCell>;  // by channel
using ModPattern = std::array<ModRow, patternRows>;

struct Module {
    std::string title;
    std::string tag;  // empty without one
    int channels = 4;
    bool soundtracker = false;
    std::vector<ModSample> samples;
    std::vector<int> orders;
    int restart = 0;  // the byte after the song length: in a module of 15 samples, its tempo
    std::vector<ModPattern> patterns;
    int64_t missingCells = 0;  // past the end of the file
    int64_t missingBytes = 0;  // of sample data
};

// The channels that a tag at byte 1080 stands for, or 0.
int channelsOf(ByteView tag);

// Whether the bytes look like a module of 15 samples, which has no tag to be known by.
bool soundtrackerOK(ByteView bytes);

// Whether the file's name marks it as a module: "song.mod" or the Amiga's "mod.song", in any case.
bool namedAsModule(std::string_view fileName);

// From the first bytes of a file (1084 for the tag, up to 66620 for the Soundtracker test) and its name.
bool sniff(ByteView bytes, std::string_view fileName);

Module parse(ByteView bytes, std::string_view fileName);

// The tempo that playback starts at, as ProTracker counts it: beats per minute at speed 6. A module of 15 samples
// states it as a timer value, where 0 and 120 stand for the usual 125.
double startTempo(const Module& module);

}  // namespace trell::ModReader
