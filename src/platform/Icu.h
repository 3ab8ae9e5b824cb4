// What this layer's users of ICU share. Not for other layers.
#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

#include "base/ConversionError.h"
#include "base/Numbers.h"

namespace trell::Icu {

inline icu::UnicodeString fromUTF8(std::string_view text) {
    // ICU counts lengths in int32_t, so the size goes through `narrow` instead of an implicit
    // conversion.
    return icu::UnicodeString::fromUTF8({text.data(), narrow<int32_t>(text.size(), "the length of a text")});
}

inline std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    // Appends to its argument, which is why `result` starts empty.
    text.toUTF8String(result);
    return result;
}

// ICU's warnings pass, since only failure codes count. The default for `where` is evaluated at the
// call, so the error names the caller's line.
inline void check(UErrorCode status, std::source_location where = std::source_location::current()) {
    if (U_FAILURE(status)) throw ConversionError(std::string("text processing failed: ") + u_errorName(status), where);
}

}  // namespace trell::Icu
