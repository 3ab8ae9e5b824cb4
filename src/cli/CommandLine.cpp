/*
 * Turns the typed arguments into a CommandLine, or refuses them. Options with values are taken out
 * of the argument list first, then the flags, and what remains must be the two positional
 * arguments. Only then are the paths for new files checked, compared with each other and with the
 * output, and the choice files read. A wrong shape of the command gives an empty result, while a
 * bad option value throws a refusal that names the option.
 */
#include "cli/CommandLine.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "files/Safety.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::cli {
namespace {

using Arguments = std::vector<std::string>;

// Tells an option that was not typed (`given` is false) from one typed without its value (`given`
// is true, `value` is empty), since the second is refused for files.
struct ValueOption {
    std::string_view name;
    bool given = false;
    std::optional<std::string> value;
};

ValueOption takeValue(Arguments& arguments, std::string_view name) {
    auto next = std::ranges::find(arguments, name);
    if (next == arguments.end()) return {name};
    next = arguments.erase(next);
    // A following word that starts with a dash is left in place as an option of its own: "--report
    // --sample-chords" gives a report without a value, and the flag is still found later.
    if (next == arguments.end() || next->starts_with('-')) return {name, true};
    ValueOption option{name, true, std::move(*next)};
    arguments.erase(next);
    return option;
}

ConversionTarget targetOf(const ValueOption& option) {
    if (!option.given) return ConversionTarget::bitwig;
    if (const auto target = fromRawValue<ConversionTarget>(option.value.value_or(""))) return *target;
    const auto names = rawValues(ConversionTarget{});
    throw ConversionError::refusal("--target must be one of " + join({names.begin(), names.end()}, ", "));
}

ConversionOptions takeFlags(Arguments& arguments, ConversionTarget target) {
    // Erases every occurrence, so a flag typed twice leaves nothing behind to be taken for a
    // positional argument.
    const auto take = [&](std::string_view flag) { return std::erase(arguments, flag) > 0; };
    // With both forms typed, `off` wins whatever their order. With neither, the target's default
    // stands.
    const auto takeSwitch = [&](bool& setting, std::string_view on, std::string_view off) {
        if (take(on)) setting = true;
        if (take(off)) setting = false;
    };
    ConversionOptions options = ConversionOptions::defaultsFor(target);
    takeSwitch(options.preferVST3, "--prefer-vst3", "--no-prefer-vst3");
    takeSwitch(options.samplerAudio, "--sampler-audio", "--no-sampler-audio");
    takeSwitch(options.clipLanesOnTrack, "--clip-lanes-on-track", "--clip-lanes-in-clips");
    options.logicSampler = take("--logic-exs-sampler") ? "exs" : "quick";
    options.logicDrumTracks = take("--logic-drum-tracks");
    options.liveDrumTracks = take("--live-drum-tracks");
    options.sampleChords = take("--sample-chords");
    options.chordsBySound = take("--sample-chords-by-sound");
    options.replaceMissing = !take("--drop-missing-plugins");
    return options;
}

std::optional<Path> newFileOf(const ValueOption& option) {
    if (!option.value) return std::nullopt;
    // Stays outside the try block: its message already names the option, which the handler would
    // put in front a second time.
    refuseFolderName(option.name, *option.value);
    try {
        return Safety::newOutput(*option.value);
    } catch (const ConversionError& error) {
        throw ConversionError::refusal(fmt::format("{}: {}", option.name, error.what()));
    }
}

// Two files of one run on one path would leave only one of them: refused before any work, as a taken path is.
void refuseSharedPaths(const CommandLine& command, const ValueOption& report, const ValueOption& todo) {
    // Brought to a resolved form before comparing, so that another spelling of the same place does
    // not hide a clash.
    const Path output = Safety::resolve(withoutTrailingSlash(absolutePath(command.output)));
    for (const auto& [path, option] : {std::pair(command.report, &report), std::pair(command.todo, &todo)}) {
        if (path == output) {
            throw ConversionError::refusal(fmt::format("{} names the output: {}", option->name, *option->value));
        }
    }
    // Two absent paths also compare equal, hence the test that there is a report at all.
    if (command.report && command.report == command.todo) {
        throw ConversionError::refusal(fmt::format("{} names the file of {}: {}", todo.name, report.name, *todo.value));
    }
}

Json choicesOf(const ValueOption& option) {
    if (!option.value) return {};
    const auto file = tryMapFile(*option.value);
    // A file that cannot be mapped, text that does not parse and JSON that is not an object all
    // end in the one refusal below.
    const auto choices = file ? Json::parse(asText(file->bytes())) : std::nullopt;
    if (choices && choices->isObject()) return *choices;
    throw ConversionError::refusal(fmt::format("{}: not a readable JSON object: {}", option.name, *option.value));
}

}  // namespace

// An absolute path on the right of `/` replaces the left side, so only relative paths are placed
// under the current folder.
Path absolutePath(const std::string& typed) { return std::filesystem::current_path() / expandTilde(typed); }

void refuseFolderName(std::string_view option, const std::string& typed) {
    // Judges the spelling alone, without looking at the disk: "songs/" has an empty last component
    // and "songs/.." ends in "..", so both are refused.
    const std::string name = Path(typed).filename().string();
    if (name.empty() || name == "." || name == "..") {
        throw ConversionError::refusal(fmt::format("{} names a folder, not a file: {}", option, typed));
    }
}

std::optional<CommandLine> parseCommandLine(Arguments arguments) {
    const ValueOption report = takeValue(arguments, "--report");
    const ValueOption target = takeValue(arguments, "--target");
    const ValueOption todo = takeValue(arguments, "--todo");
    const ValueOption fxPlan = takeValue(arguments, "--fx-plan");
    const ValueOption fxChoices = takeValue(arguments, "--fx-choices");
    const ValueOption instPlan = takeValue(arguments, "--inst-plan");
    const ValueOption instChoices = takeValue(arguments, "--inst-choices");
    for (const ValueOption& option : {instPlan, instChoices, fxPlan, fxChoices, report, todo}) {
        if (option.given && !option.value) throw ConversionError::refusal(fmt::format("{} needs a file", option.name));
    }
    ConversionOptions options = takeFlags(arguments, targetOf(target));
    // Every known option is gone by now, so an unknown "--" word shows up here, either as one
    // argument too many or in the place of a path.
    if (arguments.size() != 2 || arguments[0].starts_with("--") || arguments[1].starts_with("--")) return std::nullopt;

    CommandLine command{arguments[0], arguments[1], fxPlan.value, instPlan.value};
    command.report = newFileOf(report);
    command.todo = newFileOf(todo);
    // Needs both paths filled in above, and runs before the choice files are read.
    refuseSharedPaths(command, report, todo);
    command.options = std::move(options);
    command.options.fxChoices = choicesOf(fxChoices);
    command.options.instChoices = choicesOf(instChoices);
    // Only the report and the to-do file tell of the to-do list.
    command.options.todoList = command.report || command.todo;
    return command;
}

}  // namespace trell::cli
