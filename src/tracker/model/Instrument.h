// The instruments of a tracker song. Notes are tracker note numbers here: C-0 is 0 and C-4 is 48.
#pragma once

#include "model/Plugin.h"
#include "tracker/model/Line.h"

namespace trell::Tracker {

inline constexpr int middleNote = 48;
inline constexpr int topNote = 119;

// The words that the engine acts on. A song may hold others, which the user is told about as they stand.
inline constexpr const char* noteOnLayer = "Note-On Layer";
inline constexpr const char* playAllZones = "Play All";

namespace LoopMode {
inline constexpr const char* off = "Off";
inline constexpr const char* forward = "Forward";
inline constexpr const char* backward = "Backward";
inline constexpr const char* pingPong = "PingPong";
}  // namespace LoopMode

namespace NewNoteAction {
inline constexpr const char* cut = "Cut";
inline constexpr const char* none = "None";  // the old note rings on
}  // namespace NewNoteAction

namespace PhraseMode {
inline constexpr const char* off = "Off";
inline constexpr const char* selective = "Selective";
inline constexpr const char* keymap = "Keymap";
}  // namespace PhraseMode

namespace KeyTracking {
inline constexpr const char* transpose = "Transpose";
inline constexpr const char* offset = "Offset";  // the key picks the first line
}  // namespace KeyTracking

struct SampleInfo {
    std::string name;
    double volume = 1;  // linear
    double pan = 0.5;   // 0 to 1
    int transpose = 0;  // semitones
    int finetune = 0;   // 1/128 semitone
    bool beatsync = false;
    std::string nna = NewNoteAction::cut;
    std::string loopMode = LoopMode::off;
    int loopStart = 0;  // frames
    int loopEnd = 0;
    bool isAlias = false;     // a slice of the instrument's first sample
    std::vector<int> slices;  // the frames at which they start
    std::string layer = noteOnLayer;
    int base = middleNote;
    int noteStart = 0;
    int noteEnd = topNote;
    bool mapPitch = true;  // the pitch follows the key
    int velStart = 0;
    int velEnd = 127;
    int modSet = -1;  // an index into the instrument's `volEnds`

    bool soundsOnNote() const { return layer == noteOnLayer; }
    bool loops() const { return loopMode != LoopMode::off; }
    bool isOneShot() const { return !loops() && !beatsync; }
    bool covers(int note, int velocity) const {
        return noteStart <= note && note <= noteEnd && velStart <= velocity && velocity <= velEnd;
    }

    bool operator==(const SampleInfo&) const = default;
};

// How a note starts a phrase.
struct Trigger {
    int base = middleNote;
    std::string tracking = KeyTracking::transpose;
    bool loop = true;
    int loopStart = 0;  // lines
    int loopEnd = 32;

    bool operator==(const Trigger&) const = default;
};

// A small pattern that a note plays in place of the plain sample.
struct Phrase {
    std::string name;
    int lines = 32;
    int lpb = 4;  // lines per beat
    Lines data;
    ColumnView columns{.visible = 4, .panVis = false, .dlyVis = false};
    bool shuffle = false;
    std::optional<Trigger> trigger;

    bool operator==(const Phrase&) const = default;
};

struct PhraseMap {
    int phrase = 0;
    int lo = 0;  // the notes that play it
    int hi = topNote;
    std::optional<Trigger> trigger;

    bool operator==(const PhraseMap&) const = default;
};

// A volume envelope that stays at full level and then falls to silence. In beats.
struct HoldAndFall {
    double hold;
    double fall;

    bool operator==(const HoldAndFall&) const = default;
};

// The fields of the same names in a Sampler.
struct SamplerEnvelope {
    bool gated;
    double attack;
    double hold;
    double decay;
    double sustain;
    double release;

    bool operator==(const SamplerEnvelope&) const = default;
};

struct Instrument {
    std::string name;
    double volume = 1;  // linear
    int transpose = 0;  // semitones
    bool mono = false;
    std::vector<SampleInfo> samples;
    std::string phraseMode = PhraseMode::off;
    std::string plugin;  // the identifier, for a plug-in instrument
    std::string pluginName;
    std::string midiDevice;  // for a MIDI instrument
    std::string overlap = playAllZones;
    std::vector<std::string> mods;               // the kinds of modulation that are not carried, sorted
    int chains = 0;                              // sample effect chains
    std::vector<std::optional<double>> volEnds;  // by modulation set: the seconds until it has faded out
    std::optional<HoldAndFall> env;
    std::optional<SamplerEnvelope> adsr;  // holds over `env`
    std::vector<Phrase> phraseList;
    int phraseSelected = -1;
    std::vector<PhraseMap> phraseMaps;
    std::optional<ExternalInstrument> external;

    std::optional<double> volEndOf(const SampleInfo& sample) const {
        return sample.modSet >= 0 && sample.modSet < std::ssize(volEnds) ? volEnds[sample.modSet] : std::nullopt;
    }

    bool operator==(const Instrument&) const = default;
};

}  // namespace trell::Tracker
