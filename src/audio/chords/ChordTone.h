// Taking the root out of a recorded chord, so that a sampler can play it on each note of a MIDI chord.
#pragma once

#include <set>

#include "audio/chords/ChordDetect.h"

namespace trell::ChordTone {

// The largest trace at which a separated root is good enough to use.
inline constexpr double limit = 0.25;

struct Root {
    std::vector<double> samples;  // as many as the chord had
    double trace;
};
// The chord is what `ChordDetect::detect` found in the samples.
Root extract(std::span<const double> samples, double rate, const ChordDetect::Result& chord);

// The keys of the chord that sound, ascending.
std::vector<int> notesOf(std::span<const double> samples, double rate, const ChordDetect::Result& chord);
// The frequency within 50 cents of the given one whose harmonics are strongest.
double refine(std::span<const double> samples, double rate, double frequency);
// The samples without the partials of those fundamentals (in Hz) whose indices are not kept.
std::vector<double> separate(std::span<const double> samples, double rate, const std::vector<double>& fundamentals,
                             const std::set<size_t>& keep);
// How loud the other tones of the chord still are against its root. 1 for silence.
double trace(std::span<const double> samples, double rate, const ChordDetect::Result& chord);

}  // namespace trell::ChordTone
