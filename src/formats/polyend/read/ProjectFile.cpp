/*
 * Reads project.mt and the pattern files from raw bytes at fixed offsets, and brings data of older
 * format versions up to the current scales. parseProject checks the header, fills a Proj field by
 * field and converts the volumes last. loadPatterns then reads each pattern of the playlist once
 * through parsePattern, which needs both the project and the loaded instruments to convert old
 * steps. A damaged project throws, while a damaged pattern becomes an empty one and is noted in
 * Facts.
 */
#include "formats/polyend/read/ProjectFile.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "base/ConversionError.h"
#include "formats/polyend/format/Tables.h"
#include "formats/polyend/read/Folder.h"
#include "platform/FileSystem.h"

namespace trell::PolyendReader {
namespace {

namespace ProjectLayout {
inline constexpr int64_t version = 8;
inline constexpr int64_t playlist = 16;
inline constexpr int64_t playlistLength = 255;
inline constexpr int64_t rootNote = 279;
inline constexpr int64_t trackMutes = 300;
inline constexpr int64_t tempo = 448;
// Eight names of 21 bytes fill 1064 to 1231, right up to the track volumes.
inline constexpr int64_t trackNames = 1064;
inline constexpr int64_t trackNameWidth = 21;
inline constexpr int64_t trackVolumes = 1232;
inline constexpr int64_t reverbVolume = 1240;
inline constexpr int64_t delayVolume = 1241;
inline constexpr int64_t reverbMute = 1242;
inline constexpr int64_t delayMute = 1243;
inline constexpr int64_t midiChannels = 1277;
inline constexpr int64_t midiChannelSize = 16;
inline constexpr int64_t midiNames = 1539;
inline constexpr int64_t midiNameWidth = 8;
inline constexpr int64_t midiMutes = 1858;
inline constexpr int64_t synthPatches[] = {1884, 1948, 2012};
inline constexpr int64_t synthPatchWidth = 32;
inline constexpr int64_t trackCount = 2061;
}  // namespace ProjectLayout

namespace PatternLayout {
inline constexpr int64_t version = 8;
inline constexpr int64_t size = 12;
inline constexpr int64_t tracks = 28;
inline constexpr int64_t smallest = 28;
// The header's 28 bytes, 16 tracks of 128 eight-byte steps with a length byte each, and 4 bytes at
// the end: 28 + 16 * 1025 + 4.
inline constexpr int64_t largest = 16'432;
}  // namespace PatternLayout

// By the size field: bytes of a step and tracks in the file.
struct PatternShape {
    int stepBytes;
    int tracks;
};

// Gives none for a size that is not listed. The size field has to decide, not the file's length:
// 12332 is a listed size, but also the length of a 12336 file that lacks its last 4 bytes.
std::optional<PatternShape> shapeOf(int size) {
    static const std::map<int, PatternShape> sizes{{6184, {6, 8}}, {9260, {6, 12}},  {12336, {6, 16}},
                                                   {8232, {8, 8}}, {12332, {8, 12}}, {16432, {8, 16}}};
    const auto found = sizes.find(size);
    return found == sizes.end() ? std::nullopt : std::optional(found->second);
}

// Reads fields by offset. The byte readers return the fallback past the end of the file, so short
// files from older versions still load; word has no such check and needs both of its bytes
// present.
class Fields {
public:
    explicit Fields(ByteView bytes) : bytes_(bytes) {}

    int64_t size() const { return std::ssize(bytes_); }
    bool has(int64_t end) const { return size() >= end; }
    int byte(int64_t offset, int fallback) const { return offset < size() ? bytes_[offset] : fallback; }
    int signedByte(int64_t offset, int fallback) const {
        return offset < size() ? static_cast<int8_t>(bytes_[offset]) : fallback;
    }
    // Low byte first: 0x28 then 0x18 gives 6184.
    int word(int64_t offset) const { return bytes_[offset] | bytes_[offset + 1] << 8; }
    std::string text(int64_t offset, int64_t width) const { return str(bytes_, offset, width); }
    ByteView bytes() const { return bytes_; }

private:
    ByteView bytes_;
};

void readPlaylist(const Fields& file, Proj& project) {
    for (int64_t i = 0; i < ProjectLayout::playlistLength; ++i) {
        const int number = file.byte(ProjectLayout::playlist + i, 0);
        // Zero ends the list. Bytes past the end of the file read as zero too, so a short file
        // also stops here.
        if (number == 0) break;
        project.playlist.push_back(number);
    }
}

// The tempo is stored as the bits of a 32-bit float. Anything that is not finite or lies outside 4
// to 1000 gives 130.
double tempoOf(const Fields& file) {
    constexpr double fallback = 130;
    if (!file.has(ProjectLayout::tempo + 4)) return fallback;
    const auto bits = static_cast<uint32_t>(u32(file.bytes(), ProjectLayout::tempo, 0));
    const double tempo = std::bit_cast<float>(bits);
    return std::isfinite(tempo) && tempo >= 4 && tempo <= 1000 ? tempo : fallback;
}

void readMixer(const Fields& file, Proj& project) {
    for (int t = 0; t < 8; ++t) {
        project.trackMute[t] = file.byte(ProjectLayout::trackMutes + t, 0) != 0;
        project.trackVolume[t] = file.byte(ProjectLayout::trackVolumes + t, 100);
        // Before version 4 the name is not read, and an empty name gets a numbered one, so every
        // track ends up with a name.
        const std::string name = project.version >= 4
                                     ? file.text(ProjectLayout::trackNames + t * ProjectLayout::trackNameWidth,
                                                 ProjectLayout::trackNameWidth)
                                     : "";
        project.trackNames[t] = name.empty() ? fmt::format("Track {}", t + 1) : name;
    }
    project.reverbVolume = file.byte(ProjectLayout::reverbVolume, 100);
    project.delayVolume = file.byte(ProjectLayout::delayVolume, 100);
    project.reverbMute = file.byte(ProjectLayout::reverbMute, 0);
    project.delayMute = file.byte(ProjectLayout::delayMute, 0);
}

void readMIDI(const Fields& file, Proj& project) {
    for (int k = 0; k < 16; ++k) {
        Midi& midi = project.midi[k];
        // Before version 11 the file's settings are not used: instrument k simply gets channel k,
        // counted from 0.
        if (project.version < 11) {
            midi = {k, 127, 0};
            continue;
        }
        const int64_t at = ProjectLayout::midiChannels + k * ProjectLayout::midiChannelSize;
        // The mask keeps the channel within 0 to 15.
        midi = {file.byte(at, 0) & 0x0F, std::min(file.byte(at + 1, 127), 127), file.byte(at + 8, 0)};
    }
    for (int t = 0; t < 8; ++t) {
        const std::string name =
            project.version >= 16
                ? file.text(ProjectLayout::midiNames + t * ProjectLayout::midiNameWidth, ProjectLayout::midiNameWidth)
                : "";
        project.midiNames[t] = name.empty() ? fmt::format("MIDI {}", t + 1) : name;
        project.midiMute[t] = project.version >= 16 ? file.byte(ProjectLayout::midiMutes + t, 0) : 0;
    }
}

void readSynths(const Fields& file, Proj& project) {
    if (project.version < 16) return;
    for (int n = 0; n < 3; ++n) {
        const int64_t at = ProjectLayout::synthPatches[n];
        // The part must be present in full, 48 bytes, although only the first 32 are read as its
        // name. Otherwise it stays unset.
        if (file.has(at + 48)) project.synth[n] = SynthPart{file.text(at, ProjectLayout::synthPatchWidth)};
    }
}

// Converts in place, so it must run once, after readMixer. The steps build on each other and their
// order matters: a version 5 project goes through both volume conversions, a version 8 project
// only through the second, and from version 12 on only the cap remains.
void migrateVolumes(Proj& project) {
    const int v = project.version;
    const auto each = [&](auto change) {
        for (int& volume : project.trackVolume) volume = change(volume);
        project.reverbVolume = change(project.reverbVolume);
        project.delayVolume = change(project.delayVolume);
    };
    if (v <= 4) {
        each([](int) { return 100; });
        project.reverbMute = project.delayMute = 0;
    }
    if (v == 5) project.reverbMute = project.delayMute = 0;
    if (v <= 6) each(earlyProjectVolume);
    if (v <= 11) each(projectVolume);
    // Only the track volumes are capped; reverb and delay keep what the conversions gave.
    for (int& volume : project.trackVolume) volume = std::min(volume, 100);
}

// A note, volume or mm byte of 0xFF reads as -1, the same as a missing byte. Six-byte steps have
// no last two fields, so those keep the defaults of Step.
Step readStep(const Fields& file, int64_t at, int stepBytes) {
    Step step{.note = file.signedByte(at, -1),
              .inst = file.byte(at + 1, 0),
              .at = file.byte(at + 2, 0),
              .av = file.byte(at + 3, 0),
              .bt = file.byte(at + 4, 0),
              .bv = file.byte(at + 5, 0)};
    if (stepBytes == 8) {
        step.vol = file.signedByte(at + 6, -1);
        step.mm = file.signedByte(at + 7, -1);
    }
    return step;
}

// Updates the steps of older patterns in place. It touches only the sample tracks, and only steps
// within pattern.length, so the length must be set before the call.
void migrateSteps(Pat& pattern, int version, const Proj& project, const Slots& slots) {
    const auto volumeEffect = [](int& type, int& value, int (*table)(int)) {
        if (type == Effect::volume) value = table(value);
    };
    for (int t = 0; t < sampleTracks; ++t) {
        for (int i = 0; i < pattern.length; ++i) {
            Step& step = pattern.tracks[t][i];
            // Skips MIDI and synth instruments, and so keeps the index into slots within the 48
            // samples.
            if (step.inst > 47) continue;
            // A version 1 volume passes through both tables, this one first, since the second
            // works on its result.
            if (version <= 1) {
                volumeEffect(step.at, step.av, earlyInstrumentVolume);
                volumeEffect(step.bt, step.bv, earlyInstrumentVolume);
            }
            if (version <= 2 && step.note >= 0 && slots[step.inst] && slots[step.inst]->inst.mode == 5) {
                // Old beat slice notes were relative to the project's root note: note 60 with root
                // 48 becomes 24. Negative notes are left alone by the test above.
                step.note = std::clamp(step.note - project.rootNote + 12, 0, 127);
            }
            if (version <= 3) {
                volumeEffect(step.at, step.av, instrumentVolume);
                volumeEffect(step.bt, step.bv, instrumentVolume);
            }
        }
    }
}

}  // namespace

std::vector<Step> emptyTrack() { return std::vector<Step>(patternSteps); }

Proj parseProject(ByteView bytes) {
    if (std::ssize(bytes) > projectFileBytes) throw ConversionError("project.mt is too large", "PolyendReader-154");
    const Fields file(bytes);
    // The length test comes first, so the bytes read here and the version byte at 8 are sure to
    // exist.
    if (!file.has(16) || bytes[0] != 'M' || bytes[1] != 'T' || bytes[2] != 0 || bytes[3] != 0) {
        throw ConversionError("not a Polyend project (project.mt has no MT header)", "PolyendReader-152");
    }
    Proj project;
    project.version = bytes[ProjectLayout::version];
    readPlaylist(file, project);
    if (project.version >= 10 && file.has(ProjectLayout::rootNote + 1))
        project.rootNote = bytes[ProjectLayout::rootNote];
    project.tempo = tempoOf(file);
    readMixer(file, project);
    readMIDI(file, project);
    readSynths(file, project);
    if (project.version >= 18 && file.has(ProjectLayout::trackCount + 1)) {
        // The byte counts groups of four, less one: 0 gives 4 tracks, 1 gives 8, and 3 or more
        // gives 16.
        project.maxTracks = (std::min(int{bytes[ProjectLayout::trackCount]}, 3) + 1) * 4;
    }
    migrateVolumes(project);
    return project;
}

// Gives none when the size, the version and the step width do not fit together. A good pattern
// always has patternTracks tracks, with empty ones added where the file holds fewer.
std::optional<Pat> parsePattern(ByteView bytes, const Proj& project, const Slots& slots) {
    const Fields file(bytes);
    if (file.size() < PatternLayout::smallest || file.size() > PatternLayout::largest) return std::nullopt;
    const int version = bytes[PatternLayout::version];
    const int size = file.word(PatternLayout::size);
    const auto shape = shapeOf(size);
    // Versions below 6 use six-byte steps, later ones eight-byte steps; a mismatch would misread
    // every track.
    if (!shape || (shape->stepBytes == 6) != (version < 6)) return std::nullopt;
    // Up to version 5, a file may lack its last 4 bytes. The tracks end before them, so no step is
    // lost.
    if (file.size() != size && !(version <= 5 && file.size() == size - 4)) return std::nullopt;

    Pat pattern;
    const int64_t trackBytes = patternSteps * shape->stepBytes + 1;
    int lengthByte = 0;
    for (int j = 0; j < patternTracks; ++j) {
        if (j >= shape->tracks) {
            pattern.tracks.push_back(emptyTrack());
            continue;
        }
        const int64_t track = PatternLayout::tracks + j * trackBytes;
        // The first track's length byte holds for the whole pattern; those of the others are
        // skipped. It stores the last step's index, so 31 means 32 steps.
        if (j == 0) lengthByte = std::min(file.byte(track, 0), 127);
        std::vector<Step> steps;
        for (int i = 0; i < patternSteps; ++i)
            steps.push_back(readStep(file, track + 1 + i * shape->stepBytes, shape->stepBytes));
        pattern.tracks.push_back(std::move(steps));
    }
    pattern.length = lengthByte + 1;
    if (version <= 4) {
        for (int j = sampleTracks; j < patternTracks; ++j) pattern.tracks[j] = emptyTrack();
    }
    migrateSteps(pattern, version, project, slots);
    return pattern;
}

Patterns loadPatterns(const Path& folder, const Proj& project, const Slots& slots, Facts& facts) {
    const auto patternsFolder = entry(entries(folder), "patterns");
    const Entries listing = patternsFolder && isFolder(*patternsFolder) ? entries(*patternsFolder) : Entries();
    const Pat placeholder{32, std::vector<std::vector<Step>>(patternTracks, emptyTrack())};
    Patterns patterns;
    // The set removes repeats, so a pattern played five times is read, and reported if bad, only
    // once.
    for (const int number : std::set<int>(project.playlist.begin(), project.playlist.end())) {
        const auto file = entry(listing, fmt::format("pattern_{:02}.mtp", number));
        if (!file || !isRegularFile(*file)) {
            facts.missingPattern.push_back(number);
            // Every number in the playlist gets an entry, so a later lookup finds a pattern even
            // when its file is missing.
            patterns[number] = placeholder;
            continue;
        }
        std::optional<Pat> parsed;
        try {
            parsed = parsePattern(readBytes(*file, PatternLayout::largest), project, slots);
        } catch (const std::exception&) {
            // Unreadable: it plays empty, and the user is told.
        }
        if (!parsed) facts.badPattern.push_back(number);
        patterns[number] = parsed ? std::move(*parsed) : placeholder;
    }
    return patterns;
}

}  // namespace trell::PolyendReader
