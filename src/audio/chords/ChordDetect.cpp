/*
 * Guesses the chord of a sample from the strength of keys 28 to 99 in it. `detect` trims the
 * sound, has `analyse` fold the keys into twelve pitch-class levels, and scores these against each
 * root and shape in `bestFit`. The measured thirds may then rewrite the shape, and only that final
 * shape is compared with the sample's name. Shapes are passed around as names and looked up in one
 * table, which supplies their notes and labels.
 */
#include "audio/chords/ChordDetect.h"

#include <bitset>
#include <cmath>
#include <numbers>

#include "base/Collections.h"
#include "base/Text.h"
#include "platform/Regex.h"

namespace trell::ChordDetect {
namespace {

struct Shape {
    std::string_view name;
    std::string_view shown;
    std::vector<int> intervals;
};

// Of equal scores the earlier shape wins.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> table{{"maj", "", {0, 4, 7}},      {"min", "m", {0, 3, 7}},
                                          {"5", "5", {0, 7}},          {"7", "7", {0, 4, 7, 10}},
                                          {"m7", "m7", {0, 3, 7, 10}}, {"maj7", "maj7", {0, 4, 7, 11}},
                                          {"sus4", "sus4", {0, 5, 7}}, {"sus2", "sus2", {0, 2, 7}}};
    return table;
}

const Shape* shapeNamed(std::string_view name) {
    const auto shape = std::ranges::find(shapes(), name, &Shape::name);
    return shape == shapes().end() ? nullptr : &*shape;
}

const Regex& chordWord() {
    static const Regex pattern("(?i)(maj|moll|min(?![a-z])|minor|chord|dur(?![a-z])|stab|ackord)");
    return pattern;
}

const Regex& letters() {
    static const Regex pattern("(?i)(?<![a-z])([a-g]{3,4})(?![a-z])");
    return pattern;
}

constexpr int lowestKey = 28;
constexpr int highestKey = 99;
constexpr int defaultBassC = 48;
constexpr size_t shortestStretch = 256;
constexpr double clearThird = 0.2;
constexpr double strongThird = 0.5;

// Semitones from a note up to its third and fifth harmonics, and the share of its power expected there.
constexpr std::pair<int, double> upperPartials[] = {{19, 0.3}, {28, 0.15}};

using PitchClasses = std::bitset<12>;

PitchClasses pitchClassesOf(int root, std::span<const int> steps) {
    PitchClasses classes;
    for (const int step : steps) classes.set((root + step) % 12);
    return classes;
}

std::vector<double> hannWindowed(std::span<const double> samples) {
    std::vector<double> windowed(samples.begin(), samples.end());
    // At least 1, since `analyse` returns early on fewer than two samples.
    const auto last = static_cast<double>(samples.size() - 1);
    for (size_t i = 0; i < windowed.size(); ++i) {
        windowed[i] *= 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / last);
    }
    return windowed;
}

// Goertzel's recurrence: one pass gives the squared magnitude at a single frequency, which need
// not fall on a transform bin. The result grows with the length of the input, so compare it only
// within one stretch.
double goertzelPower(std::span<const double> samples, double frequency, double rate) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
    double last = 0;
    double beforeLast = 0;
    for (const double sample : samples) {
        const double next = sample + coefficient * last - beforeLast;
        beforeLast = last;
        last = next;
    }
    return last * last + beforeLast * beforeLast - coefficient * last * beforeLast;
}

// The mean level of the shape's notes, less the mean of the others and the cost. With levels of 1
// at 0, 4 and 7 and 0 elsewhere, root 0 scores 0.94 as "maj", 0.86 as "5" (1 - 0.1 - 0.04) and
// 0.67 as "7" (0.75 - 0.08).
double scoreOf(const Chroma& chroma, int root, const Shape& shape) {
    constexpr double costPerNote = 0.02;  // of equal fits, the smaller shape is the likelier
    double inside = 0;
    double outside = 0;
    for (int step = 0; step < 12; ++step)
        (contains(shape.intervals, step) ? inside : outside) += chroma[(root + step) % 12];
    const auto notes = static_cast<double>(shape.intervals.size());
    return inside / notes - outside / (12 - notes) - costPerNote * notes;
}

Result bestFit(const Chroma& chroma) {
    struct Guess {
        double score;
        int root;
        std::string_view shape;
    };
    std::vector<Guess> guesses;
    for (int root = 0; root < 12; ++root) {
        for (const Shape& shape : shapes()) guesses.push_back({scoreOf(chroma, root, shape), root, shape.name});
    }
    sortBy(guesses, [](const Guess& guess) { return -guess.score; });
    // The lead can be about 0, because two guesses may hold the same notes: sus4 on C and sus2 on
    // F are both C, F and G.
    return {
        .root = guesses[0].root, .shape = std::string(guesses[0].shape), .score = guesses[0].score - guesses[1].score};
}

}  // namespace

// The span views the static table, so it stays valid after the call. An unknown shape makes loops
// over it do nothing.
std::span<const int> intervals(std::string_view shape) {
    const Shape* known = shapeNamed(shape);
    return known ? std::span(known->intervals) : std::span<const int>();
}

std::string Result::label() const {
    const Shape* known = shapeNamed(shape);
    return std::string(names.at(root)).append(known ? known->shown : shape);
}

std::span<const double> analysedStretch(std::span<const double> samples) {
    constexpr size_t skipped = 2;
    constexpr size_t longest = 16384;
    samples = samples.subspan(std::min(skipped, samples.size()));
    return samples.first(std::min(longest, samples.size()));
}

double keyFrequency(int key) { return 440 * std::exp2((key - 69) / 12.0); }

std::optional<int> Analysis::loudestKey(int pitchClass) const {
    std::optional<int> loudest;
    for (const auto& [key, magnitude] : magnitudes) {
        if (key % 12 == pitchClass && (!loudest || magnitude > magnitudes.at(*loudest))) loudest = key;
    }
    return loudest;
}

Analysis analyse(std::span<const double> samples, double rate) {
    constexpr double usableBand = 0.45;
    if (samples.size() < 2) return {};
    const std::vector<double> windowed = hannWindowed(samples);
    Analysis analysis;
    std::map<int, double> powers;
    for (int key = lowestKey; key <= highestKey && keyFrequency(key) < usableBand * rate; ++key) {
        // `powers` keeps the raw reading, and keys must ascend so that the lower ones are there to
        // subtract. A power of 100 at key 48 takes 30 from key 67 and 15 from key 76, so that
        // overtones weigh less as notes of their own.
        double own = powers[key] = goertzelPower(windowed, keyFrequency(key), rate);
        for (const auto& [distance, share] : upperPartials) {
            if (const double* lower = findValue(powers, key - distance)) own -= share * *lower;
        }
        // What is left can be negative, and the square root of that would put NaN into the chroma.
        analysis.chroma[key % 12] += analysis.magnitudes[key] = own > 0 ? std::sqrt(own) : 0;
    }
    // Silence keeps its zeros instead of dividing by 0, and `detect` returns none on them.
    if (const double strongest = std::ranges::max(analysis.chroma); strongest > 0) {
        for (double& level : analysis.chroma) level /= strongest;
    }
    return analysis;
}

std::optional<Result> detect(const Sample& sample) {
    const auto stretch = analysedStretch(sample.data);
    if (stretch.size() < shortestStretch) return std::nullopt;
    const Analysis analysis = analyse(stretch, sample.rate);
    if (!(std::ranges::max(analysis.chroma) > 0)) return std::nullopt;

    Result result = bestFit(analysis.chroma);
    const double minor = analysis.chroma[(result.root + 3) % 12];
    const double major = analysis.chroma[(result.root + 4) % 12];
    result.third = std::max(minor, major);
    const bool hasThird = result.third >= clearThird;
    const bool isSeventh = intervals(result.shape).size() == 4;
    // Sevenths keep their shape; the others are decided by the thirds alone, sus shapes included.
    // A minor level of 0.3 and a major of 0.6 give "maj", 0.1 and 0.15 give "5", and equal levels
    // that are clear give "min".
    if (!isSeventh) result.shape = !hasThird ? "5" : minor < major ? "maj" : "min";

    const auto bass = analysis.loudestKey(result.root);
    // Without a sounding root key the bass falls in 48 to 59, for instance 57 for root 9.
    result.bass = bass && analysis.magnitudes.at(*bass) > 0 ? *bass : defaultBassC + result.root;
    result.named = named(sample.name, result.root, result.shape);
    result.chord = result.named && hasThird;
    result.candidate = sample.pitched && !result.named && result.third >= strongThird;
    return result;
}

bool named(std::string_view name, int root, std::string_view shape) {
    if (chordWord().search(name)) return true;
    const PitchClasses chord = pitchClassesOf(root, intervals(shape));
    return std::ranges::any_of(letters().searchAll(name), [&](const Regex::Match& match) {
        const std::string notes = upperASCII(match.groups[1]);
        PitchClasses spelled;
        for (size_t pitchClass = 0; pitchClass < names.size(); ++pitchClass) {
            spelled[pitchClass] = containsText(notes, names[pitchClass]);
        }
        // Each spelled note has to belong to the chord: "CEG" fits C "maj", "CEGB" does not. Three
        // different notes are required, so "egg" (E and G) spells nothing.
        return spelled.count() >= 3 && (spelled & chord) == spelled;
    });
}

}  // namespace trell::ChordDetect
