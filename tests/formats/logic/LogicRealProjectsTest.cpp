// Real Logic projects, some with a few bytes changed to what other real projects hold, read as Logic plays them. The
// tests learn what to expect from their own walk of the records, and are skipped without the songs folder.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/Text.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/LogicWriter.h"
#include "model/LogicTaper.h"
#include "model/TempoMap.h"
#include "pipeline/Converter.h"
#include "platform/FileSystem.h"
#include "support/LogicProjects.h"
#include "support/Scratch.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LogicFixture;

constexpr double ticksPerBeat = 960;
constexpr uint16_t quarterTick = 0x4000;  // in 1/65536 of a tick

std::optional<Path> realProject(std::string_view name) {
    const auto folder = realProjectsFolder();
    if (!folder || !isFolder(*folder / name)) return std::nullopt;
    return *folder / name;
}

Bytes projectDataOf(const Path& package) { return readFile(package / "Alternatives/000/ProjectData"); }

// A region placement or a folder entry, 80 bytes in an event sequence.
struct Entry {
    int64_t at;  // in the file
    int64_t sequence;
    int status;
    int row;
    double tick;
    std::optional<int64_t> child;
};

std::vector<Entry> entriesOf(const Bytes& data) {
    std::vector<Entry> entries;
    for (const RecordAt& record : walkRecords(data)) {
        if (record.tag != "qSvE") continue;
        for (int64_t at = record.payload(); at + 80 <= record.at + record.size;) {
            const int status = data[at];
            if ((status == 0x20 || status == 0x24) && data[at + 1] == 0 && data[at + 22] == 0 &&
                data[at + 23] == 0x89 && data[at + 55] == 0x8A && get16(data, at + 20) != 0 &&
                get32(data, at + 4) >= 34560) {
                const uint32_t child = get32(data, at + 32);
                entries.push_back({at, record.number(), status, get16(data, at + 20),
                                   get32(data, at + 4) - 34560.0 + get16(data, at + 2) / 65536.0,
                                   child == 0xFFFFFFFF ? std::nullopt : std::optional<int64_t>(child >> 2)});
                at += 80;
            } else {
                at += 4;
            }
        }
    }
    return entries;
}

// The entry whose child sequence has the name.
Entry entryOf(const Bytes& data, std::string_view name) {
    const auto names = sequenceNames(data, walkRecords(data));
    for (const Entry& entry : entriesOf(data)) {
        if (entry.child && names.contains(*entry.child) && names.at(*entry.child) == name) return entry;
    }
    ADD_FAILURE() << "no entry of " << name;
    return {};
}

int64_t countNotes(const Project& song) {
    int64_t notes = 0;
    for (const TrackPtr& track : song.allTracks())
        for (const MidiClipPtr& clip : track->midiClips) notes += std::ssize(clip->notes);
    return notes;
}
int64_t countClips(const Project& song, bool audio) {
    int64_t clips = 0;
    for (const TrackPtr& track : song.allTracks()) clips += audio ? track->audioClips.size() : track->midiClips.size();
    return clips;
}

TEST(LogicRealProjects, PlaceRegionsAndTakeFoldersThatStartOffTheTick) {
    const auto project2 = realProject("Project2.logicx");
    const auto glitter = realProject("glitter-balloons.logicx");
    if (!project2 || !glitter) GTEST_SKIP() << "no real Logic projects here";
    const Scratch folder;

    // A MIDI region a quarter tick late, and the audio regions that Logic saved off the tick.
    const auto bassStart = [](const Project& song) {
        for (const TrackPtr& track : song.allTracks())
            for (const MidiClipPtr& clip : track->midiClips)
                if (clip->name == "Muted Bass" && clip->start > 7) return clip->start;
        return 0.0;
    };
    const Project unedited = LogicReader::read(*project2);
    const Path moved = copyPackage(*project2, folder.path(),
                                   [](Bytes& data) { put16(data, entryOf(data, "Muted Bass").at + 2, quarterTick); });
    for (const char* name : {"Untitled 1#02.aif", "Untitled 1#03.aif"})
        writeSineWav(moved / "Media/Audio Files" / name, 0.1);
    const Project song = LogicReader::read(moved);
    EXPECT_EQ(countClips(song, false), 7);
    EXPECT_EQ(countNotes(song), 1117);
    EXPECT_GT(bassStart(unedited), 7);
    EXPECT_DOUBLE_EQ(bassStart(song), bassStart(unedited) + 0.25 / ticksPerBeat);
    std::vector<double> audioStarts, stored;
    for (const TrackPtr& track : song.allTracks())
        for (const AudioClipPtr& clip : track->audioClips) audioStarts.push_back(clip->start * ticksPerBeat);
    for (const Entry& entry : entriesOf(projectDataOf(moved)))
        if (entry.status == 0x24 && entry.sequence == 1) stored.push_back(entry.tick);
    EXPECT_THAT(audioStarts, testing::UnorderedPointwise(DoubleNear(1e-9), stored));
    EXPECT_THAT(stored, Contains(DoubleNear(4266 + 0xC7AF / 65536.0, 1e-9)));

    // A take folder placed off the tick is still a take folder: what it holds stays out of the arrange.
    const Project before = LogicReader::read(*glitter);
    const Project after = LogicReader::read(copyPackage(
        *glitter, folder.path(), [](Bytes& data) { put16(data, entryOf(data, "Tomomi 58").at + 2, quarterTick); }));
    EXPECT_THAT(after.warnings, Contains(HasSubstr("5 take folders")));
    EXPECT_EQ(countClips(after, true), countClips(before, true));
    EXPECT_EQ(countClips(after, false), countClips(before, false));
    EXPECT_EQ(after.todo.size(), before.todo.size());
}

// Puts the bytes into the record's payload at `offset`, and lengthens the record and the file by as much.
void insertIntoRecord(Bytes& data, const RecordAt& record, int64_t offset, const Bytes& bytes) {
    data.insert(data.begin() + record.payload() + offset, bytes.begin(), bytes.end());
    put32(data, record.at + 28, static_cast<uint32_t>(record.size - 36 + std::ssize(bytes)));
    put32(data, 16, static_cast<uint32_t>(std::ssize(data) - 24));
}

// The first event sequence that opens with the status.
RecordAt sequenceOpeningWith(const Bytes& data, uint8_t status) {
    for (const RecordAt& record : walkRecords(data)) {
        if (record.tag == "qSvE" && record.size > 56 && data[record.payload()] == status &&
            data[record.payload() + 1] == 0)
            return record;
    }
    ADD_FAILURE() << "no sequence of status " << int{status};
    return {};
}

TEST(LogicRealProjects, ReadTempoChangesAndMarkersOffTheTick) {
    const auto project2 = realProject("Project2.logicx");
    if (!project2) GTEST_SKIP() << "no real Logic projects here";
    const Scratch folder;
    // 90 bpm, 80.8 from beat 193, and back to 90 at a tick and a fraction after beat 194.475.
    constexpr int64_t backTick = 186696;
    constexpr uint16_t backFraction = 0xD317;
    const Path package = copyPackage(*project2, folder.path(), [](Bytes& data) {
        Bytes faster = tempoEvent(193 * 960, 80.8), back = tempoEvent(backTick, 90);
        put16(back, 2, backFraction);
        insertIntoRecord(data, sequenceOpeningWith(data, 0x60), 32, join({faster, back}));
        put16(data, sequenceOpeningWith(data, 0x12).payload() + 48 + 2, quarterTick);  // the second marker
        const std::string_view stored = "\\cf2 Marker ##}";
        const auto name = std::search(data.begin(), data.end(), stored.begin(), stored.end());
        ASSERT_NE(name, data.end());
        putText(data, name - data.begin() + 5, " Marker #");
    });
    const Project unedited = LogicReader::read(*project2);
    Project song = LogicReader::read(package);
    const double back = (backTick + backFraction / 65536.0) / ticksPerBeat;
    ASSERT_EQ(song.tempo.size(), 3U);
    EXPECT_DOUBLE_EQ(song.tempo[1].beat, 193);
    EXPECT_DOUBLE_EQ(song.tempo[1].bpm, 80.8);
    EXPECT_DOUBLE_EQ(song.tempo[2].beat, back);
    EXPECT_DOUBLE_EQ(song.tempo[2].bpm, 90);
    const TempoMap tempo(song.tempo);
    EXPECT_NEAR(tempo.b2s(300), (300 - (back - 193)) / 1.5 + (back - 193) * 60 / 80.8, 1e-9);

    ASSERT_EQ(song.markers.size(), unedited.markers.size());
    ASSERT_GE(song.markers.size(), 2U);
    EXPECT_DOUBLE_EQ(song.markers[1].beat, unedited.markers[1].beat + 0.25 / ticksPerBeat);
    // A name keeps the space that opens it.
    EXPECT_EQ(song.markers[0].name, " Marker #");

    // Logic to Logic keeps the map.
    const Path written = folder / "Again.logicx";
    LogicWriter::write(song, written, folder.path());
    const Project again = LogicReader::read(written);
    ASSERT_EQ(again.tempo.size(), 3U);
    EXPECT_NEAR(again.tempo[2].beat, back, 1.0 / ticksPerBeat);
}

// The event sequence of the region sequence with the name: the one that holds its notes.
RecordAt eventsNamed(const Bytes& data, std::string_view name) {
    const std::vector<RecordAt> records = walkRecords(data);
    const auto names = sequenceNames(data, records);
    for (const RecordAt& record : records) {
        if (record.tag == "qSvE" && record.seqClass == 23 && names.contains(record.number()) &&
            names.at(record.number()) == name && (data[record.payload()] & 0xF0) == 0x90)
            return record;
    }
    ADD_FAILURE() << "no events of " << name;
    return {};
}

const AutomationPtr* laneOf(const MidiClip& clip, AutoKind kind, std::optional<int> controller = std::nullopt) {
    const auto found = std::ranges::find_if(clip.automation, [&](const AutomationPtr& lane) {
        return lane->target.kind == kind && lane->target.controller == controller;
    });
    return found == clip.automation.end() ? nullptr : &*found;
}

TEST(LogicRealProjects, ReadTheControllersOfRegionsIntoTheirClipsLanes) {
    const auto project2 = realProject("Project2.logicx");
    if (!project2) GTEST_SKIP() << "no real Logic projects here";
    const Scratch folder;
    // After the bass's first note: the sustain pedal down and up, a bend, pressure, and two events without a lane,
    // with the flags in byte 1 that Logic saves them with.
    const Path package = copyPackage(*project2, folder.path(), [](Bytes& data) {
        Bytes bend = automationEvent(0xE0, 0, 240, 96);
        put16(bend, 2, quarterTick);
        std::vector<Bytes> events{automationEvent(0xB0, 64, 0, 127),    bend,
                                  automationEvent(0xD1, 0, 240, 100.5), automationEvent(0xB0, 64, 480, 0),
                                  automationEvent(0xC0, 0, 480, 5),     automationEvent(0xA0, 0, 480, 30)};
        constexpr uint8_t flags[] = {0x40, 0x60, 0x00, 0x60, 0x40, 0x40};
        Bytes inserted;
        for (size_t i = 0; i < events.size(); ++i) {
            events[i][1] = flags[i];
            inserted.insert(inserted.end(), events[i].begin(), events[i].end());
        }
        const RecordAt bass = eventsNamed(data, "Muted Bass");
        ASSERT_EQ(data[bass.payload() + 1], 0x40);  // its first note, as Logic flags it
        insertIntoRecord(data, bass, 64, inserted);
    });
    const Project unedited = LogicReader::read(*project2);
    const Project song = LogicReader::read(package);
    EXPECT_EQ(countNotes(song), countNotes(unedited));

    // The region loops: each of its plays holds the events once, at the same place in the play.
    int64_t plays = 0;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            if (clip->automation.empty()) continue;
            ASSERT_EQ(clip->name, "Muted Bass");
            const AutomationPtr* pedal = laneOf(*clip, AutoKind::midiCC, 64);
            const AutomationPtr* bend = laneOf(*clip, AutoKind::pitchBend);
            const AutomationPtr* pressure = laneOf(*clip, AutoKind::channelPressure);
            ASSERT_TRUE(pedal && bend && pressure);
            EXPECT_EQ(clip->automation.size(), 3U);
            EXPECT_EQ((*pressure)->target.midiChannel, 1);
            const std::vector<AutoPoint>& down = (*pedal)->points;
            ASSERT_EQ(down.size(), 2 * (*bend)->points.size());
            ASSERT_EQ((*pressure)->points.size(), (*bend)->points.size());
            for (size_t play = 0; play < (*bend)->points.size(); ++play) {
                const double at = down[2 * play].time;
                EXPECT_EQ(down[2 * play], (AutoPoint{at, 127, true}));
                EXPECT_EQ(down[2 * play + 1], (AutoPoint{at + 0.5, 0, true}));
                EXPECT_EQ((*bend)->points[play], (AutoPoint{at + 0.25, 4096, true}));
                EXPECT_EQ((*pressure)->points[play], (AutoPoint{at + 0.25, 100.5, true}));
            }
            plays += std::ssize((*bend)->points);
        }
    }
    EXPECT_GE(plays, 2);
    EXPECT_THAT(song.lost, Contains(fmt::format("{} program changes in MIDI regions (the sounds they chose)", plays)));
    EXPECT_THAT(song.lost, Contains(fmt::format("{} polyphonic key pressure events in MIDI regions", plays)));

    // They reach the targets that play clip lanes.
    for (const char* target : {"Bass.mid", "Bass.dawproject"}) {
        Converter::convert(package, folder / target);
        const Project written = Converter::read(folder / target, folder.path());
        int64_t pedalPoints = 0;
        for (const AutomationPtr& lane : allLanes(written))
            if (lane->target.kind == AutoKind::midiCC && lane->target.controller == 64)
                pedalPoints += std::ssize(lane->points);
        EXPECT_GE(pedalPoints, 2 * plays) << target;
    }
}

// The channel strip of the kind and number in the main strip list.
RecordAt stripOf(const Bytes& data, uint8_t kind, int number) {
    for (const RecordAt& record : walkRecords(data)) {
        if (record.tag == "OCuA" && record.headerRef == 0x240000 && record.size > 160 && data[record.at + 40] == kind &&
            get16(data, record.at + 42) == number)
            return record;
    }
    ADD_FAILURE() << "no strip of kind " << int{kind};
    return {};
}

void setFader(Bytes& data, const RecordAt& strip, int position) {
    put32(data, strip.at + 152, static_cast<uint32_t>(position) << 24);
    put8(data, strip.at + 121, position);
}

TEST(LogicRealProjects, PlayTheMasterAtStereoOutsLevelAndTheMasterFaders) {
    constexpr uint8_t master = 0x46, stereoOut = 0x4C;
    const auto project2 = realProject("Project2.logicx");
    const auto flying = realProject("flying-nothing.logicx");
    if (!project2 || !flying) GTEST_SKIP() << "no real Logic projects here";
    const Scratch folder;
    const Path package = copyPackage(*project2, folder.path(), [](Bytes& data) {
        setFader(data, stripOf(data, stereoOut, 0), 80);
        setFader(data, stripOf(data, master, 0), 122);  // +5.3 dB
    });
    Project song = LogicReader::read(package);
    EXPECT_DOUBLE_EQ(song.master->volume, LogicTaper::gain(80) * LogicTaper::gain(122));
    EXPECT_NEAR(20 * std::log10(song.master->volume), 3.24, 0.01);

    // A Master saved by Logic away from 0 dB.
    const Bytes data = projectDataOf(*flying);
    const RecordAt saved = stripOf(data, master, 0);
    const double savedGain = LogicTaper::gain(get32(data, saved.at + 152) / LogicTaper::fixedPointOne);
    EXPECT_GT(savedGain, 1.4);
    EXPECT_DOUBLE_EQ(LogicReader::read(*flying).master->volume, savedGain);

    // Logic to Logic keeps the level.
    LogicWriter::write(song, folder / "Again.logicx", folder.path());
    EXPECT_NEAR(LogicReader::read(folder / "Again.logicx").master->volume, song.master->volume, 1e-6);
}

TEST(LogicRealProjects, KeepBusesOfOneNameAndWhatIsRoutedToThemThroughLogic) {
    const auto projekt = realProject("Projekt.logicx");
    if (!projekt) GTEST_SKIP() << "no real Logic projects here";
    const Scratch folder;
    const auto returns = [](const Project& song) {
        std::multiset<std::string> names;
        for (const TrackPtr& track : song.allTracks())
            if (track->kind == TrackKind::returnTrack) names.insert(track->name);
        return names;
    };
    const auto routed = [](const Project& song) {
        return std::ranges::count_if(song.allTracks(),
                                     [](const TrackPtr& track) { return !track->channel->output.expired(); });
    };
    Project song = LogicReader::read(*projekt);
    const std::multiset<std::string> read = returns(song);
    ASSERT_EQ(read.count("Kick Bus"), 2U);
    const auto routedBefore = routed(song);
    EXPECT_GE(routedBefore, 2 * 3);

    LogicWriter::write(song, folder / "Again.logicx", folder.path());
    EXPECT_THAT(song.warnings, Contains("return track 'Kick Bus' written as 'Kick Bus 2': a track has the same name"));
    const Project again = LogicReader::read(folder / "Again.logicx");
    const std::multiset<std::string> written = returns(again);
    EXPECT_EQ(written.size(), read.size());
    EXPECT_EQ(written.count("Kick Bus"), 1U);
    EXPECT_EQ(written.count("Kick Bus 2"), 1U);
    EXPECT_EQ(routed(again), routedBefore);
}

TEST(LogicRealProjects, TakeAFileFoundElsewhereOnlyAtTheRateAndLengthOfTheProjectsRecord) {
    const auto project2 = realProject("Project2.logicx");
    if (!project2) GTEST_SKIP() << "no real Logic projects here";
    // The project's record of the file says 48000 Hz and 8,633,915 frames, which its regions play to the end.
    constexpr std::string_view file = "Untitled 1#03.aif";
    const auto notes = [&](const Project& song) {
        std::vector<std::string> found;
        for (const TodoPtr& todo : song.todo)
            if (todo->what == file) found.push_back(todo->note);
        return found;
    };
    const auto clips = [](const Project& song) { return countClips(song, true); };
    const std::pair<int, double> siblings[] = {{44100, 1.09}, {48000, 1.09}};
    for (const auto& [rate, seconds] : siblings) {
        const Scratch folder;
        const Path package = copyPackage(*project2, folder.path());
        writeSineWav(folder / "Sibling.logicx/Media/Audio Files" / file, seconds, 440, rate);
        const Project song = LogicReader::read(package);
        EXPECT_EQ(clips(song), 0) << rate;
        ASSERT_THAT(notes(song), SizeIs(1)) << rate;
        EXPECT_THAT(notes(song)[0], HasSubstr(rate == 44100 ? "44100 Hz where the project's record says 48000 Hz"
                                                            : "where the project's record says 8633915"))
            << rate;
        EXPECT_THAT(notes(song)[0], HasSubstr("Sibling.logicx"));
    }

    // Without a rate and length in the record, a file elsewhere is taken when it holds what the regions play.
    const std::pair<double, bool> lengths[] = {{1, true}, {0.5, false}};
    for (const auto& [seconds, taken] : lengths) {
        const Scratch folder;
        const std::vector<Bytes> records = {
            strip({.kind = 0x40, .key = 0}),
            object({.number = 11, .name = "Vox", .stripRef = 1}),
            row(0, 11),
            audioFile(0, u"take.wav"),
            audioRegion(0, 0, 4410, 22050, "Take 1"),
            events(1, join({placement({.marker = 0x24, .row = 1, .tick = 0, .content = 0}), endEvent()}))};
        const Path package = writePackage(folder / "Demo.logicx", {projectData(records)});
        writeSineWav(folder / "Other.logicx/Media/Audio Files/take.wav", seconds);
        const Project song = LogicReader::read(package);
        EXPECT_EQ(clips(song), taken ? 1 : 0) << seconds;
        if (!taken) {
            ASSERT_THAT(song.todo, SizeIs(1));
            EXPECT_THAT(song.todo[0]->note, HasSubstr("22050 frames where its regions play 26460"));
        }
    }
}

// The notes of each sequence that holds notes, by this walk's own reading of the note events.
std::map<int64_t, int64_t> storedNotes(const Bytes& data) {
    std::map<int64_t, int64_t> notes;
    for (const RecordAt& record : walkRecords(data)) {
        if (record.tag != "qSvE" || record.seqClass != 23) continue;
        int64_t count = 0;
        for (int64_t at = record.payload(); at + 32 <= record.at + record.size;) {
            if ((data[at] & 0xF0) == 0x90 && (data[at + 7] & 0x80) == 0 && data[at + 23] == 0x89) {
                ++count;
                at += 32;
            } else {
                at += 4;
            }
        }
        if (count > 0) notes[record.number()] = count;
    }
    return notes;
}

std::multiset<int64_t> noteCounts(const Project& song) {
    std::multiset<int64_t> counts;
    for (const TrackPtr& track : song.allTracks())
        for (const MidiClipPtr& clip : track->midiClips)
            if (!clip->notes.empty()) counts.insert(std::ssize(clip->notes));
    return counts;
}

TEST(LogicRealProjects, KeepEveryRegionTheArrangePlacesAndEveryBusInEveryTarget) {
    const auto folder = realProjectsFolder();
    if (!folder) GTEST_SKIP() << "no real Logic projects here";
    for (const Path& package : listFolder(*folder)) {
        if (package.extension() != ".logicx") continue;
        SCOPED_TRACE(package.filename().string());
        const Bytes data = projectDataOf(package);
        const std::map<int64_t, int64_t> notes = storedNotes(data);
        // The regions of the arrange (sequence 1) that hold notes; a looped one plays them more than once.
        int64_t regions = 0, stored = 0;
        std::multiset<int64_t> plain;
        for (const Entry& entry : entriesOf(data)) {
            const auto held = entry.child ? notes.find(*entry.child) : notes.end();
            if (entry.sequence != 1 || entry.status != 0x20 || held == notes.end()) continue;
            ++regions;
            stored += held->second;
            if ((get32(data, entry.at + 12) & (1u << 9)) == 0) plain.insert(held->second);
        }
        const Project song = LogicReader::read(package);
        const std::multiset<int64_t> read = noteCounts(song);
        EXPECT_EQ(std::ssize(read), regions);
        EXPECT_GE(countNotes(song), stored);
        EXPECT_TRUE(std::ranges::includes(read, plain));

        const Scratch scratch;
        // Logic plays a region's notes up to the region's end, and so do the targets; a MIDI file, which cannot mute a
        // clip, leaves out the muted ones, and says so.
        const auto played = [&](bool muted) {
            int64_t count = 0;
            for (const TrackPtr& track : song.allTracks())
                for (const MidiClipPtr& clip : track->midiClips)
                    if (muted || !clip->muted)
                        count += std::ranges::count_if(clip->notes,
                                                       [&](const Note& note) { return note.time < clip->length; });
            return count;
        };
        for (const auto& [target, muted] : {std::pair{"Song.mid", false}, std::pair{"Song.dawproject", true}}) {
            Converter::convert(package, scratch / target);
            EXPECT_EQ(countNotes(Converter::read(scratch / target, scratch.path())), played(muted)) << target;
        }
        const auto returns = [](const Project& each) {
            return std::ranges::count(each.allTracks(), TrackKind::returnTrack,
                                      [](const TrackPtr& t) { return t->kind; });
        };
        Converter::convert(package, scratch / "Song.logicx");
        EXPECT_EQ(returns(Converter::read(scratch / "Song.logicx", scratch.path())), returns(song));
    }
}

// A send as the test reads it: from the channel it leaves to the channel it feeds, at a fader position.
struct SendSeen {
    std::string from, to;
    double fader;
    SendMode mode;
    auto operator<=>(const SendSeen&) const = default;
};
void PrintTo(const SendSeen& send, std::ostream* out) {
    *out << send.from << " to " << send.to << " at " << send.fader << " mode " << static_cast<int>(send.mode);
}

// The channel a track of the reader stands for, by the name Logic shows on its strip ("Inst 2", "Aux 1").
std::string channelOf(const Track& track) {
    const size_t at = track.comment.find("channel ");
    if (at == std::string::npos) return "";
    const std::string rest = track.comment.substr(at + 8);
    return rest.substr(0, rest.find(" ("));
}

double rounded(double fader) { return std::round(fader * 1000) / 1000; }

// Every send slot of the project, walked from its bytes: the slot's code below its strip's first insert, the bus in
// the 16-bit word at 56 after the output strips, the level in 8.24 at 60, fed into the Aux strips whose input is that
// bus after half the input strips. Logic 10.1 to 10.3 (layout version 1 in byte 4) code a send among the inserts and
// count every input strip before the buses.
std::vector<SendSeen> storedSends(const Bytes& data) {
    std::map<int, int64_t> strips;  // key: the strip's first record
    int outputs = 0, inputs = 0;
    for (const RecordAt& record : walkRecords(data)) {
        if (record.tag != "OCuA" || record.headerRef != 0x240000 || record.size < 160) continue;
        if (!strips.emplace(get16(data, record.at + 14), record.at).second) continue;
        outputs += data[record.at + 40] == 0x44;
        inputs += data[record.at + 40] == 0x41;
    }
    const auto name = [&](int64_t strip) {
        const auto text = std::string(reinterpret_cast<const char*>(&data[strip + 96]), 16);
        return trimmed(text.substr(0, text.find('\0')));
    };
    std::vector<SendSeen> sends;
    for (const RecordAt& record : walkRecords(data)) {
        if (record.tag != "UCuA" || get16(data, record.at + 40) != 0 || get16(data, record.at + 46) != 0x1235) continue;
        EXPECT_EQ(record.size, 80);
        const auto owner = strips.find(get16(data, record.at + 14));
        const bool early = data[record.at + 4] == 1;
        if (owner == strips.end() || (!early && get16(data, record.at + 18) + 1 >= get16(data, owner->second + 64)))
            continue;
        const int64_t bus = int64_t{get16(data, record.at + 56)} - outputs;
        const SendMode mode = data[record.at + 54] == 1   ? SendMode::pre
                              : data[record.at + 52] == 1 ? SendMode::postPan
                                                          : SendMode::post;
        for (const auto& [key, aux] : strips) {
            if (data[aux + 40] == 0x42 && data[aux + 131] == 0 && data[aux + 130] != 255 &&
                data[aux + 130] - (data[aux + 4] == 1 ? inputs : inputs / 2) == bus) {
                sends.push_back(
                    {name(owner->second), name(aux), rounded(get32(data, record.at + 60) / 16777216.0), mode});
                break;
            }
        }
    }
    return sends;
}

// By channel as the reader names them, or by track name; `prePost` keeps only whether a send is pre-fader, all that
// some targets tell.
std::vector<SendSeen> sendsOf(const Project& song, bool byChannel, bool prePost = false) {
    std::vector<SendSeen> sends;
    for (const TrackPtr& track : song.allTracks()) {
        for (const Send& send : track->channel->sends) {
            const TrackPtr to = send.target.lock();
            EXPECT_TRUE(to && to->kind == TrackKind::returnTrack) << track->name;
            if (!to) continue;
            sends.push_back({byChannel ? channelOf(*track) : track->name, byChannel ? channelOf(*to) : to->name,
                             rounded(LogicTaper::fader(send.gain)),
                             prePost && send.mode == SendMode::postPan ? SendMode::post : send.mode});
        }
    }
    std::ranges::sort(sends);
    return sends;
}

TEST(LogicRealProjects, ReadEverySendAtItsBusAndLevelAndCarryItToEveryTarget) {
    const auto project2 = realProject("Project2.logicx");
    const auto projekt = realProject("Projekt.logicx");
    const auto glitter = realProject("glitter-balloons.logicx");
    if (!project2 || !projekt || !glitter) GTEST_SKIP() << "no real Logic projects here";
    for (const auto& [package, count] : {std::pair{*project2, 5}, std::pair{*projekt, 28}, std::pair{*glitter, 10}}) {
        SCOPED_TRACE(package.filename().string());
        const Project song = LogicReader::read(package);
        const std::vector<SendSeen> read = sendsOf(song, true);
        EXPECT_EQ(std::ssize(read), count);
        // Each send read is a send stored, from its channel to the Aux of its bus at its level; the stored ones it
        // leaves out come from channels without a track, and are said.
        const std::vector<SendSeen> stored = storedSends(projectDataOf(package));
        for (const SendSeen& send : read)
            EXPECT_TRUE(std::ranges::find(stored, send) != stored.end()) << send.from << " to " << send.to;
        if (std::ssize(stored) > count) {
            EXPECT_THAT(song.lost, Contains(HasSubstr("sends on channels without a track")));
        }

        const Scratch scratch;
        // A DAWproject send is before or after the fader, without the pan. Logic takes a track's name once: the
        // second of two tracks of one name comes back with " 2" after it.
        const auto unrenamed = [](std::vector<SendSeen> sends) {
            for (SendSeen& send : sends)
                for (std::string* name : {&send.from, &send.to})
                    if (name->ends_with(" 2")) name->resize(name->size() - 2);
            std::ranges::sort(sends);
            return sends;
        };
        for (const auto& [target, prePost] : {std::pair{"Song.dawproject", true}, std::pair{"Song.logicx", false}}) {
            Converter::convert(package, scratch / target);
            const Project back = Converter::read(scratch / target, scratch.path());
            EXPECT_EQ(unrenamed(sendsOf(back, false, prePost)), unrenamed(sendsOf(song, false, prePost))) << target;
        }
    }
    // As the project shows: Tango Accordion to two buses, Muted Bass after its pan.
    using testing::AllOf, testing::Field, testing::DoubleNear;
    const std::vector<SendSeen> named = sendsOf(LogicReader::read(*project2), false);
    for (const double fader : {64.2, 34.4})
        EXPECT_THAT(named, Contains(AllOf(Field(&SendSeen::from, "Tango Accordion"),
                                          Field(&SendSeen::fader, DoubleNear(fader, 0.05)))));
    EXPECT_THAT(named,
                Contains(AllOf(Field(&SendSeen::from, "Muted Bass"), Field(&SendSeen::fader, DoubleNear(104.3, 0.05)),
                               Field(&SendSeen::mode, SendMode::postPan))));
}

// A project saved without input strips numbers its buses from an Aux's input 0: the input is the bus. Here Project2's
// two input strips become strips of another kind, and each Aux's input moves down by the one input before its buses.
TEST(LogicRealProjects, ReadAnAuxInputAsItsBusWhereTheProjectHoldsNoInputStrips) {
    const auto project2 = realProject("Project2.logicx");
    if (!project2) GTEST_SKIP() << "no real Logic projects here";
    const Scratch folder;
    const Path package = copyPackage(*project2, folder.path(), [](Bytes& data) {
        int inputs = 0;
        for (const RecordAt& record : walkRecords(data)) {
            if (record.tag != "OCuA" || record.size < 160) continue;
            uint8_t& kind = data[record.at + 40];
            uint8_t& input = data[record.at + 130];
            if (kind == 0x41) {
                kind = 0x49;
                ++inputs;
            } else if (kind == 0x42 && input != 255) {
                --input;
            }
        }
        EXPECT_EQ(inputs, 2);
    });
    const Project unedited = LogicReader::read(*project2);
    const Project song = LogicReader::read(package);
    const auto devices = [](const Project& each) {
        std::vector<std::pair<std::string, size_t>> found;
        for (const TrackPtr& track : each.allTracks()) found.emplace_back(track->name, track->channel->plugins.size());
        return found;
    };
    EXPECT_EQ(devices(song), devices(unedited));
    EXPECT_EQ(std::ssize(devices(song)), 6);
    EXPECT_EQ(sendsOf(song, false), sendsOf(unedited, false));
    EXPECT_EQ(song.lost, unedited.lost);
}

}  // namespace
}  // namespace trell
