// The audio files that a set plays, placed once each in the Samples folder beside it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/Path.h"
#include "files/FileNames.h"
#include "files/IdenticalFiles.h"

namespace trell::AbletonWriter {

// An audio file placed in the set's folder.
struct Sample {
    std::string abs;  // absolute path
    std::string rel;  // "Samples/Imported/" and the name
    int64_t size = 0;
    int64_t mtime = 0;  // seconds since 1970
    int64_t frames = 0;
    int64_t rate = 44100;
    double duration = 0;  // seconds
    int crc = 0;          // Live's checksum of its start, which every reference to it holds
};

// Live's checksum of a file's start; 0 when it cannot be read.
int liveCRC(const Path& file);

class SampleFolder {
public:
    // The folder beside the set that is written at `set`.
    explicit SampleFolder(Path set) : set_(std::move(set)) {}

    // Places a file only once it has been read as audio of its kind; otherwise fails with "cannot read audio <name>".
    // A file is placed once, and so is a copy of a file already placed.
    Sample place(const Path& source);
    bool placed(const Path& source) const { return placed_.contains(source); }
    // Why the file cannot be placed as a sample, or none when it can.
    static std::optional<std::string> unreadableAudio(const Path& source);

    // How many files are copied into the folder.
    int64_t files() const { return files_; }

private:
    // The folder that samples are copied into.
    Path importFolder() const;

    Path set_;
    std::map<Path, Sample> placed_;  // by the song's file
    UniqueNames names_;
    IdenticalFiles identical_;
    int64_t files_ = 0;
};

}  // namespace trell::AbletonWriter
