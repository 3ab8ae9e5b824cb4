// A Reason song's recordings as WAV files in the work folder, each stream written once for the whole read.
#pragma once

#include "formats/reason/format/Container.h"
#include "formats/reason/read/Song.h"

namespace trell::ReasonReader {

using namespace Reason;

class RecordingFiles {
public:
    // Without a work folder no recording has a file.
    RecordingFiles(const Container& container, Path workDir) : container_(container), workDir_(std::move(workDir)) {}

    // None where the stream is missing or too short, or the recording has not one or two channels or no rate.
    std::optional<Path> wavFor(const Recording& recording);

private:
    const Container& container_;
    Path workDir_;
    std::map<int64_t, std::optional<Path>> wavs_;  // by stream
};

}  // namespace trell::ReasonReader
