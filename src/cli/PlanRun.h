// Writing a song's effect plan or instrument plan instead of converting it.
#pragma once

#include "cli/CommandLine.h"
#include "cli/Console.h"

namespace trell::cli {

// The command asks for a plan; the instrument plan wins over the other. The output only names the target format.
// Throws for a refusal or a failure, and then leaves no file.
ExitCode runPlan(const CommandLine& command);

}  // namespace trell::cli
