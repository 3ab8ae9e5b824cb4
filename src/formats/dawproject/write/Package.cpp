/*
 * Writes the finished parts of a song into one zip and counts records and audio files. The parts
 * are only read here, so their tables must be complete before the call.
 */
#include "formats/dawproject/write/Package.h"

#include <fmt/core.h>

#include "base/Product.h"
#include "files/ZipWriter.h"
#include "formats/dawproject/format/Records.h"
#include "platform/Xml.h"

namespace trell::DAWprojectWriter {

namespace {

std::string metadata(const Project& song) {
    XmlDocument meta("MetaData");
    meta.root().append("Title").setText(song.name);
    // The application's name is preferred, then the source format; with neither, the text between
    // "from" and "with" is empty.
    const std::string from = !song.sourceApp.empty() ? song.sourceApp
                             : song.sourceFormat     ? rawValue(*song.sourceFormat)
                                                     : "";
    meta.root().append("Comment").setText("Converted from " + from + " with " + productName);
    return meta.serialise("  ", true);
}

}  // namespace

Counts package(const Path& output, const Project& song, const ArchiveParts& parts) {
    // Kept in a local because `asBytes` is given the string itself, which has to last through the
    // `add` call.
    const std::string meta = metadata(song);
    Counts counts;
    ZipWriter zip(output);
    zip.add("project.xml", parts.project);
    zip.add("metadata.xml", asBytes(meta), true);
    for (const auto& [zipPath, file] : parts.media.table()) zip.addFile(zipPath, file, false);
    for (const auto& [zipPath, bytes] : parts.states.table()) zip.add(zipPath, bytes, true);
    // Set first, so that the count is present as 0 for a song without records.
    counts["extensions"] = 0;
    for (const auto& [key, text] : parts.records) {
        zip.add(fmt::format("{}{}.json", DAWproject::recordFolder, key), asBytes(text), true);
        ++counts["extensions"];
    }
    // Comes after the last entry, since it closes the archive.
    zip.finish();
    counts["audio_files"] = std::ssize(parts.media.table());
    return counts;
}

}  // namespace trell::DAWprojectWriter
