// Recognising the chord that a sample plays, from its sound and its name.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace trell::ChordDetect {

inline constexpr std::array<std::string_view, 12> names{"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};

// Semitones above the root of "maj", "min", "5", "7", "m7", "maj7", "sus4" or "sus2". Empty for any other text.
std::span<const int> intervals(std::string_view shape);

struct Result {
    int root = 0;  // a pitch class; 0 is C
    int bass = 0;  // the key of the root's loudest octave
    std::string shape;
    double third = 0;        // the level of the stronger third, 0 to 1
    double score = 0;        // the lead over the next best guess
    bool named = false;      // the name says that it is this chord
    bool chord = false;      // named, and with a clear third
    bool candidate = false;  // not named, but it sounds like a chord

    // "C", "Am", "Fmaj7"
    std::string label() const;
    bool operator==(const Result&) const = default;
};

struct Sample {
    std::string_view name;         // without its extension
    std::span<const double> data;  // one channel, full scale 1
    double rate;
    bool pitched = false;  // whether it has a steady period
};

// None when the sound is too short or silent.
std::optional<Result> detect(const Sample& sample);

// The part of a sound that detection listens to.
std::span<const double> analysedStretch(std::span<const double> samples);
double keyFrequency(int key);

using Chroma = std::array<double, 12>;

struct Analysis {
    Chroma chroma{};                   // by pitch class; the strongest is 1
    std::map<int, double> magnitudes;  // by key, for the keys that the rate can hold

    // The lowest of equals. None when no key of the pitch class was measured.
    std::optional<int> loudestKey(int pitchClass) const;
};
Analysis analyse(std::span<const double> samples, double rate);

// Whether a name has a word for a chord, or spells notes of this one.
bool named(std::string_view name, int root, std::string_view shape);

}  // namespace trell::ChordDetect
