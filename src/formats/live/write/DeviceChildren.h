// The children of a Live device that are no setting of its own, which neither a carried device nor the measure of what
// a device's settings lack looks at.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Collections.h"

namespace trell::AbletonWriter {

// The writer decides some whatever the set held: ids, the switch and name it writes from the plug-in, the preset it
// names, the user's MIDI mappings, the samples, which are placed beside the written set, and the automation that an
// older set keeps inside a parameter, which the track's envelopes carry. The others show how Live last showed the
// device, which plays no part in its sound.
enum class Role { writers, view };
inline constexpr std::pair<std::string_view, Role> roles[] = {
    {"LomId", Role::writers},
    {"LomIdView", Role::writers},
    {"On", Role::writers},
    {"UserName", Role::writers},
    {"LastPresetRef", Role::writers},
    {"KeyMidi", Role::writers},
    {"SampleRef", Role::writers},
    {"MultiSampleMap", Role::writers},
    {"SourceContext", Role::writers},
    {"ArrangerAutomation", Role::writers},
    {"ModulationAutomation", Role::writers},
    {"IsExpanded", Role::view},
    {"BreakoutIsExpanded", Role::view},
    {"ModulationSourceCount", Role::view},
    {"LastSelectedTimeableIndex", Role::view},
    {"LastSelectedClipEnvelopeIndex", Role::view},
    {"IsFolded", Role::view},
    {"ShouldShowPresetName", Role::view},
    {"Annotation", Role::view},
    {"MpePitchBendUsesTuning", Role::view},
    {"OverwriteProtectionNumber", Role::view},
    {"UpperDisplayString", Role::view},
    {"LowerDisplayString", Role::view},
};

// A device's own child that holds how Live's editor last showed it, as text of its own.
inline constexpr std::string_view editorViewSetting = "ViewData";

// The span a MIDI controller sweeps over a parameter, and the thresholds at which it flips a switch: Live sets them
// from the parameter, and they are no setting of their own.
inline constexpr std::string_view controllerRange = "MidiControllerRange";
inline constexpr std::string_view controllerThresholds = "MidiCCOnOffThresholds";

// For each length of a name of `roles`, the last letters of those names, a bit each (a letter's low six bits): most
// names are of other lengths or end otherwise, and are not looked for.
inline constexpr auto roleNameEnds = [] {
    std::array<uint64_t, 32> ends{};
    for (const auto& [name, role] : roles) ends[name.size()] |= uint64_t{1} << (name.back() & 63);
    return ends;
}();

inline std::optional<Role> roleOf(std::string_view name) {
    if (name.empty() || name.size() >= roleNameEnds.size() ||
        (roleNameEnds[name.size()] >> (name.back() & 63) & 1) == 0)
        return std::nullopt;
    return lookUp(roles, name);
}

}  // namespace trell::AbletonWriter
