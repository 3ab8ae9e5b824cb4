// trell: converts one song for each run.

#include <csignal>

#include "cli/Cancellation.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ConversionRun.h"
#include "cli/DeveloperModes.h"
#include "cli/PlanRun.h"

namespace trell::cli {
namespace {

ExitCode run(const std::vector<std::string>& arguments) try {
    if (arguments == std::vector<std::string>{"--version"}) {
        stdoutLine("trell " TRELLAN_VERSION);
        return ExitCode::done;
    }
    if (runDeveloperMode(arguments)) return ExitCode::done;
    const auto command = parseCommandLine(arguments);
    if (!command) {
        stderrLine(usage);
        return ExitCode::refused;
    }
    if (command->instPlan || command->fxPlan) return runPlan(*command);
    return runConversion(*command);
} catch (const std::exception& error) {
    return Failure::of(error).announce();
}

// Run by the loader before the program's own initialisation and that of its libraries, which take a few milliseconds.
void holdStopSignalsFirst(int, char**, char**) { holdStopSignals(); }
[[gnu::section(".preinit_array"), gnu::used]] void (*const atLoad)(int, char**, char**) = holdStopSignalsFirst;

}  // namespace
}  // namespace trell::cli

int main(int argc, char** argv) {
    // A file size limit must show as a failed write, which is cleaned up, and not end the process on the spot.
    std::signal(SIGXFSZ, SIG_IGN);
    // Nor may a reader that has gone, as `head` goes, end a run whose song is written: a line that cannot be printed
    // is lost, and the exit code still says what became of the song.
    std::signal(SIGPIPE, SIG_IGN);
    return static_cast<int>(trell::cli::run({argv + 1, argv + argc}));
}
