// The one table of formats: for each, its extensions, how its content is told, its reader, its writer and what the
// writer holds.
#pragma once

#include <span>

#include "base/Bytes.h"
#include "model/DAWFormat.h"
#include "model/Project.h"
#include "model/WriterHolds.h"
#include "pipeline/ConversionOptions.h"

namespace trell {

// The work folder takes unpacked and rendered media, and lives until the song has been written.
struct ReadRequest {
    const Path& input;
    const Path& workDir;
};

struct WriteRequest {
    Project& song;
    const Path& output;
    const Path& workDir;
    const ConversionOptions& options;
};

struct FormatRow {
    DAWFormat format;
    // Lower case; the first is the one written or offered.
    std::vector<std::string_view> extensions;
    // Tells the format from the start of a file (`sniffBytes` of it, or less in a shorter file) and its name.
    bool (*sniff)(ByteView start, std::string_view fileName) = nullptr;
    int64_t sniffBytes = 0;
    // Whether a name with one of the extensions tells the format when the content does not.
    bool nameIsEnough = true;
    // For a format kept as a folder of files: the project folder that a path is, or is in, if it is one.
    std::optional<Path> (*projectFolder)(const Path& path) = nullptr;
    Project (*read)(const ReadRequest&) = nullptr;
    Counts (*write)(const WriteRequest&) = nullptr;
    bool makesFolders = false;  // the writer makes the output's folder when it is missing
    // For a format that is written.
    std::optional<WriterHolds> holds;
};

// Tried in order by content: the formats with the surest signatures come first.
std::span<const FormatRow> formatTable();
const FormatRow& formatRow(DAWFormat format);

// What the format's writer holds: nothing, for a format that is only read.
const WriterHolds& writerHolds(DAWFormat format);

bool isWritable(DAWFormat format);
// The extension that is written or offered, without its dot.
std::string fileExtension(DAWFormat format);

namespace DAWFormats {

// The writable formats, in the order that pickers show them.
std::span<const DAWFormat> targets();
// Every format by name: the writable ones, then those that are only read.
std::string importList();

}  // namespace DAWFormats

}  // namespace trell
