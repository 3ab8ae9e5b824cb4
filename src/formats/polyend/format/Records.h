// What a Polyend Tracker project folder holds, as read from its files, and what the reading steps note on the way.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Path.h"

namespace trell::PolyendReader {

// Instrument numbers: 48 sample instruments, then the 16 MIDI channels, then the three synth parts.
inline constexpr int sampleInstruments = 48;
inline constexpr int firstMIDI = 48;
inline constexpr int firstSynth = 64;
inline constexpr int instrumentCount = 67;
inline constexpr int sampleTracks = 8;

struct Midi {
    int channel = 0;  // 0 to 15
    int velocity = 127;
    int offset = 0;
};

struct SynthPart {
    std::string patch;
};

// project.mt
struct Proj {
    int version = 0;
    std::vector<int> playlist;         // pattern numbers in song order
    double tempo = 130;                // bpm
    std::array<int, 8> trackVolume{};  // 0 to 100
    std::array<int, 8> trackMute{};
    int reverbVolume = 100;
    int delayVolume = 100;
    int reverbMute = 0;
    int delayMute = 0;
    std::array<std::string, 8> trackNames;
    std::array<Midi, 16> midi;
    std::array<std::string, 8> midiNames;
    std::array<int, 8> midiMute{};
    std::array<std::optional<SynthPart>, 3> synth;
    int rootNote = 24;
    int maxTracks = 16;  // 4 to 16
};

// One step of a pattern track. Negative notes: -1 empty, -2 to -4 note-off.
struct Step {
    int note = -1;
    int inst = 0;
    int at = 0;  // effect A: type and value
    int av = 0;
    int bt = 0;  // effect B
    int bv = 0;
    int vol = -1;  // -1 none, -2 the instrument's volume
    int mm = -1;   // micro-move, -1 none
};

inline constexpr int patternSteps = 128;
inline constexpr int patternTracks = 16;

struct Pat {
    int length = 32;                        // steps played, 1 to 128
    std::vector<std::vector<Step>> tracks;  // always 16 of 128 steps
};

// One of an instrument's six envelopes; the first is the volume envelope.
struct Env {
    int delay = 0;  // milliseconds, as are attack, hold, decay and release
    int attack = 0;
    int hold = 0;
    int decay = 0;
    double sustain = 0;  // 0 to 1
    int release = 0;
    int loop = 0;
    int enable = 0;
};

// An instrument file, .mti or .pti.
struct Inst {
    int version = 0;
    int64_t offset = 0;  // of the audio in a .pti
    int active = 0;
    std::string fileName;
    int64_t length = 0;  // frames
    int mode = 0;        // 4 slices by step, 5 slices by note, 1 to 3 loops
    int start = 0;       // this and the loops and end are 16-bit fractions of the sample
    int loop1 = 0;
    int loop2 = 0;
    int end = 65535;
    std::array<Env, 6> env;
    int filterOn = 0;
    int tune = 0;      // semitones
    int finetune = 0;  // cents
    int volume = 50;   // 0 to 100
    int glide = 0;
    int pan = 50;  // 0 to 100, 50 is the centre
    int delaySend = 0;
    int playThru = 0;
    std::array<int, 48> slices{};
    int sliceCount = 0;
    int selectedSlice = 0;
    int reverbSend = 0;
    int overdrive = 0;
    int bitDepth = 16;
};

struct Audio {
    int rate = 44100;
    int ch = 1;
    Bytes pcm;                  // interleaved 16-bit little-endian
    bool isCut = false;         // the file ends before the frames it states
    int64_t framesLeftOut = 0;  // that the file holds past the most that is read of a sample
};

struct Slot {
    Inst inst;
    std::optional<Audio> audio;
    std::string file;  // the instrument file's name in the folder
    std::string name;  // as the tracker shows it
};

using Slots = std::vector<std::optional<Slot>>;  // always 48
using Patterns = std::map<int, Pat>;

using FactKey = std::vector<std::string>;

// What the reading steps could not carry, for the to-do list.
struct Facts {
    std::map<FactKey, int64_t> keyed;
    std::set<FactKey> intKind;                                 // the keys that count a word on a track
    std::map<int, std::pair<std::string, std::string>> synth;  // engine and patch by synth part
    std::vector<std::string> badInst;
    std::vector<std::string> badWav;
    std::vector<std::string> cutWav;
    std::vector<std::pair<std::string, int64_t>> longSamples;  // the file, and the frames it holds past those read
    std::vector<int> missingPattern;
    std::vector<int> badPattern;
    int64_t badInstIndex = 0;
    bool rollCapped = false;

    void count(int track, const std::string& word, int64_t n = 1) {
        FactKey key{std::to_string(track), word};
        keyed[key] += n;
        intKind.insert(std::move(key));
    }
};

}  // namespace trell::PolyendReader
