// The files of the Reason writer's seed folder, and the marks of the ones this project generates.
#pragma once

#include <string_view>

#include "base/Path.h"

namespace trell::Reason::SeedLayout {

inline constexpr std::string_view folderName = "ReasonSeeds";
inline constexpr std::string_view templateFile = "reason_template.x15";
inline constexpr std::string_view devicesFile = "reason_devices.x15";
inline constexpr std::string_view gateFile = "reason_gate.iff";
inline constexpr std::string_view combiFile = "reason_combi.iff";
inline constexpr std::string_view nnxtFile = "reason_nnxt.iff";
inline constexpr std::string_view octoFile = "reason_octorex.iff";
inline constexpr std::string_view arpFile = "reason_arp.iff";
inline constexpr std::string_view noteToolFile = "reason_notetool.iff";

inline constexpr std::string_view bodyTag = "RS1300";
inline constexpr size_t bodyHead = 128;
inline constexpr std::string_view noteToolProduct = "se.propellerheads.NoteTool";

// Beside the generated seeds, this file holds the fingerprint of the template they were generated with: a template
// saved by Reason in its place is told by its own.
inline constexpr std::string_view markFile = "generated stand-in";

}  // namespace trell::Reason::SeedLayout
