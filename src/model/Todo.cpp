/*
 * Makes the to-do entries for devices and missing audio files. A device's role and how much of it
 * carried over choose a key, and the key chooses the stock sentence that tells the user what to
 * do. Entries go through `add`, which may return one that the song already holds, so what is
 * filled in afterwards goes into the held entry.
 */
#include "model/Todo.h"

#include "base/Collections.h"
#include "model/Project.h"

namespace trell {
namespace {

// The keys are those that `actionKey` makes; one without a row here gives an entry with no action.
constexpr std::pair<std::string_view, std::string_view> actionSentences[] = {
    {"instrument", "Load this instrument (or a replacement) on the track and pick the sound again."},
    {"instrument_default", "The instrument is loaded but at its default sound: pick the sound again."},
    {"effect", "Insert this effect (or a replacement) on the track and set it up again."},
    {"effect_default", "The effect is loaded but at its default settings: set it up again."},
    {"effect_partial", "The effect is loaded with the settings that carried over: set up what is named here by hand."},
    {"midi_fx_partial",
     "The MIDI effect is loaded with the settings that carried over: set up what is named here by hand."},
    {"midi_fx", "Recreate this MIDI effect (or print its output to MIDI in the source project before converting)."},
};

// An audio effect that carried over in part gives "effect_partial". A partial instrument and a
// MIDI effect at its default state have no sentence of their own and fall back to "instrument" and
// "midi_fx".
std::string actionKey(PluginRole role, Carried carried) {
    if (carried == Carried::partial && role != PluginRole::instrument) return Todo::kindOf(role) + "_partial";
    if (carried == Carried::defaultState && role != PluginRole::noteFX) return Todo::kindOf(role) + "_default";
    return Todo::kindOf(role);
}

}  // namespace

std::string Todo::actions(std::string_view key) { return std::string(lookUp(actionSentences, key).value_or("")); }

std::string Todo::kindOf(PluginRole role) {
    return role == PluginRole::instrument ? "instrument" : role == PluginRole::audioFX ? "effect" : "midi_fx";
}

TodoPtr Todo::add(Project& song, Todo entry) { return song.todo.add(std::move(entry)); }

TodoPtr Todo::plugin(Project& song, const std::string& track, const Plugin& plugin, const std::string& problem,
                     Carried carried, const std::string& note) {
    const std::string device = deviceOf(plugin);
    // If an equal entry is held already, the action, preset and note given here are dropped with
    // the new one. The source application is set only beside a device, as the two together
    // identify a built-in one.
    const TodoPtr held = add(song, {.track = track,
                                    .kind = kindOf(plugin.role),
                                    .what = label(plugin),
                                    .problem = problem,
                                    .action = actions(actionKey(plugin.role, carried)),
                                    .preset = presetOf(plugin),
                                    .note = note,
                                    .sourceApp = device.empty() ? "" : plugin.sourceApp,
                                    .device = device});
    // Filled in only while empty, so a repeat keeps the first name and vendor. Neither field is
    // part of an entry's identity, so the list's index stays right without `reindex`.
    if (plugin.format == PluginFormat::vst3 && held->vst3Name.empty()) {
        held->vst3Name = plugin.name;
        held->vst3Vendor = plugin.vendor;
    }
    return held;
}

// The same file missing twice on one track gives one entry, and on two tracks one for each.
TodoPtr Todo::audioMissing(Project& song, const std::string& track, const std::string& what, const std::string& note) {
    return add(song, {.track = track,
                      .kind = "audio",
                      .what = what,
                      .problem = "not found, so its clips on this track are left out",
                      .action = "Find the file (or a replacement) and put it back on the track.",
                      .note = note});
}

}  // namespace trell
