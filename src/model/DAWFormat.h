// The song formats, by name. Their extensions, readers and writers are in the table of formats
// (pipeline/FormatTable.h), and which one a file has is told by pipeline/Detection.h.
#pragma once

#include <string>

#include "base/RawValue.h"

namespace trell {

enum class DAWFormat { logic, dawproject, ableton, midi, elektron, reason, renoise, mod, med, xm, it, s3m, polyend };

constexpr auto rawValues(DAWFormat) {
    return std::array{"logic", "dawproject", "ableton", "midi", "elektron", "reason", "renoise",
                      "mod",   "med",        "xm",      "it",   "s3m",      "polyend"};
}

namespace DAWFormats {

using enum DAWFormat;
inline constexpr std::array trackers{mod, med, xm, it, s3m};

}  // namespace DAWFormats

std::string displayName(DAWFormat format);
bool isBeta(DAWFormat format);
// The display name, marked if the format is beta.
std::string importLabel(DAWFormat format);

}  // namespace trell
