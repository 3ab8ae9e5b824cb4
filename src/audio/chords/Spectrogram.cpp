/*
 * Turns samples into overlapping windowed spectra and back, so that bins can be changed in
 * between. `stft` stores only bins 0 to 512, and `istft` restores the rest by symmetry, overlaps
 * the frames and divides by the summed squares of the window. Both have to use the same window,
 * hop and padding, or unchanged spectra would not give the samples back.
 */
#include "audio/chords/Spectrogram.h"

#include <algorithm>
#include <numbers>

namespace trell::ChordTone {
namespace {

using Frame = std::array<std::complex<double>, frameSize>;

// Once round the unit circle, clockwise.
const Frame& twiddles() {
    static const Frame table = [] {
        Frame turns;
        for (size_t i = 0; i < frameSize; ++i)
            turns[i] = std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(i) / frameSize);
        return turns;
    }();
    return table;
}

double window(size_t index) { return 0.5 - 0.5 * twiddles()[index].real(); }

void reverseIndexBits(Frame& frame) {
    // `reversed` counts along with `index`, but carries from the top bit downwards. Swapping only
    // when `index` is the smaller keeps a pair from being swapped back.
    for (size_t index = 1, reversed = 0; index < frameSize; ++index) {
        size_t bit = frameSize / 2;
        for (; reversed & bit; bit /= 2) reversed ^= bit;
        reversed |= bit;
        if (index < reversed) std::swap(frame[index], frame[reversed]);
    }
}

// Radix 2, decimation in time.
void fft(Frame& frame) {
    reverseIndexBits(frame);
    for (size_t half = 1; half < frameSize; half *= 2) {
        for (size_t offset = 0; offset < half; ++offset) {
            const std::complex<double> twiddle = twiddles()[offset * frameSize / (2 * half)];
            for (size_t i = offset; i < frameSize; i += 2 * half) {
                const std::complex<double> turned = twiddle * frame[i + half];
                frame[i + half] = frame[i] - turned;
                frame[i] += turned;
            }
        }
    }
}

}  // namespace

Spectrogram stft(std::span<const double> samples) {
    std::vector<double> padded(samples.size() + 2 * frameSize);
    std::ranges::copy(samples, padded.begin() + frameSize);
    Spectrogram frames((padded.size() - frameSize) / hop + 1);
    for (size_t index = 0; index < frames.size(); ++index) {
        Frame frame;
        for (size_t i = 0; i < frameSize; ++i) frame[i] = padded[index * hop + i] * window(i);
        fft(frame);
        std::copy_n(frame.begin(), binCount, frames[index].begin());
    }
    return frames;
}

std::vector<double> istft(const Spectrogram& frames, size_t length) {
    // Has room for the last frame, which starts at (count - 1) * hop, and for reading `length`
    // samples from behind the padding.
    std::vector<double> signal(std::max(frames.size() * hop, length) + frameSize);
    std::vector<double> weight(signal.size());
    for (size_t index = 0; index < frames.size(); ++index) {
        // The forward transform of the conjugate spectrum is the inverse one.
        Frame frame;
        // In the spectrum of a real signal, bin 600 is the conjugate of bin 424. Conjugating it
        // again gives the stored bin 424 as it is.
        for (size_t i = 0; i < frameSize; ++i)
            frame[i] = i < binCount ? std::conj(frames[index][i]) : frames[index][frameSize - i];
        fft(frame);
        for (size_t i = 0; i < frameSize; ++i) {
            signal[index * hop + i] += frame[i].real() / frameSize * window(i);
            weight[index * hop + i] += window(i) * window(i);
        }
    }
    std::vector<double> samples(length);
    for (size_t i = 0; i < length; ++i) {
        // Samples that no window covers stay 0 instead of being divided by almost nothing.
        if (weight[i + frameSize] > 1e-9) samples[i] = signal[i + frameSize] / weight[i + frameSize];
    }
    return samples;
}

}  // namespace trell::ChordTone
