/*
 * Gives a recording its WAV path and writes the file on the first request for its stream; later
 * requests get the remembered answer.
 */
#include "formats/reason/read/Recordings.h"

#include "base/MediaBudget.h"
#include "fmt/format.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Regex.h"

namespace trell::ReasonReader {

std::optional<Path> RecordingFiles::wavFor(const Recording& recording) {
    // A stream without a file is remembered too. The first recording to ask for a stream decides
    // the file's name.
    if (const auto* cached = findValue(wavs_, recording.stream)) return *cached;
    std::optional<Path> file;
    const int64_t length = container_.length(recording.stream);
    if (!workDir_.empty() && length > RecordingStreamLayout::head &&
        (recording.channels == 1 || recording.channels == 2) && recording.rate >= 1) {
        static const Regex unsafe("[^A-Za-z0-9 ._-]+");
        // Runs of other characters become one underscore: "Vox/Take" gives "Vox_Take". The cut to
        // 60 comes before the ending is added, so ".wav" is not lost.
        std::string name = trimmed(unsafe.replaceAll(recording.name, "_"));
        if (name.empty()) name = "audio";
        name = name.substr(0, 60);
        if (!lowerASCII(name).ends_with(".wav")) name += ".wav";
        // A folder for each stream keeps the file named as the recording, which a song written again names it.
        const Path folder = workDir_ / fmt::format("{:02d}", recording.stream);
        file = folder / name;
        // Otherwise the path is still returned and remembered, but no file is written.
        if (MediaBudget::used()) {
            MediaBudget::spend(length);
            createFolders(folder);
            streamWAV(container_.pieces(recording.stream), length, recording.rate, recording.channels, *file);
        }
    }
    wavs_.emplace(recording.stream, file);
    return file;
}

}  // namespace trell::ReasonReader
