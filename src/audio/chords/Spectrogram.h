// The short-time Fourier transform that chord tones are separated in, and its inverse.
#pragma once

#include <array>
#include <complex>
#include <span>
#include <vector>

namespace trell::ChordTone {

inline constexpr size_t frameSize = 1024;
inline constexpr size_t hop = frameSize / 4;
inline constexpr int binCount = frameSize / 2 + 1;

using Spectrum = std::array<std::complex<double>, binCount>;
using Spectrogram = std::vector<Spectrum>;

// With a Hann window, and a frame of silence before and after the samples.
Spectrogram stft(std::span<const double> samples);
std::vector<double> istft(const Spectrogram& frames, size_t length);

}  // namespace trell::ChordTone
