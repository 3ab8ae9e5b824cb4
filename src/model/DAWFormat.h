// The song formats, by name. Which one a file has is told by pipeline/Detection.h.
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
inline constexpr std::array writable{dawproject, midi, ableton, logic, reason};
// The same five, in the order that pickers show them.
inline constexpr std::array targets{logic, dawproject, ableton, midi, reason};
inline constexpr std::array trackers{mod, med, xm, it, s3m};

// Every format by name: the writable ones, then those that are only read.
std::string importList();

}  // namespace DAWFormats

std::string displayName(DAWFormat format);
// The extension that is written or offered, without its dot.
std::string fileExtension(DAWFormat format);
bool isBeta(DAWFormat format);
bool isWritable(DAWFormat format);
// The display name, marked if the format is beta.
std::string importLabel(DAWFormat format);

}  // namespace trell
