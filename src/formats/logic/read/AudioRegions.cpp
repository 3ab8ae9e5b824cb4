/*
 * Turns the song's audio placements into clips on their tracks. One pass over the records indexes
 * the file and region records by number, and a placement is then matched with its track, its file
 * record and its region record, or skipped when one of them is absent. The recorded file name is
 * looked up first in the project's own places and then elsewhere, and the answer, found or not, is
 * kept by name for later placements. A file from elsewhere has to agree with what the project
 * recorded of it before a clip may use it.
 */
#include "formats/logic/read/AudioRegions.h"

#include <fmt/format.h>

#include "audio/AudioIO.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "files/Spotlight.h"
#include "formats/logic/format/Events.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

// A file on disk with its measurements. Where both beat fields are set, clipOf goes by loopBeats.
struct FoundAudio {
    Path file;
    AudioInfo info;
    std::optional<double> loopBeats;
    std::optional<std::vector<double>> beatTimes;
};

// File 3 and region 2 give "3:2".
std::string regionKey(int64_t file, int64_t region) { return std::to_string(file) + ":" + std::to_string(region); }

AudioClipPtr clipOf(const RecordView& region, const Placement& p, const FoundAudio& audio, const TempoMap& tempo,
                    const Color& trackColour) {
    // Record positions are in frames and clip source positions in seconds. The rate is that of the
    // file on disk, which measured() lets through only above zero.
    const double rate = audio.info.sampleRate;
    const double s0 = region.get(AudioRegion::sourceStart) / rate;
    const double s1 = s0 + region.get(AudioRegion::sampleLength) / rate;
    const double start = p.tick / Events::ticksPerBeat;
    double length = 0;
    bool follows = false;
    std::optional<std::vector<WarpMarker>> warps;
    // A file without frames is kept out of the loop branch, which divides by the file's duration.
    if (!audio.loopBeats || audio.info.frames < 1) {
        if (p.follows && audio.beatTimes) {
            AudioIO::WarpedSection section = AudioIO::beatWarps(*audio.beatTimes, s0, s1);
            length = section.beats;
            follows = true;
            warps = std::move(section.markers);
        } else {
            // The audio keeps its own speed here, so its length in beats depends on the tempo
            // under it. Going to seconds and back takes in tempo changes inside the clip; at a
            // steady 120 BPM, 3 seconds become 6 beats.
            length = tempo.s2b(tempo.b2s(start) + (s1 - s0)) - start;
        }
    } else {
        // The region gets its share of the loop's beats. In an 8-beat loop of 4 seconds, a region
        // from second 1 to second 3 is 2 * 8 / 4 = 4 beats long, and the markers tie beat 0 to
        // second 1 and beat 4 to second 3.
        length = (s1 - s0) * *audio.loopBeats / audio.info.duration();
        follows = true;
        warps = std::vector<WarpMarker>{{0, s0}, {length, s1}};
    }
    auto clip = std::make_shared<AudioClip>(start, length, audio.file);
    clip->srcStart = s0;
    clip->srcEnd = s1;
    clip->warps = std::move(warps);
    clip->followsTempo = follows;
    // A record that ends before the name field gives a clip without a name.
    clip->name =
        region.size() < AudioRegion::name ? "" : region.name(AudioRegion::name, region.get(AudioRegion::nameLength));
    clip->color = ownColour(region.tryGet(AudioRegion::colourIndex), trackColour);
    clip->transpose = p.params.transpose;
    // The fade fields are counted from where the block lies in this record. Without the block the
    // clip keeps its default fades.
    if (const auto fades = region.find(AudioRegion::fadeBlock)) {
        clip->fadeIn = region.get(AudioRegion::fadeIn + *fades) / rate;
        clip->fadeOut = region.get(AudioRegion::fadeOut + *fades) / rate;
    }
    return clip;
}

}  // namespace

// The result does not tell which step found the file. AudioFiles::find needs to know that, so it
// calls the two steps itself.
std::optional<Path> findAudio(const std::string& stored, const Path& package,
                              const std::vector<std::string>& metaPaths) {
    if (auto own = ownAudio(stored, package, metaPaths)) return own;
    return searchedAudio(stored, package);
}

std::optional<Path> ownAudio(const std::string& stored, const Path& package,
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
        // The list covers the whole project, so an entry counts only if its last component is the
        // wanted name.
        if (Path(path).is_absolute() && fileName(Path(path)) == name && isRegularFile(path)) return Path(path);
    }
    return std::nullopt;
}

std::optional<Path> searchedAudio(const std::string& stored, const Path& package) {
    const std::string name = lastComponent(stored);
    if (name.empty()) return std::nullopt;
    // The first folder with a regular file of that name wins, the shared one before the user's.
    for (const Path& loops : {Path("/Library/Audio/Apple Loops"), homeFolder() / "Library/Audio/Apple Loops"}) {
        std::vector<Path> found = Spotlight::filesNamed(name, loops);  // each folder is walked once
        std::erase_if(found, [](const Path& file) { return !isRegularFile(file); });
        if (!found.empty()) {
            // Several packs can hold a file of the same name. Taking the smallest path makes the
            // choice independent of the order in which the hits come.
            return *std::ranges::min_element(found, [](const Path& x, const Path& y) { return pathLess(x, y); });
        }
    }
    return Spotlight::find(name, std::nullopt, {}, package.parent_path());
}

namespace {

// The audio file records by file number, and the region records by file and region number.
struct AudioRecords {
    // The views borrow the records' bytes, so those must outlive this struct.
    std::map<int64_t, ByteView> files;
    std::map<std::string, ByteView> regions;
    std::map<int64_t, int64_t> played;  // by file number: the frames up to the end of its last region

    std::optional<ByteView> region(int64_t file, int64_t number) const {
        auto found = regions.find(regionKey(file, number));
        // A region number without a record of its own falls back to region 0 of the same file.
        if (found == regions.end()) found = regions.find(regionKey(file, 0));
        return found == regions.end() ? std::nullopt : std::optional(found->second);
    }
};

AudioRecords audioRecords(const std::vector<LRecord>& records) {
    AudioRecords audio;
    for (const LRecord& record : records) {
        if ((record.tag != Tag::audioRegion && record.tag != Tag::audioFile) || std::ssize(record.raw) < 16) continue;
        const RecordView view(record);
        if ((view.headerRef() & audioFileLowBits) != 0) continue;
        const int64_t number = view.sequenceNumber();
        if (record.tag == Tag::audioFile) {
            // Of two file records with one number the first stays, while a later region record
            // replaces an earlier one with the same key.
            audio.files.emplace(number, record.raw);
        } else if (const uint32_t sub = view.get(AudioRegion::subRef); (sub & audioRegionLowBits) == 0) {
            // The upper 16 bits are the region's number: 0x00020000 is region 2.
            audio.regions[regionKey(number, sub >> 16)] = record.raw;
            // Added in 64 bits, so that a large start and length do not wrap.
            const int64_t end = int64_t{view.get(AudioRegion::sourceStart)} + view.get(AudioRegion::sampleLength);
            audio.played[number] = std::max(audio.played[number], end);
        }
    }
    return audio;
}

std::string fileNameOf(const RecordView& file) {
    // The length counts UTF-16 units of two bytes, so 8 units take 16 bytes. A name that cannot be
    // decoded becomes empty.
    const int64_t units = file.get(AudioFile::fileNameLength);
    return fromUTF16LE(asText(file.bytes(AudioFile::fileName, AudioFile::fileName + 2 * units))).value_or("");
}

// What the project's record says of a file: its rate and length, where the record holds them, and the frames that
// its regions play.
struct RecordedAudio {
    std::optional<uint32_t> rate;
    std::optional<uint32_t> frames;
    int64_t played = 0;
};

RecordedAudio recordedAudio(const RecordView& file, int64_t played) {
    RecordedAudio recorded{.played = played};
    for (const std::string_view tag : {AudioFile::waveTag, AudioFile::aiffTag}) {
        // The search begins behind the header, whose bytes could otherwise match the tag. The
        // first tag found decides, and the fields are counted from it.
        const std::optional<int64_t> w = file.find(tag, RecordHeader::size);
        if (!w) continue;
        recorded.rate = file.tryGet(AudioFile::sampleRate + *w);
        recorded.frames = file.tryGet(AudioFile::frameCount + *w);
        break;
    }
    return recorded;
}

// Why a file found elsewhere is not the project's: its rate or its length differs from the record's, or it is
// shorter than its regions play.
std::optional<std::string> disagreement(const AudioInfo& info, const RecordedAudio& recorded) {
    // A recorded zero counts as not recorded, here and for the length below.
    if (recorded.rate && *recorded.rate > 0 && info.sampleRate != static_cast<int64_t>(*recorded.rate)) {
        return fmt::format("{} Hz where the project's record says {} Hz", info.sampleRate, *recorded.rate);
    }
    if (recorded.frames && *recorded.frames > 0 && info.frames != *recorded.frames) {
        return fmt::format("{} frames where the project's record says {}", info.frames, *recorded.frames);
    }
    // This holds even where the record has no length: a region of 88200 frames from frame 44100
    // needs a file of at least 132300.
    if (info.frames < recorded.played) {
        return fmt::format("{} frames where its regions play {}", info.frames, recorded.played);
    }
    return std::nullopt;
}

// Each file found and measured once; a missing one is said once.
class AudioFiles {
public:
    AudioFiles(const AudioInput& input, Project& song) : input_(input), song_(song) {}

    struct Lookup {
        std::optional<FoundAudio> found;
        std::string missing;  // why there is none
    };

    // The returned reference stays valid while further names are added, because a std::map does
    // not move its entries.
    const Lookup& find(const std::string& name, const RecordedAudio& recorded) {
        if (const auto cached = cache_.find(name); cached != cache_.end()) return cached->second;
        Lookup lookup;
        lookup.missing = "audio file not found: " + name;
        if (const auto own = ownAudio(name, input_.package, input_.metaPaths)) {
            // The project's own file is taken without comparison with the record. If it cannot be
            // measured, no search elsewhere follows.
            lookup.found = measured(*own);
        } else if (const auto elsewhere = searchedAudio(name, input_.package)) {
            lookup.found = measured(*elsewhere);
            if (lookup.found) {
                if (const auto differs = disagreement(lookup.found->info, recorded)) {
                    lookup.missing += fmt::format(
                        " (looked in the package, at the paths the project lists, in the Apple Loops folders and "
                        "around the package; the file of that name at '{}' has {})",
                        elsewhere->string(), *differs);
                    lookup.found.reset();
                }
            }
        }
        if (!lookup.found) song_.warnings.push_back(lookup.missing);
        return cache_.emplace(name, std::move(lookup)).first->second;
    }

private:
    static std::optional<FoundAudio> measured(const Path& path) {
        const auto info = AudioIO::probe(path);
        // An unreadable file or one without a rate counts as missing, which keeps clipOf from
        // dividing by zero.
        if (!info || info->sampleRate <= 0) return std::nullopt;
        return FoundAudio{path, *info, AudioIO::appleLoopBeats(path), AudioIO::smartTempoBeats(path)};
    }

    const AudioInput& input_;
    Project& song_;
    std::map<std::string, Lookup> cache_;
};

}  // namespace

void readAudioRegions(const std::vector<LRecord>& records, const AudioInput& input, Project& song) {
    const AudioRecords audio = audioRecords(records);
    AudioFiles files(input, song);
    for (const Placement& p : input.placements) {
        if (p.marker != PlacementEvent::audioRegion || input.takeFolders.contains(p.seq)) continue;
        const auto track = input.rowTracks.find(p.track);
        const auto file = audio.files.find(p.regionIndex);
        if (track == input.rowTracks.end() || file == audio.files.end()) continue;
        const std::optional<ByteView> region = audio.region(p.regionIndex, p.k);
        if (!region) continue;
        const RecordView fileRecord(file->second);
        const std::string name = fileNameOf(fileRecord);
        const auto played = audio.played.find(p.regionIndex);
        const AudioFiles::Lookup& lookup =
            files.find(name, recordedAudio(fileRecord, played == audio.played.end() ? 0 : played->second));
        if (!lookup.found) {
            // Noted for every placement that lacks its audio, whereas the warning in find() comes
            // once per name.
            Todo::audioMissing(song, track->second->name, name, lookup.missing);
            continue;
        }
        track->second->audioClips.push_back(
            clipOf(RecordView(*region), p, *lookup.found, input.tempo, track->second->color));
    }
}

}  // namespace trell::LogicRead
