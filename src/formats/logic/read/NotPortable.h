// Logic's own plug-ins that no other application has, and the analysis tools that have no place in another song.
#pragma once

#include <optional>
#include <string>

#include "formats/logic/format/Records.h"

namespace trell::LogicRead {

inline constexpr std::string_view studioInstruments =
    "Studio instruments (Studio Piano / Strings / Horns / Bass, Vintage Mellotron)";

// What becomes of a built-in device's slot that is not read: dropped quietly, or left out for a reason.
struct SlotDecision {
    std::optional<std::string> reason;  // none: dropped without a trace
};

// None for a slot that is read.
std::optional<SlotDecision> leftOut(const Logic::SlotView& slot, const std::string& shortName);
// The reason that an instrument of Logic's own family is left out, by the code as stored.
std::optional<std::string> notPortableInstrument(std::string_view storedSubtype);

}  // namespace trell::LogicRead
