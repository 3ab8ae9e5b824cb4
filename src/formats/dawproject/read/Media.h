// The media files of a DAWproject archive, unpacked into the work folder once each, and external files.
#pragma once

#include "base/Collections.h"
#include "files/ZipReader.h"

namespace trell::DAWprojectReader {

class ArchiveMedia {
public:
    ArchiveMedia(const ZipReader& zip, Path work) : zip_(zip), work_(std::move(work)) {}

    // None when there is no such file.
    std::optional<Path> path(const std::string& path, bool external);
    // Why an entry of the archive could not be unpacked, once it was tried; null for one that could.
    const std::string* whyNotUnpacked(std::string_view path) const { return findValue(failures_, path); }

private:
    const ZipReader& zip_;
    Path work_;
    std::map<std::string, Path> unpacked_;                      // by the path in the archive
    std::map<std::string, std::string, std::less<>> failures_;  // an entry to why it was not unpacked
};

}  // namespace trell::DAWprojectReader
