#include "pipeline/Detection.h"

#include "base/Collections.h"
#include "formats/polyend/PolyendReader.h"
#include "pipeline/FormatTable.h"

namespace trell::DAWFormats {

std::optional<DAWFormat> detectByName(const Path& path) {
    const std::string extension = lowerExtension(path);
    for (const FormatRow& row : formatTable()) {
        if (contains(row.extensions, extension)) return row.format;
    }
    if (PolyendReader::projectFolder(path)) return DAWFormat::polyend;
    return std::nullopt;
}

std::optional<DAWFormat> detect(const Path& path) { return detectByName(path); }

}  // namespace trell::DAWFormats
