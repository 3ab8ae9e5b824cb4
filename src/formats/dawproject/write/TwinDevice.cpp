/*
 * Turns one Audio Unit device into what its VST3 twin needs: a record entry that preserves the
 * Audio Unit, a preset when the state converts, and a warning that lists what changed. The
 * parameter lanes are gathered and counted first, then moved into the entry. Whether a preset
 * could be made decides the rest: the returned path, the wording of the warning and whether a
 * to-do entry is added.
 */
#include "formats/dawproject/write/TwinDevice.h"

#include <fmt/core.h>

#include "base/Text.h"
#include "devices/plugins/StateTransfer.h"
#include "formats/dawproject/format/Records.h"

namespace trell::DAWprojectWriter {

namespace {

// What was and was not carried over to the twin, for the warning.
std::vector<std::string> twinNotes(const VST3Twins::Twin& twin, bool transferred, size_t laneCount) {
    std::vector<std::string> notes;
    notes.emplace_back(transferred
                           ? "settings transferred"
                           : "settings not transferred (not a JUCE plug-in state): Bitwig leaves the device out");
    const std::string rule = rawValue(twin.rule);
    // A replaced id takes precedence over the notes on derived ids; any other rule without a
    // replacement adds no note about the id.
    if (twin.idReplaced) {
        notes.push_back(
            fmt::format("VST3 class id from Bitwig's plug-in scan (the {} rule gave {})", rule, *twin.idReplaced));
    } else if (rule == "juce-vst2" || rule == "waves") {
        notes.emplace_back(twin.idSource == VST3Twins::bitwigSource
                               ? "VST3 class id derived, confirmed by Bitwig's plug-in scan"
                               : "VST3 class id derived, not read from the bundle (no Bitwig plug-in scan lists it: "
                                 "it may be wrong, and Bitwig would show the plug-in as missing)");
    }
    if (laneCount > 0) {
        notes.push_back(fmt::format("{} of its parameters kept for our reader only (AU and VST3 parameter ids differ)",
                                    counted(laneCount, "automation lane")));
    }
    return notes;
}

// The lanes of the plug-in's parameters, which its VST3 twin cannot take.
ExtValue::Array parameterLanes(const Plugin& plugin, const Channel& channel) {
    ExtValue::Array lanes;
    for (const AutomationPtr& lane : channel.automation) {
        // Lanes are matched by the address of the plug-in object, not by its id, so two instances
        // of the same plug-in keep their own lanes. If the target's object is gone, lock() gives
        // null, which never equals &plugin, and the lane is passed over.
        if (lane->target.kind == AutoKind::pluginParam && lane->target.plugin.lock().get() == &plugin)
            lanes.push_back(DAWproject::twinLane(*lane));
    }
    return lanes;
}

// The Audio Unit as it was, for our reader: its identity, its state unchanged and its parameter lanes.
ExtValue::Object keptAudioUnit(const Plugin& plugin, const VST3Twins::Twin& twin, const std::string& deviceID,
                               ExtValue::Array lanes, PluginStates& states) {
    ExtValue::Object entry{{"au_id", plugin.pluginID},         {"name", plugin.name},         {"vendor", plugin.vendor},
                           {"preset_name", plugin.presetName}, {"rule", rawValue(twin.rule)}, {"vst3_id", twin.cid}};
    if (plugin.state) {
        // The device id in the path keeps the states of two plug-ins with the same name apart.
        // With deviceID "id7" and an empty stateExt, the file name begins with "id7-" and ends in
        // ".bin".
        const std::string path =
            fmt::format("{}{}-{}{}", DAWproject::twinStateFolder, deviceID, DAWproject::plainName(plugin.name),
                        plugin.stateExt.empty() ? ".bin" : plugin.stateExt);
        states.keep(path, *plugin.state);
        entry["state"] = path;
    }
    if (!lanes.empty()) entry["automation"] = std::move(lanes);
    return entry;
}

}  // namespace

TwinDevice writeTwin(const Plugin& plugin, const Channel& channel, const VST3Twins::Twin& twin,
                     const std::string& deviceID, const std::string& track, PluginStates& states, Project& song) {
    ExtValue::Array lanes = parameterLanes(plugin, channel);
    // Counted before the move below, as the vector's contents cannot be relied on afterwards and
    // the warning needs the number.
    const size_t laneCount = lanes.size();
    ExtValue::Object entry = keptAudioUnit(plugin, twin, deviceID, std::move(lanes), states);
    std::optional<std::string> path;
    const auto preset = VST3Twins::twinPreset(twin.cid, plugin.state, twin.auVersion);
    if (preset) path = states.stored(statePath(deviceID, plugin.name, ".vstpreset", *preset), *preset);
    const std::string warning = fmt::format(
        "plug-in '{}' on '{}' written as its VST3 (Bitwig and Cubase host no Audio Units; the AU is kept for our "
        "reader): {}",
        plugin.name, track, join(twinNotes(twin, preset.has_value(), laneCount), "; "));
    // Copied, not moved, as the to-do entry below takes the same text.
    song.warnings.push_back(warning);
    if (!preset) {
        Todo::plugin(song, track, plugin,
                     "written as its VST3, but its settings could not be carried over (Bitwig then leaves it out)",
                     Carried::nothing, warning);
    }
    return {std::move(entry), path};
}

}  // namespace trell::DAWprojectWriter
