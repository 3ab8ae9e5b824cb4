/*
 * Replaces the saved state of sampler plugins with samplers the model can play. For each such
 * plugin on the master and track channels, the instrument is found, parsed, planned into zones and
 * checked, and a sample file is located for every planned zone. Any step that fails gives a note
 * instead of a sampler, which becomes a warning on the song, and the plugin stays without its
 * settings. Quick Sampler states take a separate reader but share the handling of the result.
 */
#include "formats/logic/read/Samplers.h"

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "devices/sampler/Exs.h"
#include "devices/sampler/QuickSampler.h"
#include "files/FileNames.h"
#include "formats/logic/format/SamplerIDs.h"
#include "formats/logic/read/FileSearch.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::LogicRead {

namespace {

// Counted on all zones of the instrument, before planning drops any: 128 pass, 129 are refused.
constexpr int64_t mostZones = 128;

// Serves as a comparison key: two zones agree on all four settings exactly when their strings are
// equal.
std::string flags(const Exs::Zone& zone) {
    const auto word = [](bool on) { return on ? "true" : "false"; };
    return fmt::format("{} {} {} {}", word(zone.loop), word(zone.oneShot), word(zone.reverse), word(zone.pitch));
}

// Looks in the state itself first, then in the package, then in the user and system libraries.
// `note` is set only when nothing is returned. `name` joins a folder, so the caller passes a bare
// file name.
std::optional<Bytes> instrumentBytes(const Path& package, ByteView state, const std::string& name, std::string& note) {
    if (auto embedded = Exs::stateEmbedded(state)) return embedded;
    std::optional<Path> file = package / "Media/Sampler Instruments" / name;
    if (!pathExists(*file)) file = libraryExs(name);
    if (!file || !pathExists(*file)) {
        note = fmt::format("instrument '{}' not found", name);
        return std::nullopt;
    }
    try {
        return readFile(*file);
    } catch (const std::exception&) {
        note = fmt::format("instrument '{}' not readable", name);
        return std::nullopt;
    }
}

}  // namespace

// The folders are scanned on the first call and the index is kept for the life of the process, so
// instruments installed later are not seen. The lock covers both the building and the lookup.
std::optional<Path> libraryExs(const std::string& name) {
    static std::mutex libraryLock;
    static std::optional<std::map<std::string, Path>> libraryIndex;
    const std::scoped_lock lock(libraryLock);
    if (!libraryIndex) {
        libraryIndex.emplace();
        for (const Path& root : {homeFolder() / "Music/Audio Music Apps/Sampler Instruments",
                                 Path("/Library/Application Support/Logic/Sampler Instruments")}) {
            for (const Path& file : filesNamed(root, [](const std::string& each) { return each.ends_with(".exs"); })) {
                // The first file with a name stays, so the home folder, scanned first, wins over
                // the system one. Names match exactly, with their .exs ending.
                libraryIndex->emplace(fileName(file), file);
            }
        }
    }
    const auto found = libraryIndex->find(name);
    return found == libraryIndex->end() ? std::nullopt : std::optional(found->second);
}

// Why the instrument's planned zones cannot play as one sampler, or nothing when they can.
std::optional<std::string> unplayable(const std::string& name, const Exs::Instrument& instrument,
                                      const Exs::ZonePlan& plan) {
    if (!plan.note.empty()) return fmt::format("instrument '{}': {}", name, plan.note);
    if (plan.zones.empty()) return fmt::format("instrument '{}' has no zone that plays", name);
    // One sampler carries one set of these settings. A looped zone beside an unlooped one makes
    // two signatures, and the instrument is refused rather than played partly wrong.
    std::set<std::string> signatures;
    for (const Exs::PlanZone& zone : plan.zones) signatures.insert(flags(instrument.zones.at(zone.index)));
    if (signatures.size() > 1) {
        return fmt::format("instrument '{}' has {} zones with different loop / one-shot / reverse / pitch settings",
                           name, plan.zones.size());
    }
    return std::nullopt;
}

// The sample of each planned zone: in the instrument's own folder of Media/Samples, anywhere below it, or in the
// folder the instrument recorded. Fills `files`, or gives why a sample is missing.
std::optional<std::string> zoneFiles(const Path& package, const std::string& name, const Exs::Instrument& instrument,
                                     const Exs::ZonePlan& plan, std::vector<Path>& files) {
    const std::string stem = fileStem(Path(name));
    const Path base = package / "Media/Samples";
    // Listing the whole samples folder is costly, so it waits until a sample is not in the
    // instrument's own folder and is then reused for the remaining zones.
    std::optional<std::vector<Path>> listing;
    for (const Exs::PlanZone& zone : plan.zones) {
        const int64_t index = instrument.zones.at(zone.index).sample;
        if (index < 0) return fmt::format("instrument '{}' has a zone without a sample", name);
        // An index past the end takes the last sample: 5 among 3 samples gives number 2. The
        // subtraction needs a non-empty list, which samplerOf checks before calling.
        const Exs::SampleRef& sample =
            instrument.samples[std::min<size_t>(static_cast<size_t>(index), instrument.samples.size() - 1)];
        const std::string file = lastComponent(sample.file);
        std::optional<Path> chosen;
        if (!file.empty()) {
            if (const Path own = base / stem / file; isRegularFile(own)) {
                chosen = own;
            } else {
                if (!listing) listing = filesNamed(base, [](const std::string&) { return true; });
                // The first file of that name in the listing is taken, whichever subfolder holds
                // it.
                const auto deeper = std::ranges::find(*listing, file, [](const Path& each) { return fileName(each); });
                if (deeper != listing->end()) {
                    chosen = *deeper;
                } else if (!sample.folder.empty() && isRegularFile(Path(sample.folder) / file)) {
                    chosen = Path(sample.folder) / file;
                }
            }
        }
        if (!chosen) return fmt::format("sample '{}' of '{}' not found", sample.file, name);
        // One file is added per planned zone, in plan order, so the two lists stay parallel. The
        // builder is handed both.
        files.push_back(*chosen);
    }
    return std::nullopt;
}

// Each check guards a later step: zones and samples must exist before planning, and the plan must
// hold a zone before its front is taken. On refusal the sampler is null and the note says why.
SamplerRead samplerOf(const Path& package, ByteView state) {
    const std::optional<Exs::StatePairs> pairs = Exs::statePairs(state);
    if (!pairs || pairs->exsFile.empty()) return {nullptr, "no instrument named"};
    // The name joins folders below: only its last component counts.
    const std::string name = lastComponent(pairs->exsFile);
    if (name.empty()) return {nullptr, "no instrument named"};
    std::string note;
    const std::optional<Bytes> exs = instrumentBytes(package, state, name, note);
    if (!exs) return {nullptr, note};
    Exs::Instrument instrument;
    try {
        instrument = Exs::read(*exs);
    } catch (const std::exception& error) {
        return {nullptr, fmt::format("instrument '{}' not readable ({}, code {})", name, error.what(),
                                     ConversionError::codeOf(error))};
    }
    if (instrument.zones.empty() || instrument.samples.empty()) {
        return {nullptr, fmt::format("instrument '{}' has no zones", name)};
    }
    if (std::ssize(instrument.zones) > mostZones) {
        return {nullptr, fmt::format("instrument '{}' has {} zones", name, instrument.zones.size())};
    }
    // Groups only refine the zones. If they cannot be read, the plan is made without them instead
    // of losing the instrument.
    std::vector<Exs::Group> groups;
    try {
        groups = Exs::readGroups(*exs);
    } catch (const std::exception&) {
        groups.clear();
    }
    const Exs::ZonePlan plan = Exs::zonePlan(instrument.zones, groups);
    if (auto why = unplayable(name, instrument, plan)) return {nullptr, std::move(*why)};
    std::vector<Path> files;
    if (auto why = zoneFiles(package, name, instrument, plan, files)) return {nullptr, std::move(*why)};
    // Decided by the zones in the instrument, not in the plan: one with two zones of which a
    // single one plays takes the general path below.
    if (instrument.zones.size() == 1) {
        SamplerPtr sampler = Exs::sampler(*exs, files.front(), pairs->params, 0);
        if (sampler) {
            // The zone's level and ranges, as its group narrows them: the one-zone builder leaves them to the plan.
            const Exs::PlanZone& zone = plan.zones.front();
            // Zone volume and pan are added to what the sampler already has. The pan is held in
            // range, so 0.8 plus 0.5 gives 1.0.
            sampler->volume += zone.volume;
            sampler->pan = std::clamp(sampler->pan + zone.pan, -1.0, 1.0);
            sampler->keyLo = zone.keyLo;
            sampler->keyHi = zone.keyHi;
            sampler->velLo = zone.velLo;
            sampler->velHi = zone.velHi;
        }
        return {sampler, ""};
    }
    return {Exs::sampler(*exs, files, pairs->params, plan.zones), ""};
}

void readSamplers(Project& song, const Path& packagePath) {
    // Resolves links in the package path. If that fails, the path is used as given.
    std::error_code failed;
    Path package = std::filesystem::canonical(packagePath, failed);
    if (failed) package = packagePath;
    const std::vector<TrackPtr> tracks = song.allTracks();
    std::vector<ChannelPtr> channels{song.master};
    for (const TrackPtr& track : tracks) channels.push_back(track->channel);
    std::set<Serial> handled;
    for (const ChannelPtr& channel : channels) {
        std::vector<PluginPtr> emptyQuickSamplers;
        for (const PluginPtr& plugin : channel->plugins) {
            const bool quick = plugin->pluginID == Logic::quickSamplerID;
            // The serial is entered last, only for sampler plugins that have a state. One reached
            // through two channels is read once.
            if ((plugin->pluginID != Logic::samplerID && !quick) || !plugin->state ||
                !handled.insert(plugin->serial()).second) {
                continue;
            }
            SamplerRead read;
            if (quick) {
                QuickSampler::Read quickRead = QuickSampler::samplerOf(package, *plugin->state);
                read = {std::move(quickRead.sampler), std::move(quickRead.note)};
            } else {
                read = samplerOf(package, *plugin->state);
            }
            // The state is dropped whether or not reading worked. Both readers work on these
            // bytes, so this must come after them.
            plugin->state.reset();
            if (read.sampler) {
                plugin->sampler = std::move(read.sampler);
            } else if (quick && read.note.empty()) {
                // No sampler and no note means a Quick Sampler with nothing loaded. It is removed
                // from the channel without a warning, but only after the loop, since erasing here
                // would upset the iteration over the plugins.
                emptyQuickSamplers.push_back(plugin);
            } else {
                // A channel that belongs to no track is the master, named "Stereo Out" in the
                // warning.
                const auto owner = std::ranges::find(tracks, channel, &Track::channel);
                song.warnings.push_back(fmt::format("{} on '{}' read without its settings: {}", plugin->name,
                                                    owner == tracks.end() ? "Stereo Out" : (*owner)->name, read.note));
            }
        }
        for (const PluginPtr& gone : emptyQuickSamplers) std::erase(channel->plugins, gone);
    }
}

}  // namespace trell::LogicRead
