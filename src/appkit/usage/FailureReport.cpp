/*
 * Turns the facts of a failure into a report. The body is written as labelled lines, redacted as
 * one text, and only then searched for its error line, so the error field and the text carry the
 * same tags. The header goes on after redaction, and the size is cut last.
 */
#include "appkit/usage/FailureReport.h"

#include <fmt/core.h>

#include "base/Text.h"
#include "platform/Unicode.h"

namespace tavrin {

using namespace trell;

namespace {

constexpr std::string_view errorLabel = "error: ";

std::string header(const UsageConfig& app) {
    const std::string build = app.build ? fmt::format(" ({})", *app.build) : "";
    return fmt::format("app {}{} · {} · {}\n", app.appVersion, build, app.system(), app.arch);
}

std::string body(const FailureFacts& facts) {
    // Line breaks inside the error become spaces, because `errorIn` takes back one line only. 1540
    // ms reads as 1.5 s.
    std::string text =
        fmt::format("{} · failed after {:.1f} s\ncode: {}\n{}{}\n", facts.summary, static_cast<double>(facts.ms) / 1000,
                    facts.code, errorLabel, replaceAll(facts.error, "\n", " "));
    for (const std::string& line : facts.lines) text += fmt::format("note: {}\n", replaceAll(line, "\n", " "));
    if (facts.source) text += fmt::format("file: {}\n", facts.source->string());
    return text;
}

std::string errorIn(const std::string& text) {
    for (const std::string& line : split(text, '\n')) {
        if (line.starts_with(errorLabel))
            return Unicode::prefix(line.substr(errorLabel.size()), FailureReport::maxError);
    }
    // Also the result when the redactor has withheld the whole text.
    return "";
}

std::string cutToSize(const std::string& text) {
    // The mark takes 7 of the 20 bytes. The other 13 are room for what `repairUTF8` may put where
    // a character was cut in half.
    constexpr size_t keptBytes = FailureReport::maxText - 20;
    return text.size() > FailureReport::maxText ? repairUTF8(text.substr(0, keptBytes)) + "\n(cut)\n" : text;
}

}  // namespace

FailureReport FailureReport::make(const FailureFacts& facts, const UsageConfig& app, Redactor redactor) {
    constexpr size_t maxCode = 64;
    if (facts.source) {
        // `redact` repairs its text too, so the path needs the same repair to be found there. The
        // redactor is a copy, and the caller's does not gain these entries.
        const Path source = repairUTF8(facts.source->native());
        redactor.fileStems.insert(fileStem(source));
        redactor.knownPaths.insert(redactor.knownPaths.end(), {source, source.parent_path()});
    }
    const std::string redacted = redactor.redact(body(facts));
    return {.context = facts.context,
            .ms = facts.ms,
            .code = Unicode::prefix(facts.code, maxCode),
            .error = errorIn(redacted),
            .text = cutToSize(header(app) + redacted),
            .namesIncluded = redactor.names};
}

}  // namespace tavrin
