// The front door of the kit: detect, read, adapt, write, report.
// Each call runs on the caller's thread and owns its song, so several can run at once.
#pragma once

#include "passes/choices/FXPlan.h"
#include "passes/choices/InstPlan.h"
#include "pipeline/ConversionOptions.h"
#include "pipeline/ConversionResult.h"

namespace trell::Converter {

// The song may point to media in the work folder.
Project read(const Path& input, const Path& workDir);

struct Plans {
    FXMap::Plan effects;
    InstMap::Plan instruments;
};

// What the user can choose for a conversion to the target. Of the options only `replaceMissing` counts.
Plans plans(const Path& input, DAWFormat target, const ConversionOptions& options = {});
FXMap::Plan fxPlan(const Path& input, DAWFormat target, const ConversionOptions& options = {});
InstMap::Plan instPlan(const Path& input, DAWFormat target, const ConversionOptions& options = {});

// The output's name gives the target format. When this throws, nothing that it made is left.
ConversionResult convert(const Path& input, const Path& output, const ConversionOptions& options = {});

}  // namespace trell::Converter
