// What an Elektron project holds, as read from the device's memory image. Song building and the raw extension record
// both start from these records.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/ExtValue.h"

namespace trell::ElektronReader {

// One note of a step. Absent values, and the length code 255, stand for the track's defaults.
struct NoteRec {
    std::optional<int> note;
    std::optional<int> vel;
    int code = 255;
    int micro = 0;  // 1/24 of a step, signed
};

struct Trig {
    int step = 0;       // from 0
    bool lock = false;  // a lock trig, which plays no note
    std::vector<NoteRec> notes;
    bool cond = false;
    bool fill = false;
    bool prob = false;
    bool slock = false;
    bool retrig = false;
    int flags = 0;                       // the whole trig word
    std::vector<int> bytes;              // the step's own bytes
    std::vector<std::vector<int>> pool;  // the step's note records as stored, each led by its record index
};

struct TrackRec {
    int note = 0;  // the defaults; 255 means unset
    int vel = 0;
    int lcode = 0;
    int length = 0;           // steps
    int speed = 0;            // a speed code
    std::vector<Trig> trigs;  // in step order
    std::string settingsHex;
};

// The locks of one parameter of one track: pairs of step and raw value.
struct PLock {
    int pid = 0;
    int track = 0;  // from 0
    int n = 0;
    int lane = 0;
    std::vector<std::vector<int>> steps;
};

struct Pattern {
    int index = 0;
    std::string label;  // "A01" to "H16"
    std::string name;
    int mute = 0;      // bit t mutes track t
    int tempoRaw = 0;  // 120 × bpm; 0 is none
    int ml = 0;        // master length in steps
    int cl = 0;        // change length in steps
    int swing = 50;    // percent
    bool perTrack = false;
    int speed = 0;
    std::string metaHex;
    std::vector<TrackRec> tracks;
    std::vector<PLock> plocks;
    std::optional<std::string> chordHex;
};

struct KitTrack {
    bool midi = false;
    std::string name;
    std::string machine;
    std::optional<std::string> sample;  // the manifest's file name
    bool library = false;               // a library sample that the project file does not hold
};

struct Sound {
    std::string name;
    std::optional<int> machineID;
    std::string machine;
    std::optional<int> slot;
    std::vector<int> params;  // raw 16-bit values by parameter id: coarse in the high byte, fine in the low
    std::string rawHex;
    std::optional<ExtValue> sample;  // of a first-generation sound
};

struct Kit {
    std::string name;
    std::vector<int> levels;  // 100 is unity
    std::vector<KitTrack> tracks;
    std::string rawHex;
    int midiMask = 0;
    std::vector<std::optional<Sound>> sounds;
};

struct SongRow {
    int pattern = 0;
    int repeats = 1;
    int label = 0;
    int tempoRaw = 0;
    int mute = 0;
    int length = 0;  // steps; 0 is the pattern's own
    int swing = 50;
    std::string rawHex;
};

struct Song {
    int index = 0;  // 1 to 16, as the device shows it
    std::string name;
    std::vector<SongRow> rows;
    int endMode = 0;
    int tempoRaw = 0;
    std::string rawHex;
};

// A sample that a kit or a sound names: the manifest's file, or a library sample the file lacks.
struct SampleRef {
    std::optional<std::string> file;
    bool library = false;
};

// "<hash>:<size>" to the sample's file name.
using ManifestSamples = std::map<std::string, std::string, std::less<>>;

struct Decoded {
    std::string device;  // "DT2", "DN2" or "DT1"
    std::string deviceName;
    std::string name;
    std::string firmware;
    std::vector<Pattern> patterns;
    std::vector<Kit> kits;
    std::vector<Song> songs;  // those with rows
    int projectTempoRaw = 0;
    std::map<int, std::string> paramNames;
    std::vector<std::string> bundled;  // the archive's sample entries, sorted
    std::vector<std::string> warnings;
    ExtValue globals;
    ExtValue manifest;
    ExtValue container;
    std::vector<std::optional<Sound>> soundPool;
    std::vector<ExtValue> samplePool;
    std::optional<int64_t> identity;
};

}  // namespace trell::ElektronReader
