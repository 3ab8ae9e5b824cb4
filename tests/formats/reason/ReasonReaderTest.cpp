#include <fmt/format.h>

#include <chrono>

#include "formats/reason/ReasonFixtures.h"
#include "formats/reason/read/ReasonReader.h"
#include "formats/reason/read/Song.h"
#include "pipeline/Converter.h"
#include "support/RexFiles.h"
#include "support/Testing.h"

namespace trell::Reason {
namespace {

using namespace Fixture;

// The file name matters where a test reads more than one song from the same scratch folder, and
// where a message quotes it. The second path is the reader's work folder.
Project readSong(const Scratch& scratch, const Bytes& file, std::string_view name = "Song.reason") {
    return ReasonReader::read(scratch.write(name, file), scratch / "work");
}

// Puts the sequencer's own head before its tracks. The tempo is a big-endian 32-bit number at
// bytes 23 to 26 of that head; 0 leaves the tempo to the song's info.
NodePtr sequencer(Nodes tracks, uint32_t tempo = 0) {
    ByteWriter head = be();
    head.putZeros(23).put<uint32_t>(tempo);
    tracks.insert(tracks.begin(), leaf("TRDC", head.take()));
    return group("SQCT", std::move(tracks));
}

NodePtr rack(Nodes devices) { return group("DEVL", std::move(devices)); }
// The description, which holds number, name and kind, goes in as the first child; parameters and
// patches passed in more follow it.
NodePtr device(uint32_t id, std::string_view name, std::string_view type, Nodes more = {}) {
    more.insert(more.begin(), desc(id, name, type));
    return group("DEVI", std::move(more));
}

TEST(ReasonReader, ReadsTempoAndMeter) {
    const Scratch scratch;
    // Each pair is the tempo in the sequencer's head and the bpm expected. The song's info says
    // 120,000 in both cases, so 0 falls back to 120 bpm, while 90,000 wins over it and gives 90.
    const std::pair<uint32_t, double> cases[] = {{0, 120}, {90'000, 90}};
    for (auto [sequencerTempo, bpm] : cases) {
        const Project song = readSong(scratch, songFile({songInfo(120'000, 6, 8), sequencer({}, sequencerTempo)}),
                                      fmt::format("T{}.reason", sequencerTempo));
        EXPECT_EQ(song.tempo, (std::vector<TempoPoint>{{0, bpm}}));
        EXPECT_EQ(song.meter.front().num, 6);
        EXPECT_EQ(song.sourceApp, "Reason 13 / 14");
        EXPECT_EQ(song.ext.at("reason")["body"].stringValue(), "RS1300");
    }
}

TEST(ReasonReader, ReadsMutedLanesAsMutedClipsAndMutedTracksAsMutedChannels) {
    const Scratch scratch;
    // A note lane's name ends in its mute; its settings' second byte is a flag that mutes nothing. Byte 13 of a
    // track's head mutes the track, whose clips Reason's export still plays.
    const auto noteLane = [](bool muted, bool flagged, Nodes clips) {
        // The lane is built by the fixture and then altered: its first child gets new settings,
        // and the leaf holding the name goes in right behind them, at index 1.
        const NodePtr made = lane(0, std::move(clips));
        made->kids->front()->raw = {0, static_cast<uint8_t>(flagged ? 1 : 0), 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
        made->kids->insert(made->kids->begin() + 1, leaf("LANC", {0xBC, 0x03, 0x01, 0x00, 0x00, 0x59, 0, 0, 0, 1, 'L',
                                                                  static_cast<uint8_t>(muted ? 1 : 0)}));
        return made;
    };
    const auto noteTrack = [](uint32_t id, bool muted, Nodes lanes) {
        const NodePtr made = track(id, std::move(lanes));
        Bytes& head = made->kids->front()->raw;
        // The head has to reach byte 13 before that byte is written; the device number ends just
        // before it, at byte 12.
        head.resize(27, 0);
        head[13] = muted ? 1 : 0;
        return made;
    };
    // Two devices, so that the muted track has a channel of its own and its mute can't reach the
    // lanes of the other.
    const Nodes devices{device(30, "Lead", "RBI Device"), device(31, "Copy", "RBI Device")};
    const Project song = readSong(
        scratch,
        songFile(
            {rack(devices),
             sequencer({noteTrack(30, false,
                                  {noteLane(false, true, {clip(0, 61440, 0, {{0, 60, 100, 100}})}),
                                   noteLane(true, false, {clip(0, 61440, 0, {{0, 62, 100, 100}})})}),
                        noteTrack(31, true, {noteLane(false, false, {clip(0, 61440, 0, {{0, 64, 100, 100}})})})})}));
    // Each clip holds one note of its own key, so the key tells which lane a clip came from: 60
    // has the flag without a mute, 62 is in the muted lane and 64 is on the muted track.
    std::vector<std::tuple<int, bool, bool>> played;  // key, clip muted, track muted
    for (const TrackPtr& track : song.tracks) {
        for (const MidiClipPtr& clip : track->midiClips)
            played.emplace_back(clip->notes.front().key, clip->muted, track->channel->mute);
    }
    // The order of tracks and clips is left open here. Key 60 sounding proves that the flag mutes
    // nothing, and key 64 that a track's mute stays on the channel and is not copied to its clips.
    EXPECT_THAT(played, testing::UnorderedElementsAre(std::tuple(60, false, false), std::tuple(62, true, false),
                                                      std::tuple(64, false, true)));
}

// Two notes count as stacked when start, key, velocity and length all agree, and the comparison
// reaches across the lanes of a track.
TEST(ReasonReader, PlaysNotesStackedExactlyOnAnotherOnce) {
    const Scratch scratch;
    // A note is given as position, key, velocity and length. The second repeats the first; the
    // third differs in velocity and the fourth in length, so both of those stay.
    const NodePtr stacked =
        clip(0, 61440, 0, {{0, 36, 100, 960}, {0, 36, 100, 960}, {0, 36, 90, 960}, {0, 36, 100, 480}});
    const NodePtr again = clip(30720, 61440, 0, {{0, 36, 100, 960}});  // over the first, at its own tick
    const Project song = readSong(
        scratch, songFile({rack({device(30, "Kick", "RBI Device")}),
                           sequencer({track(30, {lane(0, {stacked}), lane(0, {clip(0, 61440, 0, {{0, 36, 100, 960}})}),
                                                 lane(0, {again})})})}));
    int64_t notes = 0;
    for (const MidiClipPtr& read : song.tracks.at(0)->midiClips) notes += std::ssize(read->notes);
    // Six notes go in. One repeat falls inside the first clip and one comes from the second lane,
    // which leaves three at tick 0 and the one at tick 30,720.
    EXPECT_EQ(notes, 4);
    EXPECT_THAT(song.warnings, Contains("'Kick': 2 notes stacked exactly on another (same start, key, velocity and "
                                        "length) play once in Reason"));
}

// Reason plays a note to its end, past its clip's end and into the next clip: every target keeps its length.
TEST(ReasonReader, PlaysNotesThatRingPastTheirClipsToTheirEndsInEveryTarget) {
    // The first note starts at 53,760 ticks, beat 3.5, and lasts 23,040, or 1.5 beats, so it ends
    // at beat 5, a beat after its clip's end at 4. The second clip starts at beat 4, and its note
    // also ends at 5.
    const Scratch scratch;
    const Path file = scratch.write(
        "Tails.reason", songFile({rack({device(30, "Pad", "RBI Device")}),
                                  sequencer({track(30, {lane(0, {clip(0, 61440, 0, {{53760, 60, 100, 23040}}),
                                                                 clip(61440, 61440, 0, {{0, 62, 90, 15360}})})})})}));
    // Each target is written and then read back, so a failure can come from its writer or its
    // reader; the trace names the extension.
    for (const char* extension : {"mid", "dawproject", "als", "logicx", "reason"}) {
        SCOPED_TRACE(extension);
        const Path output = scratch / fmt::format("Out.{}", extension);
        Converter::convert(file, output);
        const Project song = Converter::read(output, scratch / fmt::format("work-{}", extension));
        std::vector<std::tuple<int, double, double>> played;  // key, start, end
        for (const TrackPtr& track : song.allTracks()) {
            for (const MidiClipPtr& clip : track->midiClips) {
                for (const trell::Note& note : clip->notes) {
                    const double start = clip->start + note.time;
                    // A note counts only as far as its clip reaches. A target that kept the full
                    // length but ended the clip at beat 4 would give 4.0 here instead of 5.0 and
                    // fail.
                    played.emplace_back(note.key, start, start + std::min(note.duration, clip->length - note.time));
                }
            }
        }
        EXPECT_THAT(played, testing::UnorderedElementsAre(std::tuple(60, 3.5, 5.0), std::tuple(62, 4.0, 5.0)));
    }
}

TEST(ReasonReader, LeavesOutNotesOfADamagedKeyOrVelocityAsEveryReaderDoes) {
    const Scratch scratch;
    // Key 255 and velocity 200 both lie above 127, the highest value MIDI allows. The third note
    // is sound and shows that the notes after a damaged one are still read.
    const NodePtr damaged = clip(0, 61440, 0, {{0, 255, 100, 960}, {0, 60, 200, 960}, {960, 62, 100, 960}});
    const Path file = scratch.write("Damaged.reason", songFile({rack({device(30, "Keys", "RBI Device")}),
                                                                sequencer({track(30, {lane(0, {damaged})})})}));
    // Converted all the way to MIDI, because the count of notes written and the warning are taken
    // from the conversion's result, not from the Project.
    const ConversionResult result = Converter::convert(file, scratch / "out.mid");
    EXPECT_EQ(result.written.at("notes"), 1);
    EXPECT_THAT(result.warnings, Contains(StartsWith("2 malformed notes left out")));
}

// A pattern lane says which pattern a Redrum plays when; its clips are named in the report, with their device.
TEST(ReasonReader, NamesThePatternLanesItDoesNotCarry) {
    const Scratch scratch;
    // Lanes of kind 3 hold patterns. The named leaf goes in behind the lane's settings, as for
    // note lanes.
    const auto patternLane = [](Nodes clips) {
        const NodePtr made = lane(3, std::move(clips));
        made->kids->insert(made->kids->begin() + 1,
                           leaf("LANC", {0xBC, 0x03, 0x01, 0x00, 0x00, 0x5A, 0, 0, 0, 1, 'P', 0}));
        return made;
    };
    // Borrows the frame of an automation clip and replaces its last child with the pattern leaf,
    // whose last byte is the pattern's number.
    const auto patternClip = [](uint32_t start, uint32_t length, uint8_t pattern) {
        NodePtr made = autoClip(start, length, {});
        made->kids->back() = leaf("SPTN", {0xBC, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, pattern});
        return made;
    };
    // The Redrum has two tracks with three pattern clips between them, one of them with pattern 0.
    // The report is expected to add them up by device, not by track or lane.
    const Project song = readSong(
        scratch,
        songFile({rack({device(30, "Beats", "Redrum Drum Computer"), device(31, "Keys", "RBI Device")}),
                  sequencer({track(30, {patternLane({patternClip(0, 491520, 1), patternClip(491520, 61440, 0)}),
                                        lane(0, {clip(0, 61440, 0, {{0, 36, 100, 960}})})}),
                             track(30, {patternLane({patternClip(0, 61440, 2)})}),
                             track(31, {lane(0, {clip(0, 61440, 0, {{0, 60, 100, 960}})})})})}));
    EXPECT_THAT(song.lost, Contains("3 pattern clips of 'Beats' (Redrum Drum Computer): which of its patterns plays "
                                    "when (its patterns' notes are not read)"));
    // Pattern lanes must not be counted a second time as automation lanes, and a device that has
    // note lanes alone must not be named.
    EXPECT_THAT(song.lost, Each(Not(HasSubstr("automation lanes"))));
    EXPECT_THAT(song.lost, Each(Not(HasSubstr("'Keys'"))));
}

TEST(ReasonReader, ReadsTheControllerLanesOfNoteClips) {
    const Scratch scratch;
    // After the notes: the lanes' count, and each lane's number, flag, range, point count and points.
    const auto withLanes = [](NodePtr made, const std::vector<std::tuple<uint16_t, int32_t, int32_t>>& lanes) {
        // All numbers are big-endian. The block is appended to the clip's last child, straight
        // after its notes, so its place depends on how many notes there are.
        ByteWriter block = be();
        block.put<uint32_t>(static_cast<uint32_t>(lanes.size()));
        for (const auto& [number, low, high] : lanes) {
            block.put<uint16_t>(number).put<uint8_t>(0).put<int32_t>(low).put<int32_t>(high).put<uint32_t>(2);
            // Two points per lane: the top of its range at the clip's start and the bottom half a
            // beat later. A point's time is a number of variable length counted from the point
            // before it, and ten further bytes follow its value.
            for (const auto& [delta, value] : {std::pair(0, high), std::pair(7680, low)}) {
                putVar(block, static_cast<uint32_t>(delta));
                block.put<int32_t>(value).putZeros(10);
            }
        }
        append(made->kids->back()->raw, block.bytes());
        return made;
    };
    // Number 300 is used twice on purpose. With the range -8192 to 8191 it is pitch bend; with 0
    // to 127 it is no MIDI controller and goes to the lost list. Number 64 is read as that same
    // controller.
    const NodePtr notes =
        withLanes(clip(0, 61440, 0, {{0, 60, 100, 15360}}), {{64, 0, 127}, {300, -8192, 8191}, {300, 0, 127}});
    const Project song = readSong(
        scratch, songFile({rack({device(30, "Keys", "RBI Device")}), sequencer({track(30, {lane(0, {notes})})})}));
    const MidiClip& read = *song.tracks.at(0)->midiClips.at(0);
    // The sizes are asserted before the entries are indexed, since a missing lane would otherwise
    // read past the vector's end.
    ASSERT_THAT(read.automation, SizeIs(2));
    EXPECT_EQ(read.automation[0]->target.controller, 64);
    EXPECT_EQ(read.automation[1]->target.kind, AutoKind::pitchBend);  // told by its range
    const std::vector<AutoPoint>& pedal = read.automation[0]->points;
    ASSERT_THAT(pedal, SizeIs(2));
    // 7680 of 15,360 ticks is half a beat, and the lane's low end of 0 reads as 0.0.
    EXPECT_EQ(std::pair(pedal[1].time, pedal[1].value), std::pair(0.5, 0.0));
    EXPECT_THAT(song.lost, Contains("1 controller lane of note clips whose controller is no MIDI controller"));
}

TEST(ReasonReader, RefusesOlderSongFormats) {
    const Scratch scratch;
    // Both known tags are reported under the same pair of versions. A tag the reader has no
    // version for, such as RSX999, is quoted as it stands.
    const std::pair<const char*, const char*> cases[] = {
        {"RS1000", "Reason 10 / 11"}, {"RS1100", "Reason 10 / 11"}, {"RSX999", "RSX999"}};
    for (auto [tag, version] : cases) {
        try {
            readSong(scratch, songFile({}, tag), std::string(tag) + ".reason");
            // Reached only if the read did not throw. Without it, a format accepted by mistake
            // would pass the test unnoticed.
            ADD_FAILURE() << tag;
        } catch (const ConversionError& error) {
            // A refusal is told apart from other conversion errors by this flag. The message
            // starts with the file's name, which is why the tag is also used to name the file.
            EXPECT_TRUE(error.refused());
            EXPECT_EQ(error.message(), std::string(tag) + ".reason was saved by " + version +
                                           ", whose song format is not readable here. Open it in Reason 12 or "
                                           "later, save it, and convert that file.");
        }
    }
}

// A clip is given as start, length, loop length and notes; a loop length of 0 means that it does
// not loop.
TEST(ReasonReader, UnrollsLoopsAndLetsLaterClipsCoverEarlierOnes) {
    const Scratch scratch;
    const Nodes tree{
        rack({device(5, "Bass", "Subtractor")}),
        sequencer({track(5, {lane(0, {clip(0, 61'440, 15'360, {{0, 40, 0, 100}})})}),
                   track(5, {lane(0, {clip(0, 61'440, 0, {{0, 50, 90, 100}, {30'720, 52, 90, 100}}),
                                      clip(15'360, 15'360, 0, {{0, 60, 90, 100}})})})}),
    };
    const Project song = readSong(scratch, songFile(tree));
    // Both tracks play device 5 and still stay two tracks, each named after the device.
    ASSERT_THAT(song.tracks, SizeIs(2));
    const MidiClip& looped = *song.tracks[0]->midiClips.at(0);
    ASSERT_THAT(looped.notes, SizeIs(4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(looped.notes[i].time, i);
    EXPECT_EQ(looped.notes[0].velocity, 1);  // a velocity of 0 reads as 1

    // The head, the covering clip and the tail; clips that only touch stay apart.
    const auto& clips = song.tracks[1]->midiClips;
    ASSERT_THAT(clips, SizeIs(3));
    const std::pair<double, int> expected[] = {{0, 50}, {1, 60}, {2, 52}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clips[i]->start, expected[i].first);
        ASSERT_THAT(clips[i]->notes, SizeIs(1));
        EXPECT_EQ(clips[i]->notes[0].key, expected[i].second);
    }
    EXPECT_EQ(song.tracks[1]->name, "Bass");
}

// The number of passes follows from two numbers in the file, so a few bytes can ask for billions
// of them. The reader has to skip passes without notes, not step through them.
TEST(ReasonReader, WalksOnlyTheLoopPassesThatPlayNotes) {
    const Scratch scratch;
    // Loops of one tick over nearly 2^32 ticks: empty, or with a note that lies past the loop's end.
    Nodes clips;
    // Each of these clips has 4,294,967,280 passes. Walking even one of them tick by tick could
    // use up the two seconds allowed below.
    for (int i = 0; i < 5; ++i) clips.push_back(clip(0, 0xFFFF'FFF0, 1, {}));
    // The note lies at tick 5 of a loop that ends at tick 1, so no pass reaches it. Checking
    // merely that the clip has notes would not be enough to skip it.
    clips.push_back(clip(0, 0xFFFF'FFF0, 1, {{5, 60, 100, 10}}));
    const Nodes tree{rack({device(5, "Bass", "Subtractor")}),
                     sequencer({track(5, {lane(0, std::move(clips))}),
                                track(5, {lane(0, {clip(0, 61'440, 15'360, {{0, 40, 90, 100}})})})})};
    const auto started = std::chrono::steady_clock::now();
    const Project song = readSong(scratch, songFile(tree));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // The first track is left without a note and drops out. The second shows that a loop with
    // notes is still unrolled, into its four passes.
    ASSERT_THAT(song.tracks, SizeIs(1));
    EXPECT_THAT(song.tracks[0]->midiClips.at(0)->notes, SizeIs(4));
}

// Each short clip cuts a piece out of the long one. Searching all the pieces again for each new
// clip would take time that grows with the square of the count, hundreds of millions of steps
// here.
TEST(ReasonReader, CoversALongClipWithManyShortOnesQuickly) {
    const Scratch scratch;
    constexpr int shortClips = 30'000;
    Nodes clips{clip(0, 100'000'000, 0, {{0, 60, 100, 10}})};
    // The short clips lie at ticks 10, 12, 14 and so on, each one tick long, so a tick of the long
    // clip is left between neighbours and its remains stay in many pieces.
    for (uint32_t i = 0; i < shortClips; ++i) clips.push_back(clip(10 + 2 * i, 1, 0, {{0, 62, 100, 1}}));
    const Nodes tree{rack({device(5, "Bass", "Subtractor")}), sequencer({track(5, {lane(0, std::move(clips))})})};
    const Bytes file = songFile(tree);
    const auto started = std::chrono::steady_clock::now();
    const Project song = readSong(scratch, file);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    size_t notes = 0;
    for (const MidiClipPtr& clip : song.tracks.at(0)->midiClips) notes += clip->notes.size();
    // The long clip's note ends at tick 10, just where the first short clip begins, and must be
    // counted once however many pieces its clip falls into.
    EXPECT_EQ(notes, shortClips + 1);
}

TEST(ReasonReader, PassesOverTempiOfZeroAndBelow) {
    const Scratch scratch;
    // Here both places for a tempo hold 0, the song's info and the sequencer's head, so the reader
    // falls back to 120 bpm and says so.
    const Project stopped = readSong(scratch, songFile({songInfo(0, 4, 4), sequencer({})}), "Still.reason");
    EXPECT_EQ(stopped.tempo, (std::vector<TempoPoint>{{0, 120}}));
    EXPECT_THAT(stopped.warnings, Contains("the song's tempo is 0 bpm: read as 120 bpm"));

    // Lane 128 of track 0 is the song's tempo lane. The info's 100 bpm differs from the fallback
    // of 120, so the checks can tell which of the two was used.
    const auto withLane = [&](std::vector<std::pair<uint32_t, int32_t>> points, const char* name) -> Project {
        const Nodes tree{songInfo(100'000, 4, 4),
                         sequencer({track(0, {lane(128, {autoClip(0, 61'440, std::move(points))})})})};
        Project song = readSong(scratch, songFile(tree), name);
        EXPECT_THAT(song.warnings, Contains(HasSubstr("at 0 bpm or below or above 60000000 bpm, which"))) << name;
        return song;
    };
    // The lane's one point is passed over, which leaves nothing to automate: the song keeps its
    // own 100 bpm.
    const Project held = withLane({{0, 0}}, "Held.reason");
    EXPECT_EQ(held.tempo, (std::vector<TempoPoint>{{0, 100}}));
    EXPECT_FALSE(held.tempoAutomation);

    // The point below zero goes and the one at 140 bpm stays. No tempo may then lie under the
    // song's 100, as it would if the curve still rose from the dropped point.
    const Project ramped = withLane({{0, -1}, {15'360, 140'000}}, "Ramp.reason");
    ASSERT_TRUE(ramped.tempoAutomation);
    for (const AutoPoint& point : ramped.tempoAutomation->points) EXPECT_GT(point.value, 0) << point.time;
    for (const TempoPoint& point : ramped.tempo) EXPECT_GE(point.bpm, 100) << point.beat;
}

// The tempo lane becomes the song's tempo and must not turn up again among the lanes reported as
// lost.
TEST(ReasonReader, CarriesTheTempoLaneOnceAndCountsOtherLanes) {
    const Scratch scratch;
    const auto tempoTrack = [](std::vector<std::pair<uint32_t, int32_t>> points) {
        return track(0, {lane(128, {autoClip(0, 61'440, std::move(points))})});
    };
    // A rise from 120 to 140 bpm over one beat. It is kept as automation and also spread over a
    // row of tempo points, while lane 40 of device 7 is the one lane counted as lost.
    const Nodes ramp{songInfo(120'000, 4, 4), sequencer({tempoTrack({{0, 120'000}, {15'360, 140'000}}),
                                                         track(7, {lane(40, {autoClip(0, 100, {{0, 1}})})})})};
    const Project ramped = readSong(scratch, songFile(ramp), "Ramp.reason");
    ASSERT_TRUE(ramped.tempoAutomation);
    EXPECT_GT(ramped.tempo.size(), 10U);
    EXPECT_THAT(ramped.lost, Contains(StartsWith("1 automation lanes of device parameters")));

    // Each point's time counts from the one before, so the last lies at tick 30,721. A change
    // within a single tick is read as a jump: no automation, and just two tempo points, at beat 0
    // and at 2 + 1/15,360.
    const Nodes jumps{songInfo(120'000, 4, 4),
                      sequencer({tempoTrack({{0, 100'000}, {30'720, 100'000}, {1, 150'000}}), track(9, {})})};
    const Project stepped = readSong(scratch, songFile(jumps), "Steps.reason");
    EXPECT_FALSE(stepped.tempoAutomation);
    EXPECT_EQ(stepped.tempo, (std::vector<TempoPoint>{{0, 100}, {2.0 + 1 / 15360.0, 150}}));
    EXPECT_THAT(stepped.lost, Not(Contains(HasSubstr("automation lanes"))));
    // Track 9 has no notes and is counted. Track 0 has none either, but it carries the tempo and
    // is passed over.
    EXPECT_THAT(stepped.warnings, Contains(StartsWith("1 sequencer tracks without notes")));  // not the transport
}

TEST(ReasonReader, TurnsMixerChannelsIntoStripsAndSends) {
    const Scratch scratch;
    std::vector<std::pair<uint8_t, uint8_t>> small{{1, 1}, {43, 1}, {44, 100}, {45, 1}};
    // The mix channel's parameters come in two widths, small ones of a byte and larger ones. The
    // pan shows the scaling: -50 is read as -0.5.
    const Nodes tree{
        rack({device(1, "Master", "Main Mixer Master Section"),
              device(2, "Lead", "Main Mixer Mix Channel", {parm(small, {{6, 734}, {7, -50}})}),
              device(3, "Synth", "Subtractor"), device(4, "Verb", "RV7000 Reverb")}),
        group("CCTL", {leaf("CNCT",
                            [] {
                                ByteWriter out = be();
                                // After six zeros come device and socket of one end, then of the
                                // other. This cable joins the Synth, 3, to the mix channel, 2; the
                                // next joins the Verb, 4, to the master section, 1.
                                out.putZeros(6).put<uint32_t>(3).put<uint32_t>(0).put<uint32_t>(2).put<uint32_t>(0);
                                out.putZeros(4);
                                return out.take();
                            }()),
                       leaf("CNCT",
                            [] {
                                ByteWriter out = be();
                                out.putZeros(6).put<uint32_t>(1).put<uint32_t>(0).put<uint32_t>(4).put<uint32_t>(0);
                                out.putZeros(4);
                                return out.take();
                            }())}),
        sequencer({track(3, {lane(0, {clip(0, 15'360, 0, {{0, 60, 100, 10}})})})}),
    };
    const Project song = readSong(scratch, songFile(tree));
    ASSERT_THAT(song.tracks, SizeIs(2));
    // The strip's settings come from the mix channel cabled to the device, but the track keeps the
    // device's name, Synth, and not the channel's, Lead.
    const Track& synth = *song.tracks[0];
    EXPECT_EQ(synth.name, "Synth");
    EXPECT_DOUBLE_EQ(synth.channel->volume, 1);
    EXPECT_DOUBLE_EQ(synth.channel->pan, -0.5);
    EXPECT_TRUE(synth.channel->mute);
    ASSERT_THAT(synth.channel->sends, SizeIs(1));
    // The send's target must be the very track that is in the song, not a copy of it. The Verb has
    // no sequencer track, so its return track is made from the rack and the cables alone.
    EXPECT_EQ(synth.channel->sends[0].target.lock(), song.tracks[1]);
    EXPECT_DOUBLE_EQ(synth.channel->sends[0].gain, 1);
    EXPECT_EQ(synth.channel->sends[0].mode, SendMode::pre);
    EXPECT_EQ(song.tracks[1]->kind, TrackKind::returnTrack);
    EXPECT_EQ(song.tracks[1]->channel->plugins.at(0)->name, "RV7000 Reverb");
}

// The end given first is written first. The tests below put the receiving device there and the one
// that feeds it second.
NodePtr cableLeaf(uint32_t a, uint32_t socketA, uint32_t b, uint32_t socketB) {
    ByteWriter out = be();
    out.putZeros(6).put<uint32_t>(a).put<uint32_t>(socketA).put<uint32_t>(b).put<uint32_t>(socketB).putZeros(4);
    return leaf("CNCT", out.take());
}

// As Reason's own songs cable an instrument's effects: one after the other into its channel's input. A mixer in the
// row plays other devices too, and is no insert.
TEST(ReasonReader, TakesTheEffectsCabledBeforeAChannelAsItsInserts) {
    const Scratch scratch;
    // A stereo connection is two cables: outputs 0 and 1 go to two neighbouring inputs, starting
    // at toSocket. On a mix channel these are 4 and 5.
    const auto stereo = [](uint32_t to, uint32_t toSocket, uint32_t from) {
        return Nodes{cableLeaf(to, toSocket, from, 0), cableLeaf(to, toSocket + 1, from, 1)};
    };
    Nodes cables;
    for (const auto& [to, socket, from] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
             {4, 0, 3},
             {5, 0, 4},
             {2, 4, 5},  // Synth, Echo, Filter, its channel
             {8, 0, 7},
             {9, 0, 8},
             {9, 2, 6},
             {10, 4, 9}}) {  // Bass and Drive into a mixer beside Keys
        append(cables, stereo(to, socket, from));
    }
    const Nodes tree{rack({device(1, "Master", "Main Mixer Master Section"), device(2, "", "Main Mixer Mix Channel"),
                           device(3, "Synth", "Subtractor"), device(4, "Echo", "DDL Digital Delay Line"),
                           device(5, "Filter", "ECF-42 Envelope Controlled Filter"), device(6, "Keys", "Subtractor"),
                           device(7, "Bass", "Subtractor"), device(8, "Drive", "Scream 4 Distortion"),
                           device(9, "Mixer", "Mixer 14:2"), device(10, "", "Main Mixer Mix Channel")}),
                     group("CCTL", std::move(cables)),
                     sequencer({track(3, {lane(0, {clip(0, 15'360, 0, {{0, 60, 100, 10}})})}),
                                track(7, {lane(0, {clip(0, 15'360, 0, {{0, 40, 100, 10}})})})})};
    const Project song = readSong(scratch, songFile(tree));
    ASSERT_THAT(song.tracks, SizeIs(2));
    std::vector<std::string> inserts;
    for (const PluginPtr& plugin : song.tracks[0]->channel->plugins) inserts.push_back(plugin->name);
    // The instrument comes first and the effects follow in the order the sound passes them, not in
    // the order of the rack.
    EXPECT_THAT(inserts, ElementsAre("Subtractor", "DDL Digital Delay Line", "ECF-42 Envelope Controlled Filter"));
    // The Drive plays the Bass alone, yet it reaches the channel through a mixer that the Keys
    // feed too, so neither of the two becomes an insert.
    EXPECT_THAT(song.tracks[1]->channel->plugins, SizeIs(1));  // its instrument alone
}

// An ECF-42 whose envelope or lane opens it in Reason would pass nothing as the static filter it is read as.
TEST(ReasonReader, ReadsAFilterThatReasonOpensSwitchedOffWhereItWouldCloseTheSound) {
    struct Case {
        uint8_t frequency;
        uint8_t envAmount;
        bool lane;
        bool enabled;
    };
    // In the first two cases the filter starts at 0 and the envelope or the lane opens it, so it
    // is switched off. In the third nothing opens it, so it stays on and closed; in the fourth it
    // is open from the start, and the movement doesn't matter.
    const Case cases[] = {{0, 32, false, false}, {0, 0, true, false}, {0, 0, false, true}, {127, 32, true, true}};
    const Scratch scratch;
    for (const Case& c : cases) {
        const std::string label = fmt::format("frequency {}, env {}, lane {}", c.frequency, c.envAmount, c.lane);
        Nodes cables;
        for (const auto& [to, socket, from] :
             std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{5, 0, 3}, {5, 1, 3}, {2, 4, 5}, {2, 5, 5}}) {
            // The remainder gives the output to use: inputs 0 and 4 take output 0, inputs 1 and 5
            // take output 1.
            cables.push_back(cableLeaf(to, socket, from, socket % 2));
        }
        Nodes tracks{track(3, {lane(0, {clip(0, 15'360, 0, {{0, 60, 100, 10}})})})};
        // The lane's number, 5, is also that of the patch's frequency parameter, and the lane
        // takes it from 0 to 127 within a beat.
        if (c.lane) tracks.push_back(track(5, {lane(5, {autoClip(0, 61'440, {{0, 0}, {15'360, 127}})})}));
        const NodePtr filter = device(5, "Filter", "ECF-42 Envelope Controlled Filter",
                                      {parm({{0, 1}}), group("PTCH", {parm({{5, c.frequency}, {7, c.envAmount}})})});
        const Nodes tree{rack({device(1, "Master", "Main Mixer Master Section"),
                               device(2, "", "Main Mixer Mix Channel"), device(3, "Synth", "Subtractor"), filter}),
                         group("CCTL", std::move(cables)), sequencer(std::move(tracks))};
        const Project song = readSong(scratch, songFile(tree), label + ".reason");
        // The instrument is plugin 0, so the filter, cabled between it and the channel, is plugin
        // 1.
        const PluginPtr read = song.tracks.at(0)->channel->plugins.at(1);
        ASSERT_EQ(read->stock->kind, "autofilter") << label;
        EXPECT_EQ(read->enabled, c.enabled) << label;
        std::vector<std::string> problems;
        for (const TodoPtr& todo : song.todo) problems.push_back(todo->problem);
        if (c.enabled) {
            EXPECT_THAT(problems, Not(Contains(HasSubstr("switched off")))) << label;
        } else {
            const std::string movers = c.lane ? "its automation opens" : "its envelope (Env Amount 32) opens";
            EXPECT_THAT(problems, Contains(movers + " it from 15.5 Hz, where a static filter passes nothing: read "
                                                    "switched off, so that the sound passes"))
                << label;
        }
    }
}

// A count in front of the text that is itself a printable character could be taken for a part of
// the name, so the reader has to use it as a length.
TEST(ReasonReader, ReadsDeviceKindsByTheirLength) {
    const Scratch scratch;
    // The byte that counts each kind is a blank, "!" and "+".
    const std::string kinds[] = {"Europa Shapeshifting Synthesizer", "ECF-42 Envelope Controlled Filter",
                                 "A Rack Extension of forty-three characters!"};
    EXPECT_EQ(kinds[2].size(), 43U);
    const Nodes tree{rack({device(5, "Lead", kinds[0]), device(6, "Filter", kinds[1]), device(7, "Other", kinds[2])}),
                     sequencer({track(5, {lane(0, {clip(0, 15'360, 0, {{0, 60, 100, 10}})})})})};
    const Project song = readSong(scratch, songFile(tree));
    EXPECT_EQ(song.tracks.at(0)->comment, kinds[0]);
    std::vector<std::string> read;
    for (const ExtValue& kind : song.ext.at("reason")["device_kinds"].elements()) read.push_back(*kind.stringValue());
    // The kinds come back in alphabetical order, not in that of the rack, which is the reverse
    // here.
    EXPECT_THAT(read, ElementsAre(kinds[2], kinds[1], kinds[0]));
}

TEST(ReasonReader, FindsTheArpeggiatorAmongTheInstrumentsNoteCables) {
    const Scratch scratch;
    const Nodes tree{
        rack({device(5, "Bass", "Subtractor"), device(6, "Split", "Spider CV"),
              device(7, "Arp", "se.propellerheads.Arpeggio")}),
        group("CCTL", {cableLeaf(5, 1, 6, 0), cableLeaf(5, 1, 7, 0)}),
        sequencer({track(5, {lane(0, {clip(0, 15'360, 0, {{0, 60, 100, 10}})})})}),
    };
    const Project song = readSong(scratch, songFile(tree));
    const auto& plugins = song.tracks.at(0)->channel->plugins;
    ASSERT_THAT(plugins, SizeIs(2));
    // The arpeggiator goes before the instrument, because it changes the notes that the instrument
    // gets.
    EXPECT_EQ(plugins[0]->name, "Dual Arpeggio");
    EXPECT_EQ(plugins[0]->role, PluginRole::noteFX);
}

TEST(ReasonReader, WritesRecordingsAsFloatWAV) {
    const Scratch scratch;
    // The first buffer ends exactly where the skipped part does, so the samples start with the
    // second. This tests that the place in the stream is kept from one buffer to the next.
    const Bytes head(64 + 960, 0);
    const Bytes tail(10, 1);
    streamWAV({head, tail}, 64 + 960 + 10, 44100, 2, scratch / "a.wav");
    const Bytes wav = toBytes(readText(scratch / "a.wav"));
    // One stereo frame of 4-byte floats comes out, 2 × 4 = 8 bytes, behind 58 bytes of header. The
    // bytes of the tail that don't fill a frame are dropped.
    ASSERT_EQ(wav.size(), 58U + 8);
    EXPECT_EQ(asText(ByteView(wav).subspan(50, 4)), "data");
    // The lowest byte of the data chunk's size, which WAV stores with the low byte first; it has
    // to match the samples actually written.
    EXPECT_EQ(wav[54], 8);
}

TEST(ReasonReader, LeavesBlocksOut) {
    const Scratch scratch;
    // The one byte of the first leaf numbers the clip group: 0 is the song itself, 1 a block. The
    // lane is put together by hand because it needs both groups.
    const auto clips = [](uint8_t block, uint8_t key) {
        return group("LCFM", {leaf("LCAI", {block}), group("SNCT", {clip(0, 15'360, 0, {{0, key, 100, 10}})})});
    };
    const NodePtr laneNode = group("LANF", {leaf("LASC", Bytes(11, 0)), group("LCCT", {clips(0, 60), clips(1, 72)})});
    ByteWriter head = be();
    // In a track's head the device number follows nine bytes, so it takes up bytes 9 to 12.
    head.putZeros(9).put<uint32_t>(5);
    const Nodes tree{rack({device(5, "Bass", "Subtractor")}),
                     sequencer({group("TRFM", {leaf("TRDC", head.take()), group("LNCT", {laneNode})})})};
    const Project song = readSong(scratch, songFile(tree));
    const auto& notes = song.tracks.at(0)->midiClips.at(0)->notes;
    // Key 72 from group 1 must not slip in beside key 60, which starts at the same tick; the loss
    // is reported instead.
    ASSERT_THAT(notes, SizeIs(1));
    EXPECT_EQ(notes[0].key, 60);
    EXPECT_THAT(song.lost, Contains("Blocks (clip groups other than the song) are not read"));
}

TEST(ReasonReader, FindsTheLoopsOfDrOctoRexPlayers) {
    const Scratch scratch;
    // The patch holds one loop in slot 0, with 12 slices, and a reference to a folder. Both
    // players below get the same bytes.
    ByteWriter patch(std::endian::big);
    RexFiles::putSlot(patch, 0, 12);
    RexFiles::putRef(patch, "/nowhere/Loops");
    const auto player = [&](uint32_t id, const char* name) {
        return device(id, name, "Dr.REX Loop Player", {group("PTCH", {leaf("BODY", patch.bytes())})});
    };
    const Nodes tree{rack({player(5, "Groove"), player(6, "Idle")}),
                     sequencer({track(5, {lane(0, {clip(0, 15'360, 0, {{0, 36, 100, 10}})})})})};
    const Project song = readSong(scratch, songFile(tree));
    const Plugin& played = *song.tracks.at(0)->channel->plugins.at(0);
    EXPECT_EQ(played.name, "Dr. Octo Rex");
    ASSERT_TRUE(played.rex);
    // The number of slices is taken from the patch, so it is known even though the loop's file
    // isn't found.
    EXPECT_EQ(played.rex->slices, 12);
    EXPECT_THAT(song.warnings,
                Contains(HasSubstr("the Dr. Octo Rex loop (the loop, folder /nowhere/Loops) was not found")));
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_EQ(song.todo[0]->track, "Idle");
    EXPECT_EQ(song.todo[0]->problem,
              "not converted: its sequencer track has no notes (loop: the loop (12 slices, folder /nowhere/Loops)); "
              "whether it plays its loop by itself (its Run button) is not read");
}

}  // namespace
}  // namespace trell::Reason
