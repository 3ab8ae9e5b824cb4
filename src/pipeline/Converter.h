// The front door of the kit: detect, read, adapt, write, report.
// Each call runs on the caller's thread and owns its song, so several can run at once.
#pragma once

#include "pipeline/ConversionOptions.h"
#include "pipeline/ConversionResult.h"

namespace trell::Converter {

// The song may point to media in the work folder.
Project read(const Path& input, const Path& workDir);

// The output's name gives the target format. When this throws, nothing that it made is left.
ConversionResult convert(const Path& input, const Path& output, const ConversionOptions& options = {});

}  // namespace trell::Converter
