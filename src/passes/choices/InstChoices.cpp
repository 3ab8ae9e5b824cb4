// Carrying the user's instrument choices into the song.

#include <fmt/core.h>

#include <algorithm>

#include "devices/stock/Schema.h"
#include "passes/choices/InstMap.h"

namespace trell::InstMap {
namespace {

// Expects a choice that is not empty, `keep` or `drop`. Null means that the target cannot load it:
// a "vst3:" key gives null for Logic, and so does the key of the other application's synth.
PluginPtr pluginFor(const std::string& choice, const StockSynth& synth) {
    if (choice == synth.key) return stockPlugin(synth);
    if (choice.starts_with(auPrefix)) return auPlugin(choice);
    return synth.target == DAWFormat::ableton ? vst3Plugin(choice) : nullptr;
}

// Puts the instrument in the place of the track's own, or first in the chain.
void load(Project& song, const Track& track, const PluginPtr& chosen) {
    const PluginPtr old = instrument(track);
    // The track already has this plug-in, so it stays, along with its settings.
    if (old && old->format == chosen->format && old->pluginID == chosen->pluginID) return;

    std::vector<PluginPtr>& chain = track.channel->plugins;
    // The insertion comes before the removal because the old instrument marks the position. `old`
    // shares ownership, so it can still be described on the to-do list after it has left the
    // chain.
    chain.insert(old ? std::ranges::find(chain, old) : chain.begin(), chosen);
    const std::string label = Todo::label(*chosen);
    TodoPtr entry;
    if (old) {
        removePlugin(*track.channel, old);
        entry = Todo::plugin(song, track.name, *old,
                             fmt::format("replaced by {0} by your choice when converting; {0} opens at its default "
                                         "sound, nothing of the original's settings carries over",
                                         label));
    } else {
        // The chain had no instrument, but the converter may already have reported one it could
        // not carry over. That entry is extended instead of adding a second one for the same
        // track; without an entry there is nothing to report.
        entry = instrumentTodo(song, track);
        if (!entry) return;
        entry->problem += fmt::format("; {} is loaded instead by your choice, at its default sound", label);
        song.todo.reindex();
    }
    entry->action = fmt::format("Set up {} to sound like the original, or load the original instrument again.", label);
}

void applyChoice(Project& song, const Track& track, const std::string& choice, const StockSynth& synth) {
    const PluginPtr old = instrument(track);
    if (choice.empty() || choice == keep) return;
    // Either application's synth is written as the target's anyway, and with its sound.
    if (choice == synth.key && old && StockFX::isInstrument(old->stock)) return;

    if (choice == drop) {
        // Dropping from a track without an instrument changes nothing and is not reported.
        if (!old) return;
        removePlugin(*track.channel, old);
        reportDropped(song, track.name, *old);
    } else if (const PluginPtr chosen = pluginFor(choice, synth)) {
        load(song, track, chosen);
    } else {
        song.warnings.push_back(fmt::format(
            "instrument choice '{}' for track '{}' is not an instrument {} can load on this Mac; the default is used",
            choice, track.name, synth.appName));
    }
}

}  // namespace

void apply(Project& song, DAWFormat target, const Json& choices, const TrackNumbers& numbers) {
    const Choices chosen(choices, "instruments");
    // Comes before the test for a synth, so it also runs for targets that cannot take instrument
    // choices.
    noteUnreadChoices(song, target, choices, chosen, "instrument", "instruments");
    const StockSynth* synth = stock(target);
    if (!synth) return;
    std::set<std::string> known;
    // Collects the identifiers of all tracks, not just instrument tracks, so a choice for an
    // existing track of another kind does not count as unknown.
    for (const TrackPtr& track : song.allTracks()) {
        if (const auto id = numbers.idOf(*track)) known.insert(*id);
    }
    noteUnknownRows(song, chosen, known, "instrument", "track");
    for (const TrackPtr& track : tracks(song)) {
        const std::string source = sourceKey(instrument(*track));
        // A track without an instrument passes no source key at all, rather than an empty one.
        const auto sourceIfAny = source.empty() ? std::nullopt : std::optional(source);
        applyChoice(song, *track, chosen.choiceFor(numbers.idOf(*track), sourceIfAny), *synth);
    }
}

}  // namespace trell::InstMap
