// Making small sounds and audio files, and measuring them.
#pragma once

#include "audio/PcmFile.h"

namespace trell {

using Signal = std::vector<double>;

Signal sineWave(double hertz, double seconds, int rate = 44100, double level = 0.5);
// Sines of equal level at these MIDI keys, together at most 0.9.
Signal chordWave(const std::vector<int>& keys, double seconds, int rate = 44100);

// Both make the folders above the file too, and return its path.
Path writeWav(const Path& path, const SamplerAudio::Channels& channels, int rate = 44100, int bits = 16);
Path writeSineWav(const Path& path, double seconds = 0.1, double hertz = 440, int rate = 44100);

// The frequency of a simple tone, from its rising zero crossings.
double pitchOf(std::span<const double> signal, int rate);
double rmsOf(std::span<const double> signal);

}  // namespace trell
