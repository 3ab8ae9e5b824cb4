// A song's zip archive: its document and its samples.
#pragma once

#include "files/ZipReader.h"
#include "tracker/building/SampleFiles.h"

namespace trell::RenoiseReader {

class Archive {
public:
    // Fails when the file is no zip archive or holds no document.
    explicit Archive(const Path& path);

    DecodedBytes document() const;

    // As a WAV file. A format other than FLAC passes through a temporary file in `workDir`.
    Tracker::LoadedSample sample(Tracker::SampleKey key, const Path& workDir) const;

private:
    struct SampleEntry {
        std::string name;       // as stored
        std::string extension;  // lower case
    };

    void addSample(const std::string& stored, const std::string& normalised);

    ZipReader zip_;
    std::map<Tracker::SampleKey, SampleEntry> samples_;
};

}  // namespace trell::RenoiseReader
