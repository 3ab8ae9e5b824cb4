// How the tool speaks to whoever ran it.
#pragma once

#include <exception>
#include <string>

namespace trell::cli {

enum class ExitCode { done = 0, refused = 2, failed = 3, cancelled = 4 };

void stdoutLine(const std::string& text);
void stderrLine(const std::string& text);

// The end of a run that gave no result.
struct Failure {
    ExitCode code;
    std::string message;

    static Failure of(const std::exception& error);

    // "refused", "failed" or "cancelled"
    std::string status() const;
    // Prints the status and the message.
    ExitCode announce() const;
};

}  // namespace trell::cli
