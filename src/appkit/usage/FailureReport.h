// A report of one failure, which the user sees in full before choosing to send it.
#pragma once

#include "appkit/usage/Redactor.h"
#include "appkit/usage/ServiceConfig.h"
#include "appkit/usage/UsageEvent.h"

namespace tavrin {

// What the host app knows of a failure, before redaction.
struct FailureFacts {
    std::string error;
    std::string code;
    std::string summary;  // one line
    UsageValues context;  // sent as it is
    int64_t ms = 0;
    std::optional<Path> source;
    std::vector<std::string> lines;  // further notes
};

struct FailureReport {
    static constexpr size_t maxError = 500;   // characters
    static constexpr size_t maxText = 32768;  // bytes

    UsageValues context;
    int64_t ms;
    std::string code;
    std::string error;  // redacted, as is the text
    std::string text;
    bool namesIncluded;

    // The redactor says whether names are included.
    static FailureReport make(const FailureFacts& facts, const UsageConfig& app, Redactor redactor);
};

}  // namespace tavrin
