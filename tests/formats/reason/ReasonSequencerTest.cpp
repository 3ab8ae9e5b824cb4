// The sequencer of a written song: its clips, lanes and track heads, as real songs hold them, and what comes back.
#include <fmt/format.h>

#include <set>
#include <tuple>

#include "base/ByteWriter.h"
#include "formats/midi/MIDIFile.h"
#include "formats/reason/format/Chunks.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/read/ReasonReader.h"
#include "formats/reason/write/ReasonWriter.h"
#include "formats/reason/write/SongParts.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/RealSongs.h"
#include "support/Songs.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell::Reason {
namespace {

// The chunks in `tree` point into `body`, so the two must live together. A copy's `tree` would
// still point into the first object's bytes, which is why the pair is handed out through a
// pointer.
struct SongFile {
    Bytes body;
    Chunks tree;  // views `body`
};

// Takes the body out of the container, parses it from the first "CAT " onwards and keeps what the
// first RS10 group holds. Searches through `tree` therefore start inside that group and never list
// RS10 itself as the outermost match.
std::unique_ptr<SongFile> openSong(const Path& path) {
    auto song = std::make_unique<SongFile>();
    song->body = songBody(Container(toBytes(readText(path))));
    // Parses `song->body`, already in its final place, rather than a temporary: the chunks would
    // outlive a temporary's bytes.
    song->tree = firstGroup(readChunks(song->body, *findBytes(song->body, "CAT ")), "RS10")->kids;
    return song;
}

// Every group of that type, at any depth.
void groupsNamed(const Chunks& list, std::string_view name, std::vector<const Chunks*>& found) {
    for (const Chunk& chunk : list) {
        if (!chunk.group) continue;
        // A match is listed before its own contents are searched. The result is in file order, an
        // outer group comes ahead of those nested in it, and a group inside another of the same
        // name counts as well.
        if (chunk.name == name) found.push_back(&chunk.kids);
        groupsNamed(chunk.kids, name, found);
    }
}
// The pointers lead into `list` and own nothing, so the song that was searched has to outlive the
// result.
std::vector<const Chunks*> groupsNamed(const Chunks& list, std::string_view name) {
    std::vector<const Chunks*> found;
    groupsNamed(list, name, found);
    return found;
}

bool isNoteLane(const Chunks& lane) {
    const ByteView name = firstLeaf(lane, "LANC");
    // The length is tested first: a leaf of five bytes or fewer counts as no note lane instead of
    // being read past its end.
    return std::ssize(name) > 5 && name[5] == noteLaneKind;
}

// The shape of a record: its length, and its first bytes, which name its version.
using Shape = std::pair<int64_t, std::string>;
// A 29-byte leaf that begins BC 04 04 00 00 gives {29, "bc04040000"}. A leaf shorter than five
// bytes gives all it has, and an empty one gives {0, ""}.
Shape shapeOf(ByteView leaf) { return {std::ssize(leaf), toHex(leaf.first(std::min<size_t>(5, leaf.size())))}; }

// The shapes of the sequencer's records in a song.
struct Shapes {
    // Sets fold equal shapes into one entry. Comparing such a set with a single shape therefore
    // proves that every record of the song has that shape.
    std::set<Shape> clipHeads, trackHeads, noteLanes;
    // Counted apart, since the sets no longer tell how many records went into them.
    int64_t clips = 0;
    int64_t tracks = 0;
};

// Besides collecting, this checks every track head it meets, so calling it on a song can already
// fail the test.
Shapes shapesOf(const SongFile& song) {
    Shapes shapes;
    // Searches the whole tree, so clips of notes, audio, automation and tempo are all held to the
    // same list of head shapes.
    for (const Chunks* clip : groupsNamed(song.tree, "SNIF")) {
        shapes.clipHeads.insert(shapeOf(firstLeaf(*clip, "SNIC")));
        ++shapes.clips;
    }
    for (const Chunks* track : groupsNamed(song.tree, "TRFM")) {
        const ByteView head = firstLeaf(*track, "TRDC");
        shapes.trackHeads.insert(shapeOf(head));
        ++shapes.tracks;
        // Found out from the lanes first, because the check of the head below compares the head
        // with what the track really holds.
        bool noteLane = false;
        for (const Chunks* lane : groupsNamed(*track, "LANF")) {
            if (!isNoteLane(*lane)) continue;
            noteLane = true;
            shapes.noteLanes.insert(shapeOf(firstLeaf(*lane, "LASC")));
        }
        // A track without a note lane says so in its head (no real song here has an audio track).
        if (firstList(*track, "TRRF").empty()) {
            // The four bytes are read as one mark: all zero with a note lane, all FF without.
            // Tracks whose TRRF list has content are left out of this check. The device number in
            // the message tells which track failed.
            EXPECT_EQ(toHex(head.subspan(TrackHeadLayout::noNotes, 4)), noteLane ? "00000000" : "ffffffff")
                << "device " << *u32At(head, TrackHeadLayout::device);
        }
    }
    return shapes;
}

// Notes, a lane of the track's level, a master lane, a tempo change and an audio clip.
Project everyKindOfClip(const Path& folder) {
    Project song;
    // The second tempo point, at beat 16, lies past the end of the last clip at beat 12.
    song.tempo = {{0, 120}, {16, 100}};
    const TrackPtr keys = addTrack(song, "Keys");
    // This clip covers beats 0 to 8 and the next one 4 to 12, so they share beats 4 to 8 and
    // cannot sit on one lane.
    addMidiClip(*keys, 0, 8, {{0, 1, 60}, {4, 1, 64}});
    addMidiClip(*keys, 4, 8, {{0, 1, 67}});  // overlaps the first
    keys->channel->automation.push_back(makeLane(AutoKind::volume, {{0, 1}, {8, 0.5}}));
    const TrackPtr voice = addTrack(song, "Voice", TrackKind::audio);
    voice->audioClips.push_back(std::make_shared<AudioClip>(0, 2, writeSineWav(folder / "tone.wav", 1)));
    song.master->automation.push_back(makeLane(AutoKind::volume, {{0, 1}, {4, 0.8}}));
    return song;
}

TEST(ReasonSequencer, WritesClipsLanesAndTrackHeadsShapedAsRealSongsHoldThem) {
    const Scratch scratch;
    Project song = everyKindOfClip(scratch.path());
    ReasonWriter::write(song, scratch / "Shapes.reason");
    const auto written = openSong(scratch / "Shapes.reason");
    const Shapes ours = shapesOf(*written);
    // One shape for the whole song: the heads of note, automation, tempo and audio clips do not
    // differ in length or first bytes.
    EXPECT_EQ(ours.clipHeads, (std::set<Shape>{{29, "bc04040000"}}));
    EXPECT_EQ(ours.trackHeads, (std::set<Shape>{{27, "bc05010000"}}));
    EXPECT_EQ(ours.noteLanes, (std::set<Shape>{{9, "0000000001"}}));
    // Two note clips, the track's level, the master's level, the tempo and the audio clip make
    // six. It is a lower bound, so further clips from the writer do not fail the test.
    EXPECT_GE(ours.clips, 6);

    const Path real = realSongsFolder() / "reason";
    // The checks of the written song have run by now, so without the real songs only the
    // comparison with them is skipped.
    if (!isFolder(real)) GTEST_SKIP() << "no real Reason songs here";
    int64_t clips = 0;
    for (const char* name : {"DonutsNo1.reason", "RectanglesNo1.reason"}) {
        const Shapes theirs = shapesOf(*openSong(real / name));
        clips += theirs.clips;
        // Together with the next loop this asks for equal sets: neither side may have a clip head
        // that the other lacks. The message names the song.
        for (const Shape& shape : ours.clipHeads) EXPECT_TRUE(theirs.clipHeads.contains(shape)) << name;
        for (const Shape& shape : theirs.clipHeads) EXPECT_TRUE(ours.clipHeads.contains(shape)) << name;
        EXPECT_EQ(theirs.trackHeads, ours.trackHeads) << name;
        // Nine bytes are a lane without controllers: 00, the flag, a two-byte count of zero and
        // the five closing bytes. Comparing the length alone leaves the flag free to differ.
        for (const Shape& shape : theirs.noteLanes) EXPECT_EQ(shape.first, 9) << name;
    }
    // Shows that the comparison had enough to work on, over both songs together.
    EXPECT_GT(clips, 50);
}

TEST(ReasonSequencer, WritesTheSettingsOfNoteLanesAsRealSongsHoldThem) {
    const Scratch scratch;
    Project song;
    const auto held = [](AutoTarget target) {
        // One held point at the clip's start is enough to give the target a lane of its own.
        return std::make_shared<Automation>(target, std::vector<AutoPoint>{{.time = 0, .value = 100, .hold = true}});
    };
    // The three tracks have the same clip and note, so their lanes can differ only through the
    // controllers.
    addMidiClip(*addTrack(song, "Plain"), 0, 4, {{0, 1, 60}});
    addMidiClip(*addTrack(song, "Pedal"), 0, 4, {{0, 1, 60}})
        ->automation.push_back(held({.kind = AutoKind::midiCC, .controller = 64}));
    addMidiClip(*addTrack(song, "Pressed"), 0, 4, {{0, 1, 60}})
        ->automation.push_back(held({.kind = AutoKind::channelPressure}));
    ReasonWriter::write(song, scratch / "Lanes.reason");
    // The lane settings: 00, a flag, the count and numbers of the controllers, 01 FF FF FF FF. A controller lane's
    // head in the clip: its number, a flag (01 for a MIDI controller), its range.
    const std::map<std::string, std::pair<std::string, std::string>> expected{
        {"Plain", {"0000000001ffffffff", ""}},
        {"Pedal", {"00000001004001ffffffff", "004001000000000000007f"}},
        {"Pressed", {"0000000100fd01ffffffff", "00fd00000000000000007f"}},
    };
    // Collects the expected entries that were found in the file. An entry that is missing or
    // written differently stays out, and the comparison of the two maps then shows its name.
    std::map<std::string, std::pair<std::string, std::string>> ours;
    const auto written = openSong(scratch / "Lanes.reason");
    for (const Chunks* track : groupsNamed(written->tree, "TRFM")) {
        for (const Chunks* lane : groupsNamed(*track, "LANF")) {
            if (!isNoteLane(*lane)) continue;
            // Takes the lane's first clip. `at(0)` throws if the lane has none, which fails the
            // test instead of reading a missing element.
            const std::string notes = toHex(firstLeaf(*groupsNamed(*lane, "SNIF").at(0), "SNTE"));
            const std::string lasc = toHex(firstLeaf(*lane, "LASC"));
            for (const auto& [name, shape] : expected) {
                // Lanes are matched by their content, not by the name of their track. Controller
                // 64 is 0x40, so "Pedal" needs 0040 both in the lane settings and in the clip,
                // there with flag 01 and the range 0 to 7F. "Plain" has no controller head to look
                // for, so its settings alone decide.
                if (lasc == shape.first && (shape.second.empty() || notes.find(shape.second) != std::string::npos))
                    ours[name] = shape;
            }
        }
    }
    EXPECT_EQ(ours, expected);

    const Path real = realSongsFolder() / "reason" / "Polygons No. 4.reason";
    if (!isRegularFile(real)) GTEST_SKIP() << "no real Reason songs here";
    std::set<std::string> theirs;
    const auto polygons = openSong(real);
    for (const Chunks* lane : groupsNamed(polygons->tree, "LANF")) {
        // Gathers all the settings in use first, because the real song may hold other kinds of
        // note lane besides the two looked for.
        if (isNoteLane(*lane)) theirs.insert(toHex(firstLeaf(*lane, "LASC")));
    }
    EXPECT_TRUE(theirs.contains(expected.at("Plain").first));
    EXPECT_TRUE(theirs.contains(expected.at("Pressed").first));
}

TEST(ReasonSequencer, GivesTheSongLengthInMillisecondsOfItsTicks) {
    const Scratch scratch;
    Project song;
    song.tempo = {{0, 143}};
    addMidiClip(*addTrack(song, "Keys"), 0, 125, {{0, 1, 60}});  // 128 beats: 1,966,080 ticks
    ReasonWriter::write(song, scratch / "Long.reason");
    const auto written = openSong(scratch / "Long.reason");
    const ByteView info = firstLeaf(written->tree, "SNGI");
    // 128 beats of 15,360 ticks are 1,966,080 ticks. The clip itself ends at beat 125, so the
    // song's length is not simply the end of its last clip but goes on to a multiple of four
    // beats.
    EXPECT_EQ(u32At(info, 13), 1966080U);
    // 128 beats at 143 beats a minute last 128 × 60,000 / 143 = 53,706.3 milliseconds, stored
    // without the fraction.
    EXPECT_EQ(u32At(info, 5), 53706U);
}

// Each controller message of a song's MIDI clips: kind, controller, beat, value.
using Event = std::tuple<AutoKind, int, double, double>;
std::vector<Event> controllerEvents(const Project& song) {
    std::vector<Event> events;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            for (const AutomationPtr& lane : clip->automation) {
                for (const AutoPoint& point : lane->points) {
                    // The beat is counted from the song's start, so the list does not depend on
                    // how the messages are divided among clips. A target without a controller
                    // number, such as pitch bend, gets -1.
                    events.emplace_back(lane->target.kind, lane->target.controller.value_or(-1),
                                        clip->start + point.time, point.value);
                }
            }
        }
    }
    // Sorting makes lists comparable whatever the order of tracks and lanes. Equal events all stay
    // in the list, so a doubled message still shows up as a difference.
    std::ranges::sort(events);
    return events;
}

TEST(ReasonSequencer, KeepsEveryControllerEventOfAMIDIFile) {
    const Scratch scratch;
    Project source;
    const MidiClipPtr clip = addMidiClip(*addTrack(source, "Piano"), 0, 8, {{0, 4, 60}, {4, 4, 64}});
    const auto held = [](std::vector<std::pair<double, double>> values) {
        std::vector<AutoPoint> points;
        // Held points make steps, as MIDI messages do: a value stays until the next message,
        // without a slope between them.
        for (auto [time, value] : values) points.push_back({.time = time, .value = value, .hold = true});
        return points;
    };
    // As a MIDI file's, the lanes say nothing before their first message.
    const auto lane = [&](AutoTarget target, std::vector<std::pair<double, double>> values) {
        clip->automation.push_back(std::make_shared<Automation>(target, held(std::move(values)), std::nullopt, "midi"));
    };
    // The one lane here with a message at beat 0. The other three start later, and so each comes
    // back with one event more.
    lane({.kind = AutoKind::midiCC, .controller = 64}, {{0, 127}, {2, 0}, {2.5, 127}});
    lane({.kind = AutoKind::midiCC, .controller = 1}, {{1, 20}, {1.25, 40}, {1.5, 90}});
    lane({.kind = AutoKind::pitchBend}, {{3, -8192}, {3.5, 0}, {5, 8191}});
    lane({.kind = AutoKind::midiCC, .controller = 7}, {{2, 90}, {6, 100}});
    const Path midi = writeMidiFile(std::move(source), scratch / "Pedal.mid");
    // The expected events are read from the MIDI file, not taken from `source`, so both sides of
    // the final comparison have been through the same MIDI encoding.
    std::vector<Event> before = controllerEvents(MIDIFile::read(midi));
    // 3 + 3 + 3 + 2 messages. If the MIDI file had already lost one, the later comparison would
    // prove nothing, so the test stops here.
    ASSERT_THAT(before, SizeIs(11));

    Project song = MIDIFile::read(midi);
    const Counts counts = ReasonWriter::write(song, scratch / "Pedal.reason");
    // Writing takes `song` by reference and notes in it what could not be kept, so this has to be
    // looked at after the write.
    EXPECT_THAT(song.lost, Not(Contains(HasSubstr("automation"))));
    Project back = ReasonReader::read(scratch / "Pedal.reason", scratch.path());
    MIDIFile::write(back, scratch / "Back.mid");
    // A Reason lane plays its first value from the clip's start: up to its first message, each lane holds the value
    // that MIDI resets it to.
    for (const Event& resting :
         {Event{AutoKind::midiCC, 1, 0, 0}, Event{AutoKind::midiCC, 7, 0, 100}, Event{AutoKind::pitchBend, -1, 0, 0}})
        before.push_back(resting);
    // The three resting events were added at the end, and `controllerEvents` returns a sorted
    // list: 11 + 3 = 14 events in all.
    std::ranges::sort(before);
    EXPECT_EQ(controllerEvents(MIDIFile::read(scratch / "Back.mid")), before);
    // A missing count is taken as 0, which gives a plain mismatch instead of an exception from
    // `at`. The four lanes are controllers 64, 1 and 7 and the pitch bend.
    EXPECT_EQ(counts.contains("controller_lanes") ? counts.at("controller_lanes") : 0, 4);
}

TEST(ReasonSequencer, KeepsATrackOfControllersAlone) {
    const Scratch scratch;
    Project source;
    addMidiClip(*addTrack(source, "Piano"), 0, 4, {{0, 1, 60}});
    // No notes are given, so the controller lane is the only thing that can keep this track in the
    // song.
    const MidiClipPtr swell = addMidiClip(*addTrack(source, "Swell"), 0, 8);
    std::vector<AutoPoint> points;
    // Sixteen points from beat 0 to 7.5, inside the clip's 8 beats, with values from 0 to 120,
    // inside the MIDI range of 0 to 127.
    for (int i = 0; i < 16; ++i) points.push_back({.time = i * 0.5, .value = 8.0 * i, .hold = true});
    swell->automation.push_back(std::make_shared<Automation>(AutoTarget{.kind = AutoKind::midiCC, .controller = 11},
                                                             points, std::nullopt, "midi"));
    const Path midi = writeMidiFile(std::move(source), scratch / "Swell.mid");
    const std::vector<Event> before = controllerEvents(MIDIFile::read(midi));
    ASSERT_THAT(before, SizeIs(16));

    Project song = MIDIFile::read(midi);
    ReasonWriter::write(song, scratch / "Swell.reason");
    Project back = ReasonReader::read(scratch / "Swell.reason", scratch.path());
    EXPECT_THAT(back.warnings, Not(Contains(HasSubstr("sequencer tracks without notes"))));
    MIDIFile::write(back, scratch / "Back.mid");
    // The first message is at beat 0, so unlike in the test above no resting value is added and
    // the events must match as they are.
    EXPECT_EQ(controllerEvents(MIDIFile::read(scratch / "Back.mid")), before);
}

TEST(ReasonSequencer, KeepsOneLaneOfAControllerInAClip) {
    const Scratch scratch;
    Project song;
    const MidiClipPtr clip = addMidiClip(*addTrack(song, "Keys"), 0, 4, {{0, 1, 60}});
    // Both lanes are for controller 64 and differ in channel and value. The lane settings in the
    // file list controllers by number, with no channel, so the two would claim the same place.
    for (const int channel : {0, 1}) {
        clip->automation.push_back(
            std::make_shared<Automation>(AutoTarget{.kind = AutoKind::midiCC, .midiChannel = channel, .controller = 64},
                                         std::vector<AutoPoint>{{.time = 1, .value = 127.0 * channel, .hold = true}}));
    }
    ReasonWriter::write(song, scratch / "Channels.reason");
    EXPECT_THAT(song.lost, Contains(HasSubstr("clip midi_cc lane of a second MIDI channel")));
    const Project back = ReasonReader::read(scratch / "Channels.reason", scratch.path());
    // One lane is left after the trip. Which of the two it is stays unchecked here; the loss
    // itself is reported in `song.lost`.
    EXPECT_THAT(back.tracks.at(0)->midiClips.at(0)->automation, SizeIs(1));
}

TEST(ReasonSequencer, WritesMutedTracksAndMutedClipsForReasonToHold) {
    const Scratch scratch;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{0, 1, 60}});
    // Covers the same beats as the clip before it, but is muted, which the file marks on the lane
    // and not on the clip.
    addMidiClip(*keys, 0, 4, {{1, 1, 62}})->muted = true;
    const TrackPtr quiet = addTrack(song, "Quiet");
    quiet->channel->mute = true;
    addMidiClip(*quiet, 0, 4, {{0, 1, 64}});
    // Muted, with a lane that unmutes it: only its mixer channel holds the mute.
    const TrackPtr rider = addTrack(song, "Rider");
    rider->channel->mute = true;
    rider->channel->automation.push_back(makeLane(AutoKind::mute, {{0, 1}, {2, 0}}));
    addMidiClip(*rider, 0, 4, {{0, 1, 65}});
    ReasonWriter::write(song, scratch / "Mutes.reason");
    EXPECT_THAT(song.lost, Not(Contains(HasSubstr("muted clip"))));

    // The muted clip is on a lane of its own whose name ends in 01; the muted track's head has 01 at byte 13.
    const auto written = openSong(scratch / "Mutes.reason");
    // A multiset, because two lanes give the same pair {0, 0} and a set would count them once.
    std::multiset<std::pair<int, int>> mutes;  // of each note lane: its track's, its own
    for (const Chunks* track : groupsNamed(written->tree, "TRFM")) {
        const ByteView head = firstLeaf(*track, "TRDC");
        for (const Chunks* lane : groupsNamed(*track, "LANF")) {
            if (isNoteLane(*lane)) mutes.emplace(head[TrackHeadLayout::muted], firstLeaf(*lane, "LANC").back());
        }
    }
    // In order: the first lane of "Keys", its lane for the muted clip, "Quiet", whose track head
    // holds the mute, and "Rider", whose head stays 0 although the track is muted.
    EXPECT_EQ(mutes, (std::multiset<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {0, 0}}));

    const Project back = ReasonReader::read(scratch / "Mutes.reason", scratch.path());
    std::vector<std::tuple<std::string, int, bool, bool>> played;  // track, key, clip muted, track muted
    for (const TrackPtr& track : back.tracks) {
        // Reading has to bring the mutes together again: "Rider" comes back as a muted track
        // although its track head says nothing of it.
        for (const MidiClipPtr& clip : track->midiClips)
            played.emplace_back(track->name, clip->notes.at(0).key, clip->muted, track->channel->mute);
    }
    EXPECT_THAT(played, testing::UnorderedElementsAre(
                            std::tuple("Keys", 60, false, false), std::tuple("Keys", 62, true, false),
                            std::tuple("Quiet", 64, false, true), std::tuple("Rider", 65, false, true)));
}

TEST(ReasonSequencer, PutsOverlappingClipsOnLanesOfTheirOwn) {
    const Scratch scratch;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    for (const double start : {0.0, 4.0}) {
        std::vector<Note> notes;
        // The notes lie at beats 0 to 7 of an 8-beat clip and last half a beat, so none crosses
        // the clip's end.
        for (int i = 0; i < 8; ++i) notes.push_back({.time = static_cast<double>(i), .duration = 0.5, .key = 60 + i});
        addMidiClip(*keys, start, 8, std::move(notes));
    }
    // Starts at the very beat where the second clip ends. Clips that only touch do not overlap, so
    // the first lane is free for it.
    addMidiClip(*keys, 12, 4, {{0, 1, 72}});  // after both: back on the first lane
    // Two clips of eight notes and one of a single note.
    EXPECT_EQ(ReasonWriter::write(song, scratch / "Overlap.reason").at("notes"), 17);

    const auto written = openSong(scratch / "Overlap.reason");
    std::vector<int64_t> clipsOnLanes;
    for (const Chunks* track : groupsNamed(written->tree, "TRFM")) {
        for (const Chunks* lane : groupsNamed(*track, "LANF")) {
            if (isNoteLane(*lane)) clipsOnLanes.push_back(std::ssize(groupsNamed(*lane, "SNIF")));
        }
    }
    // The order counts: the first lane has the clips at beats 0 and 12, the second the one at beat
    // 4.
    EXPECT_EQ(clipsOnLanes, (std::vector<int64_t>{2, 1}));
    const Project back = ReasonReader::read(scratch / "Overlap.reason", scratch.path());
    int64_t notes = 0;
    // Added up over all clips, so the check holds however the reader orders or divides them.
    for (const MidiClipPtr& clip : back.tracks.at(0)->midiClips) notes += std::ssize(clip->notes);
    EXPECT_EQ(notes, 17);
}

TEST(ReasonSequencer, ReadsAudioTracksWithoutRecordings) {
    const Scratch scratch;
    Project song;
    addTrack(song, "Empty", TrackKind::audio)->channel->volume = 0.5;
    addTrack(song, "Rider", TrackKind::audio)
        ->channel->automation.push_back(makeLane(AutoKind::volume, {{0, 1}, {4, 0.25}}));
    ReasonWriter::write(song, scratch / "Audio.reason");
    const Project back = ReasonReader::read(scratch / "Audio.reason", scratch.path());
    std::vector<TrackPtr> audio;
    std::ranges::copy_if(back.tracks, std::back_inserter(audio),
                         [](const TrackPtr& track) { return track->kind == TrackKind::audio; });
    // Stops the test if a track is missing, since the lines below index both. The first has just a
    // fader level and the second just a level lane, so neither has a recording to show that it is
    // an audio track.
    ASSERT_THAT(audio, SizeIs(2));
    EXPECT_NEAR(audio[0]->channel->volume, 0.5, 0.01);
    ASSERT_THAT(audio[1]->channel->automation, SizeIs(1));
    EXPECT_NEAR(audio[1]->channel->automation[0]->valueAt(4), 0.25, 0.01);
    EXPECT_THAT(back.lost, Not(Contains(HasSubstr("automation lanes"))));

    // A song without any track must also be written and read back without the warning.
    Project nothing;
    ReasonWriter::write(nothing, scratch / "Nothing.reason");
    EXPECT_THAT(ReasonReader::read(scratch / "Nothing.reason", scratch.path()).warnings,
                Not(Contains(HasSubstr("sequencer tracks without notes"))));
}

// The song as the reader gives it, in the units that a second writing keeps.
std::vector<std::string> laneText(const Project& song) {
    std::vector<std::string> text;
    const auto add = [&](const std::string& owner, const Channel& channel) {
        for (const AutomationPtr& lane : channel.automation) {
            // Six decimals hide the last bits of floating-point rounding, so two readings compare
            // as equal text, and a failure prints as readable lines.
            std::string points = owner + " " + std::string(rawValue(lane->target.kind)) + ":";
            for (const AutoPoint& point : lane->points)
                points += fmt::format(" {:.6f}={:.6f}", point.time, point.value);
            text.push_back(points);
        }
    };
    for (const TrackPtr& track : song.allTracks()) add(track->name, *track->channel);
    add("master", *song.master);
    return text;
}

// Each track as read: its name, kind, colour and mute, and its clips with their colours, mutes and notes.
std::vector<std::string> trackText(const Project& song) {
    std::vector<std::string> text;
    for (const TrackPtr& track : song.allTracks()) {
        std::string line = fmt::format("{} {} {} {}:", track->name, static_cast<int>(track->kind),
                                       track->color.value_or("-"), track->channel->mute);
        for (const MidiClipPtr& clip : track->midiClips) {
            // Times are rounded to a ten-thousandth of a beat, and the notes enter as their
            // number. A clip without a colour shows "-", so losing or gaining a colour changes the
            // line.
            line += fmt::format(" {:.4f}+{:.4f} {} {} {}", clip->start, clip->length, clip->color.value_or("-"),
                                clip->muted, clip->notes.size());
        }
        text.push_back(line);
    }
    return text;
}

TEST(ReasonSequencer, WritesASongItReadAsTheSameSong) {
    const Scratch scratch;
    Project song = everyKindOfClip(scratch.path());
    Path previous = scratch / "Pass 1.reason";
    ReasonWriter::write(song, previous);
    std::vector<int64_t> lengths{*u32At(firstLeaf(openSong(previous)->tree, "SNGI"), 13)};
    std::vector<std::vector<std::string>> lanes;
    // Pass 2 reads the file of pass 1, and pass 3 that of pass 2, so `previous` must be moved on
    // after the reading and before the writing.
    for (int pass = 2; pass <= 3; ++pass) {
        Project again = ReasonReader::read(previous, scratch / fmt::format("work {}", pass));
        lanes.push_back(laneText(again));
        previous = scratch / fmt::format("Pass {}.reason", pass);
        ReasonWriter::write(again, previous);
        lengths.push_back(*u32At(firstLeaf(openSong(previous)->tree, "SNGI"), 13));
    }
    // 16 beats of 15,360 ticks, the place of the last tempo point. A length that was rounded up
    // anew at each writing would grow here.
    EXPECT_EQ(lengths, (std::vector<int64_t>{245760, 245760, 245760}));
    // Compares the reading of pass 1 with that of pass 2, not with the song built above, so what
    // the first conversion to the file's units changes does not count.
    EXPECT_EQ(lanes[0], lanes[1]);
    // The level lane holds its last value to the song's end, not the fader's.
    const Project last = ReasonReader::read(previous, scratch / "work 4");
    EXPECT_NEAR(last.tracks.at(0)->channel->automation.at(0)->valueAt(15.9), 0.5, 0.01);

    // Real songs, written three times: each reading keeps the tracks, their colours, mutes and clips, and the
    // returns, and the second and third writings are the same file.
    const Path real = realSongsFolder() / "reason";
    if (!isFolder(real)) GTEST_SKIP() << "no real Reason songs here";
    for (const char* name : {"Polygons No. 4.reason", "DonutsNo1.reason", "RectanglesNo1.reason"}) {
        Path from = real / name;
        std::vector<Bytes> written;
        std::vector<std::vector<std::string>> tracks;
        for (int pass = 1; pass <= 3; ++pass) {
            Project again = ReasonReader::read(from, scratch / fmt::format("{} work {}", name, pass));
            tracks.push_back(trackText(again));
            createFolders(scratch / fmt::format("{} {}", name, pass));
            // Each pass has a folder of its own but keeps the file's name, so the name makes no
            // difference between the writings compared below.
            from = scratch / fmt::format("{} {}", name, pass) / name;
            ReasonWriter::write(again, from);
            written.push_back(toBytes(readText(from)));
        }
        // `tracks[0]` is the reading of the real song and the other two are readings of files
        // written here, so both are measured against the original.
        EXPECT_EQ(tracks[1], tracks[0]) << name;
        EXPECT_EQ(tracks[2], tracks[0]) << name;
        // The first writing is left out, as it comes from the real file and not from one written
        // here. The comparison sits inside `EXPECT_TRUE` so that a failure names the song without
        // printing the bytes.
        EXPECT_TRUE(written[1] == written[2]) << name;
    }
}

TEST(ReasonSequencer, KeepsTheTimingOfEachStretchBetweenWarpMarkers) {
    const Scratch scratch;
    Project song;
    const auto clip = std::make_shared<AudioClip>(0, 8, writeSineWav(scratch / "take.wav", 4.5));
    clip->followsTempo = true;
    clip->srcEnd = 4;
    // Beats 0 to 4 play one second of the file and beats 4 to 8 play three, that is 240 and then
    // 80 beats a minute. An average over the whole clip would put the middle marker at second 2
    // instead of 1.
    clip->warps = std::vector<WarpMarker>{{0, 0}, {4, 1}, {8, 4}};
    addTrack(song, "Take", TrackKind::audio)->audioClips.push_back(clip);
    // One clip for each stretch between two markers: three markers give two.
    EXPECT_EQ(ReasonWriter::write(song, scratch / "Warped.reason").at("audio_clips"), 2);

    const Project back = ReasonReader::read(scratch / "Warped.reason", scratch / "work");
    const std::vector<AudioClipPtr>& clips = back.tracks.at(0)->audioClips;
    // The reader joins the two written clips into one again, with the middle marker where they
    // meet.
    ASSERT_THAT(clips, SizeIs(1));
    ASSERT_TRUE(clips[0]->warps);
    ASSERT_THAT(*clips[0]->warps, SizeIs(3));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR((*clips[0]->warps)[i].beat, (*clip->warps)[i].beat, 1e-4) << i;
        EXPECT_NEAR((*clips[0]->warps)[i].sec, (*clip->warps)[i].sec, 1e-4) << i;
    }
    EXPECT_NEAR(clips[0]->length, 8, 1e-4);
}

TEST(ReasonSequencer, WritesALoopingAudioClipAsItsPasses) {
    const Scratch scratch;
    Project song;
    const auto clip = std::make_shared<AudioClip>(0, 8, writeSineWav(scratch / "loop.wav", 2));
    clip->srcEnd = 1;  // two beats at 120 bpm
    clip->loop = true;
    clip->loopStart = 0.5;
    addTrack(song, "Loop", TrackKind::audio)->audioClips.push_back(clip);
    // The first pass plays seconds 0 to 1, which are two beats. Later passes start at second 0.5
    // and take one beat each, so the remaining six beats need six more: seven in all.
    EXPECT_EQ(ReasonWriter::write(song, scratch / "Loop.reason").at("audio_clips"), 7);

    const Project back = ReasonReader::read(scratch / "Loop.reason", scratch / "work");
    std::vector<std::pair<double, double>> passes;  // start, second in the file
    for (const AudioClipPtr& read : back.tracks.at(0)->audioClips) {
        // Rounded to thousandths so that the values can be compared exactly with the list below.
        passes.emplace_back(std::round(read->start * 1000) / 1000, std::round(read->srcStart * 1000) / 1000);
    }
    EXPECT_EQ(passes, (std::vector<std::pair<double, double>>{
                          {0, 0}, {2, 0.5}, {3, 0.5}, {4, 0.5}, {5, 0.5}, {6, 0.5}, {7, 0.5}}));
}

TEST(ReasonSequencer, WritesFadesIntoTheAudioTheyShape) {
    const Scratch scratch;
    Project song;
    const auto clip = std::make_shared<AudioClip>(4, 4, writeSineWav(scratch / "tone.wav", 3));
    // Four beats at 120 beats a minute are two seconds, so the clip uses seconds 0.5 to 2.5 of a
    // three-second file.
    clip->srcStart = 0.5;
    clip->fadeIn = 0.5;
    clip->fadeOut = 1;
    addTrack(song, "Tone", TrackKind::audio)->audioClips.push_back(clip);
    ReasonWriter::write(song, scratch / "Faded.reason");
    EXPECT_THAT(song.warnings, Contains("'Tone': the fades of 1 audio clip are written into the audio (each plays a "
                                        "copy of its part of the file), not as fade handles"));

    const Project back = ReasonReader::read(scratch / "Faded.reason", scratch / "work");
    const AudioClipPtr& read = back.tracks.at(0)->audioClips.at(0);
    EXPECT_NEAR(read->start, 4, 1e-6);
    EXPECT_NEAR(read->length, 4, 1e-6);
    const std::optional<SamplerAudio::Wav> wav = SamplerAudio::readWAV(read->file);
    ASSERT_TRUE(wav);
    const std::vector<double>& samples = wav->data[0];
    const auto level = [&](double second) {  // over a tenth of a second of the clip
        // Counted from the `srcStart` that was read, as the clip may play another file than the
        // one it was made from, and from another place in it.
        const auto first = static_cast<size_t>((read->srcStart + second) * wav->rate);
        return rmsOf(std::span(samples).subspan(first, wav->rate / 10));
    };
    // The root mean square of a sine wave is its peak divided by the square root of 2; for a peak
    // of 0.5 that is about 0.354.
    const double full = 0.5 / std::sqrt(2.0);
    // A straight fade of half a second reaches a fifth of the full level after the tenth of a
    // second measured, so the mean over it lies below that.
    EXPECT_LT(level(0), 0.2 * full);       // fading in over half a second
    EXPECT_NEAR(level(0.6), full, 0.001);  // in full
    // The fade runs from second 1 to 2. Between 1.85 and 1.95 a straight one falls from 0.15 to
    // 0.05 of the full level.
    EXPECT_LT(level(1.85), 0.2 * full);    // fading out over the second before the clip ends, 2 s in
}

// A mono 16-bit WAV file that states `frames` frames of silence, which the file system need not store.
Path silentWav(const Path& path, int64_t frames) {
    ByteWriter head(std::endian::little);
    // The RIFF size counts all that follows it: 36 bytes of header and two bytes a frame. The
    // field has 32 bits, which 140,000,000 frames, about 280 million bytes, still fit.
    head.putText("RIFF").put<uint32_t>(static_cast<uint32_t>(36 + 2 * frames)).putText("WAVE");
    head.putText("fmt ").put<uint32_t>(16).put<uint16_t>(1).put<uint16_t>(1).put<uint32_t>(44100);
    head.put<uint32_t>(2 * 44100).put<uint16_t>(2).put<uint16_t>(16);
    head.putText("data").put<uint32_t>(static_cast<uint32_t>(2 * frames));
    OutputFile file(path);
    file.write(head.bytes());
    // Writing the last byte alone stretches the file to its full length, and the gap before it
    // reads as zeros. It needs at least one frame: with none, the position would be 43, inside the
    // header.
    file.writeAt(44 + 2 * frames - 1, Bytes{0});
    file.close();
    return path;
}

TEST(ReasonSequencer, LeavesOutRecordingsBeyondWhatASongMayHold) {
    const Scratch scratch;
    Project song;
    const TrackPtr voice = addTrack(song, "Voice", TrackKind::audio);
    voice->audioClips.push_back(std::make_shared<AudioClip>(0, 4, writeSineWav(scratch / "short.wav", 1)));
    // 140,000,000 frames at 44,100 a second are 3,175 seconds, the 52.9 minutes that the warning
    // states.
    const Path huge = silentWav(scratch / "huge.wav", 140'000'000);  // 53 minutes
    voice->audioClips.push_back(std::make_shared<AudioClip>(8, 4, huge));
    const Counts counts = ReasonWriter::write(song, scratch / "Huge.reason");
    // The short recording on the same track is still written; one that is too long does not take
    // the others with it.
    EXPECT_EQ(counts.at("audio_clips"), 1);
    // A plain recording: no sample instrument's notes to point to.
    EXPECT_THAT(song.warnings,
                Contains(testing::AllOf(StartsWith("1 recording (52.9 minutes of audio: huge.wav) not written"),
                                        testing::EndsWith("(about 25 minutes of stereo at 44.1 kHz)"))));
}

TEST(ReasonSequencer, LeavesOutWhatLiesPastTheLastTickItCanHold) {
    const Scratch scratch;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    // At 15,360 ticks a beat, 2^31 ticks end shortly after beat 139,810. The note at 139,809 ends
    // just in time, while the clip runs on to beat 140,000 and has to be cut.
    const MidiClipPtr clip = addMidiClip(*keys, 0, 140000, {{0, 1, 60}, {139809, 1, 62}});
    clip->notes.push_back({.time = 139811, .duration = 1, .key = 64});
    const auto lane = [](AutoKind kind, std::vector<AutoPoint> points) {
        return std::make_shared<Automation>(AutoTarget{.kind = kind}, std::move(points));
    };
    // Two points of this lane lie past the end, and the pan lane adds one: the three automation
    // points of the warning.
    keys->channel->automation.push_back(lane(AutoKind::volume, {{0, 1}, {139809, 0.5}, {139811, 0.25}, {139900, 1}}));
    keys->channel->automation.push_back(lane(AutoKind::pan, {{139811, 0.5}}));
    // The whole clip starts too late. Its pitch bend is the one controller point that the warning
    // counts along with the note at 139,811.
    addMidiClip(*keys, 139900, 4)->automation.push_back(lane(AutoKind::pitchBend, {{0, 4096}}));
    song.master->automation.push_back(lane(AutoKind::volume, {{0, 1}, {139811, 0.5}}));
    song.tempo = {{0, 120}, {100, 90}, {139811, 60}};
    const Counts counts = ReasonWriter::write(song, scratch / "Far.reason");
    EXPECT_EQ(counts.at("notes"), 2);
    // The song, and the clip that runs to its end, end at the last tick.
    const auto written = openSong(scratch / "Far.reason");
    EXPECT_EQ(u32At(firstLeaf(written->tree, "SNGI"), 13), lastTick);
    EXPECT_EQ(u32At(firstLeaf(firstList(written->tree, "SQCT"), "TRDC"), 11), lastTick);
    for (const Chunks* clipGroup : groupsNamed(written->tree, "SNIF")) {
        const ByteView head = firstLeaf(*clipGroup, "SNIC");
        // Added in 64 bits: start and length are 32-bit values, and a sum that wrapped around
        // would look small and pass.
        EXPECT_LE(*u32At(head, ClipHeadLayout::start) + int64_t{*u32At(head, ClipHeadLayout::length)}, lastTick);
    }
    const std::string rule = " past beat 139,810 not written (a Reason song holds 2^31 ticks)";
    EXPECT_THAT(
        song.warnings,
        testing::IsSupersetOf({"'Keys': 1 note and 1 controller point" + rule, "'Keys': 3 automation points" + rule,
                               "the master: 1 automation point" + rule, "the tempo: 1 tempo point" + rule}));
    const Project back = ReasonReader::read(scratch / "Far.reason", scratch.path());
    std::vector<int> played;
    for (const MidiClipPtr& read : back.tracks.at(0)->midiClips) {
        for (const Note& note : read->notes) played.push_back(note.key);
    }
    EXPECT_THAT(played, ElementsAre(60, 62));
    // A point past the end would read back at the song's start: the pan lane, all past it, is left out.
    const std::vector<AutomationPtr>& lanes = back.tracks.at(0)->channel->automation;
    ASSERT_THAT(lanes, SizeIs(1));
    EXPECT_EQ(lanes[0]->target.kind, AutoKind::volume);
    // Compared exactly, since beat 139,809 is a whole number of ticks and comes back without
    // rounding.
    EXPECT_EQ(lanes[0]->points.back().time, 139809);

    Project endless;
    // Too long to be cut at the last tick: 1e15 beats of 15,360 ticks are about 1.5e19, more than
    // a signed 64-bit number holds. Such a song is refused with an error instead of a warning.
    addMidiClip(*addTrack(endless, "Keys"), 0, 1e15, {{0, 1, 60}});
    EXPECT_THAT(errorOf([&] { ReasonWriter::write(endless, scratch / "Endless.reason"); }),
                StartsWith("the song's length is out of range"));
}

}  // namespace
}  // namespace trell::Reason
