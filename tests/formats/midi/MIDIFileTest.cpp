#include <fmt/core.h>

#include "base/ByteWriter.h"
#include "formats/midi/MIDIFile.h"
#include "platform/FileSystem.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Files are spelled in hexadecimal. A chunk may state a length that is `wrongBy` off.
std::string chunk(std::string_view type, std::string_view events, std::optional<int64_t> wrongBy = 0) {
    const Bytes body = fromHex(events).value();
    const int64_t length = wrongBy ? std::ssize(body) + *wrongBy : 0;
    return toHex(ByteWriter(std::endian::big).putText(type).put<uint32_t>(length).putBytes(body).bytes());
}

Project readHex(const std::string& file) { return MIDIFile::read(Scratch().write("s.mid", fromHex(file).value())); }

std::string header(int format, int64_t tracks) {
    return chunk("MThd", fmt::format("{:04x} {:04x} 0064", format, tracks));
}

int64_t trackCount(const std::string& chunks) {
    int64_t count = 0;
    for (size_t at = chunks.find("4d54726b"); at != std::string::npos; at = chunks.find("4d54726b", at + 1)) ++count;
    return count;
}

// Type 1, at 100 ticks to a beat.
Project readTracks(const std::string& chunks) { return readHex(header(1, trackCount(chunks)) + chunks); }

std::string namedTrack(std::string_view name, std::string_view events, std::optional<int64_t> wrongBy = 0) {
    return chunk("MTrk", fmt::format("00 ff 03 {:02x} {}  {}  00 ff 2f 00", name.size(), toHex(asBytes(name)), events),
                 wrongBy);
}

std::vector<std::string> trackNames(const Project& song) {
    std::vector<std::string> names;
    for (const TrackPtr& track : song.tracks) names.push_back(track->name);
    return names;
}

std::string writtenHex(Project& song) {
    const Scratch folder;
    MIDIFile::write(song, folder / "s.mid");
    return toHex(readFile(folder / "s.mid"));
}

auto holds(std::string_view bytes) { return HasSubstr(toHex(fromHex(bytes).value())); }

TEST(MIDIReader, PairsNotesFirstInFirstOutAcrossRunningStatus) {
    const Project song = readTracks(chunk("MTrk", "00 91 3c 50  0a 3c 60  00 ff 03 01 41  00 f0 01 f7  0a 3c 00"
                                                  "0a 81 3c 28  00 90 30 01  00 30 00  00 31 7f"));
    EXPECT_EQ(song.tracks.at(0)->name, "A");
    EXPECT_THAT(song.tracks[0]->midiClips.at(0)->notes,
                ElementsAre(Note{0, 0.2, 60, 80, 1, 64}, Note{0.1, 0.2, 60, 96, 1, 40}, Note{0.3, 0.01, 48, 1, 0, 64},
                            Note{0.3, 0.01, 49, 127, 0, 64}));
}

// Files from older programs hold Latin-1 text, newer ones UTF-8; neither says which.
TEST(MIDIReader, TextThatIsNotUTF8IsLatin1) {
    const std::string note = "00 90 3c 40  10 3c 00";
    const Project song = readTracks(chunk("MTrk", "00 ff 03 04 5370e572  00 ff 06 03 e99fb3" + note) +
                                    chunk("MTrk", "00 ff 03 03 e99fb3  00 ff 06 02 c5e5" + note));
    ASSERT_THAT(song.tracks, SizeIs(2));
    EXPECT_EQ(song.tracks[0]->name, "Spår");
    EXPECT_EQ(song.tracks[1]->name, "音");
    EXPECT_THAT(song.markers, ElementsAre(Marker{0, "音"}, Marker{0, "Åå"}));
}

// Japanese programs write Shift-JIS, Windows ones their code page; bytes that Latin-1 reads as controls tell them,
// and so do words that Latin-1 reads as letters of no language or as symbols among letters.
TEST(MIDIReader, ReadsTextsInTheEncodingTheirFileShares) {
    const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
        {"06 83738341836d", "04 83548372", "ピアノ", "サビ"},
        {"09 8378815b8358 2f 8368", "05 418381838d", "ベース/ド", "Aメロ"},
        {"05 446f6e9274", "02 8035", "Don’t", "€5"},
        {"0a d4eef0f2e5efe8e0edee", "06 cff0e8efe5e2", "Фортепиано", "Припев"},  // windows-1251
        {"0a e6cfd2d4c5d0c9c1cecf", "06 f0d2c9d0c5d7", "Фортепиано", "Припев"},  // KOI8-R
        {"05 d0e9dcedef", "06 d1e5f6f1dded", "Πιάνο", "Ρεφρέν"},                 // windows-1253
        {"06 5472b9626b61", "05 577374ea70", "Trąbka", "Wstęp"},                 // windows-1250
        {"07 4261f06c616d61", "05 47697269fe", "Bağlama", "Giriş"},              // windows-1254
        {"09 436166e920 4d6fe46e", "04 c5e5 2d 4f", "Café Moän", "Åå-O"},        // Latin-1
    };
    for (const auto& [name, marker, expectedName, expectedMarker] : cases) {
        const Project song =
            readTracks(chunk("MTrk", "00 ff 03 " + name + "  00 ff 06 " + marker + "  00 90 3c 40  10 3c 00"));
        EXPECT_EQ(song.tracks.at(0)->name, expectedName);
        EXPECT_EQ(song.tracks.at(0)->midiClips.at(0)->name, expectedName);
        EXPECT_THAT(song.markers, ElementsAre(Marker{0, expectedMarker}));
    }
}

TEST(MIDIReader, MakesStepLanesAndCountsWhatIsNoLane) {
    const Project song =
        readTracks(chunk("MTrk", "00 e0 00 40  00 b0 4a 01  00 0a 02  00 0a 03  00 00 01  86 20 d0 05"));
    const MidiClip& clip = *song.tracks.at(0)->midiClips.at(0);
    EXPECT_EQ(clip.name, "MIDI 1");
    EXPECT_EQ(clip.length, 12);
    std::vector<std::tuple<AutoKind, double, std::optional<double>>> lanes;
    for (const AutomationPtr& lane : clip.automation) {
        lanes.emplace_back(lane->target.kind, lane->points.at(0).value, lane->defaultValue);
    }
    EXPECT_EQ(lanes, (decltype(lanes){{AutoKind::channelPressure, 5, 0},
                                      {AutoKind::midiCC, 3, 64},
                                      {AutoKind::midiCC, 1, std::nullopt},
                                      {AutoKind::pitchBend, 0, 0}}));
    EXPECT_THAT(song.lost, ElementsAre(StartsWith("1 controller messages that are not lanes")));
}

TEST(MIDIReader, KeepsWhatItCanOfAnOddFile) {
    const std::string note = "00 90 3c 40  10 3c 00";
    const Project song = readTracks(
        chunk("MTrk", "00 ff 51 03 000000  00 ff 58 02 04 ff  64 ff 51 03 0927c0  00 ff 58 02 06 03  00 ff") +
        chunk("XFIH", "01 02 03") + chunk("MTrk", note + "ffffffffffffffffffff7f 90") + "4d54726b ffffffff" + note);
    EXPECT_THAT(song.tracks, SizeIs(2));
    EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 120}, TempoPoint{1, 100}));
    EXPECT_THAT(song.meter, ElementsAre(MeterPoint{0, 4, 4}, MeterPoint{1, 6, 8}));
    EXPECT_THAT(song.warnings, Contains("1 tempo event of 0 microseconds a beat passed over (the tempo before holds, "
                                        "at the start 120 bpm)"));
}

// Streaming writers leave every length at 0; damaged files state lengths a few bytes off, and one that ends inside a
// track's name lands on letters that no chunk begins with.
TEST(MIDIReader, ReadsEveryTrackOfAFileWithDamagedLengths) {
    const std::string note = "00 90 3c 40  10 3c 00";
    const auto file = [&](std::optional<int64_t> headerWrongBy, std::optional<int64_t> twoWrongBy, int counted) {
        return chunk("MThd", fmt::format("0001 {:04x} 0064", counted), headerWrongBy) + namedTrack("One", note) +
               namedTrack("Piano", note, twoWrongBy) + chunk("XFIH", note) + namedTrack("Three", note);
    };
    const int64_t intoTheName = 5 - std::ssize(fromHex(namedTrack("Piano", note)).value()) + 8;  // on "iano"
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {file(0, -4, 3), "",
         "1 chunk states a length that does not end where the next chunk begins: read up to the "
         "next track chunk"},
        {file(0, 6, 3), "", "1 chunk states a length"},
        {file(0, intoTheName, 3), "", "1 chunk states a length"},
        {file(0, 0, 2), "", "the file's header counts 2 track chunks, but the file holds 3: all are read"},
        {chunk("MThd", "0001 0003 0064", std::nullopt) + namedTrack("One", note, std::nullopt) +
             namedTrack("Piano", note, std::nullopt) + namedTrack("Three", note, std::nullopt),
         "the file's header states a length that does not end", "3 chunks state a length"},
    };
    for (const auto& [hex, headerWarning, warning] : cases) {
        const Project song = readHex(hex);
        EXPECT_THAT(trackNames(song), ElementsAre("One", "Piano", "Three")) << hex;
        for (const TrackPtr& track : song.tracks) EXPECT_EQ(track->midiClips.at(0)->notes.size(), 1) << hex;
        EXPECT_THAT(song.warnings, Contains(StartsWith(warning))) << hex;
        if (!headerWarning.empty()) {
            EXPECT_THAT(song.warnings, Contains(StartsWith(headerWarning))) << hex;
        }
    }
    EXPECT_THAT(readHex(file(0, 0, 5)).warnings,
                ElementsAre("the file's header counts 5 track chunks, but the file holds 3"));
}

// A data byte with its top bit set belongs to no message: such a message is damaged, not a key of 200, and the events
// after it keep the division of the beat they lie on.
TEST(MIDIReader, LeavesOutMessagesWithDataBytesAbove127) {
    const Project song = readTracks(chunk("MTrk", "00 90 c8 40  00 90 3c e0  00 b0 07 90  00 90 3c 40  10 3c 00"));
    ASSERT_THAT(song.tracks, SizeIs(1));
    EXPECT_THAT(song.tracks[0]->midiClips.at(0)->notes, ElementsAre(Note{0, 0.16, 60, 64, 0, 64}));
    EXPECT_THAT(song.warnings, ElementsAre("3 malformed MIDI messages left out (a data byte of 128 or more)"));
}

// An escape sends its bytes as they stand, and a clock byte among the events is no running status.
TEST(MIDIReader, PlaysEscapedMessagesAndPassesOverRealtimeBytes) {
    const Project song =
        readTracks(chunk("MTrk", "00 f7 03 90 3c 40  10 f7 03 80 3c 40  00 90 3e 40  05 f8  05 3e 00"
                                 "00 40 40  10 40 00  00 f0 02 43 10  00 f7 02 12 f7  00 f7 03 f2 00 10"
                                 "00 f7 02 fc 41  00 ff 2f 00"));
    ASSERT_THAT(song.tracks, SizeIs(1));
    EXPECT_THAT(
        song.tracks[0]->midiClips.at(0)->notes,
        ElementsAre(Note{0, 0.16, 60, 64, 0, 64}, Note{0.16, 0.1, 62, 64, 0, 64}, Note{0.26, 0.16, 64, 64, 0, 64}));
    EXPECT_THAT(song.warnings, IsEmpty());
    EXPECT_THAT(song.lost, ElementsAre("1 system-exclusive message",
                                       "2 system messages sent in escapes (song positions, time codes and the like)",
                                       "2 realtime messages (clock, start, stop) passed over"));
}

// A length that runs past the track's end cannot be true: a system-exclusive message ends at its end byte, or where the
// bytes read as events again; any other event takes the rest of the track with it. A message that the next event cuts
// short is left out. Each is said, and what comes before and after it is kept.
TEST(MIDIReader, SaysWhatAnEventThatRunsPastItsTrackTakesWithIt) {
    const std::string note = "00 90 3c 40  64 3c 00";
    const std::string next = "00 90 3e 40  10 3e 00";
    const std::tuple<std::string, std::vector<int>, std::vector<MeterPoint>, std::string> cases[] = {
        {"00 f0 7f 7e 7f 09 01 f7" + note + next,
         {60, 62},
         {{0, 4, 4}},
         "track chunk 1: a system-exclusive message at beat 0 states 127 bytes, more than the 23 left in the track: "
         "it ends at its end byte, and the events after it are read"},
        {"00 f0 ffffff7f 01 02" + note + next,
         {60, 62},
         {{0, 4, 4}},
         "track chunk 1: a system-exclusive message at beat 0 states 268435455 bytes, more than the 20 left in the "
         "track: it ends after its 2 data bytes, where the next event begins, and the events after it are read"},
        {"00 f0 ffffff7f 01 02 c8 c9 7f 05" + note + next,
         {60, 62},
         {{0, 4, 4}},
         "track chunk 1: a system-exclusive message at beat 0 states 268435455 bytes, more than the 24 left in the "
         "track: it ends after its 2 data bytes; the 4 bytes after them read as no event and are lost, and the events "
         "after them are read"},
        {"00 f0 06 43 10 f7" + note + next,
         {60, 62},
         {{0, 4, 4}},
         "track chunk 1: a system-exclusive message at beat 0 states 6 bytes, but its end byte comes after 3, and the "
         "events after it are read"},
        {"00 b0" + next + note,
         {62, 60},
         {{0, 4, 4}},
         "1 MIDI message cut short by the event after it left out, and the events after it read: a control change at "
         "beat 0 in track chunk 1"},
        {"00 90 3c" + next + "83 60 80 3e 40  00 90 40 40  10 40 00",
         {62, 64},
         {{0, 4, 4}},
         "1 MIDI message cut short by the event after it left out, and the events after it read: a note-on at beat 0 "
         "in track chunk 1"},
        {note + "00 ff 01 7f 41 42  00 90 3e 40  10 3e 00",
         {60},
         {{0, 4, 4}},
         "track chunk 1: a meta event at beat 1 states 127 bytes, more than the 13 left in the track: they are lost "
         "with it, and whatever events they held"},
        {"00 ff 58 04 00 02 18 08  64 ff 58 04 ff 1f 18 08" + note,
         {60},
         {{0, 4, 4}, {1, 4, 4}},
         "2 time signatures of no meter (no beats to a bar, or a beat shorter than a 2^30th note) read as 4/4"},
    };
    for (const auto& [events, keys, meter, warning] : cases) {
        const Project song = readTracks(chunk("MTrk", events + "  00 ff 2f 00"));
        ASSERT_THAT(song.tracks, SizeIs(1)) << events;
        std::vector<int> read;
        for (const Note& each : song.tracks[0]->midiClips.at(0)->notes) read.push_back(each.key);
        EXPECT_EQ(read, keys) << events;
        EXPECT_EQ(song.meter, meter) << events;
        EXPECT_THAT(song.warnings, ElementsAre(warning));
    }
}

// Where a message is damaged, the events after it keep their own ticks: a delta time of two bytes after a message cut
// short is read whole, and a system-exclusive message that states fewer bytes than it holds ends at its end byte.
TEST(MIDIReader, ReadsTheEventsAfterADamagedMessageAtTheirOwnTicks) {
    const std::string cut =
        "1 MIDI message cut short by the event after it left out, and the events after it read: a {} at beat 0 in "
        "track chunk 1";
    const std::tuple<std::string, std::vector<Note>, std::string> cases[] = {
        {"00 90 3e 40  00 90 3c  83 60 80 3e 40  00 90 40 40  10 40 00",
         {{0, 4.8, 62, 64, 0, 64}, {4.8, 0.16, 64, 64, 0, 64}},
         fmt::format(fmt::runtime(cut), "note-on")},
        {"00 b0 07  83 60 90 3c 40  10 3c 00",
         {{4.8, 0.16, 60, 64, 0, 64}},
         fmt::format(fmt::runtime(cut), "control change")},
        {"00 90  81 48 90 3c 40  10 3c 00", {{2, 0.16, 60, 64, 0, 64}}, fmt::format(fmt::runtime(cut), "note-on")},
        {"00 f0 03 43 10 42 4c f7  00 90 3c 40  10 3c 00",
         {{0, 0.16, 60, 64, 0, 64}},
         "track chunk 1: a system-exclusive message at beat 0 states 3 bytes, but its end byte comes after 5, and the "
         "events after it are read"},
        // A message without its end byte that an escape goes on with is whole, even where the escape holds only that.
        {"00 f0 03 43 10 42  00 f7 01 f7  00 90 3c 40  10 3c 00", {{0, 0.16, 60, 64, 0, 64}}, ""},
    };
    for (const auto& [events, notes, warning] : cases) {
        const Project song = readTracks(chunk("MTrk", events + "  00 ff 2f 00"));
        ASSERT_THAT(song.tracks, SizeIs(1)) << events;
        EXPECT_EQ(song.tracks[0]->midiClips.at(0)->notes, notes) << events;
        if (warning.empty()) {
            EXPECT_THAT(song.warnings, IsEmpty()) << events;
        } else {
            EXPECT_THAT(song.warnings, ElementsAre(warning)) << events;
        }
    }
    // At 96 ticks to the beat, both the short message and the whole one put the note-off on a beat.
    const Project coarse =
        readHex(chunk("MThd", "0001 0001 0060") + chunk("MTrk", "00 90 3e 40  00 90 3c  83 60 80 3e 40  00 ff 2f 00"));
    EXPECT_THAT(coarse.tracks.at(0)->midiClips.at(0)->notes, ElementsAre(Note{0, 5, 62, 64, 0, 64}));
}

std::vector<std::vector<BendRangeSetting>> bendRanges(const Project& song) {
    std::vector<std::vector<BendRangeSetting>> ranges;
    for (const TrackPtr& track : song.tracks) ranges.push_back(track->bendRanges);
    return ranges;
}

// Registered parameter 0 is the pitch-bend range of a channel from its time on: every track that plays the channel
// bends over it, whichever track set it, and a MIDI file writes it back where and when it was set. Data entry of other
// parameters is counted with the messages that chose them.
TEST(MIDIReader, KeepsEachChannelsBendRangeFromItsTimeAndWritesItBack) {
    const auto range = [](int channel, int semitones) {
        return fmt::format("00 b{0:x} 65 00  00 b{0:x} 64 00  00 b{0:x} 06 {1:02x}  00 b{0:x} 26 00  00 b{0:x} 65 7f"
                           "00 b{0:x} 64 7f  ",
                           channel, semitones);
    };
    const std::string bendAndNote = "00 e0 00 60  00 90 3c 40  64 3c 00  ";  // a bend at beat 0, a note to beat 1
    const std::string otherParameter = "00 b0 63 01  00 b0 62 02  00 b0 06 10  ";
    const std::tuple<std::string, std::vector<std::vector<BendRangeSetting>>, int> cases[] = {
        // A set-up track without notes sets the range for the tracks that play its channel.
        {namedTrack("Setup", range(0, 12)) + namedTrack("Lead", bendAndNote) +
             namedTrack("Bass", "00 91 28 40  10 28 00"),
         {{{0, 0, 12}}, {}},
         0},
        // A range that arrives at beat 1 leaves the bend at beat 0 at the default.
        {namedTrack("Lead", bendAndNote + range(0, 12)), {{{1, 0, 12}}}, 0},
        // Two channels of one track keep their own.
        {namedTrack("Lead", range(0, 12) + range(1, 2) + otherParameter + bendAndNote + "00 91 3e 40  10 3e 00"),
         {{{0, 0, 12}, {0, 1, 2}}},
         3},
    };
    for (const auto& [chunks, expected, notLanes] : cases) {
        SCOPED_TRACE(chunks);
        Project song = readTracks(chunks);
        EXPECT_EQ(bendRanges(song), expected);
        if (notLanes > 0) {
            EXPECT_THAT(song.lost,
                        ElementsAre(StartsWith(fmt::format("{} controller messages that are not lanes", notLanes))));
        } else {
            EXPECT_THAT(song.lost, IsEmpty());
        }
        const Scratch folder;
        MIDIFile::write(song, folder / "again.mid");
        EXPECT_EQ(bendRanges(MIDIFile::read(folder / "again.mid")), expected);
    }
}

// Data entry's second controller sets the cents of the range.
TEST(MIDIReader, KeepsTheCentsOfABendRange) {
    Project song = readTracks(namedTrack("Lead", "00 b0 65 00  00 b0 64 00  00 b0 06 02  00 b0 26 32  00 b0 65 7f"
                                                 "00 b0 64 7f  00 90 3c 40  64 3c 00"));
    EXPECT_THAT(bendRanges(song), ElementsAre(ElementsAre(BendRangeSetting{0, 0, 2, 50})));
    EXPECT_THAT(song.lost, IsEmpty());
    EXPECT_THAT(writtenHex(song), holds("00 b0 06 02  00 b0 26 32"));
}

TEST(MIDIReader, LaysTheSequencesOfATypeTwoFileOneAfterAnother) {
    const Project song = readHex(header(2, 3) + namedTrack("A", "00 ff 51 03 07a120  00 90 3c 40  83 60 3c 00") +
                                 namedTrack("B", "00 ff 51 03 0927c0  00 ff 58 04 03 02 18 08  00 90 3e 40  10 3e 00") +
                                 namedTrack("C", "00 90 40 40  10 40 00"));
    std::vector<double> starts;
    for (const TrackPtr& track : song.tracks) starts.push_back(track->midiClips.at(0)->start);
    EXPECT_THAT(starts, ElementsAre(0, 8, 12));
    EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 120}, TempoPoint{8, 100}, TempoPoint{12, 120}));
    EXPECT_THAT(song.meter, ElementsAre(MeterPoint{0, 4, 4}, MeterPoint{8, 3, 4}, MeterPoint{12, 4, 4}));
    EXPECT_THAT(song.warnings, ElementsAre("the 3 sequences of this type 2 file are laid one after another"));
}

TEST(MIDIReader, PlaysAt120InFourFourUntilTheFirstTempoAndMeter) {
    const std::tuple<std::string, std::vector<TempoPoint>, std::vector<MeterPoint>> cases[] = {
        {"", {{0, 120}}, {{0, 4, 4}}},
        {"00 ff 51 03 0927c0  00 ff 58 04 03 02 18 08", {{0, 100}}, {{0, 3, 4}}},
        {"86 20 ff 51 03 0927c0  89 30 ff 58 04 07 03 18 08", {{0, 120}, {8, 100}}, {{0, 4, 4}, {20, 7, 8}}},
    };
    for (const auto& [events, tempo, meter] : cases) {
        const Project song = readTracks(chunk("MTrk", events + (events.empty() ? "" : "  ") + "00 ff 2f 00"));
        EXPECT_EQ(song.tempo, tempo) << events;
        EXPECT_EQ(song.meter, meter) << events;
    }
}

// Drum tracks of some sequencers hold note-ons alone.
TEST(MIDIReader, EndsNotesWithoutANoteOffAtTheNextNoteOfTheirKey) {
    std::string drums;
    for (int step = 0; step < 16; ++step) drums += step % 2 ? "32 99 26 60  " : "32 99 24 7f  ";
    const Project song = readTracks(chunk("MTrk", drums + "00 90 3c 40  19 80 3c 40  19 ff 2f 00"));
    ASSERT_THAT(song.tracks, SizeIs(1));
    const std::vector<Note>& notes = song.tracks[0]->midiClips.at(0)->notes;
    ASSERT_THAT(notes, SizeIs(17));
    EXPECT_EQ(notes[0], (Note{0.5, 1, 36, 127, 9, 64}));
    EXPECT_EQ(notes[1], (Note{1, 1, 38, 96, 9, 64}));
    // The last of each key lasts to the end of the track.
    EXPECT_EQ(notes[14], (Note{7.5, 1, 36, 127, 9, 64}));
    EXPECT_EQ(notes[15], (Note{8, 0.5, 38, 96, 9, 64}));
    EXPECT_EQ(notes[16], (Note{8, 0.25, 60, 64, 0, 64}));
    EXPECT_THAT(song.warnings,
                ElementsAre("16 notes without a note-off ended at the next note of their key or at the end of their "
                            "track"));
}

TEST(MIDIReader, NamesTheMessagesItDoesNotCarry) {
    const Project song =
        readTracks(chunk("MTrk", "00 ff 59 02 ff 01  00 c0 05  00 a0 3c 40  00 f0 03 43 10 f7  00 f7 01 f7  00 90 3c 40"
                                 "  10 3c 00  00 c1 06  00 ff 59 02 ff 01  64 ff 59 02 02 00  00 ff 2f 00"));
    EXPECT_EQ(song.key, "D minor");
    EXPECT_THAT(song.lost,
                ElementsAre("2 program changes (the sounds they chose)", "1 polyphonic key pressure message",
                            "1 system-exclusive message", "1 key change (the song keeps its first key, D minor)"));
}

// The first track's name is the sequence's, and the song keeps it; a MIDI file writes it back, with the key. Texts that
// the song has no place for are counted, but an instrument name that its track's repeats, and an empty text, which
// writers use to fill time, are none.
TEST(MIDIReader, KeepsTheSequencesNameAndKeyAndCountsTheTextsItHasNoPlaceFor) {
    Project song = readTracks(
        namedTrack("Song",
                   "00 ff 02 04 28632920  00 ff 59 02 fe 01  00 ff 01 03 616263  00 ff 01 00  00 ff 07 02 6375") +
        namedTrack("Lead", "00 ff 04 04 4c656164  00 ff 04 03 53796e  00 90 3c 40  00 ff 05 02 6c61  64 3c 00"));
    EXPECT_EQ(song.name, "Song");
    EXPECT_EQ(song.key, "G minor");
    EXPECT_THAT(trackNames(song), ElementsAre("Lead"));
    EXPECT_THAT(song.lost, ElementsAre("1 copyright notice: (c) ", "1 instrument name (other than its track's name)",
                                       "1 lyric", "1 text event", "1 cue point"));
    EXPECT_THAT(writtenHex(song), holds("00 ff0304 536f6e67  00 ff5103 07a120  00 ff5804 04021808  00 ff5902 fe01"));
}

TEST(MIDIReader, RejectsHeadersItCannotUse) {
    EXPECT_EQ(errorOf([] { readHex(chunk("MThd", "0001 0001 0000")); }), "not a Standard MIDI File");
    EXPECT_EQ(errorOf([] { readHex(chunk("MThd", "0001 0001 e728")); }), "SMPTE-timed MIDI files are not supported");
}

TEST(MIDIWriter, WritesTheExactBytes) {
    Project song;
    song.name = "S";
    song.meter = {{0, 6, 8}};
    song.markers = {{1, "M"}};
    const TrackPtr track = addTrack(song, "T");
    addMidiClip(*track, 4, 2, {{1, 9, 60, 200}, {0.5, 0.5, 60, 0}, {2, 1, 61}});
    addMidiClip(*track, 0, 4, {{0, 1, 62}})->muted = true;
    EXPECT_EQ(writtenHex(song),
              chunk("MThd", "0001 0002 03c0") +
                  chunk("MTrk", "00 ff0301 53  00 ff5103 07a120  00 ff5804 06031808  8740 ff0601 4d  00 ff2f00") +
                  chunk("MTrk", "00 ff0301 54  a160 903c01  8360 803c40  00 903c7f  8740 803c40  00 ff2f00"));
    EXPECT_THAT(song.warnings, ElementsAre("1 muted MIDI clip not written (a MIDI file cannot mute a clip)"));
}

// The applications' own exports keep a muted track's notes; the file cannot say it is muted, so the warning does.
TEST(MIDIWriter, KeepsTheNotesOfMutedTracksAndNamesThem) {
    Project song;
    addMidiClip(*addTrack(song, "Lead"), 0, 4, {{0, 1, 60}});
    const TrackPtr bass = addTrack(song, "Bass");
    bass->channel->mute = true;
    addMidiClip(*bass, 0, 4, {{0, 1, 40}});
    const TrackPtr group = addTrack(song, "Pads", TrackKind::group);
    group->channel->mute = true;
    auto pad = std::make_shared<Track>("Pad", TrackKind::instrument);
    addMidiClip(*pad, 0, 4, {{0, 1, 64}});
    group->children.push_back(pad);
    const Scratch folder;
    EXPECT_EQ(MIDIFile::write(song, folder / "s.mid").at("notes"), 3);
    EXPECT_THAT(song.warnings, ElementsAre("2 tracks muted in the source written to be heard (a MIDI file cannot mute "
                                           "a track): Bass, Pad"));
}

TEST(MIDIWriter, SamplesRampsAndSetsTheBendRange) {
    Project song;
    const TrackPtr track = addTrack(song, "T");
    const PluginPtr sampler = addPlugin(*track->channel, "Sampler", PluginRole::instrument);
    sampler->sampler = std::make_shared<Sampler>("a.wav");
    sampler->sampler->bendRange = 12;
    track->channel->automation = {makeLane(AutoKind::volume, {{0, 1}})};
    const AutomationPtr ramp = makeLane(AutoKind::midiCC, {{0, 0}, {1, 64}});
    ramp->target.controller = 74;
    const AutomationPtr bend = makeLane(AutoKind::pitchBend, {{2, -9000, true}, {3, 8191}});
    bend->defaultValue = 0;
    addMidiClip(*track, 0, 4)->automation = {ramp, bend};

    const std::string file = writtenHex(song);
    EXPECT_THAT(file, holds("00 b06500 00 b06400 00 b0060c 00 b02600 00 b0657f 00 b0647f"
                            "00 b04a00  00 e00040  0f b04a01  0f b04a02"));
    EXPECT_THAT(file, holds("0f b04a40  8740 e00000  8740 e07f7f"));
    EXPECT_THAT(song.warnings, ElementsAre(StartsWith("1 track automation lane not written")));
    EXPECT_EQ(song.todo.at(0)->what, "Sampler");
}

TEST(MIDIWriter, KeepsOutOfRangeValuesFromCorruptingTheFile) {
    Project song;
    song.name = std::string(119, 'a') + "é";
    song.tempo = {{0, 2}, {4, 1e9}};
    addMidiClip(*addTrack(song, "T"), -1, 4, {{0, 2, 60}});
    const std::string file = writtenHex(song);
    EXPECT_THAT(file, holds("ff 03 77 61"));
    EXPECT_THAT(file, holds("ff5103 ffffff"));
    EXPECT_THAT(file, holds("ff5103 000001"));
    EXPECT_THAT(file, holds("00 903c64  8740 803c40"));
    EXPECT_THAT(
        song.warnings,
        ElementsAre("1 tempo point below 3.58 bpm written as 3.58 bpm (the slowest a MIDI file holds)",
                    "1 tempo point above 60000000 bpm written as 60000000 bpm (the fastest a MIDI file holds)"));

    song.markers = {{2e9, "too far"}};
    EXPECT_THAT(errorOf([&] { writtenHex(song); }), StartsWith("too many ticks"));
}

// The longest delta a file may hold, at a coarser division than the written one, takes more than one delta to say.
TEST(MIDIWriter, BridgesGapsLongerThanOneDelta) {
    Project song = readTracks(chunk("MTrk", "00 90 3c 40  ffffff7f 80 3c 40  00 ff 2f 00"));
    const std::string file = writtenHex(song);
    EXPECT_THAT(file, holds("ffffff7f ff0100  ffffff7f ff0100"));
    const Scratch folder;
    MIDIFile::write(song, folder / "again.mid");
    const Project again = MIDIFile::read(folder / "again.mid");
    EXPECT_EQ(again.tracks.at(0)->midiClips.at(0)->notes, song.tracks.at(0)->midiClips.at(0)->notes);
}

// A clip before the song's start: what ends before it never sounds, and what crosses it sounds from it.
TEST(MIDIWriter, LeavesOutNotesThatEndBeforeTheSongsStart) {
    Project song;
    addMidiClip(*addTrack(song, "T"), -2, 4, {{0.5, 1, 60}, {1, 2, 62}});
    EXPECT_THAT(writtenHex(song), holds("00 ff0301 54  00 903e64  8740 803e40  00 ff2f00"));
    EXPECT_THAT(song.warnings, ElementsAre("1 note before the song's start not written (it never sounds)"));
}

// The lane's first value holds from its clip's start, whatever the clip before it left.
TEST(MIDIWriter, ALaneHoldsItsFirstValueFromItsClipsStart) {
    Project song;
    const TrackPtr track = addTrack(song, "T");
    const AutomationPtr lane = makeLane(AutoKind::midiCC, {{2, 32}});
    lane->target.controller = 11;
    addMidiClip(*track, 4, 4)->automation = {lane};
    EXPECT_THAT(writtenHex(song), holds("00 ff0301 54  9e00 b00b20  00 ff2f00"));

    lane->source = "midi";
    EXPECT_THAT(writtenHex(song), holds("00 ff0301 54  ad00 b00b20  00 ff2f00"));
}

// A track whose events come in order is laid out as they come; one that breaks the order anywhere, early or at its
// very end, is sorted. Either way the file plays what the song holds, however far the file grows on the way.
TEST(MIDIWriter, PlaysEveryTrackAsTheSongDoesInWhateverOrderItsEventsCome) {
    std::vector<Note> line, chords, lateChord;
    for (int i = 0; i < 400; ++i) {
        line.push_back({i * 0.25, 0.25, 60 + i % 12, 1 + i % 127});
        chords.push_back({i / 4 * 1.0, 0.5 + i % 4, 48 + i % 4 * 4, 90});
        lateChord.push_back({i * 0.5, 0.5, 40 + i % 30, 70});
    }
    lateChord.push_back({199.5, 0.25, 90, 70});
    Project song;
    addMidiClip(*addTrack(song, "line"), 0, 100, line);
    addMidiClip(*addTrack(song, "chords"), 8, 100, chords);
    addMidiClip(*addTrack(song, "late chord"), 0, 200, lateChord);
    // A ramp of 6,400 messages, beside notes before and after it: far more than the room made for the notes.
    const TrackPtr swept = addTrack(song, "swept");
    const AutomationPtr ramp = makeLane(AutoKind::midiCC, {{0, 0}, {100, 127}});
    ramp->target.controller = 1;
    addMidiClip(*swept, 0, 100, line)->automation = {ramp};
    addMidiClip(*swept, 100, 100, line);

    const Scratch folder;
    MIDIFile::write(song, folder / "s.mid");
    const Project again = MIDIFile::read(folder / "s.mid");
    ASSERT_EQ(again.tracks.size(), song.tracks.size());
    const auto played = [](const Track& track) {
        std::vector<std::tuple<double, int, double, int>> notes;
        for (const MidiClipPtr& clip : track.midiClips) {
            for (const Note& note : clip->notes) {
                const double end = std::min(note.time + note.duration, clip->length);
                notes.emplace_back(clip->start + note.time, note.key, clip->start + end, note.velocity);
            }
        }
        std::ranges::sort(notes);
        return notes;
    };
    for (size_t i = 0; i < song.tracks.size(); ++i) {
        EXPECT_EQ(played(*again.tracks[i]), played(*song.tracks[i])) << song.tracks[i]->name;
    }
    const std::vector<AutoPoint>& sweep = again.tracks.at(3)->midiClips.at(0)->automation.at(0)->points;
    EXPECT_EQ(sweep.size(), 128);
    EXPECT_EQ(sweep.back().value, 127);
}

TEST(MIDIWriter, FailsOnARampTooLongToSample) {
    Project song;
    addMidiClip(*addTrack(song, "T"), 0, 4)->automation = {makeLane(AutoKind::pitchBend, {{-1e15, 0}, {1, 100}})};
    EXPECT_THAT(errorOf([&] { writtenHex(song); }), StartsWith("too many controller messages"));
}

}  // namespace
}  // namespace trell
