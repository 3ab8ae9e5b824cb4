/*
 * Adjusts a track's to-do entries to what the target's writer will really carry over. Entries
 * about converted effects are erased or reworded if the device is not written, entries about
 * volume effects say so if volume lanes are not written, and the sentence on envelopes is fitted
 * to the target. The entries are found by comparing their text with the shared wording, so a
 * change in that wording also changes what is found here.
 */
#include "passes/tracker/EffectEntries.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/Text.h"
#include "tracker/effects/DeviceNames.h"
#include "tracker/model/EngineDevices.h"
#include "tracker/report/Wording.h"

namespace trell::Tracker {
namespace {

bool writesDevice(const TrackTarget& on, const Plugin& device) {
    // A target without a writesEffect function writes no effects.
    return on.target.writesEffect && on.target.writesEffect(device, on.track);
}

std::string leftOutText(const WriterHolds& target) {
    return target.notesOnly ? "left out (a MIDI file holds the notes only, not the effects on them)"
                            : "left out (the converter writes no effects for this app)";
}

// The engine labels a device by the name of its type, followed by the name that the song gave it, if any.
bool isLabelOf(const Todo& entry, const Plugin& device) {
    // The prefix is cut off unchecked, so the device must be a translated one.
    // prepareEffectEntries passes no others.
    const std::string name = deviceName(std::string_view(device.pluginID).substr(translatedPrefix.size()));
    // The quote after the name keeps a type whose name merely begins with this one from matching.
    return entry.what == name || entry.what.starts_with(name + " \"");
}

std::vector<TodoPtr> conversionEntries(const TrackTarget& on, const Plugin& device) {
    // Collects the entries in a list of their own, so that the caller can erase them from the
    // song's list while going through them.
    std::vector<TodoPtr> found;
    for (const TodoPtr& entry : on.song.todo) {
        if (entry->track == on.track.name && entry->kind == "effect" &&
            entry->problem.starts_with(Wording::convertedTo) && isLabelOf(*entry, device)) {
            found.push_back(entry);
        }
    }
    return found;
}

// As the writers write the lanes of the mixer volume and of the effects' parameters.
std::string carriedEnvelopes(const WriterHolds& target) {
    // Without volume lanes the effect lanes do not matter, as this answer already rules out both.
    if (!target.volumeLanes) {
        return fmt::format("nor are mixer volume envelopes and the converted effects' main parameters: {}",
                           Wording::noTrackAutomation);
    }
    switch (target.effectLanes) {
        case EffectLanesHeld::all: return Wording::carriedEnvelopes;
        case EffectLanesHeld::mainParameters:
            return fmt::format("mixer volume envelopes are, and the converted effects' main parameters where {} has "
                               "both the effect and the parameter",
                               displayName(target.format));
        case EffectLanesHeld::none: break;
    }
    return "mixer volume envelopes are, but no effect's parameters: the converter writes no effect automation for "
           "this app yet";
}

}  // namespace

void prepareEffectEntries(const TrackTarget& on) {
    std::vector<PluginPtr> written;
    std::vector<PluginPtr> leftOut;
    for (const PluginPtr& plugin : on.track.channel->plugins) {
        // Plug-ins that are not translated devices go in neither list, so their entries stay as
        // they are.
        if (isTranslated(*plugin)) (writesDevice(on, *plugin) ? written : leftOut).push_back(plugin);
    }
    for (const PluginPtr& device : leftOut) {
        // An entry shared by a device of the same name that is written cannot tell which one it speaks of.
        const auto named = [&](const PluginPtr& other) { return other->pluginID == device->pluginID; };
        if (std::ranges::any_of(written, named)) continue;
        for (const TodoPtr& entry : conversionEntries(on, *device)) {
            // A target that reports left-out effects itself needs no entry here. For others the
            // entry stays, with a new problem and a matching action.
            if (on.target.reportsLeftOutEffects) {
                on.song.todo.erase(entry);
            } else {
                entry->problem = leftOutText(on.target);
                entry->action = Todo::actions("effect");
            }
        }
    }
}

void prepareVolumeEntries(const TrackTarget& on) {
    if (on.writesVolumeLanes()) return;
    for (const TodoPtr& entry : on.song.todo) {
        // An entry that already gives this reason is skipped, so a second run does not add it
        // again.
        if (entry->track != on.track.name || containsText(entry->problem, Wording::noTrackAutomation)) continue;
        for (const char* written : {Wording::writtenAsVolume, Wording::writtenAsLevels}) {
            if (!containsText(entry->problem, written)) continue;
            // Turns the statement round by putting " not" right before the phrase found, then adds
            // the reason and a new action.
            replaceFirst(entry->problem, written, std::string(" not") + written);
            entry->problem += fmt::format(": {}", Wording::noTrackAutomation);
            entry->action = Wording::drawVolumeAgain;
            // The phrase is still in the text after the change, and one correction for each entry
            // is enough.
            break;
        }
    }
}

void prepareAutomationEntries(const TrackTarget& on) {
    const std::string carried = carriedEnvelopes(on.target);
    for (const TodoPtr& entry : on.entries(Wording::automationWhat)) {
        // Entries of other kinds keep their text. If the target carries all effect lanes, the
        // phrase is replaced by itself and nothing changes.
        if (entry->kind == "track") replaceFirst(entry->problem, Wording::carriedEnvelopes, carried);
    }
}

}  // namespace trell::Tracker
