/*
 * Makes test tones as vectors of doubles, mixes them into chords, writes them to WAV files, and
 * measures pitch and loudness from samples. Both writers end in writeWav, which makes the folders
 * before it writes. Both measures return 0 where a signal has nothing to measure.
 */
#include "support/Sounds.h"

#include <numbers>
#include <numeric>

#include "base/Numbers.h"
#include "platform/Output.h"

namespace trell {

Signal sineWave(double hertz, double seconds, int rate, double level) {
    Signal signal(toInteger<size_t>(roundHalfUp(seconds * rate)));
    for (size_t i = 0; i < signal.size(); ++i) {
        signal[i] = level * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate);
    }
    return signal;
}

Signal chordWave(const std::vector<int>& keys, double seconds, int rate) {
    // A tone of 0 Hz is silence, and gives the sum as many samples as the notes added to it.
    Signal chord = sineWave(0, seconds, rate);
    for (const int key : keys) {
        // Key 69 is 440 Hz and twelve keys double it, so key 81 gives 880 Hz.
        const Signal note =
            sineWave(440 * std::exp2((key - 69) / 12.0), seconds, rate, 0.9 / static_cast<double>(keys.size()));
        std::ranges::transform(chord, note, chord.begin(), std::plus());
    }
    return chord;
}

Path writeWav(const Path& path, const SamplerAudio::Channels& channels, int rate, int bits) {
    createFolders(path.parent_path());
    writeNewFile(path, SamplerAudio::wavData(channels, rate, bits));
    return path;
}

Path writeSineWav(const Path& path, double seconds, double hertz, int rate) {
    return writeWav(path, {sineWave(hertz, seconds, rate)}, rate);
}

double pitchOf(std::span<const double> signal, int rate) {
    std::vector<double> crossings;
    for (size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0 && signal[i] >= 0) {
            // The crossing lies between two samples: going from -1 to 3, it is 3/4 of a step
            // before sample i.
            crossings.push_back(static_cast<double>(i) - signal[i] / (signal[i] - signal[i - 1]));
        }
    }
    if (crossings.size() < 2) return 0;
    // Three crossings enclose two periods, hence the count less one.
    return static_cast<double>(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

double rmsOf(std::span<const double> signal) {
    if (signal.empty()) return 0;
    return std::sqrt(std::inner_product(signal.begin(), signal.end(), signal.begin(), 0.0) /
                     static_cast<double>(signal.size()));
}

}  // namespace trell
