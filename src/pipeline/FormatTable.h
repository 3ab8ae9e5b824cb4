// The one table that ties each format to its extensions, its reader and its writer.
#pragma once

#include <span>

#include "model/DAWFormat.h"
#include "model/Project.h"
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
    std::vector<std::string_view> extensions;  // lower case
    Project (*read)(const ReadRequest&) = nullptr;
    Counts (*write)(const WriteRequest&) = nullptr;
    bool makesFolders = false;  // the writer makes the output's folder when it is missing
};

std::span<const FormatRow> formatTable();
const FormatRow& formatRow(DAWFormat format);

}  // namespace trell
