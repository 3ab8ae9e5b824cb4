// Projects the writer makes hold what projects saved by Logic hold, record by record: the kinds of record, the root
// header, the header fields that every record of a kind agrees on, a track-list row for every track, and automation
// holders for the objects that have them. What Logic holds is learned here from the real projects of the songs folder
// (TRELL_SONGS, else the folder the build names), and the test is skipped without them: no Logic runs here.
#include <fmt/format.h>

#include <array>
#include <map>
#include <set>

#include "base/ByteReader.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/logic/format/ProjectData.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/LogicWriter.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "support/RichSong.h"
#include "support/Scratch.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Logic;

constexpr int64_t headerSize = 36;
constexpr uint32_t arrangeRow = 0x40000, listRow = 0x80000, notATrack = 0x500000;

std::optional<Path> realProjectsFolder() {
    const auto named = environmentValue("TRELL_SONGS");
    const Path songs = named ? Path(*named) : Path(TRELL_REAL_SONGS);
    if (!isFolder(songs / "logic")) return std::nullopt;
    return songs / "logic";
}

// The records view the file's bytes, which it keeps.
struct Parsed {
    explicit Parsed(const Path& package)
        : file(std::make_shared<Bytes>(readFile(package / "Alternatives/000/ProjectData"))),
          root(file->begin(), file->begin() + 24),
          records(ProjectDataFile::parse(*file)) {}

    std::shared_ptr<const Bytes> file;
    Bytes root;
    std::vector<LRecord> records;
};

uint16_t u16(const LRecord& record, int64_t at) { return ByteReader(record.raw).at<uint16_t>(at); }
uint32_t u32(const LRecord& record, int64_t at) { return ByteReader(record.raw).at<uint32_t>(at); }

// The header bytes that every real record of a kind agrees on, and what varies from project to project.
struct Shapes {
    std::set<std::string> everywhere, anywhere;  // kinds of record
    std::set<Bytes> rootFields;                  // root header bytes 4-15
    std::map<std::string, std::set<uint16_t>> versions, classes;
    std::map<std::string, std::array<std::optional<int>, headerSize>> fixed;  // -1: varies

    // Bytes 4-5 are the kind's layout version, 6-7 its class, 8-11 the reference and 28-31 the payload length;
    // byte 26 tells the Logic generation apart.
    static bool perRecord(int64_t at) { return (at >= 4 && at < 12) || (at >= 28 && at < 32) || at == 26; }

    void learn(const Parsed& project) {
        rootFields.emplace(project.root.begin() + 4, project.root.begin() + 16);
        std::set<std::string> tags;
        for (const LRecord& record : project.records) {
            const std::string tag(record.tag);
            tags.insert(tag);
            if (std::ssize(record.raw) < headerSize) continue;
            versions[tag].insert(u16(record, 4));
            classes[tag].insert(u16(record, 6));
            auto& bytes = fixed[tag];
            for (int64_t at = 0; at < headerSize; ++at) {
                const int value = record.raw[size_t(at)];
                if (!bytes[size_t(at)]) {
                    bytes[size_t(at)] = value;
                } else if (*bytes[size_t(at)] != value) {
                    bytes[size_t(at)] = -1;
                }
            }
        }
        anywhere.insert(tags.begin(), tags.end());
        if (everywhere.empty() && learned_ == 0) {
            everywhere = tags;
        } else {
            std::erase_if(everywhere, [&](const std::string& tag) { return !tags.contains(tag); });
        }
        ++learned_;
    }

    // What the project holds that no real project does, one line for each kind and field.
    std::set<std::string> differences(const Parsed& project) const {
        std::set<std::string> found;
        std::set<std::string> tags;
        for (const LRecord& record : project.records) tags.emplace(record.tag);
        for (const std::string& tag : everywhere)
            if (!tags.contains(tag)) found.insert(fmt::format("no {} record", tag));
        if (!rootFields.contains(Bytes(project.root.begin() + 4, project.root.begin() + 16)))
            found.insert("root header bytes 4-15 that no real project holds");
        for (const LRecord& record : project.records) {
            const std::string tag(record.tag);
            if (!anywhere.contains(tag)) {
                found.insert(fmt::format("a {} record, which no real project holds", tag));
                continue;
            }
            if (std::ssize(record.raw) < headerSize) continue;
            const uint16_t version = u16(record, 4), kindClass = u16(record, 6);
            if (!versions.at(tag).contains(version)) found.insert(fmt::format("{} layout version {}", tag, version));
            if (!classes.at(tag).contains(kindClass)) found.insert(fmt::format("{} class {}", tag, kindClass));
            if (record.raw[26] != 1 && record.raw[26] != 2) found.insert(fmt::format("{} byte 26", tag));
            const auto& bytes = fixed.at(tag);
            for (int64_t at = 0; at < headerSize; ++at) {
                const auto real = bytes[size_t(at)];
                if (perRecord(at) || !real || *real < 0 || record.raw[size_t(at)] == *real) continue;
                found.insert(fmt::format("{} header byte {}: {:02x} where real projects hold {:02x}", tag, at,
                                         record.raw[size_t(at)], *real));
            }
        }
        return found;
    }

private:
    int learned_ = 0;
};

// The object numbers of the arrange rows that are tracks, and of the track-list rows.
std::pair<std::set<uint32_t>, std::set<uint32_t>> rowObjects(const Parsed& project) {
    std::set<uint32_t> arranged, listed;
    for (const LRecord& record : project.records) {
        if (record.tag != Tag::row || std::ssize(record.raw) < 60) continue;
        if (u32(record, 8) == arrangeRow && u32(record, 42) != notATrack) arranged.insert(u32(record, 42) >> 16);
        if (u32(record, 8) == listRow) listed.insert(u32(record, 44));
    }
    return {arranged, listed};
}

int64_t trackListRows(const Parsed& project) {
    return std::ranges::count_if(project.records, [](const LRecord& record) {
        return record.tag == Tag::row && std::ssize(record.raw) >= 12 && u32(record, 8) == listRow;
    });
}

// Sequences named for automation: one for each track-list row at most, as in every real project.
int64_t automationSequences(const Parsed& project) {
    int64_t found = 0;
    for (const LRecord& record : project.records) {
        if (record.tag != Tag::sequence || std::ssize(record.raw) < 54) continue;
        const uint16_t length = u16(record, 52);
        if (std::ssize(record.raw) >= 54 + length &&
            std::string_view(reinterpret_cast<const char*>(record.raw.data()) + 54, length).starts_with("*"))
            ++found;
    }
    return found;
}

Parsed written(Project& song, const Scratch& scratch, const std::string& name) {
    const Path package = scratch / (name + ".logicx");
    LogicWriter::write(song, package, scratch.path());
    return Parsed(package);
}

TEST(LogicProjectShape, WrittenProjectsHoldWhatRealOnesHold) {
    const auto folder = realProjectsFolder();
    if (!folder) GTEST_SKIP() << "no real Logic projects to compare with";
    Shapes shapes;
    std::vector<std::string> real;
    for (const Path& package : listFolder(*folder)) {
        if (package.extension() != ".logicx") continue;
        const Parsed project(package);
        shapes.learn(project);
        const auto [arranged, listed] = rowObjects(project);
        EXPECT_TRUE(std::ranges::includes(listed, arranged)) << package << ": every track has a track-list row";
        EXPECT_LE(automationSequences(project), trackListRows(project)) << package;
        real.push_back(package.filename().string());
    }
    ASSERT_GE(real.size(), 2u);

    const Scratch scratch;
    Project many;
    for (int i = 0; i < 44; ++i) {
        auto track = std::make_shared<Track>(fmt::format("Track {}", i + 1),
                                             i % 3 == 0 ? TrackKind::audio : TrackKind::instrument);
        if (track->kind == TrackKind::instrument) track->midiClips.push_back(std::make_shared<MidiClip>(i, 4));
        many.tracks.push_back(track);
    }
    Project lone;
    lone.tracks = {std::make_shared<Track>("Voice", TrackKind::audio)};
    std::pair<std::string, Project> songs[] = {
        {"Rich", richSong(scratch / "media")}, {"Many", std::move(many)}, {"Lone", std::move(lone)}};
    for (auto& [name, song] : songs) {
        const Parsed project = written(song, scratch, name);
        EXPECT_THAT(shapes.differences(project), testing::IsEmpty()) << name;
        const auto [arranged, listed] = rowObjects(project);
        EXPECT_TRUE(std::ranges::includes(listed, arranged)) << name << ": every track has a track-list row";
        std::set<uint32_t> objects;
        for (const LRecord& record : project.records)
            if (record.tag == Tag::object) objects.insert(u32(record, 8) >> 16);
        EXPECT_TRUE(std::ranges::includes(objects, listed)) << name << ": a removed track leaves no row";
        EXPECT_LE(automationSequences(project), trackListRows(project)) << name;
    }
}

// Every note that a song's clips play before their end, as (tick from the song start, key).
std::multiset<std::pair<int64_t, int>> playedNotes(const Project& song) {
    std::multiset<std::pair<int64_t, int>> notes;
    for (const TrackPtr& track : song.allTracks())
        for (const MidiClipPtr& clip : track->midiClips)
            for (const Note& note : clip->notes)
                if (note.time < clip->length)
                    notes.emplace(static_cast<int64_t>(std::lround((clip->start + note.time) * 960)), note.key);
    return notes;
}

TEST(LogicProjectShape, RealProjectsPlayTheSameNotesThroughDAWproject) {
    const auto folder = realProjectsFolder();
    if (!folder) GTEST_SKIP() << "no real Logic projects to compare with";
    for (const Path& package : listFolder(*folder)) {
        if (package.extension() != ".logicx") continue;
        const Scratch scratch;
        Project song = LogicReader::read(package);
        const auto notes = playedNotes(song);
        DAWprojectWriter::write(song, scratch / "song.dawproject", scratch.path(), {});
        const auto through = playedNotes(DAWprojectReader::read(scratch / "song.dawproject", scratch.path()));
        std::vector<std::pair<int64_t, int>> lost, gained;
        std::ranges::set_difference(notes, through, std::back_inserter(lost));
        std::ranges::set_difference(through, notes, std::back_inserter(gained));
        EXPECT_THAT(lost, testing::IsEmpty()) << package;
        EXPECT_THAT(gained, testing::IsEmpty()) << package;
    }
}

}  // namespace
}  // namespace trell
