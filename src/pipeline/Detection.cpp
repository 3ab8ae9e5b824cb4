#include "pipeline/Detection.h"

#include "base/Collections.h"
#include "base/Text.h"
#include "formats/med/MedFile.h"
#include "formats/mod/ModFile.h"
#include "formats/module/Sniff.h"
#include "formats/polyend/PolyendReader.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"

namespace trell::DAWFormats {
namespace {

// ProTracker modules are known by a tag at byte 1080, or by their name and the samples before it.
bool namedAsMod(const Path& path) {
    const std::string name = lowerASCII(fileName(path));
    return name.ends_with(".mod") || name.starts_with("mod.");
}

std::optional<DAWFormat> sniff(const Path& path) {
    if (!isRegularFile(path)) return std::nullopt;
    constexpr int64_t headerBytes = 1084;
    constexpr int64_t modHeaderBytes = 66'620;
    Bytes bytes;
    try {
        bytes = readFileStart(path, namedAsMod(path) ? modHeaderBytes : headerBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (const auto kind = TrackerSong::sniff(bytes)) return fromRawValue<DAWFormat>(*kind);
    if (!MEDReader::signature(bytes).empty()) return DAWFormat::med;
    if (ModReader::sniff(bytes, fileName(path))) return DAWFormat::mod;
    return std::nullopt;
}

}  // namespace

std::optional<DAWFormat> detectByName(const Path& path) {
    const std::string extension = lowerExtension(path);
    for (const FormatRow& row : formatTable()) {
        if (contains(row.extensions, extension)) return row.format;
    }
    if (PolyendReader::projectFolder(path)) return DAWFormat::polyend;
    return std::nullopt;
}

std::optional<DAWFormat> detect(const Path& path) {
    const std::optional<DAWFormat> byName = detectByName(path);
    if (!byName) return sniff(path);
    if (!contains(trackers, *byName)) return byName;
    if (const auto byContent = sniff(path)) return byContent;
    if (*byName == DAWFormat::mod) return pathExists(path) ? std::nullopt : byName;
    return byName;
}

}  // namespace trell::DAWFormats
