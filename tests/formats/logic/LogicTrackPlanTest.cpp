/*
 * Builds small songs in memory and checks how their tracks become Logic tracks, stacks, drum
 * machines and track delays. Helpers at the top make the tracks, groups, pads and external
 * instruments. Most tests pass a Project made from them to LogicWriter::write in a scratch folder,
 * then compare the warnings left on the song, the raw channel objects in the package's
 * ProjectData, and the song that LogicReader reads back. The pad tests call the row functions
 * directly. Warnings can be checked after the write at the earliest, as the write adds them, and
 * raw objects are found by name, so the tracks of such a song need distinct names.
 */
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "formats/logic/format/Records.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/LogicWriter.h"
#include "formats/logic/write/PadObjects.h"
#include "formats/logic/write/Seeds.h"
#include "formats/logic/write/TrackPlan.h"
#include "formats/logic/write/TrackSynth.h"
#include "passes/TrackDelays.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"
#include "support/Scratch.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Logic;

// Note i starts at beat i and lasts half a beat, so keys {60, 64} give notes at beats 0 and 1. The
// clip stays 4 beats long whatever the number of keys, so a fifth note would start where the clip
// ends.
TrackPtr instrumentTrack(std::string name, std::vector<int> keys = {60}) {
    auto track = std::make_shared<Track>(std::move(name), TrackKind::instrument);
    auto clip = std::make_shared<MidiClip>(0, 4, "");
    for (size_t i = 0; i < keys.size(); ++i) clip->notes.push_back({double(i), 0.5, keys[i], 100});
    track->midiClips.push_back(clip);
    return track;
}

// Membership rests on the children list alone: the outputs of the children's channels are not
// pointed at the group here.
TrackPtr group(std::string name, std::vector<TrackPtr> children, StackKind kind = StackKind::summing) {
    auto track = std::make_shared<Track>(std::move(name), TrackKind::group);
    track->stack = kind;
    track->children = std::move(children);
    return track;
}

// A pad gets no clip of its own. Where a test needs it played, the notes lie on the group and find
// the pad by the note number in its identity.
TrackPtr pad(std::string name, DrumPad identity) {
    auto track = std::make_shared<Track>(std::move(name), TrackKind::instrument);
    track->drumPad = identity;
    return track;
}

// The latency is in milliseconds. A track may hold several of these among other plug-ins, and the
// latency test below depends on their order in the chain.
PluginPtr external(double latency) {
    auto plugin = std::make_shared<Plugin>("External");
    plugin->role = PluginRole::instrument;
    plugin->external = ExternalInstrument{.latencyMs = latency};
    return plugin;
}

// Does not go down into children, so a stack gives one name and its members need a call of their
// own.
std::vector<std::string> names(const std::vector<TrackPtr>& tracks) {
    std::vector<std::string> out;
    for (const TrackPtr& track : tracks) out.push_back(track->name);
    return out;
}

// Parses the records from disk without LogicReader, so that a test can look at single fields of
// the objects rather than at the song made from them.
LogicProjectData writtenData(const Path& package) {
    return LogicProjectData::parse(readFile(package / "Alternatives/000/ProjectData"));
}

// The first channel object of each name.
std::map<std::string, Bytes> objects(const LogicProjectData& data) {
    std::map<std::string, Bytes> byName;
    for (const auto& record : data.records) {
        // The length is checked before an ObjectView is made, since a shorter record does not hold
        // all the fields the view may be asked for.
        if (record->tag != Tag::object || std::ssize(record->raw) < Object::readSize) continue;
        // try_emplace leaves an entry that is already there alone, which is what makes the first
        // object win when a name comes twice.
        if (ObjectView(record->raw).kind() == ObjectKind::channel)
            byName.try_emplace(ObjectView(record->raw).name(), record->raw);
    }
    return byName;
}

// The track-delay pass leaves a delay on the tracks that the writer's plan makes instrument tracks alone, and on
// no other: what the pass leaves elsewhere would be lost, and what it moves on those would be played twice.
TEST(LogicWriter, KeepsTrackDelaysOnTheTracksItWritesAsInstrumentTracks) {
    Project song;
    // Every track starts with a delay of 5, so a delay of 0 after the pass means that the pass
    // took it away.
    const auto track = [&](const char* name, TrackKind kind, bool midi, bool audio) {
        TrackPtr made = song.tracks.emplace_back(std::make_shared<Track>(name, kind));
        made->delay = 5;
        if (midi) made->midiClips.push_back(std::make_shared<MidiClip>(0, 4));
        if (audio) made->audioClips.push_back(std::make_shared<AudioClip>(0, 4, "take.wav"));
        return made;
    };
    track("Keys", TrackKind::instrument, true, false);
    track("Empty synth", TrackKind::instrument, false, false);
    track("Played audio", TrackKind::audio, true, false);
    track("Both", TrackKind::instrument, true, true);
    track("Voice", TrackKind::audio, false, true);
    track("Empty audio", TrackKind::audio, false, false);
    track("Return with notes", TrackKind::returnTrack, true, false);
    track("Routed MIDI", TrackKind::midi, false, false);
    // The plan is made after the pass, from the song as the pass left it, so both sides of the
    // comparison below speak of the same state.
    TrackDelays::apply(song, writerHolds(DAWFormat::logic));
    const Logic::TrackPlan plan = Logic::planTracks(song);
    for (const TrackPtr& each : song.tracks) {
        const auto in = [&](const Logic::NamedTracks& list) {
            // An entry pairs a track with a name. The pointer decides here, so a name that the
            // plan changed would not hide a track.
            return std::ranges::any_of(list, [&](const auto& entry) { return entry.first == each; });
        };
        // A track in both lists counts as not alone, and so does one in neither list: in both
        // cases its delay must be 0 after the pass.
        const bool instrumentAlone = in(plan.instruments) && !in(plan.audio);
        EXPECT_EQ(each->delay != 0, instrumentAlone) << each->name;
    }
}

// Checks which pads give rows and how values outside their range are brought into it, without
// writing a package. The rows come from two inputs: the song tells which pads belong to a drum
// machine, and the list of instruments tells which of them are written.
TEST(LogicPadObjects, PadRowsTakeThePadsOfDrumMachinesOnly) {
    Project song;
    auto skipped = pad("Skipped", {.note = 40});
    auto drums = group(
        "Drums", {pad("Kick", {.note = 36, .logicIndex = 7}), skipped, pad("Snare", {.note = 38, .logicIndex = 256}),
                  pad("Odd", {.note = 0, .play = -5, .choke = 300, .logicIndex = 0})});
    auto folder = group("Folder", {pad("Tom", {.note = 45})}, StackKind::folder);
    song.tracks = {drums, folder};
    NamedTracks instruments;
    // Tom stays in the list although it gives no row, which shows that its folder keeps it out and
    // not a gap in the list.
    for (const TrackPtr& track : song.allTracks())
        if (track->drumPad && track != skipped) instruments.emplace_back(track, track->name);
    const std::vector<PadRow> rows = padRows(song, instruments);
    ASSERT_EQ(rows.size(), 3u) << "a pad that is not written, and the pads of a folder, give no row";
    // Snare's index 256 becomes 2 and Odd's 0 becomes 3, their places among the pads written, as
    // Skipped is not counted. Kick keeps its 7. Odd's other values go to the nearest end of their
    // range: note 0 becomes 1, play -5 becomes 0 and choke 300 becomes 255.
    const std::tuple<const char*, int, int, int, int> expected[] = {
        {"Kick", 36, 60, 0, 7}, {"Snare", 38, 60, 0, 2}, {"Odd", 1, 0, 255, 3}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [name, note, play, choke, index] = expected[i];
        EXPECT_EQ(std::tie(rows[i].name, rows[i].note, rows[i].play, rows[i].choke, rows[i].index),
                  std::tie(name, note, play, choke, index));
    }
    // The last argument supplies the name of the stack. The added mark shows that the row takes
    // that name and not the track's own, and the folder gives no machine.
    const std::vector<DrumMachineRow> machines =
        dmdRows(instruments, {drums, folder}, [](const Track& track) { return track.name + "!"; });
    ASSERT_EQ(machines.size(), 1u);
    EXPECT_EQ(machines[0].stack, "Drums!");
    EXPECT_EQ(machines[0].pads, (std::vector<std::string>{"Kick", "Snare", "Odd"}));
}

// The seed has no objects of these names, so every call returns 0 and warns instead of failing.
// Hat is given after Snare but warned of before it, and as the three calls share one list, their
// order shows too.
TEST(LogicPadObjects, RowsWithoutAnObjectAreWarnedInNameOrder) {
    LogicProjectData data = LogicProjectData::parse(loadSeeds().projectData);
    std::vector<std::string> warnings;
    const auto warn = [&](std::string text) { warnings.push_back(std::move(text)); };
    EXPECT_EQ(setDrumPads(data, {{"Snare", 38, 60, 0, 1}, {"Hat", 42, 60, 0, 2}}, warn), 0);
    EXPECT_EQ(setTrackDelays(data, {{"Synth", -3, 3}}, warn), 0);
    EXPECT_EQ(setDMD(data, {{"Drums", {"Kick"}}}, warn), 0);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "drum pad of 'Hat' not written: no instrument object of that name",
                  "drum pad of 'Snare' not written: no instrument object of that name",
                  "External Instrument latency of 'Synth' not written: no instrument object of that name",
                  "drum machine 'Drums' not written as a Drum Machine Designer: its stack has no Aux strip"}));
}

TEST(LogicWriter, ExternalInstrumentLatencyBecomesTheTrackDelay) {
    // The value tenths is the delay as the object stores it, in tenths of a millisecond. It is
    // negative because the track must play earlier to make up for the latency.
    struct Case {
        double latency;
        int16_t tenths;
        const char* shown;
    };
    // 12.34 ms is -123.4 tenths and stored as -123, 0.25 ms is -2.5 and stored as -2, and 0.04 ms
    // is -0.4 and stored as 0. 5000 ms would be -50000, below what 16 bits hold, so it stops at
    // -32768, and so does infinity.
    const Case cases[] = {{12.34, -123, "(12.34 ms) written as the track's Delay -12.3 ms"},
                          {0.25, -2, "(0.25 ms) written as the track's Delay -0.2 ms"},
                          {0.04, 0, "(0.04 ms) written as the track's Delay 0 ms"},
                          {5000, -32768, "(5000 ms) written as the track's Delay -3276.8 ms"},
                          {std::numeric_limits<double>::infinity(), -32768, "(inf ms)"}};
    Project song;
    for (size_t i = 0; i < std::size(cases); ++i) {
        TrackPtr track = instrumentTrack(fmt::format("Synth {}", i));
        // The EQ in front must not hide the external instrument, and the second one must not add
        // to it: the first case expects 12.34 ms, not 62.34.
        track->channel->plugins = {std::make_shared<Plugin>("EQ"), external(cases[i].latency), external(50)};
        song.tracks.push_back(track);
    }
    TrackPtr first = instrumentTrack("Silent");
    // A latency of 0 still makes this the first external instrument, so the 10 ms of the next one
    // are not used in its place.
    first->channel->plugins = {external(0), external(10)};
    song.tracks.push_back(first);
    // A track's own delay is written, less the latency it makes up for.
    TrackPtr late = instrumentTrack("Late");
    late->delay = 10;
    TrackPtr both = instrumentTrack("Both");
    both->delay = -10;
    // The track's own -10 ms less the 5 ms of latency give -15 ms, which is stored as -150.
    both->channel->plugins = {external(5)};
    song.tracks.insert(song.tracks.end(), {late, both});
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Delay.logicx", scratch.path());
    const auto byName = objects(writtenData(scratch / "Delay.logicx"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = fmt::format("Synth {}", i);
        // Stops the test here when a name is missing, as the at() below would throw.
        ASSERT_TRUE(byName.contains(name));
        const RecordView object(byName.at(name));
        EXPECT_EQ(object.get(Object::trackDelayMs), cases[i].tenths) << name;
        // The delay goes to trackDelayMs with the low bit of trackDelayUnit set, and trackDelay
        // must stay 0 beside it.
        EXPECT_EQ(object.get(Object::trackDelayUnit) & 1, 1) << name;
        EXPECT_EQ(object.get(Object::trackDelay), 0) << name;
        EXPECT_THAT(song.warnings, testing::Contains(testing::HasSubstr(
                                       fmt::format("External Instrument latency on '{}' {}", name, cases[i].shown))));
    }
    EXPECT_EQ(RecordView(byName.at("Silent")).get(Object::trackDelayMs), 0)
        << "only the first External Instrument counts";
    EXPECT_EQ(RecordView(byName.at("Late")).get(Object::trackDelayMs), 100);
    EXPECT_EQ(RecordView(byName.at("Both")).get(Object::trackDelayMs), -150);
    EXPECT_THAT(song.warnings, testing::Contains(testing::HasSubstr("on 'Both' (5 ms) written as the track's Delay "
                                                                    "-15 ms")));
    // Late has a delay but no external instrument, so there is no latency to report.
    EXPECT_THAT(song.warnings, testing::Not(testing::Contains(testing::HasSubstr("'Late'"))));
}

// A drum machine: its group plays the pads, one of them a note no pad has.
Project drumSong() {
    Project song;
    auto drums = group("Drums", {pad("Kick", {.note = 36, .play = 60}),
                                 pad("Snare", {.note = 38, .play = 62, .choke = 1, .logicIndex = 5})});
    drums->midiClips.push_back(std::make_shared<MidiClip>(0, 4, "Beat"));
    // Kick's key 36 sounds at beats 0 and 2, Snare's 38 at beat 1, and 49 at beat 3 has no pad.
    // The numbers expected below follow from this: 1 of 4 notes without a pad, and two notes on
    // Kick when the machine is split.
    drums->midiClips[0]->notes = {{0, 0.5, 36, 100}, {1, 0.5, 38, 100}, {2, 0.5, 36, 100}, {3, 0.5, 49, 100}};
    song.tracks = {instrumentTrack("Bass"), drums};
    return song;
}

TEST(LogicWriter, DrumMachinesBecomeDrumMachineDesigners) {
    Project song = drumSong();
    // A kit whose pads play their own notes: its stack is an audio track on an Aux strip.
    song.tracks.push_back(group("Kit", {instrumentTrack("Clap", {39})}));
    song.tracks.back()->children[0]->drumPad = DrumPad{.note = 39};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Drums.logicx", scratch.path());
    EXPECT_THAT(song.warnings, testing::Contains("drum machine 'Drums': 1 of 4 notes are on keys without a pad (silent "
                                                 "in Logic's Drum Machine Designer)"));
    EXPECT_THAT(song.warnings, testing::Not(testing::Contains(testing::HasSubstr("Drum Machine Designer:"))));

    const auto byName = objects(writtenData(scratch / "Drums.logicx"));
    ASSERT_TRUE(byName.contains("Drums") && byName.contains("Kick") && byName.contains("Snare"));
    const RecordView stack(byName.at("Drums")), snare(byName.at("Snare"));
    EXPECT_EQ(stack.get(Object::dmdMark), 0x40);
    EXPECT_EQ(snare.get(Object::dmdMark), 0xC0);
    // A pad names its stack by the reference number of the stack's object, so the two must be
    // numbered together or the pad loses its machine.
    EXPECT_EQ(snare.get(Object::parentObject), stack.referenceNumber());
    EXPECT_EQ(snare.get(Object::noTranspose) & 1, 1);
    ASSERT_TRUE(byName.contains("Kit") && byName.contains("Clap"));
    EXPECT_EQ(RecordView(byName.at("Kit")).get(Object::dmdMark), 0x40);
    EXPECT_EQ(RecordView(byName.at("Clap")).get(Object::parentObject), RecordView(byName.at("Kit")).referenceNumber());

    const Project back = LogicReader::read(scratch / "Drums.logicx");
    ASSERT_EQ(names(back.tracks), (std::vector<std::string>{"Bass", "Drums", "Kit"}));
    const TrackPtr& machine = back.tracks[1];
    EXPECT_EQ(machine->stack, StackKind::summing);
    ASSERT_EQ(names(machine->children), (std::vector<std::string>{"Kick", "Snare"}));
    // Kick was given no index and reads back with 1, while Snare keeps the 5 it was given.
    EXPECT_EQ(machine->children[0]->drumPad, (DrumPad{36, 60, 0, 1}));
    EXPECT_EQ(machine->children[1]->drumPad, (DrumPad{38, 62, 1, 5}));
    EXPECT_EQ(machine->midiClips.size(), 1u) << "the group keeps its notes";
}

// With drumTracks set, the notes of the group are moved to the tracks of the pads they play for
// the length of the write. The package then holds the split machine, while the song in memory must
// be as it was before.
TEST(LogicWriter, DrumTracksSplitTheMachineAndPutItBack) {
    Project song = drumSong();
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Split.logicx", scratch.path(), {.drumTracks = true});
    EXPECT_EQ(song.tracks[1]->midiClips.size(), 1u) << "the song gets its drum machine back";
    EXPECT_TRUE(song.tracks[1]->children[0]->midiClips.empty());

    const auto byName = objects(writtenData(scratch / "Split.logicx"));
    ASSERT_TRUE(byName.contains("Kick"));
    EXPECT_EQ(RecordView(byName.at("Kick")).get(Object::dmdMark), 0) << "no Drum Machine Designer";
    const Project back = LogicReader::read(scratch / "Split.logicx");
    ASSERT_EQ(back.tracks.size(), 2u);
    const TrackPtr& machine = back.tracks[1];
    EXPECT_TRUE(machine->midiClips.empty());
    ASSERT_EQ(names(machine->children), (std::vector<std::string>{"Kick", "Snare"}));
    ASSERT_EQ(machine->children[0]->midiClips.size(), 1u);
    EXPECT_EQ(machine->children[0]->midiClips[0]->notes.size(), 2u);
    EXPECT_EQ(machine->children[1]->drumPad, (DrumPad{38, 62, 1, 5}));
}

// Logic nests two levels: a third joins the second, its fader and mute on its tracks while the write runs.
TEST(LogicWriter, StacksNestedTooDeepJoinTheStackAbove) {
    // The stacks nest as Top, Second, Third, Fourth. Third is one level too deep, so it and Fourth
    // dissolve and their tracks Inner and Deepest become members of Second.
    auto inner = std::make_shared<Track>("Inner", TrackKind::audio);
    inner->channel->volume = 0.8;
    auto deepest = std::make_shared<Track>("Deepest", TrackKind::audio);
    auto third = group("Third", {inner, group("Fourth", {deepest})});
    third->channel->volume = 0.5;
    third->channel->mute = true;
    third->channel->pan = 0.3;
    third->children[1]->channel->volume = 0.5;
    auto second = group("Second", {std::make_shared<Track>("Middle", TrackKind::audio), third});
    Project song;
    song.tracks = {group("Top", {std::make_shared<Track>("Upper", TrackKind::audio), second})};
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Deep.logicx", scratch.path());
    EXPECT_THAT(song.warnings,
                testing::Contains("track stacks nested more than two levels written into their parent stack: Third"));
    ASSERT_EQ(song.todo.size(), 1u);
    EXPECT_EQ(song.todo[0]->track, "Third");
    EXPECT_EQ(song.todo[0]->what, "Track stack");
    EXPECT_DOUBLE_EQ(inner->channel->volume, 0.8) << "the song gets its faders back";
    EXPECT_FALSE(inner->channel->mute);

    const Project back = LogicReader::read(scratch / "Deep.logicx");
    ASSERT_EQ(names(back.tracks), std::vector<std::string>{"Top"});
    ASSERT_EQ(names(back.tracks[0]->children), (std::vector<std::string>{"Upper", "Second"}));
    const TrackPtr& middle = back.tracks[0]->children[1];
    // The tracks of the dissolved stacks stand where Third stood, after Middle and in their old
    // order.
    ASSERT_EQ(names(middle->children), (std::vector<std::string>{"Middle", "Inner", "Deepest"}));
    // The faders multiply down the chain: Inner's 0.8 times Third's 0.5 is 0.4, and Deepest gets
    // 0.5 from Fourth times 0.5 from Third, which is 0.25. Third's mute reaches both tracks.
    EXPECT_NEAR(middle->children[1]->channel->volume, 0.4, 1e-3);
    EXPECT_TRUE(middle->children[1]->channel->mute);
    EXPECT_NEAR(middle->children[2]->channel->volume, 0.25, 1e-3);
    EXPECT_TRUE(middle->children[2]->channel->mute);
}

// A group that plays MIDI itself is an instrument track and the stack of its members at once.
TEST(LogicWriter, GroupsThatPlayMidiAreInstrumentStacks) {
    auto layered = group("Layers", {instrumentTrack("Pad", {64})});
    layered->midiClips.push_back(std::make_shared<MidiClip>(0, 4, "Chords"));
    layered->midiClips[0]->notes = {{0, 1, 60, 90}};
    Project song;
    song.tracks = {layered, std::make_shared<Track>("Voice", TrackKind::audio)};
    const Scratch scratch;
    const Counts counts = LogicWriter::write(song, scratch / "Layers.logicx", scratch.path());
    // Layers and its member Pad make two. The keys differ, 60 on the stack and 64 on the member,
    // so notes that land on the wrong one of them are noticed below.
    EXPECT_EQ(counts.at("instrument_tracks"), 2);
    EXPECT_EQ(counts.at("audio_tracks"), 1);
    const Project back = LogicReader::read(scratch / "Layers.logicx");
    ASSERT_EQ(names(back.tracks), (std::vector<std::string>{"Layers", "Voice"}));
    EXPECT_EQ(back.tracks[0]->stack, StackKind::summing);
    ASSERT_EQ(back.tracks[0]->midiClips.size(), 1u);
    EXPECT_EQ(back.tracks[0]->midiClips[0]->notes.at(0).key, 60);
    ASSERT_EQ(names(back.tracks[0]->children), std::vector<std::string>{"Pad"});
    EXPECT_EQ(back.tracks[0]->children[0]->midiClips.at(0)->notes.at(0).key, 64);
}

TEST(LogicWriter, SaysWhichLanesItCannotWrite) {
    // Gives a new lane on each call, so that no two channels share one Automation object.
    const auto lane = [] {
        return std::make_shared<Automation>(AutoTarget{AutoKind::volume}, std::vector<AutoPoint>{{0, 1.0}, {4, 0.5}});
    };
    // Four lanes are set up in this test: on a folder, on a group without members, on the master
    // and on a muted clip. The first two and the last cannot be written and are counted in
    // song.lost, each under a line of its own; the master's can.
    auto folder = group("Strings", {std::make_shared<Track>("Violin", TrackKind::audio)}, StackKind::folder);
    folder->channel->automation = {lane()};
    folder->channel->plugins = {std::make_shared<Plugin>("Reverb")};
    auto empty = std::make_shared<Track>("Empty", TrackKind::group);
    empty->channel->automation = {lane()};
    Project song;
    song.tracks = {folder, empty, instrumentTrack("Lead")};
    song.master->automation = {lane()};
    // A muted region is written, but its controllers would play on its track.
    auto muted = std::make_shared<MidiClip>(8, 4);
    muted->muted = true;
    AutoTarget modWheel{AutoKind::midiCC};
    modWheel.controller = 1;
    muted->automation = {std::make_shared<Automation>(modWheel, std::vector<AutoPoint>{{0, 0.0}, {2, 100.0}})};
    song.tracks[2]->midiClips.push_back(muted);
    const Scratch scratch;
    LogicWriter::write(song, scratch / "Lanes.logicx", scratch.path());
    EXPECT_THAT(song.warnings, testing::IsSupersetOf(std::vector<std::string>{
                                   "folder stack 'Strings' has no audio path; its plug-ins are not written",
                                   "automation on folder stack 'Strings' not written: a folder has no audio path",
                                   "automation on 'Empty' not written: the track is not written to Logic"}));
    // The lanes the warnings name are counted among what is not carried, where the user looks.
    EXPECT_THAT(song.lost,
                testing::ElementsAre(
                    "1 empty group track",
                    "1 automation lane of 1 track with 2 points, not written to Logic (the warnings say why for each)",
                    "1 automation lane of tracks that are not written",
                    "1 MIDI clip automation lanes (Logic takes the controller lanes of playing clips onto their "
                    "track)"));
    const Project back = LogicReader::read(scratch / "Lanes.logicx");
    ASSERT_FALSE(back.master->automation.empty()) << "the master's lane is written";
}

}  // namespace
}  // namespace trell
