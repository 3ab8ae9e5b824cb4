/*
 * Isolates the root of a chord and measures how well that went. `extract` lists the sounding keys
 * with `notesOf`, tunes each with `refine`, hands the frequencies to `separate` along with the
 * indices of the root's octaves, and rates the output with `trace`. Frequencies and kept notes are
 * linked by index alone, so their order must not change on the way.
 */
#include "audio/chords/ChordTone.h"

#include <complex>
#include <numbers>
#include <numeric>

#include "base/Numbers.h"

namespace trell::ChordTone {
namespace {

double powerAt(std::span<const double> samples, double frequency, double rate) {
    std::complex<double> sum;
    for (size_t i = 0; i < samples.size(); ++i) {
        sum += samples[i] * std::polar(1.0, 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
    }
    return std::norm(sum);
}

double othersAgainstRoot(std::span<const double> window, double rate, const ChordDetect::Result& chord) {
    ChordDetect::Chroma levels{};
    for (const auto& [key, magnitude] : ChordDetect::analyse(window, rate).magnitudes) levels[key % 12] += magnitude;
    double others = 0;
    for (const int step : ChordDetect::intervals(chord.shape)) {
        if (step != 0) others = std::max(others, levels.at((chord.root + step) % 12));
    }
    // The floor keeps a window without any root from dividing by 0; if other tones sound there,
    // the ratio becomes very large.
    return others / std::max(levels.at(chord.root), 1e-12);
}

}  // namespace

Root extract(std::span<const double> samples, double rate, const ChordDetect::Result& chord) {
    std::vector<double> fundamentals;
    std::set<size_t> roots;
    for (const int key : notesOf(samples, rate, chord)) {
        if (key % 12 == chord.root) roots.insert(fundamentals.size());
        fundamentals.push_back(refine(samples, rate, ChordDetect::keyFrequency(key)));
    }
    Root root{separate(samples, rate, fundamentals, roots)};
    root.trace = trace(root.samples, rate, chord);
    return root;
}

std::vector<int> notesOf(std::span<const double> samples, double rate, const ChordDetect::Result& chord) {
    constexpr double audibleShare = 0.05;
    const ChordDetect::Analysis analysis = ChordDetect::analyse(ChordDetect::analysedStretch(samples), rate);
    double top = 0;
    for (const auto& [key, magnitude] : analysis.magnitudes) top = std::max(top, magnitude);

    // The bass is listed even when the analysis does not find it, and the set gives ascending keys
    // without repeats.
    std::set<int> keys{chord.bass};
    for (const int step : ChordDetect::intervals(chord.shape)) {
        const int pitchClass = (chord.root + step) % 12;
        // The loudest key of each chord tone goes in however faint; its other octaves need more
        // than a twentieth of the loudest key overall.
        if (const auto loudest = analysis.loudestKey(pitchClass)) keys.insert(*loudest);
        for (const auto& [key, magnitude] : analysis.magnitudes) {
            if (key % 12 == pitchClass && magnitude > audibleShare * top) keys.insert(key);
        }
    }
    return {keys.begin(), keys.end()};
}

double refine(std::span<const double> samples, double rate, double frequency) {
    constexpr size_t mostSamples = 4096;
    constexpr int harmonics = 6;
    samples = samples.first(std::min(mostSamples, samples.size()));
    double best = frequency;
    double bestScore = -1;
    // Tries 21 tunings, 5 cents apart, each scored by the summed power of up to six harmonics
    // below half the rate. Of equal scores the lowest tuning wins.
    for (int cents = -50; cents <= 50; cents += 5) {
        const double candidate = frequency * std::exp2(cents / 1200.0);
        double score = 0;
        for (int harmonic = 1; harmonic <= harmonics && harmonic * candidate < rate / 2; ++harmonic) {
            score += powerAt(samples, harmonic * candidate, rate);
        }
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

double trace(std::span<const double> samples, double rate, const ChordDetect::Result& chord) {
    constexpr size_t windowSize = 2048;
    constexpr double audibleEnergy = 0.01;
    constexpr double percentile = 0.9;
    const auto energyOf = [](std::span<const double> window) {
        return std::inner_product(window.begin(), window.end(), window.begin(), 0.0);
    };
    // The first window goes in unconditionally, shortened if need be, so `max` below never gets an
    // empty list. 5000 samples give windows at 0, 1024 and 2048.
    std::vector<std::span<const double>> windows{samples.first(std::min(windowSize, samples.size()))};
    for (size_t start = windowSize / 2; start + windowSize <= samples.size(); start += windowSize / 2) {
        windows.push_back(samples.subspan(start, windowSize));
    }
    const double loudest = energyOf(std::ranges::max(windows, {}, energyOf));

    std::vector<double> ratios;
    for (const auto window : windows) {
        if (energyOf(window) > audibleEnergy * loudest) ratios.push_back(othersAgainstRoot(window, rate, chord));
    }
    // In silence no window's energy is above 0.01 times 0, so nothing was collected.
    if (ratios.empty()) return 1;
    std::ranges::stable_sort(ratios);
    // With 11 ratios this is index 9, the second worst, so one bad window does not decide the
    // result.
    return ratios[toInteger<size_t>(static_cast<double>(ratios.size() - 1) * percentile)];
}

}  // namespace trell::ChordTone
