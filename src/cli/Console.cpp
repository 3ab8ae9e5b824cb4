/*
 * Prints lines to the two standard streams and turns an exception into an exit code with a
 * message. Each line is flushed at once, so it is out before the run goes on or ends. announce
 * returns the code it has just reported, so a caller can end with it directly.
 */
#include "cli/Console.h"

#include <cstdio>
#include <new>

#include "base/ConversionError.h"

namespace trell::cli {
namespace {

void writeLine(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void stdoutLine(const std::string& text) { writeLine(stdout, text); }
void stderrLine(const std::string& text) { writeLine(stderr, text); }

Failure Failure::of(const std::exception& error) {
    // Tested first, so that the message is a fixed text and not the standard library's own
    // wording.
    if (dynamic_cast<const std::bad_alloc*>(&error)) return {ExitCode::failed, "out of memory"};
    const auto* own = dynamic_cast<const ConversionError*>(&error);
    return {own && own->refused() ? ExitCode::refused : ExitCode::failed, error.what()};
}

std::string Failure::status() const {
    return code == ExitCode::refused ? "refused" : code == ExitCode::cancelled ? "cancelled" : "failed";
}

ExitCode Failure::announce() const {
    stderrLine(status() + ": " + message);
    return code;
}

}  // namespace trell::cli
