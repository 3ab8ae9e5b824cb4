#include "formats/logic/read/AudioRegions.h"

#include "audio/AudioIO.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "files/Spotlight.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/read/FileSearch.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

struct FoundAudio {
    Path file;
    AudioInfo info;
    std::optional<double> loopBeats;
    std::optional<std::vector<double>> beatTimes;
};

std::string regionKey(int64_t file, int64_t region) { return std::to_string(file) + ":" + std::to_string(region); }

AudioClipPtr clipOf(const RecordView& region, const Placement& p, const FoundAudio& audio, const TempoMap& tempo,
                    const Color& trackColour) {
    const double rate = audio.info.sampleRate;
    const double s0 = region.get(AudioRegion::sourceStart) / rate;
    const double s1 = s0 + region.get(AudioRegion::sampleLength) / rate;
    const double start = static_cast<double>(p.tick) / Events::ticksPerBeat;
    double length = 0;
    bool follows = false;
    std::optional<std::vector<WarpMarker>> warps;
    if (!audio.loopBeats || audio.info.frames < 1) {
        if (p.follows && audio.beatTimes) {
            AudioIO::WarpedSection section = AudioIO::beatWarps(*audio.beatTimes, s0, s1);
            length = section.beats;
            follows = true;
            warps = std::move(section.markers);
        } else {
            length = tempo.s2b(tempo.b2s(start) + (s1 - s0)) - start;
        }
    } else {
        length = (s1 - s0) * *audio.loopBeats / audio.info.duration();
        follows = true;
        warps = std::vector<WarpMarker>{{0, s0}, {length, s1}};
    }
    auto clip = std::make_shared<AudioClip>(start, length, audio.file);
    clip->srcStart = s0;
    clip->srcEnd = s1;
    clip->warps = std::move(warps);
    clip->followsTempo = follows;
    clip->name =
        region.size() < AudioRegion::name ? "" : region.latin1(AudioRegion::name, region.get(AudioRegion::nameLength));
    clip->color = ownColour(region.tryGet(AudioRegion::colourIndex), trackColour);
    if (const auto fades = region.find(AudioRegion::fadeBlock)) {
        clip->fadeIn = region.get(AudioRegion::fadeIn + *fades) / rate;
        clip->fadeOut = region.get(AudioRegion::fadeOut + *fades) / rate;
    }
    return clip;
}

}  // namespace

std::optional<Path> findAudio(const std::string& stored, const Path& package,
                              const std::vector<std::string>& metaPaths) {
    // A name from the song never leaves the folder it is joined to.
    const std::string name = lastComponent(stored);
    if (name.empty()) return std::nullopt;
    for (const Path& candidate : {package / "Media" / "Audio Files" / name, package / "Media" / name}) {
        if (isRegularFile(candidate)) return candidate;
    }
    // The metadata's absolute paths are the user's own folders. A relative one would count from wherever the program
    // runs, and the package's own folders are looked in above.
    for (const std::string& path : metaPaths) {
        if (Path(path).is_absolute() && fileName(Path(path)) == name && isRegularFile(path)) return Path(path);
    }
    for (const Path& loops : {Path("/Library/Audio/Apple Loops"), homeFolder() / "Library/Audio/Apple Loops"}) {
        std::vector<Path> found = Spotlight::filesNamed(name, loops);  // each folder is walked once
        std::erase_if(found, [](const Path& file) { return !isRegularFile(file); });
        if (!found.empty()) {
            return *std::ranges::min_element(found, [](const Path& x, const Path& y) { return pathLess(x, y); });
        }
    }
    return Spotlight::find(name, std::nullopt, {}, package.parent_path());
}

void readAudioRegions(const std::vector<LRecord>& records, const AudioInput& input, Project& song) {
    std::map<int64_t, ByteView> files;
    std::map<std::string, ByteView> regions;
    for (const LRecord& record : records) {
        if ((record.tag != Tag::audioRegion && record.tag != Tag::audioFile) || std::ssize(record.raw) < 16) continue;
        const RecordView view(record);
        if ((view.headerRef() & audioFileLowBits) != 0) continue;
        const int64_t number = view.sequenceNumber();
        if (record.tag == Tag::audioFile) {
            files.emplace(number, record.raw);
        } else if (const uint32_t sub = view.get(AudioRegion::subRef); (sub & audioRegionLowBits) == 0) {
            regions[regionKey(number, sub >> 16)] = record.raw;
        }
    }
    std::map<std::string, std::optional<FoundAudio>> cache;
    for (const Placement& p : input.placements) {
        if (p.marker != PlacementEvent::audioRegion || input.takeFolders.contains(p.seq)) continue;
        const auto track = input.rowTracks.find(p.track);
        const auto file = files.find(p.regionIndex);
        if (track == input.rowTracks.end() || file == files.end()) continue;
        auto region = regions.find(regionKey(p.regionIndex, p.k));
        if (region == regions.end()) region = regions.find(regionKey(p.regionIndex, 0));
        if (region == regions.end()) continue;

        const RecordView fileRecord(file->second);
        const int64_t units = fileRecord.get(AudioFile::fileNameLength);
        const std::string name =
            fromUTF16LE(asText(fileRecord.bytes(AudioFile::fileName, AudioFile::fileName + 2 * units))).value_or("");
        auto cached = cache.find(name);
        if (cached == cache.end()) {
            std::optional<FoundAudio> found;
            if (const auto path = findAudio(name, input.package, input.metaPaths)) {
                if (const auto info = AudioIO::probe(*path); info && info->sampleRate > 0) {
                    found = FoundAudio{*path, *info, AudioIO::appleLoopBeats(*path), AudioIO::smartTempoBeats(*path)};
                }
            }
            if (!found) song.warnings.push_back("audio file not found: " + name);
            cached = cache.emplace(name, std::move(found)).first;
        }
        if (!cached->second) {
            Todo::audioMissing(song, track->second->name, name, "audio file not found: " + name);
            continue;
        }
        track->second->audioClips.push_back(
            clipOf(RecordView(region->second), p, *cached->second, input.tempo, track->second->color));
    }
}

}  // namespace trell::LogicRead
