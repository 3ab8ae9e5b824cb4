/*
 * Turns a built-in sampler into an AUSampler plug-in whose state is a preset that is given the
 * samples by their paths in the archive. The sampler's own sample is packaged first, then those of
 * its zones, and the preset is built from what succeeded. A sample that fails is told in the song;
 * for a zone's, the rest goes on.
 */
#include "formats/dawproject/write/SamplerDevice.h"

#include <fmt/core.h>

#include "devices/sampler/SamplerPreset.h"

namespace trell::DAWprojectWriter {

PluginPtr samplerDevice(const Plugin& plugin, const std::string& track, MediaFiles& media, Project& song) {
    const Sampler& sampler = *plugin.sampler;
    const auto unpackaged = [&](const Path& file) {
        // The address tells the cases apart, not the path: a zone that uses the same file as the
        // sampler is still told as a zone.
        const std::string warning =
            fmt::format("sampler on '{}': its sample {} could not be put into the archive, so {} left out", track,
                        fileName(file), &file == &sampler.file ? "the sampler is" : "that zone is");
        song.warnings.push_back(warning);
        Todo::add(song, Todo{.track = track,
                             .kind = "audio",
                             .what = fileName(file),
                             .problem = "a sample that could not be read, so it is not in the DAWproject",
                             .action = "Find the file (or a replacement) and load it into the sampler.",
                             .note = warning});
    };
    std::optional<Media> main;
    try {
        main = media.packaged(sampler.file);
    } catch (const std::exception&) {
        unpackaged(sampler.file);
        return nullptr;
    }
    SamplerPtr kept = sampler.copyOne();
    std::vector<SamplerPreset::SampleEntry> zoneFiles;
    for (const SampleZonePtr& zone : sampler.zones) {
        try {
            // Packaging comes first in the block: when it throws, neither zoneFiles nor
            // kept->zones has grown, so the entries added here stay paired.
            const Media packaged = media.packaged(zone->file);
            zoneFiles.push_back({packaged.zipPath, packaged.info.frames, std::nullopt});
            kept->zones.push_back(zone);
        } catch (const std::exception&) {
            unpackaged(zone->file);
        }
    }
    auto device = std::make_shared<Plugin>("AUSampler");
    device->format = PluginFormat::au;
    device->role = PluginRole::instrument;
    device->vendor = "Apple";
    device->pluginID = std::string(SamplerPreset::subtypeID);
    device->state =
        SamplerPreset::preset(*kept, {main->zipPath, main->info.frames, std::nullopt}, "AUSampler", zoneFiles);
    device->stateExt = ".aupreset";
    device->enabled = plugin.enabled;
    return device;
}

}  // namespace trell::DAWprojectWriter
