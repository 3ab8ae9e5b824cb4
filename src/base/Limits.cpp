/*
 * Two guards that differ only in the error they throw, a failure or a refusal, raised in the
 * caller's name.
 */
#include "base/Limits.h"

#include <fmt/core.h>

#include "base/ConversionError.h"

namespace trell {

void checkLimit(double amount, int64_t limit, std::string_view what, std::source_location where) {
    // NaN compares false and so reaches the throw; testing `amount > limit` would let it pass.
    if (amount <= static_cast<double>(limit)) return;
    throw ConversionError(fmt::format("too many {} (the limit is {})", what, limit), where);
}

void refuseBeyond(double amount, int64_t limit, std::string_view what, std::source_location where) {
    if (amount <= static_cast<double>(limit)) return;
    throw ConversionError::refusal(fmt::format("too many {} (the limit is {})", what, limit), where);
}

}  // namespace trell
