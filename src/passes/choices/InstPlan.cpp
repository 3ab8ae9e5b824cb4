/*
 * Works out what becomes of each instrument track's instrument by default, and turns that into
 * rows for the plan file. For each track, `plan` first describes the source, then derives the
 * default outcome from the kind of source and the target, and lastly lists the options that follow
 * from both. Nothing in the song is changed. The keys in the options are the ones that `apply`
 * understands, so the two must stay in step: an option offered here should lead to the result that
 * its label and note promise.
 */
#include "passes/choices/InstPlan.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/InstalledVST3.h"
#include "model/BuiltInDevices.h"
#include "passes/choices/PlanFile.h"

namespace trell::InstMap {
namespace {

// Read with `value()`, so a new status needs a row here or `offerChoices` fails.
constexpr std::pair<Status, const char*> statusNote[] = {
    {Status::kept, "kept as it is"},
    {Status::converted, "converted"},
    {Status::leftOut, "the converter leaves it out"},
    {Status::empty, "no instrument"},
};

// The defaults matter: an empty `Outcome` means "left out", and `defaultOutcome` returns one
// wherever the target has no way to take the instrument.
struct Outcome {
    std::string label = "Left out";
    Status status = Status::leftOut;
};

// Key 60 is C3.
std::string noteName(int key) {
    constexpr const char* noteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Key 60 gives index 0 and octave 5 - 2, hence C3; 0 is C-2 and 127 is G8. Floor division
    // keeps the index within 0 to 11 for negative keys too.
    return fmt::format("{}{}", noteNames[floorMod(key, 12)], floorDiv(key, 12) - 2);
}

// The sampler holds one sample itself and the zones hold the others, hence "more". The key range
// spans them all: with 48 to 60 in the sampler and one zone at 61 to 72, the text ends in "1 more
// sample, keys C2 to C4".
std::string samplerDetail(const Sampler& sampler) {
    int lowest = sampler.keyLo;
    int highest = sampler.keyHi;
    for (const SampleZonePtr& zone : sampler.zones) {
        lowest = std::min(lowest, zone->keyLo);
        highest = std::max(highest, zone->keyHi);
    }
    const size_t more = sampler.zones.size();
    const std::string zones = more == 0 ? "" : fmt::format(", {} more sample{}", more, more > 1 ? "s" : "");
    return fmt::format("{}{}, keys {} to {}", fileName(sampler.file), zones, noteName(lowest), noteName(highest));
}

// `kind` must come from `sourceKind` for the same plug-in, since the sampler is dereferenced on
// its word. The last case serves the formats whose raw value is also their name, such as "VST3
// plug-in".
std::string detailOf(const Plugin& plugin, SourceKind kind) {
    const auto appOr = [&](const char* fallback) { return plugin.sourceApp.empty() ? fallback : plugin.sourceApp; };
    switch (kind) {
        case SourceKind::sampler: return samplerDetail(*plugin.sampler);
        case SourceKind::external: return "External Instrument";
        case SourceKind::stock: return fmt::format("built-in synth ({})", appOr("converter"));
        case SourceKind::au: return "Audio Unit";
        case SourceKind::native: return appOr("the source app") + "'s own instrument";
        default: return upperASCII(rawValue(kind)) + " plug-in";
    }
}

// An instrument in the song wins over a to-do entry. For a missing instrument `source` stays
// empty, so a choice by source key cannot cover it, only one for the track.
void describeSource(PlanRow& row, const Project& song, const Track& track) {
    if (const PluginPtr plugin = instrument(track)) {
        row.source = sourceKey(plugin);
        row.sourceKind = sourceKind(plugin);
        row.sourceLabel = Todo::label(*plugin);
        row.preset = Todo::presetOf(*plugin);
        row.detail = detailOf(*plugin, row.sourceKind);
        // The application is added only where the label does not name it already.
        if (plugin->sampler && !containsText(row.sourceLabel, plugin->sourceApp)) {
            row.sourceLabel += fmt::format(" ({})", plugin->sourceApp);
        }
    } else if (const TodoPtr entry = instrumentTodo(song, track)) {
        row.sourceKind = SourceKind::missing;
        row.sourceLabel = entry->what;
        row.preset = entry->preset;
        row.detail = entry->problem;
    } else {
        row.sourceLabel = "No instrument";
    }
}

std::string_view samplerName(const Sampler& sampler, DAWFormat target) {
    if (target == DAWFormat::ableton) return BuiltIn::row(BuiltIn::Live::simpler).name;
    // Quick Sampler is reported only for a single sample that covers keys 0 to 127 and velocities
    // 1 to 127. One more zone, or a top key of 126, makes it Sampler.
    const bool playsEverything =
        sampler.keyLo <= 0 && sampler.velLo <= 1 && sampler.keyHi >= 127 && sampler.velHi >= 127;
    return BuiltIn::row(sampler.zones.empty() && playsEverything ? BuiltIn::Logic::quickSampler
                                                                 : BuiltIn::Logic::sampler)
        .name;
}

bool canLoadPlugin(const Plugin& plugin, DAWFormat target) {
    if (plugin.format == PluginFormat::au) {
        const auto id = AUIdentifier::parse(plugin.pluginID);
        if (!id || id->type != AUType::instrument) return false;
        // The two targets ask for different things: Logic needs a saved state to restore, Live a
        // well-formed identifier.
        return target == DAWFormat::logic ? plugin.state && !plugin.state->empty() : id->isWellFormed();
    }
    // VST3 is for Live alone, and the plug-in has to be installed here as well as have a valid
    // class identifier.
    return plugin.format == PluginFormat::vst3 && target == DAWFormat::ableton &&
           plugin.role == PluginRole::instrument && VST3Twins::isClassID(plugin.pluginID) &&
           VST3Twins::installed(plugin.pluginID, plugin.name, plugin.vendor);
}

Outcome defaultOutcome(const PluginPtr& plugin, SourceKind kind, const StockSynth& synth) {
    const auto keptIf = [](bool unchanged) { return unchanged ? Status::kept : Status::converted; };
    // Without a plug-in, `kind` tells a track that lost its instrument from one that never had
    // any.
    if (!plugin) return kind == SourceKind::missing ? Outcome() : Outcome{"No instrument", Status::empty};
    // Tested before the kind, so that a plug-in with `rex` data is not judged as an ordinary
    // sampler or plug-in.
    if (plugin->rex) {
        if (synth.target != DAWFormat::ableton || !plugin->rex->file) return {};
        return {std::string(BuiltIn::row(BuiltIn::Live::simpler).name) + " (Slice mode)",
                keptIf(plugin->rex->foundBy == "live")};
    }
    switch (kind) {
        case SourceKind::sampler: return {std::string(samplerName(*plugin->sampler, synth.target)), Status::converted};
        case SourceKind::external: return {"External Instrument", Status::converted};
        // Kept only if the source is the target's own synth; the other application's synth is
        // converted to it.
        case SourceKind::stock: return {synth.name, keptIf(sourceKey(plugin) == synth.key)};
        default: return canLoadPlugin(*plugin, synth.target) ? Outcome{Todo::label(*plugin), Status::kept} : Outcome();
    }
}

void offerChoices(PlanRow& row, const Outcome& outcome, const StockSynth& synth) {
    row.defaultLabel = outcome.label;
    row.status = outcome.status;
    row.options.push_back({keep, outcome.label, lookUp(statusNote, outcome.status).value()});
    // Not offered for a stock synth, which becomes the target's synth by default and with its
    // sound, so that `applyChoice` ignores this key there.
    if (row.sourceKind != SourceKind::stock) row.options.push_back({synth.key, synth.name, "at its default sound"});
    // Dropping makes sense only if the default would put an instrument on the track.
    if (outcome.status == Status::kept || outcome.status == Status::converted) {
        row.options.push_back({drop, keyLabel(drop), "left out; it goes on the To Do list"});
    }
}

Json optionJSON(const Option& option) {
    return Json::Object{{"key", option.key}, {"label", option.label}, {"note", option.note}};
}

Json rowJSON(const PlanRow& row) {
    return Json::Object{
        {"id", row.id},
        {"track", row.track},
        {"source", row.source},
        {"source_kind", rawValue(row.sourceKind)},
        {"source_label", row.sourceLabel},
        {"preset", row.preset},
        {"detail", row.detail},
        {"default", keep},
        {"default_label", row.defaultLabel},
        {"status", rawValue(row.status)},
        {"options", jsonOfEach(row.options, optionJSON)},
    };
}

Json installedJSON(const InstalledInstrument& row) {
    return Json::Object{
        {"key", row.key}, {"label", row.label}, {"vendor", row.vendor}, {"format", rawValue(row.format)}};
}

}  // namespace

Plan plan(const Project& song, DAWFormat target) {
    const StockSynth* synth = stock(target);
    if (!synth) return {};
    const TrackNumbers numbers(song);
    Plan rows;
    for (const TrackPtr& track : tracks(song)) {
        // The numbers were made from this same song, so each of its tracks is expected to have
        // one. `apply` finds a choice by this identifier.
        PlanRow row{.id = *numbers.idOf(*track), .track = track->name};
        describeSource(row, song, *track);
        // Needs the source kind that `describeSource` has just set, as only that step can tell
        // `missing` from `empty`.
        offerChoices(row, defaultOutcome(instrument(*track), row.sourceKind, *synth), *synth);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The installed instruments are listed once beside the rows, since they are the same for every
// track.
std::string planJSON(const Path& source, DAWFormat target, const Plan& instruments) {
    return planFileText(
        source, target,
        {{"instruments", jsonOfEach(instruments, rowJSON)}, {"plugins", jsonOfEach(installed(target), installedJSON)}});
}

}  // namespace trell::InstMap
