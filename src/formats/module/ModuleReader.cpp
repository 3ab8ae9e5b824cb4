/*
 * Loads the whole file, picks a parser by its content and passes the parsed module on to be built
 * into a project; an unrecognised file is refused before any parsing.
 */
#include "formats/module/ModuleReader.h"

#include "formats/module/Buf.h"
#include "formats/module/ITReader.h"
#include "formats/module/S3MReader.h"
#include "formats/module/Sniff.h"
#include "formats/module/SongBuilding.h"
#include "formats/module/XMReader.h"
#include "platform/FileSystem.h"

namespace trell::TrackerSong {

Project read(const Path& path, const Path& workDir) {
    const Bytes bytes = readFile(path);
    const std::optional<std::string> format = sniff(bytes);
    if (!format) {
        throw TrackerError(
            "not a tracker module this converter reads (FastTracker 2 .xm, Impulse Tracker .it, Scream Tracker 3 "
            ".s3m)");
    }
    // Scream Tracker 3 is the fall-through, so a further format from `sniff` needs its own branch
    // here.
    const Module module = *format == "xm"   ? XMReader::parse(bytes)
                          : *format == "it" ? ITReader::parse(bytes)
                                            : S3MReader::parse(bytes);
    return build(module, path, workDir);
}

}  // namespace trell::TrackerSong
