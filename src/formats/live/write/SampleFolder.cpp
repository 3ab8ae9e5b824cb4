#include "formats/live/write/SampleFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio/AudioIO.h"
#include "audio/Rex2.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "model/Plugin.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::AbletonWriter {
namespace {

constexpr std::string_view liveAudioExt[] = {"wav", "aif", "aiff", "flac", "mp3", "ogg"};

// A REX loop's copy, whose length Live counts by a rule of its own.
Sample placedLoop(const Path& source, const Path& destination) {
    copyToNewFile(source, destination);
    Sample placed;
    const std::optional<Rex2::Info> info = Rex2::readFile(destination);
    placed.rate = info && info->rate > 0 ? info->rate : 44100;
    if (info) {
        placed.frames = Rex2::liveFrames(*info);
        placed.duration = static_cast<double>(info->loopEnd - info->loopStart) / static_cast<double>(placed.rate);
    }
    return placed;
}

// A copy of a file that Live reads, else a 24-bit WAV rendering of it, with the length it has.
Sample placedAudio(const Path& source, const Path& destination, bool readable) {
    if (readable) {
        copyToNewFile(source, destination);
    } else {
        AudioIO::renderWAV(source, destination, {}, 24);
    }
    Sample placed;
    if (const auto probed = AudioIO::probe(destination)) {
        placed.frames = probed->frames;
        placed.rate = probed->sampleRate;
        placed.duration = probed->sampleRate >= 1 ? probed->duration() : 0;
    }
    return placed;
}

}  // namespace

int liveCRC(const Path& file) {
    Bytes bytes;
    try {
        bytes = readFileStart(file, 0x4000);
    } catch (const std::exception&) {
        return 0;
    }
    uint16_t crc = 0;
    for (const uint8_t byte : bytes) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x8005) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// Live follows a link named Samples to wherever it leads, but what is written there must stay out of packages and
// bundles, which the check of each file's path sees, and a link to nothing cannot be written through.
Path SampleFolder::importFolder() const {
    const Path samples = set_.parent_path() / "Samples";
    std::error_code error;
    if (std::filesystem::is_symlink(samples, error) && !std::filesystem::exists(samples, error)) {
        throw ConversionError("cannot write the samples: " + samples.string() + " is a link to something missing");
    }
    return samples / "Imported";
}

std::optional<std::string> SampleFolder::unreadableAudio(const Path& source) {
    const bool rex = std::ranges::find(rexExts, lowerExtension(source)) != std::end(rexExts);
    const bool isAudio = rex ? Rex2::readFile(source).has_value() : AudioIO::probe(source).has_value();
    if (isAudio) return std::nullopt;
    return "cannot read audio " + fileName(source);
}

Sample SampleFolder::place(const Path& source) {
    if (const auto found = placed_.find(source); found != placed_.end()) return found->second;
    // A song must not get any other file copied beside the set by naming it like a sample.
    if (const auto why = unreadableAudio(source)) throw ConversionError(*why);
    // Copies of one sound, as a tracker song often holds, are placed once.
    if (const Path original = identical_.original(source); original != source) {
        const Sample placed = place(original);
        placed_.emplace(source, placed);
        return placed;
    }
    const Path folder = importFolder();
    const std::string base = safeFileName(source.stem().string(), 80);
    const std::string sourceExt = source.extension().string().empty() ? "" : source.extension().string().substr(1);
    const std::string ext = lowerASCII(sourceExt);
    const bool rex = std::ranges::find(rexExts, ext) != std::end(rexExts);
    // Named by what it holds, so that Live reads it as what it is.
    const std::optional<std::string> content = rex ? std::nullopt : AudioIO::contentExtension(source);
    const bool readable = std::ranges::find(liveAudioExt, content.value_or(ext)) != std::end(liveAudioExt);
    const std::string placedExt = rex ? ext : !readable ? "wav" : content && *content != ext ? *content : sourceExt;
    Sample placed;
    const Path destination = names_.makeFile(folder, base, "." + placedExt, [&](const Path& at) {
        createFolders(folder);
        placed = rex ? placedLoop(source, at) : placedAudio(source, at, readable);
    });
    const std::string name = fileName(destination);
    const auto size = fileSize(destination);
    const auto modified = modificationTime(destination);
    if (!size || !modified)
        throw ConversionError("cannot read the placed sample's attributes: " + destination.string());
    placed.size = *size;
    placed.mtime = static_cast<int64_t>(std::trunc(*modified));
    placed.crc = liveCRC(destination);
    placed.abs = destination.string();
    placed.rel = "Samples/Imported/" + name;
    placed_.emplace(source, placed);
    ++files_;
    return placed;
}

}  // namespace trell::AbletonWriter
