#include "formats/logic/write/SamplerInstruments.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "audio/AudioIO.h"
#include "base/Text.h"
#include "devices/sampler/Exs.h"
#include "devices/sampler/QuickSampler.h"
#include "files/FileNames.h"
#include "files/IdenticalFiles.h"
#include "formats/logic/format/SamplerIDs.h"
#include "model/BuiltInDevices.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Unicode.h"

namespace trell::Logic {
namespace {

constexpr size_t stemLength = 30;        // of the project's name in an instrument's
constexpr size_t trackLength = 24;       // of the track's
constexpr size_t instrumentLength = 52;  // of the whole
constexpr size_t sampleLength = 50;

bool coversEverything(const Sampler& sampler) {
    return sampler.keyLo <= 0 && sampler.keyHi >= 127 && sampler.velLo <= 1 && sampler.velHi >= 127;
}

PluginPtr logicInstrument(std::string name, std::string identifier, Bytes state, std::string preset, bool enabled) {
    auto plugin = std::make_shared<Plugin>(std::move(name));
    plugin->format = PluginFormat::native;
    plugin->role = PluginRole::instrument;
    plugin->vendor = "Apple";
    plugin->pluginID = std::move(identifier);
    plugin->state = std::move(state);
    plugin->stateExt = ".pst";
    plugin->presetName = std::move(preset);
    plugin->sourceApp = "Logic Pro";
    plugin->enabled = enabled;
    return plugin;
}

struct StagedSample {
    std::string name;
    std::string listed;  // its path in the package's "Media" folder
    Path path;
    Exs::WavInfo wav;
};

// Names are unique across the whole package, and without regard to case: the Mac's file systems ignore it, and a
// sample that took another's name would play in its place. A sound is stored once, in the folder of the first
// sampler that plays it; every other sampler names it, and finds it by that name under "Media/Samples", as an
// instrument finds samples that lie outside its own folder.
class SamplerWriter {
public:
    SamplerWriter(const SamplerRequest& request, SamplerFiles& files)
        : request_(request), files_(files), stem_(safeFileName(fileStem(request.output), stemLength)) {}

    // The plug-in that plays the sampler, or none when it is left out.
    PluginPtr write(const std::string& track, const Plugin& plugin) {
        const std::string instrument = instrumentName(track);
        const bool quick = playsQuick(track, *plugin.sampler);
        const std::string folder = quick ? std::string(QuickSampler::sampleFolder) : instrument;
        const std::optional<Staged> staged = stageSamples(track, plugin, folder, quick);
        if (!staged) return nullptr;
        ++files_.count;
        return quick ? quickSampler(plugin, *staged) : exsSampler(plugin, instrument, *staged);
    }

private:
    std::string instrumentName(const std::string& track) {
        std::string name = asciiName(fmt::format("{} - {}", stem_, safeFileName(track, trackLength)));
        name = trimmed(name.substr(0, std::min(name.size(), instrumentLength)), " ");
        return instruments_.claim(name);
    }

    // The Quick Sampler plays one sample over every key, and loops in its Classic mode only.
    bool playsQuick(const std::string& track, const Sampler& sampler) const {
        if (!request_.quick) return false;
        if (!sampler.zones.empty()) {
            request_.warn(fmt::format("sampler on '{}' with {} samples{} written as Logic's Sampler (.exs): the Quick "
                                      "Sampler plays one sample over every key",
                                      track, sampler.zones.size() + 1,
                                      coversEverything(sampler) ? "" : " (key / velocity ranges)"));
            return false;
        }
        if (!coversEverything(sampler)) return false;
        if (sampler.loop && !sampler.gated) {
            request_.warn(fmt::format("one-shot sampler with a loop on '{}' written as Logic's Sampler (.exs): the "
                                      "Quick Sampler loops in its Classic mode only",
                                      track));
            return false;
        }
        return true;
    }

    // The sampler's own sample, then each zone's; none when one cannot be read or does not read back, and then nothing
    // that this sampler stored stays. A sound stored before, by this sampler or an earlier one, is named again.
    struct Staged {
        std::vector<StagedSample> samples;  // the sampler's own, then each zone's
        std::vector<std::string> stored;    // what this sampler stored, in the order it did
    };
    std::optional<Staged> stageSamples(const std::string& track, const Plugin& plugin, const std::string& folder,
                                       bool quick) {
        const Path folderPath = request_.stage / "Media/Samples" / folder;
        std::vector<Path> files{plugin.sampler->file};
        for (const SampleZonePtr& zone : plugin.sampler->zones) files.push_back(zone->file);
        std::vector<StagedSample> staged;
        std::vector<std::string> storedNow;
        std::map<Path, StagedSample> storedHere;
        for (const Path& file : files) {
            const Path original = identical_.original(file);
            if (const auto earlier = stored_.find(original); earlier != stored_.end()) {
                staged.push_back(earlier->second);
                continue;
            }
            if (const auto here = storedHere.find(original); here != storedHere.end()) {
                staged.push_back(here->second);
                continue;
            }
            // A name cut after a space would lose it when read and written again, and take another name then.
            const std::string stem = trimmed(safeFileName(asciiName(fileStem(file)), sampleLength), " ");
            StagedSample sample{samples_.claim(stem, ".wav"), {}, {}, {}};
            sample.listed = fmt::format("Samples/{}/{}", folder, sample.name);
            sample.path = folderPath / sample.name;
            createFolders(folderPath);
            try {
                stage(file, sample.path);
                const MappedFile written(sample.path);
                sample.wav = Exs::wavInfo(written.bytes());
                if (sample.wav.isCut) {
                    request_.warn(fmt::format("sampler on '{}': the sample '{}' ends before its stated length; only "
                                              "the frames it holds are played",
                                              track, fileName(file)));
                }
            } catch (const WriteFailure&) {
                throw;
            } catch (const std::exception& error) {
                const std::string warning = fmt::format("sampler on '{}' not written: {}", track, error.what());
                request_.warn(warning);
                if (request_.lose) request_.lose(track, plugin, fmt::format("not written: {}", error.what()), warning);
                std::error_code ignored;
                if (quick) {
                    for (const auto& [source, each] : storedHere) std::filesystem::remove(each.path, ignored);
                    std::filesystem::remove(sample.path, ignored);
                } else {
                    std::filesystem::remove_all(folderPath, ignored);
                }
                return std::nullopt;
            }
            storedHere.emplace(original, sample);
            storedNow.push_back(sample.listed);
            staged.push_back(std::move(sample));
        }
        for (const auto& [source, sample] : storedHere) stored_.emplace(source, sample);
        return Staged{std::move(staged), std::move(storedNow)};
    }

    // A WAV file as it is; anything else as 24-bit WAV at its own rate.
    static void stage(const Path& source, const Path& target) {
        if (lowerExtension(source) == "wav") {
            copyToNewFile(source, target);
        } else {
            AudioIO::renderWAV(source, target, {}, 24);
        }
    }

    PluginPtr quickSampler(const Plugin& plugin, const Staged& staged) {
        const StagedSample& sample = staged.samples.front();
        std::ranges::copy(staged.stored, std::back_inserter(files_.quickFiles));
        return logicInstrument(std::string(BuiltIn::row(BuiltIn::Logic::quickSampler).name),
                               std::string(quickSamplerID),
                               QuickSampler::stateBytes(*plugin.sampler, sample.name, sample.wav), "", plugin.enabled);
    }

    PluginPtr exsSampler(const Plugin& plugin, const std::string& instrument, const Staged& staged) {
        const Sampler& sampler = *plugin.sampler;
        const Path folder = request_.stage / "Media/Sampler Instruments";
        createFolders(folder);
        std::vector<Exs::ZoneFile> zones;
        const std::vector<StagedSample>& samples = staged.samples;
        for (size_t i = 1; i < samples.size(); ++i) zones.push_back({samples[i].name, samples[i].wav});
        const std::string file = instrument + ".exs";
        writeNewFile(folder / file,
                     Exs::exsBytes(sampler, instrument, samples.front().name, samples.front().wav, "", zones));
        files_.exsFiles.push_back("Sampler Instruments/" + file);
        std::ranges::copy(staged.stored, std::back_inserter(files_.exsFiles));
        return logicInstrument(std::string(BuiltIn::row(BuiltIn::Logic::sampler).name), std::string(samplerID),
                               Exs::pluginState(sampler, file), file, plugin.enabled);
    }

    const SamplerRequest& request_;
    SamplerFiles& files_;
    const std::string stem_;
    UniqueNames instruments_, samples_;
    IdenticalFiles identical_;
    std::map<Path, StagedSample> stored_;  // by the first source of each sound, of the samplers written
};

}  // namespace

std::string asciiName(std::string_view text) {
    std::string name;
    for (const char32_t scalar : decodeUTF8(Unicode::latinASCII(text)))
        name += scalar < 0x80 ? static_cast<char>(scalar) : '_';
    return name;
}

SamplerFiles samplerChannels(const NamedChannels& tracks, const std::set<std::string>& instrumentTracks,
                             const SamplerRequest& request) {
    SamplerFiles files;
    SamplerWriter writer(request, files);
    for (const auto& [name, channel] : tracks) {
        if (std::ranges::none_of(channel->plugins, [](const PluginPtr& plugin) { return bool(plugin->sampler); })) {
            files.tracks.emplace_back(name, channel);
            continue;
        }
        auto written = std::make_shared<Channel>();
        for (const PluginPtr& plugin : channel->plugins) {
            if (!plugin->sampler) {
                written->plugins.push_back(plugin);
            } else if (!instrumentTracks.contains(name)) {
                const std::string warning =
                    fmt::format("sampler on '{}' not written: Logic plays instruments on instrument tracks only", name);
                request.warn(warning);
                if (request.lose)
                    request.lose(name, *plugin, "not written: Logic plays instruments on instrument tracks only",
                                 warning);
            } else if (PluginPtr logic = writer.write(name, *plugin)) {
                written->plugins.push_back(std::move(logic));
            }
        }
        files.tracks.emplace_back(name, std::move(written));
    }
    return files;
}

}  // namespace trell::Logic
