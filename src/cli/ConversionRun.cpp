#include "cli/ConversionRun.h"

#include <fmt/core.h>

#include <functional>
#include <ranges>

#include "base/Text.h"
#include "cli/Cancellation.h"
#include "pipeline/Converter.h"
#include "platform/Output.h"

namespace trell::cli {
namespace {

constexpr size_t mostWarningsShown = 10;

// The song's fate is settled by now, so a side file that cannot be written does not change the exit code.
void writeSideFile(const std::optional<Path>& path, std::string_view option, const std::string& text) {
    if (!path) return;
    try {
        writeNewFile(*path, asBytes(text));
    } catch (const std::exception& error) {
        stderrLine(fmt::format("warning: {}: {}", option, error.what()));
    }
}

// Made only when asked for: the report of a large song is long.
void writeReport(const CommandLine& command, const std::function<Json()>& report) {
    if (!command.report) return;
    writeSideFile(command.report, "--report", report().serialise({.pretty = true, .escapeSlashes = true}));
}

std::string countsText(const Counts& counts) {
    std::vector<std::string> entries;
    for (const auto& [key, count] : counts) entries.push_back(fmt::format("{}={}", key, count));
    return join(entries, " ");
}

void printSummary(const ConversionResult& result) {
    stdoutLine(fmt::format("{} → {}: {}", rawValue(result.sourceFormat), rawValue(result.targetFormat),
                           result.output.string()));
    stdoutLine("  model: " + countsText(result.stats));
    stdoutLine("  written: " + countsText(result.written));
    for (const std::string& warning : result.warnings | std::views::take(mostWarningsShown)) {
        stdoutLine("  warning: " + warning);
    }
    for (const std::string& item : result.allNotCarried()) stdoutLine("  not carried over: " + item);
}

void writeFailureReport(const CommandLine& command, const Failure& failure) {
    writeReport(command, [&] {
        return ConversionResult::failureReport(command.input, command.output, failure.status(), failure.message);
    });
}

// The report first: what is printed may wait on a reader, and a signal then ends the run as it has ended.
ExitCode finish(const CommandLine& command, const Failure& failure) {
    writeFailureReport(command, failure);
    endOnStopSignals(failure.code);
    return failure.announce();
}

ConversionResult convertUnlessCancelled(const CommandLine& command) {
    CreationJournal journal;
    const Cancellation cancellation([&] {
        journal.abandon();
        writeFailureReport(command, {ExitCode::cancelled, "stopped by a signal"});
    });
    ConversionResult result =
        Converter::convert(absolutePath(command.input), absolutePath(command.output), command.options);
    journal.keep();
    return result;
}

}  // namespace

ExitCode runConversion(const CommandLine& command) {
    std::optional<ConversionResult> result;
    try {
        result = convertUnlessCancelled(command);
    } catch (const std::exception& error) {
        return finish(command, Failure::of(error));
    }
    writeReport(command, [&] { return result->reportJSON(); });
    writeSideFile(command.todo, "--todo", result->todoText);
    endOnStopSignals(ExitCode::done);
    printSummary(*result);
    return ExitCode::done;
}

}  // namespace trell::cli
