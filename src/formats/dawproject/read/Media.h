// The media files of a DAWproject archive, unpacked into the work folder once each, and external files.
#pragma once

#include "files/ZipReader.h"

namespace trell::DAWprojectReader {

class ArchiveMedia {
public:
    ArchiveMedia(const ZipReader& zip, Path work) : zip_(zip), work_(std::move(work)) {}

    // None when there is no such file.
    std::optional<Path> path(const std::string& path, bool external);

private:
    const ZipReader& zip_;
    Path work_;
    std::map<std::string, Path> unpacked_;  // by the path in the archive
};

}  // namespace trell::DAWprojectReader
