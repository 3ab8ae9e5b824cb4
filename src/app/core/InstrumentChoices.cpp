/*
 * Holds the choices of the instruments sheet between the queue, the job and the views. load starts
 * a background read of the plan, whose result comes back to restore; restore fills the choice maps
 * from what the queue remembers by source and what the job holds by track. Lookups go from the
 * track's own choice to its group's and then to keep. When the options change, the current picks
 * are set aside and placed into the next plan. Nothing reaches the queue or the job until save.
 */
#include "app/core/InstrumentChoices.h"

#include "appkit/Background.h"
#include "model/BuiltInDevices.h"

namespace trellan {
namespace {

using trell::InstMap::keep;
using trell::InstMap::SourceKind;

// Groups of samplers and external instruments are the song's own: they are not remembered for other songs.
bool namesOneInstrument(const std::string& source) {
    return !source.empty() && source != "sampler" && source != "external";
}

// Either a plan with the list of installed instruments, or no plan and the text of the error.
struct Reading {
    std::optional<trell::InstMap::Plan> plan;
    std::vector<InstPlugin> installed;
    std::string error;
};

}  // namespace

InstrumentsModel::InstrumentsModel(JobPtr job, Queue& queue, DAWFormat target)
    : job(std::move(job)), target(target), queue_(queue) {}

void InstrumentsModel::load() {
    // The flag is set before anything else, so a second call neither connects the signal again nor
    // starts another read.
    if (std::exchange(loaded_, true)) return;
    connect(&queue_, &Queue::plansRenewed, this, &InstrumentsModel::readAgain);
    read();
}

void InstrumentsModel::read() {
    trell::ConversionOptions options;
    options.replaceMissing = queue_.options().replaceMissing;  // as the conversion will have it
    tavrin::inBackground(
        this,
        [source = job->source, target = target, options]() -> Reading {
            try {
                return {trell::Converter::instPlan(source, target, options), trell::InstMap::installed(target), {}};
            } catch (const std::exception& failure) {
                return {std::nullopt, {}, failure.what()};
            }
        },
        [this, reading = ++readings_](Reading result) {
            // Each read takes the next number when it starts. With reads 1 and 2 under way, result
            // 1 is dropped even if it arrives last.
            if (reading != readings_) return;  // made with options that have changed since
            if (result.plan) {
                restore(*std::move(result.plan), std::move(result.installed));
            } else {
                error = result.error;
                Q_EMIT changed();
            }
        });
}

void InstrumentsModel::readAgain() {
    // Until the new plan is there, nothing can be chosen or saved.
    if (entries) {
        // If the options change again before the new plan arrives, entries is already empty and
        // the picks set aside the first time stay as they are. The same holds after a failed read.
        carried_ = Picks{device, track, lapsed, {}};
        // The group of each track has to be noted now, as the rows it is worked out from are
        // dropped below.
        for (const InstEntry& entry : *entries) carried_->groupOf[entry.id] = groupKey(entry);
    }
    entries.reset();
    error.reset();
    Q_EMIT changed();
    read();
}

// A key counts if the row offers it or an installed plug-in has it. This searches plugins, so the
// list must be filled before it is called.
bool InstrumentsModel::recognised(const InstEntry& entry, const std::string& key) const {
    return option(entry, key) || std::ranges::find(plugins, key, &InstPlugin::key) != plugins.end();
}

void InstrumentsModel::restore(trell::InstMap::Plan plan, std::vector<InstPlugin> installed) {
    plugins = std::move(installed);
    if (carried_) {
        // After a change of options the picks of the open sheet are used, and the stored choices
        // are not read again, since the user may not have saved yet.
        restorePicks(plan, *std::exchange(carried_, std::nullopt));
        entries = std::move(plan);
        Q_EMIT changed();
        return;
    }
    const Choices remembered = queue_.instDevices(target);
    Choices groupChoices, trackChoices, lapsedChoices;
    for (const InstEntry& entry : plan) {
        if (!namesOneInstrument(entry.source)) continue;
        const auto found = remembered.find(entry.source);
        if (found != remembered.end() && recognised(entry, found->second)) groupChoices[entry.source] = found->second;
    }
    // The job's choices go by track id and count only for the target they were made for. For
    // another target, track and lapsed start empty.
    if (job->instTarget == target) {
        for (const InstEntry& entry : plan) {
            // An own choice that the plan no longer offers goes to lapsed instead of being
            // dropped, so that save can write it back.
            const auto found = job->instTracks.find(entry.id);
            if (found == job->instTracks.end()) continue;
            (recognised(entry, found->second) ? trackChoices : lapsedChoices)[entry.id] = found->second;
        }
    }
    device = std::move(groupChoices);
    track = std::move(trackChoices);
    lapsed = std::move(lapsedChoices);
    entries = std::move(plan);
    Q_EMIT changed();
}

// Places earlier picks into a new plan. For one track the choice of its former group is written
// first and the track's own after it, so the own one wins where both land in the same map.
void InstrumentsModel::restorePicks(const trell::InstMap::Plan& plan, const Picks& picks) {
    device.clear();
    track.clear();
    lapsed.clear();
    // Inside this method the name hides the constant keep.
    const auto keep = [&](const InstEntry& entry, const std::string& choice) {
        (recognised(entry, choice) ? track : lapsed)[entry.id] = choice;
    };
    for (const InstEntry& entry : plan) {
        const auto group = picks.device.find(groupKey(entry));
        // Tracks of one group come here with the same pair; insert leaves the first in place.
        if (group != picks.device.end() && recognised(entry, group->second)) device.insert(*group);
        // A track whose group is another now keeps the choice of its group as its own.
        const auto before = picks.groupOf.find(entry.id);
        // If a track was in group "a" with choice "x" and is now in group "b", "x" becomes its own
        // choice. If "a" was at its default, it has no entry in device and the track follows "b".
        if (before != picks.groupOf.end() && before->second != groupKey(entry)) {
            if (const auto chosen = picks.device.find(before->second); chosen != picks.device.end()) {
                keep(entry, chosen->second);
            }
        }
        for (const Choices* kept : {&picks.track, &picks.lapsed}) {
            if (const auto found = kept->find(entry.id); found != kept->end()) keep(entry, found->second);
        }
    }
}

// The id in the key gives each track without an instrument a group of its own, so a choice for one
// does not spread to the others.
std::string InstrumentsModel::groupKey(const InstEntry& entry) {
    return entry.source.empty() ? "track:" + entry.id : entry.source;
}

// The groups point into entries and must not be used once entries is reset or replaced.
std::vector<EntryGroup<InstEntry>> InstrumentsModel::groups() const {
    return groupsOf(entries, &InstrumentsModel::groupKey);
}

std::string InstrumentsModel::inherited(const InstEntry& entry) const {
    const auto found = device.find(groupKey(entry));
    return found == device.end() ? keep : found->second;
}

// A lapsed choice is not consulted here: the track shows what its group has until the choice is
// offered again.
std::string InstrumentsModel::chosen(const InstEntry& entry) const {
    const auto found = track.find(entry.id);
    return found == track.end() ? inherited(entry) : found->second;
}

std::string InstrumentsModel::label(const std::string& key, const InstEntry& entry) const {
    if (const InstOption* choice = option(entry, key)) return choice->label + (key == keep ? " (default)" : "");
    if (const auto plugin = std::ranges::find(plugins, key, &InstPlugin::key); plugin != plugins.end()) {
        return plugin->label;
    }
    return key;
}

// Vendors come in the order in which they first appear in plugins. The pointers lead into that
// list and end with it when restore replaces it.
std::vector<VendorPlugins> InstrumentsModel::vendors(trell::PluginFormat format) const {
    std::vector<VendorPlugins> vendors;
    for (const InstPlugin& plugin : plugins) {
        if (plugin.format != format) continue;
        auto vendor = std::ranges::find(vendors, plugin.vendor, &VendorPlugins::vendor);
        if (vendor == vendors.end()) vendor = vendors.insert(vendors.end(), {plugin.vendor, {}});
        vendor->plugins.push_back(&plugin);
    }
    return vendors;
}

std::string InstrumentsModel::note(const InstEntry& entry, const std::string& key) const {
    const bool empty = entry.sourceKind == SourceKind::empty;
    if (key == keep) {
        if (empty) return "Default: the track stays without an instrument.";
        // The plan is read with only replaceMissing set, so it does not know of the .exs option.
        // Where that option is on, the name of the default is swapped here.
        const bool exs = queue_.target() == DAWFormat::logic && queue_.options().logicExsSampler &&
                         entry.defaultLabel == trell::BuiltIn::row(trell::BuiltIn::Logic::quickSampler).name;
        const InstOption* keeping = option(entry, keep);
        std::string text = "Default: " + (exs ? std::string(trell::BuiltIn::row(trell::BuiltIn::Logic::sampler).name)
                                              : entry.defaultLabel);
        if (keeping && !keeping->note.empty()) text += ", " + keeping->note;
        return text;
    }
    if (key == trell::InstMap::drop) return "Left out of the converted song; it goes on the To Do list.";
    const std::string name = label(key, entry);
    if (empty) return name + " is added at its default sound.";
    return name + " is loaded at its default sound: no settings carry over. The original goes on the To Do list.";
}

// The default is stored as a missing entry, which keeps "keep" out of device and lets save forget
// the source.
void InstrumentsModel::chooseForGroup(const std::string& key, const std::string& choice) {
    if (choice == keep) {
        device.erase(key);
    } else {
        device[key] = choice;
    }
    Q_EMIT changed();
}

void InstrumentsModel::chooseForTrack(const InstEntry& entry, const std::string& choice) {
    // A lapsed choice left here would replace the new one in restorePicks once its option is back.
    lapsed.erase(entry.id);
    // With the group at "a", picking "a" removes the track's own entry and it follows the group
    // from then on. Picking keep is then stored, as it differs from the group.
    if (choice == inherited(entry)) {
        track.erase(entry.id);
    } else {
        track[entry.id] = choice;
    }
    Q_EMIT changed();
}

void InstrumentsModel::useDefaults() {
    device.clear();
    track.clear();
    lapsed.clear();
    Q_EMIT changed();
}

void InstrumentsModel::save() {
    if (!entries) return;
    // Starts from everything remembered for the target, so that sources which this song does not
    // use stay as they were.
    Choices remembered = queue_.instDevices(target);
    for (const EntryGroup<InstEntry>& group : groups()) {
        const std::string& source = group.entries.front()->source;
        if (!namesOneInstrument(source)) continue;
        if (const auto found = device.find(group.key); found != device.end()) {
            remembered[source] = found->second;
        } else {
            remembered.erase(source);
        }
    }
    queue_.setInstDevices(target, remembered);

    Choices own;
    for (const InstEntry& entry : *entries) {
        // The first case that fits wins. The choice of a group that is not remembered for other
        // songs is written out per track: a "sampler" group of three tracks set to "x" gives three
        // entries.
        if (const auto found = track.find(entry.id); found != track.end()) {
            own[entry.id] = found->second;
        } else if (!namesOneInstrument(entry.source) && device.contains(groupKey(entry))) {
            own[entry.id] = inherited(entry);
        } else if (const auto kept = lapsed.find(entry.id); kept != lapsed.end()) {
            own[entry.id] = kept->second;
        }
    }
    job->instTracks = std::move(own);
    // Set together with the map, because the ids in it are read back only for this target.
    job->instTarget = target;
    job->announce();
}

}  // namespace trellan
