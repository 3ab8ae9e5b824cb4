// The song that every tracker-style reader fills and the engine plays. Tracks, instruments and patterns are known by
// their positions in it. The defaults are those of a plain song, so a reader sets only what its format has.
#pragma once

#include "base/Numbers.h"
#include "model/Clip.h"
#include "tracker/model/Instrument.h"

namespace trell::Tracker {

// One device of a track's chain, which starts with the mixer.
struct Device {
    using Values = std::map<std::string, double, std::less<>>;
    using Texts = std::map<std::string, std::string, std::less<>>;

    static constexpr const char* trackMixer = "TrackMixerDevice";
    static constexpr const char* masterMixer = "MasterTrackMixerDevice";

    std::string type;
    bool active = true;
    std::string name;  // given by the user
    std::string preset;

    // Of a mixer. Gains are linear, and pans run from 0 to 1.
    double volume = 1;
    double pan = 0.5;
    double postVolume = 1;
    double postPan = 0.5;
    double surround = 0;

    // Of a send.
    double amount = 1;
    double sendPan = 0.5;
    int dest = 0;  // counts the send tracks only
    bool muteSource = false;

    std::string plugin;
    Values values;  // by parameter name, in the device's own units
    Texts text;

    bool isMixer() const { return type.ends_with("MixerDevice"); }
    bool isSend() const { return type == "SendDevice"; }
    bool isPlugin() const { return type == "AudioPluginDevice"; }
    // Empty unless the user chose one.
    std::string chosenPreset() const { return preset == "Init" ? "" : preset; }

    bool operator==(const Device&) const = default;
};

struct SongTrack {
    enum class Kind { seq, group, send, master };

    Kind kind = Kind::seq;
    std::string name;
    Color color;
    std::string state = activeState;  // any other is muted
    bool solo = false;
    ColumnView columns;
    int level = 0;    // a group holds the tracks to its left that have a deeper level
    int routing = 0;  // 0 is the master, others are hardware outputs
    double delayMs = 0;
    std::vector<Device> devices;

    // The first one, or null.
    const Device* mixer() const;

    bool operator==(const SongTrack&) const = default;
};

// The automation of one device parameter in one pattern.
struct Envelope {
    struct Node {
        double position;  // 1/256 lines from the start of the pattern
        double value;     // 0 to 1

        bool operator==(const Node&) const = default;
    };

    static constexpr const char* stepMode = "Points";
    static constexpr int mixerDevice = 0;
    static constexpr int mixerVolume = 2;

    int dev = 0;
    int param = 0;
    std::string mode = stepMode;
    std::vector<Node> points;

    bool operator==(const Envelope&) const = default;
};

// One track's part of a pattern.
struct PatternTrack {
    int alias = -1;  // the pattern whose part for the same track stands in for this one
    Lines lines;
    std::vector<Envelope> envs;
    Color color;

    bool operator==(const PatternTrack&) const = default;
};

struct Pattern {
    int lines = 64;
    std::string name;
    std::vector<PatternTrack> tracks;  // may be fewer than the song has

    bool operator==(const Pattern&) const = default;
};

struct SequenceEntry {
    int pattern = 0;
    std::optional<std::string> section;  // one starts here; its name may be empty
    std::vector<int> muted;              // tracks

    bool operator==(const SequenceEntry&) const = default;
};

struct Song {
    int doc = 0;  // the version of the source document
    double bpm = 80;
    int lpb = 4;   // lines per beat
    int tpl = 12;  // ticks per line
    int num = 4;
    int den = 4;
    std::string name;
    std::string artist;
    std::vector<std::string> comments;
    bool shuffle = false;
    bool pitchCompat = false;  // the old pitch effects, which are not played
    double headroom = 1;       // a linear gain on every sequencer track
    bool speed = false;        // the old timing: a line lasts `tpl` ticks of a 24-tick beat
    std::vector<Instrument> instruments;
    std::vector<SongTrack> tracks;
    std::vector<Pattern> patterns;
    std::vector<SequenceEntry> sequence;
    std::string app = "Renoise";  // these two are for what the user is told
    std::string arpCmd = "0A";
    std::vector<std::string> warnings;  // what the document holds that could not be read as it stands

    double secondsPerBeat() const { return 60 / std::max(bpm, 1.0); }
};

// The part that the track plays in the pattern, following aliases. Null when there is none or they go in a ring.
const PatternTrack* patternTrack(const Song& song, int pattern, int track);

// The instrument's name, or "Instrument 0A" when it has none.
std::string instrumentName(const Song& song, int instrument);

// From the 0 to 1 of a tracker to the -1 to 1 of the song model.
constexpr double centredPan(double pan) { return (pan - 0.5) * 2; }

// A linear gain on a tracker's scale, where silence is -100 dB.
inline double decibels(double gain) { return gain > 1e-5 ? dbFromGain(gain) : -100; }

}  // namespace trell::Tracker
