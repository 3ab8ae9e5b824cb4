/*
 * Tells a format by its name first and lets the content overrule it where the format's row has a
 * sniffer. All knowledge of formats comes from the table, whose order settles ties.
 */
#include "pipeline/Detection.h"

#include <algorithm>

#include "base/Collections.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"

namespace trell::DAWFormats {
namespace {

std::optional<DAWFormat> sniff(const Path& path) {
    if (!isRegularFile(path)) return std::nullopt;
    int64_t wanted = 0;
    // One read serves every sniffer, so it must be as long as the longest wants.
    for (const FormatRow& row : formatTable()) wanted = std::max(wanted, row.sniffBytes);
    Bytes bytes;
    try {
        bytes = readFileStart(path, wanted);
    } catch (const std::exception&) {
        // An unreadable file counts as unrecognised, not as an error.
        return std::nullopt;
    }
    const std::string name = fileName(path);
    for (const FormatRow& row : formatTable()) {
        // Each sniffer sees at most its own length, and less from a short file.
        const auto start = ByteView(bytes).first(std::min<size_t>(bytes.size(), row.sniffBytes));
        if (row.sniff && row.sniff(start, name)) return row.format;
    }
    return std::nullopt;
}

}  // namespace

std::optional<DAWFormat> detectByName(const Path& path) {
    const std::string extension = lowerExtension(path);
    for (const FormatRow& row : formatTable()) {
        if (contains(row.extensions, extension)) return row.format;
    }
    for (const FormatRow& row : formatTable()) {
        if (row.projectFolder && row.projectFolder(path)) return row.format;
    }
    return std::nullopt;
}

// A song.xm with IT content is IT. A .mod that no sniffer knows has no format if it exists, but is
// still mod if it does not, so as an output it is refused as read-only.
std::optional<DAWFormat> detect(const Path& path) {
    const std::optional<DAWFormat> byName = detectByName(path);
    if (!byName) return sniff(path);
    const FormatRow& named = formatRow(*byName);
    if (!named.sniff) return byName;
    if (const auto byContent = sniff(path)) return byContent;
    if (!named.nameIsEnough) return pathExists(path) ? std::nullopt : byName;
    return byName;
}

std::optional<Path> projectFolder(const Path& path, DAWFormat format) {
    const FormatRow& row = formatRow(format);
    return row.projectFolder ? row.projectFolder(path) : std::nullopt;
}

}  // namespace trell::DAWFormats
