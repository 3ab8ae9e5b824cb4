/*
 * Builds the kit's errors and gives each a short code for reports. A failure and a refusal are
 * made the same way and differ only in a flag that `refusal` sets afterwards.
 */
#include "base/ConversionError.h"

#include <fmt/core.h>

#include <filesystem>
#include <system_error>

namespace trell {
namespace {

// The stem drops folder and extension, so the code does not depend on where the source tree lies.
std::string codeAt(const std::source_location& where) {
    return fmt::format("{}-{}", std::filesystem::path(where.file_name()).stem().string(), where.line());
}

}  // namespace

ConversionError::ConversionError(const std::string& message, std::source_location where)
    : ConversionError(message, codeAt(where)) {}

ConversionError::ConversionError(const std::string& message, std::string code)
    : std::runtime_error(message), code_(std::move(code)) {}

ConversionError ConversionError::refusal(const std::string& message, std::source_location where) {
    // `where` has to be handed on, or the code would name this file instead of the caller's.
    return refusal(message, codeAt(where));
}

ConversionError ConversionError::refusal(const std::string& message, std::string code) {
    ConversionError error(message, std::move(code));
    error.refused_ = true;
    return error;
}

std::string ConversionError::codeOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const ConversionError*>(&error)) return own->code();
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::string_view domain = system->code().category().name();
        // Without a dot `rfind` gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        return fmt::format("{}-{}", domain.substr(domain.rfind('.') + 1), system->code().value());
    }
    return "exception-0";
}

}  // namespace trell
