// Converting one song, and telling how it went.
#pragma once

#include "cli/CommandLine.h"
#include "cli/Console.h"

namespace trell::cli {

ExitCode runConversion(const CommandLine& command);

}  // namespace trell::cli
