// Projects the writer makes hold what projects saved by Logic hold, record by record: the kinds of record, the root
// header, the header fields that every record of a kind agrees on, a track-list row for every track, and automation
// holders for the objects that have them. What Logic holds is learned here from the real projects of the songs folder
// (TRELL_SONGS, else the folder the build names), and the test is skipped without them: no Logic runs here.
#include <fmt/format.h>

#include <array>
#include <map>
#include <set>
#include <span>

#include "base/ByteReader.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/logic/format/BuiltStrips.h"
#include "formats/logic/format/ProjectData.h"
#include "formats/logic/format/RecordView.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/LogicWriter.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"
#include "platform/PropertyList.h"
#include "support/LogicProjects.h"
#include "support/RichSong.h"
#include "support/Scratch.h"
#include "support/Songs.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Logic;

constexpr int64_t headerSize = 36;
constexpr uint32_t arrangeRow = 0x40000, listRow = 0x80000, notATrack = 0x500000;

using LogicFixture::realProjectsFolder;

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
        // Slot records hold the song's plug-ins and sends: a song without either has none.
        for (const std::string& tag : everywhere)
            if (!tags.contains(tag) && tag != Tag::slot) found.insert(fmt::format("no {} record", tag));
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

// Songs of six kinds: instrument tracks alone, a little of everything, many tracks, one audio track at 48 kHz, a
// song in a key with changes of tempo, meter and markers, and one instrument track alone.
std::vector<std::pair<std::string, Project>> sixKinds(const Path& media) {
    std::vector<std::pair<std::string, Project>> songs;
    Project band;
    for (int i = 0; i < 5; ++i) addMidiClip(*addTrack(band, fmt::format("Part {}", i + 1)), i, 4, {{0, 1, 60 + i}});
    songs.emplace_back("Band", std::move(band));
    songs.emplace_back("Rich", richSong(media));
    Project many;
    for (int i = 0; i < 44; ++i) {
        const TrackPtr track =
            addTrack(many, fmt::format("Track {}", i + 1), i % 3 == 0 ? TrackKind::audio : TrackKind::instrument);
        if (track->kind == TrackKind::instrument) addMidiClip(*track, i, 4, {{0, 1, 60}});
    }
    songs.emplace_back("Many", std::move(many));
    Project voice;
    addTrack(voice, "Voice", TrackKind::audio)
        ->audioClips.push_back(std::make_shared<AudioClip>(0, 2, writeSineWav(media / "voice.wav", 1, 220, 48000)));
    songs.emplace_back("Voice", std::move(voice));
    Project keyed;
    keyed.key = "D major";
    keyed.tempo = {{0, 96}, {8, 120}};
    keyed.meter = {{0, 3, 4}, {12, 4, 4}};
    keyed.markers = {{0, "Intro"}, {12, "Verse"}};
    addMidiClip(*addTrack(keyed, "Piano"), 0, 16, {{0, 1, 62}, {4, 1, 66}});
    songs.emplace_back("Keyed", std::move(keyed));
    Project lone;
    addMidiClip(*addTrack(lone, "Lead"), 0, 4, {{0, 1, 72}});
    songs.emplace_back("Lone", std::move(lone));
    return songs;
}

// What every record of a project agrees on with the rest, held as facts learned from real projects of the same
// layout versions: each check names what a package holds otherwise.
namespace Facts {

struct Package {
    explicit Package(const Path& path)
        : project(path), meta(PropertyList::ofFile(path / "Alternatives/000/MetaData.plist")) {}
    Parsed project;
    PropertyList meta;
};
using Check = std::vector<std::string> (*)(const Package&);

std::string_view nameAt(const LRecord& record, int64_t lengthAt) {
    const int64_t length = std::ssize(record.raw) >= lengthAt + 2 ? u16(record, lengthAt) : 0;
    if (std::ssize(record.raw) < lengthAt + 2 + length) return {};
    return {reinterpret_cast<const char*>(record.raw.data()) + lengthAt + 2, size_t(length)};
}
int64_t padded(int64_t length) { return length + (length & 1); }

// An object names the strip it drives, the one that shares its identifier, by that strip's key + 1.
std::vector<std::string> stripRefs(const Package& package) {
    std::map<Bytes, std::vector<uint16_t>> keysById;
    for (const LRecord& record : package.project.records) {
        if (record.tag != Tag::strip || std::ssize(record.raw) < 205 || u32(record, 8) != 0x240000) continue;
        const int64_t at = 189 + 4 * int64_t{record.raw[62]};
        if (std::ssize(record.raw) >= at + 16)
            keysById[Bytes(record.raw.begin() + at, record.raw.begin() + at + 16)].push_back(u16(record, 14));
    }
    std::vector<std::string> found;
    for (const LRecord& record : package.project.records) {
        if (record.tag != Tag::object || std::ssize(record.raw) < 198) continue;
        const int64_t p = padded(u16(record, 194)), kind = u16(record, 126);
        if ((kind != 4 && kind != 5) || std::ssize(record.raw) < 499 + p) continue;
        const Bytes id(record.raw.begin() + 483 + p, record.raw.begin() + 499 + p);
        const auto keys = keysById.find(id);
        if (std::ranges::count(id, 0) == 16 || keys == keysById.end() || keys->second.size() != 1) continue;
        if (u16(record, 196 + p) != keys->second.front() + 1)
            found.push_back(fmt::format("object '{}' names strip {} where it drives strip {}", nameAt(record, 194),
                                        u16(record, 196 + p) - 1, keys->second.front()));
    }
    return found;
}

// The drummer's record: two lengths, fixed words, then its JSON from byte 72.
std::vector<std::string> drummer(const Package& package) {
    const auto record = std::ranges::find_if(package.project.records, [](const LRecord& each) {
        return each.tag == Tag::drummer && std::ssize(each.raw) > 72 && u32(each, 8) == 0;
    });
    if (record == package.project.records.end()) return {"no drummer record"};
    std::vector<std::string> found;
    const std::pair<int64_t, uint32_t> words[] = {{40, 0},          {44, 0x17}, {48, 4}, {52, 0xFFFFFFFF},
                                                  {56, 0xFFFFFFFF}, {60, 6},    {68, 0}};
    for (const auto& [at, value] : words)
        if (u32(*record, at) != value) found.push_back(fmt::format("drummer word {} holds {:x}", at, u32(*record, at)));
    const int64_t payload = std::ssize(record->raw) - 36, json = std::ssize(record->raw) - 72;
    if (u32(*record, 36) != payload) found.push_back("drummer word 36 is not the payload's length");
    if (u32(*record, 64) != json) found.push_back("drummer word 64 is not the JSON's length");
    const auto parsed =
        Json::parse(std::string_view(reinterpret_cast<const char*>(record->raw.data()) + 72, size_t(json)));
    if (!parsed) return found.push_back("drummer JSON does not parse"), found;
    if (!(*parsed)["genInstDrummerBaseModel.state"]["drummerModelTrackStates"].isObject())
        found.push_back("drummer JSON lacks its states in genInstDrummerBaseModel.state");
    return found;
}

// The track list ranks its rows 0 ... N-1 in file order, Logic's own objects among them.
std::vector<std::string> ranks(const Package& package) {
    std::map<uint32_t, std::string> names;
    for (const LRecord& record : package.project.records)
        if (record.tag == Tag::object && std::ssize(record.raw) >= 196)
            names[u32(record, 8) >> 16] = nameAt(record, 194);
    std::vector<std::string> found;
    std::set<std::string> listed;
    int64_t next = 0;
    for (const LRecord& record : package.project.records) {
        if (record.tag != Tag::row || std::ssize(record.raw) != 93 || u32(record, 8) != listRow) continue;
        if (u16(record, 18) != next) found.push_back(fmt::format("track-list row {} ranked {}", next, u16(record, 18)));
        ++next;
        listed.insert(names[u32(record, 44)]);
    }
    for (const char* own : {"Preview", "Click", "Stereo Out", "Master"})
        if (!listed.contains(own)) found.push_back(fmt::format("no track-list row for {}", own));
    return found;
}

// The size of a record less its name, for each layout version: (tag, version, where the name's length lies, bytes
// for each unit of it, size).
struct SizeFact {
    std::string_view tag;
    uint16_t version;
    int64_t nameLengthAt, unit, size;
};
constexpr SizeFact sizes[] = {
    {"qeSM", 5, 52, 1, 333}, {"gRuA", 2, 110, 1, 238}, {"lFuA", 4, 44, 2, 624}, {"gnoS", 6, 0, 0, 33192}};
std::vector<std::string> recordSizes(const Package& package) {
    std::set<std::string> found;
    for (const LRecord& record : package.project.records) {
        for (const SizeFact& fact : sizes) {
            if (record.tag != fact.tag || u16(record, 4) != fact.version) continue;
            const int64_t name = fact.unit == 0   ? 0
                                 : fact.unit == 1 ? padded(u16(record, fact.nameLengthAt))
                                                  : 2 * int64_t{u16(record, fact.nameLengthAt)};
            if (std::ssize(record.raw) - name != fact.size)
                found.insert(fmt::format("{} of {} bytes less its name", fact.tag, std::ssize(record.raw) - name));
        }
    }
    return {found.begin(), found.end()};
}

// The Song record's rate words agree with the metadata's rate; byte 259, once taken for a rate code, holds no 22.
std::vector<std::string> sampleRate(const Package& package) {
    const LRecord& song = package.project.records.front();
    const int64_t rate = package.meta["SampleRate"].integer().value_or(0);
    const std::map<int64_t, uint16_t> words{{44100, 59760}, {48000, 63660}};
    std::vector<std::string> found;
    if (!words.contains(rate) || u16(song, 322) != words.at(rate) || u16(song, 324) != words.at(rate))
        found.push_back(fmt::format("rate words {} for {} Hz", u16(song, 322), rate));
    if (song.raw[259] != 0 && song.raw[259] != 2) found.push_back(fmt::format("Song byte 259 holds {}", song.raw[259]));
    return found;
}

// The signature sequence opens with the signature at the song start, with the bytes every real one holds, and the
// song's key, which the metadata's SignatureKey names too; the metadata holds the keys every real one holds.
std::vector<std::string> keyAndMetaData(const Package& package) {
    std::vector<std::string> found;
    const auto signature = std::ranges::find_if(package.project.records, [](const LRecord& record) {
        return record.tag == Tag::events && std::ssize(record.raw) > 116 && record.raw[36] == 0x30;
    });
    if (signature == package.project.records.end()) return {"no signature sequence"};
    const std::pair<int64_t, uint8_t> fixed[] = {{16, 0x30}, {23, 0x88}, {24, 0xF6}, {25, 0xFF},
                                                 {29, 0x96}, {39, 0x88}, {48, 0x32}, {71, 0x88}};
    for (const auto& [at, value] : fixed)
        if (signature->raw[size_t(36 + at)] != value)
            found.push_back(fmt::format("signature byte {} holds {:02x}", at, signature->raw[size_t(36 + at)]));
    if (signature->raw[36 + 48 + 12] != package.meta["SignatureKey"].integer().value_or(-1))
        found.push_back("the key event and SignatureKey disagree");
    for (const char* key : {"AudioFiles", "BeatsPerMinute", "FrameRateIndex", "ImpulsResponsesFiles", "NumberOfTracks",
                            "PlaybackFiles", "SampleRate", "SamplerInstrumentsFiles", "SignatureKey", "SongGenderKey",
                            "SongKey", "SongSignatureDenominator", "SongSignatureNumerator", "SurroundFormatIndex",
                            "UltrabeatFiles", "UnusedAudioFiles", "Version", "isTimeCodeBased"})
        if (package.meta[key].isNull()) found.push_back(fmt::format("MetaData lacks {}", key));
    return found;
}

// Sequences framed as real ones: each sequence record, then its rows, a closing row and its events; tempo, signature
// and marker sequences of their own classes; the environment, which starts with Logic's own objects, before every
// sequence of tracks and regions; audio files and regions before the staff styles; text and staff styles named.
std::vector<std::string> sequences(const Package& package) {
    const auto& records = package.project.records;
    std::vector<std::string> found;
    std::optional<size_t> firstObject;
    for (size_t i = 0; i < records.size(); ++i) {
        const LRecord& record = records[i];
        if (record.tag == Tag::object && !firstObject) firstObject = i;
        if (record.tag != Tag::events) continue;
        const uint32_t reference = u32(record, 8);
        const uint16_t kindClass = u16(record, 6);
        const bool closed = i >= 2 && records[i - 1].tag == Tag::row && std::ssize(records[i - 1].raw) == 36 &&
                            u32(records[i - 1], 8) == reference;
        const auto opening = std::find_if(std::make_reverse_iterator(records.begin() + int64_t(i)), records.rend(),
                                          [](const LRecord& each) { return each.tag != Tag::row; });
        const bool opened = opening != records.rend() && opening->tag == Tag::sequence &&
                            u32(*opening, 8) == reference && u16(*opening, 6) == kindClass;
        if (!closed || !opened) found.push_back(fmt::format("events of class {} unframed", kindClass));
        if (kindClass == sequenceClass && (!firstObject || *firstObject > i))
            found.push_back("a sequence of tracks or regions before the environment");
        const uint8_t first = record.raw.size() > 36 ? record.raw[36] : 0;
        const std::pair<uint8_t, uint16_t> families[] = {{0x60, 3}, {0x30, 1}, {0x12, 22}};
        for (const auto& [status, family] : families)
            if (first == status && kindClass != family)
                found.push_back(fmt::format("events of status {:02x} in class {}", status, kindClass));
    }
    // The references, kinds and names of Logic's own objects, in the order every real project holds them.
    const std::tuple<uint32_t, uint16_t, std::string_view> own[] = {
        {0x00, 3, ""},      {0x0C, 2, ""},           {0x10, 3, ""},      {0x14, 2, ""},
        {0x18, 2, ""},      {0x40, 2, ""},           {0x44, 2, ""},      {0x48, 4, "Preview"},
        {0x4C, 4, "Click"}, {0x50, 4, "Stereo Out"}, {0x54, 4, "Master"}};
    for (size_t k = 0; k < std::size(own); ++k) {
        const auto& [number, kind, name] = own[k];
        const size_t at = firstObject.value_or(0) + k;
        if (!firstObject || at >= records.size() || records[at].tag != Tag::object ||
            u32(records[at], 8) >> 16 != number || u16(records[at], 126) != kind ||
            (!name.empty() && nameAt(records[at], 194) != name)) {
            found.push_back(fmt::format("environment object {} is not Logic's own {}", k, number));
        }
    }
    // Audio files and regions lie together, right before the staff styles, each file before its regions.
    const auto isAudio = [](const LRecord& record) {
        return record.tag == Tag::audioFile || record.tag == Tag::audioRegion;
    };
    const auto firstAudio = std::ranges::find_if(records, isAudio);
    if (firstAudio != records.end()) {
        const auto after = std::find_if_not(firstAudio, records.end(), isAudio);
        if (std::find_if(after, records.end(), isAudio) != records.end())
            found.push_back("audio files and regions apart");
        if (after == records.end() || after->tag != "lytS")
            found.push_back(fmt::format("audio files and regions before {}, not the staff styles",
                                        after == records.end() ? "the end" : after->tag));
        std::optional<uint32_t> file;
        for (auto record = firstAudio; record != after; ++record) {
            if (record->tag == Tag::audioFile) file = u32(*record, 8);
            if (record->tag == Tag::audioRegion && file != u32(*record, 8))
                found.push_back(fmt::format("audio region {:x} not after its file", u32(*record, 8)));
        }
    }
    int64_t textStyles = 0, staffStyles = 0;
    for (const LRecord& record : records) {
        textStyles += record.tag == "tSxT" && nameAt(record, 136).size() > 0;
        staffStyles += record.tag == "lytS" && nameAt(record, 74).size() > 0;
    }
    if (textStyles != 32 || staffStyles != 32)
        found.push_back(fmt::format("{} text and {} staff styles named", textStyles, staffStyles));
    return found;
}

}  // namespace Facts

TEST(LogicProjectShape, WrittenPackagesAgreeWithARealProject) {
    const auto folder = realProjectsFolder();
    if (!folder || !isFolder(*folder / "mushra-asset-creation-v2.logicx"))
        GTEST_SKIP() << "no real Logic project to compare with";
    const std::pair<const char*, Facts::Check> checks[] = {
        {"strip references", Facts::stripRefs}, {"drummer", Facts::drummer},
        {"track-list ranks", Facts::ranks},     {"record sizes", Facts::recordSizes},
        {"sample rate", Facts::sampleRate},     {"key and metadata", Facts::keyAndMetaData},
        {"sequences", Facts::sequences}};
    const Facts::Package real(*folder / "mushra-asset-creation-v2.logicx");
    for (const auto& [what, check] : checks) EXPECT_THAT(check(real), testing::IsEmpty()) << what << " of mushra";

    const Scratch scratch;
    for (auto& [name, song] : sixKinds(scratch / "media")) {
        const Path package = scratch / (name + ".logicx");
        LogicWriter::write(song, package, scratch.path());
        const Facts::Package written(package);
        for (const auto& [what, check] : checks)
            EXPECT_THAT(check(written), testing::IsEmpty()) << what << " of " << name;
    }
}

// A region plays a part of its file, from `sourceStart` for `sampleLength` frames: in Logic's own projects most regions
// start inside their files, and most files are played by several regions, each at its own offset.
TEST(LogicProjectShape, RegionsPlayPartsOfTheirFiles) {
    const auto folder = realProjectsFolder();
    if (!folder) GTEST_SKIP() << "no real Logic projects to compare with";
    struct Facts {
        int64_t regions = 0, inside = 0, sharing = 0, empty = 0;  // of the regions: at an offset; of a shared file
        bool operator==(const Facts&) const = default;
    };
    const std::map<std::string, Facts> real{{"Project2.logicx", {6, 6, 5, 0}},
                                            {"Projekt.logicx", {0, 0, 0, 0}},
                                            {"flying-nothing.logicx", {11, 11, 9, 0}},
                                            {"glitter-balloons.logicx", {129, 101, 108, 0}},
                                            {"mushra-asset-creation-v2.logicx", {964, 936, 893, 0}}};
    for (const Path& package : listFolder(*folder)) {
        const auto known = real.find(package.filename().string());
        if (known == real.end()) continue;
        const Parsed project(package);
        std::map<int64_t, int64_t> regionsOf;  // by file number
        for (const LRecord& record : project.records)
            if (record.tag == Tag::audioRegion) ++regionsOf[RecordView(record).sequenceNumber()];
        Facts facts;
        for (const LRecord& record : project.records) {
            if (record.tag != Tag::audioRegion) continue;
            const RecordView view(record);
            ++facts.regions;
            facts.inside += view.get(AudioRegion::sourceStart) > 0;
            facts.sharing += regionsOf[view.sequenceNumber()] > 1;
            facts.empty += view.get(AudioRegion::sampleLength) == 0;
        }
        EXPECT_EQ(facts, known->second) << package;
    }
}

// What every real project holds, learned from all of them: the bytes on which every entry of the arrange and of the
// automation folder agrees, the sequences, strip lists and project information keys each project has, the marker
// of a channel object's MIDI parameters, the strips of Preview and Click, the parameters of a region's sequence, and
// the hyper sets: the lanes each draws, their bytes and names.
namespace EveryProject {

using Facts::nameAt;
using Facts::padded;

constexpr uint32_t arrangeEvents = 0x40000, automationFolder = 2 << 18;
constexpr int64_t regionParameters = 156, regionParametersEnd = 164;  // after the name: 00 06 ... 06 8A

// The entries of a folder's events, by status: an entry is 80 bytes with 89 as its 24th.
std::vector<ByteView> entries(const Parsed& project, uint32_t reference, uint8_t status) {
    std::vector<ByteView> found;
    for (const LRecord& record : project.records) {
        if (record.tag != Tag::events || std::ssize(record.raw) < 36 || u32(record, 8) != reference ||
            u16(record, 6) != sequenceClass)
            continue;
        const ByteView payload = record.raw.subspan(36, std::min<size_t>(u32(record, 28), record.raw.size() - 36));
        for (size_t at = 0; at + 16 <= payload.size();) {
            if (at + 80 <= payload.size() && payload[at] == status && payload[at + 1] == 0 &&
                payload[at + 23] == 0x89) {
                found.push_back(payload.subspan(at, 80));
                at += 80;
            } else {
                at += 16;
            }
        }
    }
    return found;
}

struct Entries {
    std::string what;
    uint32_t reference;
    uint8_t status;
};
const Entries kinds[] = {{"MIDI region placements", arrangeEvents, 0x20},
                         {"audio region placements", arrangeEvents, 0x24},
                         {"automation folder entries", automationFolder, 0x20}};

// Which bytes at which offsets every one of many agrees on.
struct Agreed {
    std::map<int64_t, int> bytes;  // -1: varies
    int64_t seen = 0;
    void learn(ByteView each, int64_t from = 0) {
        for (int64_t at = from; at < std::ssize(each); ++at) {
            const auto [known, added] = bytes.try_emplace(at - from, each[size_t(at)]);
            if (!added && known->second != each[size_t(at)]) known->second = -1;
        }
        for (auto& [at, value] : bytes)
            if (at + from >= std::ssize(each)) value = -1;
        ++seen;
    }
    std::vector<std::string> differences(ByteView each, int64_t from, const std::string& what) const {
        std::vector<std::string> found;
        for (const auto& [at, value] : bytes) {
            if (value < 0) continue;
            if (at + from >= std::ssize(each) || each[size_t(at + from)] != value)
                found.push_back(fmt::format("{}: byte {} is not {:02x}", what, at, value));
        }
        return found;
    }
};

int64_t nameEnd(const LRecord& sequence) { return 54 + padded(u16(sequence, 52)); }

// The sequences of the regions that MIDI placements of the arrange play: their children, by four times the number.
std::vector<const LRecord*> regionSequences(const Parsed& project) {
    std::set<uint32_t> numbers;
    for (const ByteView entry : entries(project, arrangeEvents, 0x20))
        numbers.insert(ByteReader(entry).at<uint32_t>(32) / 4);
    std::vector<const LRecord*> found;
    for (const LRecord& record : project.records)
        if (record.tag == Tag::sequence && std::ssize(record.raw) >= 54 && u16(record, 6) == sequenceClass &&
            u32(record, 8) >> 18 > 2 && numbers.contains(u32(record, 8) >> 18))
            found.push_back(&record);
    return found;
}

// A hyper set's lanes, each its fixed part and its name, from the payload's start; `whole` when they end where the
// record does.
struct HyperLanes {
    struct Lane {
        ByteView bytes;
        std::string name;
        std::tuple<uint8_t, uint8_t, uint8_t, int> key;  // status, number, range, and which of the lanes alike
    };
    std::vector<Lane> lanes;
    bool whole = false;
    std::set<std::pair<uint8_t, uint8_t>> kind;  // what its lanes draw: the set, whatever it is named

    explicit HyperLanes(const LRecord& record) {
        const ByteReader bytes(record.raw);
        std::map<std::tuple<uint8_t, uint8_t, uint8_t>, int> alike;
        int64_t at = headerSize;
        while (at + HyperLane::size <= bytes.size()) {
            const int64_t end = at + HyperLane::name + padded(bytes.at(HyperLane::nameLength + at));
            if (end > bytes.size()) break;
            const uint8_t status = bytes.at(HyperLane::status + at), number = bytes.at(HyperLane::number + at),
                          range = bytes.at(HyperLane::range + at);
            lanes.push_back({record.raw.subspan(size_t(at), HyperLane::size),
                             std::string(nameAt(record, at + HyperLane::nameLength.offset)),
                             {status, number, range, alike[{status, number, range}]++}});
            kind.emplace(status, number);
            at = end;
        }
        whole = at == bytes.size();
    }
};

// What the hyper sets that draw the same lanes agree on, lane by lane, and how many projects hold each.
struct HyperSetFacts {
    std::string name;  // as the first project that holds the set names it
    int64_t projects = 0;
    std::map<std::tuple<uint8_t, uint8_t, uint8_t, int>, Agreed> lanes;
    std::map<std::tuple<uint8_t, uint8_t, uint8_t, int>, std::set<std::string>> names;
};

// What every real project holds.
struct Learned {
    std::map<std::string, Agreed> entryBytes;
    std::optional<std::set<std::pair<uint16_t, uint32_t>>> sequences;  // (class, number)
    std::optional<std::set<uint32_t>> stripLists;
    std::map<uint32_t, Agreed> stripListBytes;  // of the lists but the main one
    std::optional<std::set<std::string>> informationKeys;
    Agreed regionBytes, automationBytes;  // after the name of a region's sequence, of an automation sequence
    Agreed sendBytes;                     // of the send slots
    std::set<int64_t> sendSizes;
    int64_t objectsWithoutMarker = 0, ownWithoutStrip = 0;
    std::map<std::set<std::pair<uint8_t, uint8_t>>, HyperSetFacts> hyperSets;
    int64_t projects = 0, hyperSetsNotWhole = 0;

    void learn(const Path& package) {
        const Parsed project(package);
        for (const Entries& kind : kinds)
            for (const ByteView entry : entries(project, kind.reference, kind.status))
                entryBytes[kind.what].learn(entry);
        const auto shared = [](auto& facts, auto found) {
            if (!facts) {
                facts = found;
            } else {
                std::erase_if(*facts, [&](const auto& each) { return !found.contains(each); });
            }
        };
        shared(sequences, sequencesOf(project));
        shared(stripLists, stripListsOf(project));
        for (const LRecord& record : project.records)
            if (record.tag == Tag::stripList && u32(record, 8) != 0x240000)
                stripListBytes[u32(record, 8)].learn(record.raw, 36);
        shared(informationKeys, informationKeysOf(package));
        for (const LRecord* region : regionSequences(project)) regionBytes.learn(region->raw, nameEnd(*region));
        for (const LRecord& record : project.records) {
            if (isAutomationSequence(record)) automationBytes.learn(record.raw, nameEnd(record));
            if (isSendSlot(record)) {
                sendBytes.learn(record.raw);
                sendSizes.insert(std::ssize(record.raw));
            }
        }
        objectsWithoutMarker += std::ssize(objectDifferences(project));
        learnHyperSets(project);
    }

    void learnHyperSets(const Parsed& project) {
        ++projects;
        std::set<std::set<std::pair<uint8_t, uint8_t>>> held;
        for (const LRecord& record : project.records) {
            if (record.tag != Tag::hyperSet) continue;
            const HyperLanes set(record);
            hyperSetsNotWhole += !set.whole;
            if (set.lanes.size() < 2 || !held.insert(set.kind).second) continue;
            HyperSetFacts& facts = hyperSets[set.kind];
            if (facts.name.empty()) facts.name = set.lanes[1].name;
            ++facts.projects;
            for (const HyperLanes::Lane& lane : set.lanes) {
                facts.lanes[lane.key].learn(lane.bytes);
                facts.names[lane.key].insert(lane.name);
            }
        }
    }

    // The hyper sets that every real project holds, each with the lanes every one of them holds, their bytes and
    // the names Logic gives them.
    std::vector<std::string> hyperSetDifferences(const Parsed& project) const {
        std::vector<std::string> found;
        std::map<std::set<std::pair<uint8_t, uint8_t>>, HyperLanes> written;
        for (const LRecord& record : project.records) {
            if (record.tag != Tag::hyperSet) continue;
            HyperLanes set(record);
            if (!set.whole) found.push_back("a hyper set whose lanes do not fill its record");
            written.emplace(set.kind, std::move(set));
        }
        for (const auto& [kind, facts] : hyperSets) {
            if (facts.projects != projects) continue;
            const auto set = written.find(kind);
            if (set == written.end()) {
                found.push_back(fmt::format("no hyper set '{}' of the lanes every real one has", facts.name));
                continue;
            }
            for (const auto& [key, agreed] : facts.lanes) {
                if (agreed.seen != projects) continue;
                const std::string real = *facts.names.at(key).begin();
                const auto lane = std::ranges::find(set->second.lanes, key, &HyperLanes::Lane::key);
                if (lane == set->second.lanes.end()) {
                    found.push_back(fmt::format("hyper set '{}' without its lane '{}'", facts.name, real));
                    continue;
                }
                const std::string what = fmt::format("lane '{}' of hyper set '{}'", real, facts.name);
                std::ranges::move(agreed.differences(lane->bytes, 0, what), std::back_inserter(found));
                if (!facts.names.at(key).contains(lane->name))
                    found.push_back(fmt::format("{} named '{}'", what, lane->name));
            }
        }
        return found;
    }

    static bool isAutomationSequence(const LRecord& record) {
        return record.tag == Tag::sequence && std::ssize(record.raw) >= 54 && u16(record, 6) == sequenceClass &&
               nameAt(record, 52).starts_with("*Automation");
    }
    static bool isSendSlot(const LRecord& record) {
        return record.tag == Tag::slot && std::ssize(record.raw) >= 48 && u16(record, 40) == 0 &&
               u16(record, 46) == 0x1235;
    }
    // The parameters' mark after the name, as every region's and automation sequence holds it.
    static void markDifferences(const Agreed& agreed, const LRecord& sequence, std::string_view what,
                                std::vector<std::string>& found) {
        for (int64_t at = regionParameters; at < regionParametersEnd; ++at) {
            const int value = agreed.bytes.at(at);
            if (value >= 0 && (std::ssize(sequence.raw) <= nameEnd(sequence) + at ||
                               sequence.raw[size_t(nameEnd(sequence) + at)] != value))
                found.push_back(fmt::format("{} without its parameters at {}", what, at));
        }
    }

    // Those of the song's tracks and regions, class 23 from 3 on, aside.
    static std::set<std::pair<uint16_t, uint32_t>> sequencesOf(const Parsed& project) {
        std::set<std::pair<uint16_t, uint32_t>> found;
        for (const LRecord& record : project.records) {
            if (record.tag != Tag::sequence || std::ssize(record.raw) < 12) continue;
            const uint16_t kindClass = u16(record, 6);
            const uint32_t number = u32(record, 8) >> 18;
            if (kindClass != sequenceClass || number <= 2) found.emplace(kindClass, number);
        }
        return found;
    }
    static std::set<uint32_t> stripListsOf(const Parsed& project) {
        std::set<uint32_t> found;
        for (const LRecord& record : project.records)
            if (record.tag == Tag::stripList && std::ssize(record.raw) >= 12) found.insert(u32(record, 8));
        return found;
    }
    static std::set<std::string> informationKeysOf(const Path& package) {
        std::set<std::string> found;
        const PropertyList information = PropertyList::ofFile(package / "Resources/ProjectInformation.plist");
        for (const auto& [key, value] : information.members()) found.insert(key);
        return found;
    }
    // Channel objects without the marker of their MIDI parameters; Preview and Click without a strip.
    static std::vector<std::string> objectDifferences(const Parsed& project) {
        std::vector<std::string> found;
        for (const LRecord& record : project.records) {
            if (record.tag != Tag::object || std::ssize(record.raw) < 198 || u16(record, 126) != 4) continue;
            const int64_t p = padded(u16(record, 194));
            const std::string name(nameAt(record, 194));
            if (std::ssize(record.raw) <= 425 + p || record.raw[size_t(425 + p)] != 0x8A)
                found.push_back(fmt::format("object '{}' without the marker of its MIDI parameters", name));
            if ((name == "Preview" || name == "Click") && u16(record, 196 + p) == 0)
                found.push_back(fmt::format("{} drives no strip", name));
        }
        return found;
    }

    std::vector<std::string> differences(const Path& package) const {
        const Parsed project(package);
        std::vector<std::string> found;
        for (const Entries& kind : kinds)
            for (const ByteView entry : entries(project, kind.reference, kind.status))
                std::ranges::move(entryBytes.at(kind.what).differences(entry, 0, kind.what), std::back_inserter(found));
        std::set<uint32_t> objects;
        for (const LRecord& record : project.records)
            if (record.tag == Tag::object) objects.insert(u32(record, 8) >> 16);
        for (const ByteView entry : entries(project, arrangeEvents, 0x24))
            if (!objects.contains(ByteReader(entry).at<uint32_t>(16)))
                found.push_back("an audio region placement that names no object");
        for (const auto& [kindClass, number] : *sequences)
            if (!sequencesOf(project).contains({kindClass, number}))
                found.push_back(fmt::format("no sequence {} of class {}", number, kindClass));
        for (const uint32_t list : *stripLists)
            if (!stripListsOf(project).contains(list)) found.push_back(fmt::format("no strip list {:x}", list));
        for (const LRecord& record : project.records)
            if (record.tag == Tag::stripList && stripListBytes.contains(u32(record, 8)))
                std::ranges::move(stripListBytes.at(u32(record, 8)).differences(record.raw, 36, "strip list"),
                                  std::back_inserter(found));
        for (const std::string& key : *informationKeys)
            if (!informationKeysOf(package).contains(key)) found.push_back("the project information lacks " + key);
        for (const LRecord* region : regionSequences(project))
            markDifferences(regionBytes, *region, "a region's sequence", found);
        for (const LRecord& record : project.records) {
            if (isAutomationSequence(record)) markDifferences(automationBytes, record, "an automation sequence", found);
            if (!isSendSlot(record)) continue;
            if (!sendSizes.contains(std::ssize(record.raw)))
                found.push_back(fmt::format("a send slot of {} bytes", record.raw.size()));
            // The layout's version and generation, and the word that leads the slot, follow the Logic that wrote it.
            for (const std::string& each : sendBytes.differences(record.raw, 0, "a send slot")) {
                const bool versioned = each.starts_with("a send slot: byte 4 ") ||
                                       each.starts_with("a send slot: byte 26 ") ||
                                       each.starts_with("a send slot: byte 36 ");
                if (!versioned) found.push_back(each);
            }
        }
        if (std::ranges::any_of(project.records,
                                [](const LRecord& r) { return r.tag == Tag::slot && r.raw.size() == 100; }))
            found.push_back("a slot record of 100 bytes");
        std::ranges::move(objectDifferences(project), std::back_inserter(found));
        std::ranges::move(hyperSetDifferences(project), std::back_inserter(found));
        const auto arrange = std::ranges::find_if(project.records, [](const LRecord& record) {
            return record.tag == Tag::sequence && std::ssize(record.raw) >= 54 && u32(record, 8) == arrangeEvents &&
                   u16(record, 6) == sequenceClass;
        });
        if (arrange == project.records.end() || nameAt(*arrange, 52) != package.stem().string())
            found.push_back("the arrange is not named after the project");
        std::ranges::sort(found);
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }
};

}  // namespace EveryProject

TEST(LogicProjectShape, WrittenProjectsHoldWhatEveryRealProjectHolds) {
    const auto folder = realProjectsFolder();
    if (!folder) GTEST_SKIP() << "no real Logic projects to compare with";
    EveryProject::Learned facts;
    for (const Path& package : listFolder(*folder))
        if (package.extension() == ".logicx") facts.learn(package);
    // The facts hold in every real project, and say something.
    EXPECT_EQ(facts.objectsWithoutMarker, 0);
    for (const EveryProject::Entries& kind : EveryProject::kinds)
        EXPECT_GT(facts.entryBytes[kind.what].seen, 0) << kind.what;
    EXPECT_EQ(facts.entryBytes["automation folder entries"].bytes.at(55), 0x8A);
    EXPECT_EQ(facts.stripLists->size(), 13u);
    EXPECT_TRUE(facts.sequences->contains({23, 0})) << "the trash";
    EXPECT_TRUE(facts.informationKeys->contains("LastSavedFrom"));
    EXPECT_EQ(facts.regionBytes.bytes.at(163), 0x8A) << "the mark of a region's parameters";
    EXPECT_EQ(facts.automationBytes.bytes.at(163), 0x8A) << "the mark of an automation sequence's parameters";
    EXPECT_EQ(facts.sendSizes, std::set<int64_t>{80});
    EXPECT_EQ(facts.sendBytes.bytes.at(46), 0x35) << "the send slots agree on their class";
    EXPECT_EQ(facts.hyperSetsNotWhole, 0);
    EXPECT_TRUE(std::ranges::any_of(facts.hyperSets, [&](const auto& set) {
        return set.second.projects == facts.projects && set.first.size() > 60;
    })) << "the drum kit's hyper set";

    const Scratch scratch;
    int64_t sends = 0, automation = 0;
    for (auto& [name, song] : sixKinds(scratch / "media")) {
        const Path package = scratch / (name + ".logicx");
        LogicWriter::write(song, package, scratch.path());
        EXPECT_THAT(facts.differences(package), testing::IsEmpty()) << name;
        for (const LRecord& record : Parsed(package).records) {
            sends += EveryProject::Learned::isSendSlot(record);
            automation += EveryProject::Learned::isAutomationSequence(record);
        }
    }
    EXPECT_GT(sends, 0) << "the songs written send";
    EXPECT_GT(automation, 0) << "the songs written hold automation";
}

// A send slot leads with a word of its layout's version (byte 4): every real one as the table has it, and the written
// ones as Logic 11's own send slots do, with 48, where its plug-in slots lead with 64.
TEST(LogicProjectShape, SendSlotsLeadWithTheWordOfTheirVersion) {
    const auto folder = realProjectsFolder();
    if (!folder) GTEST_SKIP() << "no real Logic projects to compare with";
    std::set<uint8_t> versions;
    for (const Path& package : listFolder(*folder)) {
        if (package.extension() != ".logicx") continue;
        for (const LRecord& record : Parsed(package).records) {
            if (!EveryProject::Learned::isSendSlot(record)) continue;
            versions.insert(record.raw[4]);
            EXPECT_EQ(u32(record, 36), byVersion(SendSlot::leadOfVersion, record.raw[4])) << package;
        }
    }
    EXPECT_GE(versions.size(), 2U) << "real send slots of more than one version";
    const Scratch scratch;
    int64_t sends = 0;
    for (auto& [name, song] : sixKinds(scratch / "media")) {
        for (const LRecord& record : written(song, scratch, name).records) {
            if (!EveryProject::Learned::isSendSlot(record)) continue;
            ++sends;
            EXPECT_EQ(u32(record, 36), 48U) << name;
        }
    }
    EXPECT_GT(sends, 0);
}

// The slots that play Klopfgeist (device 158), the instrument of Logic's click: in the instrument slot, at the insert
// base, of an instrument strip.
int64_t clickInstruments(const Parsed& project) {
    std::map<uint16_t, uint16_t> baseOfInstrument;
    for (const LRecord& record : project.records)
        if (record.tag == Tag::strip && u32(record, 8) == 0x240000 && std::ssize(record.raw) >= 160 &&
            record.raw[40] == StripKind::instrument)
            baseOfInstrument.emplace(u16(record, 14), u16(record, 64));
    int64_t found = 0;
    for (const LRecord& record : project.records) {
        if (record.tag != Tag::slot || std::ssize(record.raw) < 180) continue;
        const auto base = baseOfInstrument.find(u16(record, 14));
        const std::string_view name(reinterpret_cast<const char*>(record.raw.data()) + 156, 10);
        found += base != baseOfInstrument.end() && u16(record, 18) == base->second && name == "Klopfgeist" &&
                 record.raw[166] == 0 && u32(record, 176) == 158;
    }
    return found;
}

// Every real project holds slot records: at least the one that plays its click. So does a written one, with
// plug-ins or without.
TEST(LogicProjectShape, TheClickPlaysKlopfgeistAsInEveryRealProject) {
    const auto folder = realProjectsFolder();
    if (!folder) GTEST_SKIP() << "no real Logic projects to compare with";
    for (const Path& package : listFolder(*folder)) {
        if (package.extension() != ".logicx") continue;
        EXPECT_EQ(clickInstruments(Parsed(package)), 1) << package;
    }
    const Scratch scratch;
    for (auto& [name, song] : sixKinds(scratch / "media"))
        EXPECT_EQ(clickInstruments(written(song, scratch, name)), 1) << name;
}

// The strips that Logic builds into every project, beside those of its tracks, learnt from the real projects of the
// generation the writer writes (byte 26 of every record's header): each built strip stands in every one of them as
// the table has it, and every written project holds it too, with at least as many inputs, outputs, buses and stereo
// ins and outs as every real one of the generation holds.
namespace Mixer {

constexpr uint8_t kinds[] = {StripKind::input, StripKind::output, StripKind::bus, BuiltStrips::stereoInput,
                             StripKind::stereoOut};

std::vector<const LRecord*> stripsOf(const Parsed& project) {
    std::vector<const LRecord*> found;
    for (const LRecord& record : project.records)
        if (record.tag == Tag::strip && std::ssize(record.raw) >= 160 && u32(record, 8) == 0x240000)
            found.push_back(&record);
    return found;
}

int generationOf(const Parsed& project) { return project.records.empty() ? 0 : project.records.front().raw[26]; }

std::map<uint8_t, int64_t> counts(const Parsed& project) {
    std::map<uint8_t, int64_t> found;
    for (const LRecord* strip : stripsOf(project)) ++found[strip->raw[40]];
    return found;
}

// How the project holds the built strips, where it holds something else.
std::vector<std::string> builtDifferences(const Parsed& project) {
    std::vector<std::string> found;
    const std::vector<const LRecord*> strips = stripsOf(project);
    using Built = std::span<const BuiltStrips::Strip>;
    for (const Built list :
         {Built(BuiltStrips::inputs), Built(BuiltStrips::outputs), Built(BuiltStrips::stereoInputs)}) {
        for (const BuiltStrips::Strip& built : list) {
            const auto strip = std::ranges::find_if(strips, [&](const LRecord* each) {
                return each->raw[40] == built.kind && u16(*each, 42) == built.number;
            });
            const std::string what = fmt::format("strip {} of kind {:02X}", built.number, built.kind);
            if (strip == strips.end()) {
                found.push_back("no " + what);
                continue;
            }
            const ByteView raw = (*strip)->raw;
            const ByteView field = raw.subspan(96, 16);
            const std::string name(field.begin(), std::ranges::find(field, 0));
            if (name != built.name) found.push_back(fmt::format("{} named '{}'", what, name));
            if (std::max<uint8_t>(raw[159], 1) != built.channels || ((raw[114] & 4) != 0) != (built.channels == 2))
                found.push_back(fmt::format("{} of {} channels", what, raw[159]));
            if (raw[128] != built.output || raw[130] != built.input || raw[131] != 0)
                found.push_back(fmt::format("{} with the selections {} {} {}", what, raw[128], raw[130], raw[131]));
        }
    }
    return found;
}

}  // namespace Mixer

TEST(LogicProjectShape, WrittenProjectsHoldTheStripsLogicBuilds) {
    const auto folder = realProjectsFolder();
    if (!folder) GTEST_SKIP() << "no real Logic projects to compare with";
    const Scratch scratch;
    std::vector<std::pair<std::string, Parsed>> packages;
    for (auto& [name, song] : sixKinds(scratch / "media")) packages.emplace_back(name, written(song, scratch, name));
    const int generation = Mixer::generationOf(packages.front().second);

    std::map<uint8_t, int64_t> least;  // of each kind, over the real projects of the generation
    int64_t real = 0;
    for (const Path& package : listFolder(*folder)) {
        if (package.extension() != ".logicx") continue;
        const Parsed project(package);
        if (Mixer::generationOf(project) != generation) continue;
        ++real;
        EXPECT_THAT(Mixer::builtDifferences(project), testing::IsEmpty()) << package;
        const auto counts = Mixer::counts(project);
        for (const uint8_t kind : Mixer::kinds) {
            const int64_t held = counts.contains(kind) ? counts.at(kind) : 0;
            least[kind] = real == 1 ? held : std::min(least[kind], held);
        }
    }
    if (real == 0) GTEST_SKIP() << "no real Logic project of generation " << generation;
    EXPECT_EQ(least[StripKind::bus], BuiltStrips::buses) << "the buses of every real project of the generation";
    EXPECT_GE(least[StripKind::output], BuiltStrips::outputCount);
    EXPECT_GE(least[StripKind::input], BuiltStrips::inputCount);

    for (const auto& [name, project] : packages) {
        EXPECT_THAT(Mixer::builtDifferences(project), testing::IsEmpty()) << name;
        const auto counts = Mixer::counts(project);
        for (const uint8_t kind : Mixer::kinds)
            EXPECT_GE(counts.contains(kind) ? counts.at(kind) : 0, least[kind])
                << name << ": strips of kind " << int(kind);
    }
}

}  // namespace
}  // namespace trell
