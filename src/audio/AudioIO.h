// What readers and writers need of the audio files that a song refers to.
#pragma once

#include "audio/AudioStream.h"
#include "model/Clip.h"

namespace trell::AudioIO {

// None when the file cannot be opened as audio.
std::optional<AudioInfo> probe(const Path& file);

// The extension that the file's content calls for, whatever its name says: "wav", "aif", "flac", "ogg" or "mp3". None
// for a file of any other kind, or one that cannot be read.
std::optional<std::string> contentExtension(const Path& file);

// Writes a section as a new WAV file of 16, 24 or 32 bits, and returns its frames. A failure leaves no file.
int64_t renderWAV(const Path& from, const Path& to, const AudioSection& section, int bits);

// The length in beats that an Apple Loop states.
std::optional<double> appleLoopBeats(const Path& file);
// The times in seconds of the beats that Logic's tempo analysis stored: at least two, strictly rising.
std::optional<std::vector<double>> smartTempoBeats(const Path& file);

struct WarpedSection {
    double beats;
    std::vector<WarpMarker> markers;
};
// The section between two times in seconds, tied to those beat times.
WarpedSection beatWarps(const std::vector<double>& beatTimes, double start, double end);

}  // namespace trell::AudioIO
