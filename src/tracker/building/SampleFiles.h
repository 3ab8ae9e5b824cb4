// The WAV files that a tracker song's samplers play.
#pragma once

#include <functional>

#include "base/Bytes.h"
#include "base/Path.h"
#include "tracker/model/PlayedNote.h"
#include "tracker/model/Record.h"
#include "tracker/model/Song.h"

namespace trell::Tracker {

struct SampleKey {
    int instrument;
    int sample;

    auto operator<=>(const SampleKey&) const = default;
};

struct WrittenSample {
    int rate;
    int channels;
    int64_t frames;
    Path file;
};

using WrittenSamples = std::map<SampleKey, WrittenSample>;

struct LoadedSample {
    enum class Status { none, bad, ok };  // the song has no audio for it; has some that cannot be decoded; has it

    Status status = Status::none;
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
    Bytes wav;  // a whole file; none needed where the conversion plays no media (see MediaBudget)
};

// Where samples come from, and the folder for their files, which is made when the first is written.
struct SampleSource {
    std::function<LoadedSample(SampleKey)> load;
    Path folder;  // none without a work folder: then nothing is written
    // Keys of one identity stand for one sample, which is loaded and written once. Without it each key is its own.
    std::function<int64_t(SampleKey)> identity;
};

// Writes the samples of the instruments that the notes play. Where the conversion plays no media, only names them.
WrittenSamples writeSamples(const Song& song, const PlayedNotes& notes, const SampleSource& source, Record& rec);

// At most so many plain ASCII characters, fit for a file name. "sample" when nothing is left.
std::string asciiName(std::string_view text, size_t mostCharacters);

}  // namespace trell::Tracker
