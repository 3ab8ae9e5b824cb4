/*
 * Checks the command, works out one plan for the song and writes it to a new file. The input, the
 * target format and the plan's own path are all checked before the plan is made, so a bad argument
 * is refused before that work starts. The journal is kept only after the write has succeeded.
 */
#include "cli/PlanRun.h"

#include <fmt/core.h>

#include "base/ConversionError.h"
#include "cli/Cancellation.h"
#include "files/Safety.h"
#include "pipeline/Converter.h"
#include "pipeline/Detection.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::cli {
namespace {

struct PlanFile {
    std::string text;
    std::string summary;
};

PlanFile instrumentPlan(const Path& input, DAWFormat target, const ConversionOptions& options) {
    const InstMap::Plan plan = Converter::instPlan(input, target, options);
    return {InstMap::planJSON(input, target, plan), fmt::format("{} instrument tracks", plan.size())};
}

PlanFile effectPlan(const Path& input, DAWFormat target, const ConversionOptions& options) {
    const FXMap::Plan plan = Converter::fxPlan(input, target, options);
    return {FXMap::planJSON(input, target, plan), fmt::format("{} stock effects", plan.size())};
}

}  // namespace

ExitCode runPlan(const CommandLine& command) {
    // A signal ends the run as it ends a conversion: the song's work folder and a half-written plan are removed.
    CreationJournal journal;
    // Declared after the journal, which its callback holds by reference, so it is destroyed first.
    const Cancellation cancellation([&] { journal.abandon(); });

    const Path input = withoutTrailingSlash(absolutePath(command.input));
    // The typed text is tested as well, so an empty input is refused whatever place it resolves
    // to.
    if (command.input.empty() || !pathExists(input))
        throw ConversionError::refusal("input does not exist: " + command.input);
    const auto target = DAWFormats::detect(absolutePath(command.output));
    if (!target) throw ConversionError::refusal("unsupported output type: " + command.output);
    // One of the two plans must be set: fxPlan is read here without a test.
    const std::string& typed = command.instPlan ? *command.instPlan : *command.fxPlan;
    refuseFolderName(command.instPlan ? "--inst-plan" : "--fx-plan", typed);
    const Path path = Safety::newOutput(typed);

    // Both functions have the same signature, which lets the choice be made between them before
    // the call.
    const PlanFile plan = (command.instPlan ? instrumentPlan : effectPlan)(input, *target, command.options);
    writeNewFile(path, asBytes(plan.text));
    journal.keep();
    stderrLine(fmt::format("plan: {} -> {}", plan.summary, typed));
    return ExitCode::done;
}

}  // namespace trell::cli
