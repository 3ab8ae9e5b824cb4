// The tool's arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Path.h"
#include "pipeline/ConversionOptions.h"

namespace trell::cli {

inline constexpr const char* usage =
    "usage: trell INPUT OUTPUT [--report r.json] [--todo todo.txt] [--target bitwig|kestel] [--no-prefer-vst3] "
    "[--no-sampler-audio] [--clip-lanes-in-clips] [--logic-exs-sampler] [--logic-drum-tracks] [--live-drum-tracks] "
    "[--sample-chords] [--sample-chords-by-sound] [--drop-missing-plugins] [--fx-plan plan.json] "
    "[--fx-choices choices.json] [--inst-plan plan.json] [--inst-choices choices.json] "
    "| trell --au-params TYPE:SUB:MANU ...\n"
    "       trell --chord-detect|--chord-tone|--colour-assign < input.json    read JSON from standard input: "
    "in a terminal they wait silently until Ctrl-D";

struct CommandLine {
    std::string input;  // these and the plans are as typed
    std::string output;
    std::optional<std::string> fxPlan;
    std::optional<std::string> instPlan;
    std::optional<Path> report;  // these two are resolved, and were free
    std::optional<Path> todo;
    ConversionOptions options;
};

// The place that a path as typed names.
Path absolutePath(const std::string& typed);

// Refuses a path that names a folder ("plans/", ".."), where an option wants a file to write.
void refuseFolderName(std::string_view option, const std::string& typed);

// None when the arguments do not fit the usage line. Throws a refusal for an option or a file that is not right.
std::optional<CommandLine> parseCommandLine(std::vector<std::string> arguments);

}  // namespace trell::cli
