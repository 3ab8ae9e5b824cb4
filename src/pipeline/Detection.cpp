#include "pipeline/Detection.h"

#include "base/Collections.h"
#include "formats/med/MedFile.h"
#include "formats/mod/ModFile.h"
#include "formats/module/Sniff.h"
#include "formats/polyend/PolyendReader.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"

namespace trell::DAWFormats {
namespace {

std::optional<DAWFormat> sniff(const Path& path) {
    if (!isRegularFile(path)) return std::nullopt;
    constexpr int64_t headerBytes = 1084;
    constexpr int64_t modHeaderBytes = 66'620;
    Bytes bytes;
    try {
        // A module without a tag is known by its name and the samples after its header.
        bytes = readFileStart(path, ModReader::namedAsModule(fileName(path)) ? modHeaderBytes : headerBytes);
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
