/*
 * Ends a failed number conversion with an error naming the quantity, its value and the passed
 * location.
 */
#include "base/Numbers.h"

#include <fmt/core.h>

#include "base/ConversionError.h"

namespace trell {

void detail::failOutOfRange(std::string_view what, double value, std::source_location where) {
    throw ConversionError(fmt::format("{} is out of range: {}", what, value), where);
}

}  // namespace trell
