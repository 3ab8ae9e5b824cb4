// The audio files that one archive stores: each source file once, under a name of its own in "audio/", compressed
// formats rendered to WAV in the work folder first.
#pragma once

#include <map>
#include <optional>

#include "audio/AudioIO.h"
#include "files/FileNames.h"
#include "files/IdenticalFiles.h"

namespace trell::DAWprojectWriter {

// One packaged audio file: its entry, the file as stored, and the loop length in beats of the source file.
struct Media {
    std::string zipPath;
    AudioInfo info;
    std::optional<double> loopBeats;
};

class MediaFiles {
public:
    explicit MediaFiles(Path workDir) : workDir_(std::move(workDir)) {}

    // The entry of a file, packaged on first use. Throws for a file that cannot be read as audio, and leaves the table
    // as it was.
    Media packaged(const Path& file);

    // Entry name -> the file to store.
    const std::map<std::string, Path>& table() const { return table_; }

private:
    Path workDir_;
    std::map<std::string, Path> table_;
    std::map<Path, Media> cache_;  // by source file
    UniqueNames names_;
    IdenticalFiles identical_;
};

}  // namespace trell::DAWprojectWriter
