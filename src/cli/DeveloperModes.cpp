/*
 * Looks up the first argument in a table of modes and hands the remaining arguments to that mode's
 * function, which prints its answer on standard output. The --au-params and --new-output modes
 * work on those arguments, while the other three ignore them and read one JSON value from standard
 * input. Input of the wrong shape is not reported there: listOf gives none, orEmpty makes that an
 * empty list, and the answer is worked out from the empty list.
 */
#include "cli/DeveloperModes.h"

#include <fmt/core.h>

#include <iostream>
#include <sstream>

#include "audio/chords/ChordTone.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "cli/Cancellation.h"
#include "cli/Console.h"
#include "devices/plugins/AUParams.h"
#include "files/Safety.h"
#include "model/Colours.h"
#include "platform/Json.h"

namespace trell::cli {
namespace {

using Arguments = std::vector<std::string>;

constexpr double defaultRate = 8287;  // at which an Amiga plays middle C

// Null when it is not JSON.
Json standardInput() {
    // Reads up to the end of the input, so nothing is answered before the writer closes it.
    std::ostringstream text;
    text << std::cin.rdbuf();
    return Json::parse(text.view()).value_or(Json());
}

// None unless the value is an array and `read` accepts each of its elements.
template <class Read>
auto listOf(const Json& array, Read read) {
    using List = std::vector<typename std::invoke_result_t<Read, const Json&>::value_type>;
    std::optional<List> list;
    if (!array.isArray()) return list;
    // From here an empty array gives an empty list, which differs from the none returned for a
    // value that is not an array.
    list.emplace();
    for (const Json& element : array.elements()) {
        auto value = std::invoke(read, element);
        // One refused element discards the whole list: [1, "x", 3] read as numbers gives none, not
        // 1 and 3.
        if (!value) return std::optional<List>();
        list->push_back(std::move(*value));
    }
    return list;
}

template <class T>
T orEmpty(std::optional<T> value) {
    return std::move(value).value_or(T());
}

Json::Array inputObjects() {
    const Json input = standardInput();
    // All or nothing, as in listOf: a single element that is not an object leaves no samples at
    // all.
    return std::ranges::all_of(input.elements(), &Json::isObject) ? input.elements() : Json::Array();
}

// Seventeen significant digits are enough to read the same double back. The callers store the
// result as a JSON string, not as a number.
std::string exactText(double value) { return fmt::format("{:.17g}", value); }
double rateOf(const Json& sample) { return sample["rate"].number().value_or(defaultRate); }

void printAUParams(const Arguments& keys) { stdoutLine(AUParams::cacheJSON(keys)); }

void printColourAssignments(const Arguments&) {
    const Json input = standardInput();
    // Serves both shapes of input: called directly for "single", a list of texts, and as the
    // element reader for "sets", a list of such lists. One bad text in one set therefore empties
    // all the sets.
    const auto textsOf = [](const Json& array) { return listOf(array, &Json::text); };
    const auto answer = [&](Colours::Palette palette) {
        Json::Array sets;
        for (const auto& set : orEmpty(listOf(input["sets"], textsOf)))
            sets.push_back(Json::objectOf(Colours::assign(set, palette)));
        Json::Array single;
        for (const auto& colour : orEmpty(textsOf(input["single"])))
            single.push_back(Colours::nearest(colour, palette).value_or(-1));
        return Json::Object{{"sets", sets}, {"single", single}};
    };
    const Json::Object palettes{
        {"live", answer(Colours::live)}, {"logic", answer(Colours::logic)}, {"reason", answer(Colours::reasonHexes)}};
    stdoutLine(Json(palettes).serialise());
}

Json detectedChord(const Json& sample) {
    const auto chord =
        ChordDetect::detect({orEmpty(sample["name"].text()), orEmpty(listOf(sample["data"], &Json::number)),
                             rateOf(sample), sample["pitched"].boolean().value_or(false)});
    // A null holds the place of a sample without a chord, so the answer has one entry for each
    // sample.
    if (!chord) return {};
    return Json::Object{{"root", chord->root},
                        {"bass", chord->bass},
                        {"shape", chord->shape},
                        {"third", exactText(chord->third)},
                        {"score", exactText(chord->score)},
                        {"named", chord->named},
                        {"chord", chord->chord},
                        {"candidate", chord->candidate},
                        {"label", chord->label()}};
}

void printChords(const Arguments&) {
    Json::Array chords;
    for (const Json& sample : inputObjects()) chords.push_back(detectedChord(sample));
    stdoutLine(Json(std::move(chords)).serialise());
}

// As text, because its keys are not in sorted order.
std::string separatedRoot(const Json& sample) {
    std::vector<double> samples;
    for (const int64_t value : orEmpty(listOf(sample["pcm"], &Json::integer)))
        samples.push_back(static_cast<double>(value) / 32768);
    // The same samples and rate go to detect and to extract, because the chord found here steers
    // the extraction.
    const auto chord = ChordDetect::detect({orEmpty(sample["name"].text()), samples, rateOf(sample)});
    if (!chord) return "null";

    const ChordTone::Root root = ChordTone::extract(samples, rateOf(sample), *chord);
    Json::Array values;
    for (const double value : root.samples) values.push_back(exactText(value));
    return fmt::format(R"({{"y":{},"trace":"{}"}})", Json(std::move(values)).serialise(), exactText(root.trace));
}

void printChordTones(const Arguments&) {
    std::vector<std::string> roots;
    for (const Json& sample : inputObjects()) roots.push_back(separatedRoot(sample));
    // The pieces are JSON text already. Passing them through Json as strings would quote them a
    // second time.
    stdoutLine("[" + join(roots, ",") + "]");
}

void printNewOutputs(const Arguments& paths) {
    for (const std::string& path : paths) {
        // Caught for each path, so a refused one gets its own line and the paths after it are
        // still tried.
        try {
            stdoutLine("ok " + Safety::newOutput(path).string());
        } catch (const std::runtime_error& error) {
            stdoutLine(std::string("refused ") + error.what());
        }
    }
}

constexpr std::pair<std::string_view, void (*)(const Arguments&)> modes[] = {
    {"--au-params", printAUParams},    {"--colour-assign", printColourAssignments}, {"--chord-detect", printChords},
    {"--chord-tone", printChordTones}, {"--new-output", printNewOutputs},
};

}  // namespace

bool runDeveloperMode(const Arguments& arguments) {
    // The test for an empty list must come first, since front() on an empty vector is undefined.
    const auto mode = arguments.empty() ? std::nullopt : lookUp(modes, arguments.front());
    if (!mode) return false;
    // A mode keeps the default reaction to the signals that ask a run to stop.
    releaseStopSignals();
    (*mode)({arguments.begin() + 1, arguments.end()});
    return true;
}

}  // namespace trell::cli
