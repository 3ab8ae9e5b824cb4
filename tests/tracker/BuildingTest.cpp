#include "base/Collections.h"
#include "passes/tracker/Preparation.h"
#include "pipeline/FormatTable.h"
#include "support/Mixes.h"
#include "support/Songs.h"
#include "support/TrackerChecks.h"
#include "tracker/building/Sibling.h"

namespace trell::Tracker {
namespace {

using Kind = SongTrack::Kind;

// The destination counts the send tracks from 0, not the tracks of the song.
Device sendTo(int dest, double amount = 1) { return {.type = "SendDevice", .amount = amount, .dest = dest}; }

// Lead plays two instruments and so becomes a group of its own, with one track for each, inside
// the group that follows it in the song. Tracks and instruments without a name are called by their
// position, as in "Track 02" and "Instrument 01".
TEST(TrackerTracks, NestInGroupsAndSplitByInstrument) {
    Song song = trackerSong({{0, "C-4 01"}, {4, "C-4 00"}});
    song.headroom = 0.5;
    song.instruments.emplace_back();
    // Level 1 puts the track inside the group of level 0 that comes after it.
    song.tracks[0].level = 1;
    song.tracks[0].devices[0] = {.type = Device::trackMixer, .volume = 0.5, .pan = 0.75, .postVolume = 0.5};
    song.tracks.push_back({.state = "Off", .level = 1});
    song.tracks.push_back({.kind = Kind::group});
    song.tracks.push_back({.kind = Kind::master, .devices = {Device{.type = Device::masterMixer, .volume = 0.8}}});
    // The three pattern tracks belong to Lead, the unnamed track and the group; the arpeggio below
    // is on the group.
    song.patterns[0].tracks.resize(3);
    song.patterns[0].tracks[2].lines = trackerLines({{4, "| 0A0C"}});

    const Project project = playedSong(song);
    const auto tracks = project.allTracks();
    ASSERT_THAT(namesOf(tracks), ElementsAre("Group 03", "Lead", "Lead - Instrument 01", "Lead - Tone", "Track 02"));
    // Volume, post volume and headroom multiply: 0.5 * 0.5 * 0.5 = 0.125.
    EXPECT_EQ(tracks[1]->channel->volume, 0.125);
    // Pan goes from the range 0 to 1 to the range -1 to 1: 0.75 * 2 - 1 = 0.5.
    EXPECT_EQ(tracks[1]->channel->pan, 0.5);
    EXPECT_TRUE(tracks[4]->channel->mute);
    EXPECT_EQ(project.master->volume, 0.8);
    // The group's arpeggio reaches the member's note. 0A0C adds 12 keys to 60 for its one line,
    // which is beat 1 to 1.25.
    EXPECT_EQ(notesText(*tracks[3]), "60 1-4 v127, 72 1-1.25 v127");
    EXPECT_THAT(todoText(project), HasSubstr("Lead - Instrument 01|Instrument 01|has no sample audio in the song"));
    EXPECT_THAT(todoText(project), HasSubstr("Group 03|arpeggio on the group|"));

    // Where the members keep no arpeggiator, the group's entry does not speak of one.
    for (const auto& [target, written] :
         {std::pair(DAWFormat::ableton, "written there with the member's Arpeggiator"),
          std::pair(DAWFormat::midi, "written there as held chords; add an Arpeggiator to each member by hand")}) {
        // prepare changes the project it is given, so each target starts from a newly played one.
        Project prepared = playedSong(song);
        prepare(prepared, writerHolds(target));
        EXPECT_THAT(todoText(prepared), HasSubstr(written)) << rawValue(target);
    }
}

TEST(TrackerTracks, SendsAreWiredWithoutRings) {
    Song song = trackerSong({});
    // The sends go to the first send track, to one that does not exist, and to the second. The
    // missing one leaves no send behind.
    append(song.tracks[0].devices, std::vector{sendTo(0, 0.25), sendTo(7), sendTo(1, 0.5)});
    // A send that mutes its source takes the whole signal, so it becomes the track's output
    // instead of a send. An output has no amount, which is why the 50 % turns up in the to-do
    // list.
    song.tracks[0].devices.back().muteSource = true;
    song.tracks.push_back({.kind = Kind::send, .devices = {sendTo(1)}});
    // These two would feed the first send track, which already feeds this one, and the track
    // itself. Both are dropped with a warning, while the send in the other direction stays.
    song.tracks.push_back({.kind = Kind::send, .devices = {sendTo(0), sendTo(1)}});

    const Project project = playedSong(song);
    const Channel& lead = *project.tracks[0]->channel;
    ASSERT_THAT(lead.sends, SizeIs(1));
    EXPECT_EQ(lead.sends[0].gain, 0.25);
    EXPECT_EQ(lead.output.lock(), project.tracks[2]);
    EXPECT_THAT(project.tracks[1]->channel->sends, SizeIs(1));
    EXPECT_THAT(project.tracks[2]->channel->sends, IsEmpty());
    EXPECT_THAT(project.warnings, ElementsAre(StartsWith("'Send 02': 2 sends that would feed")));
    EXPECT_EQ(todoText(project),
              "Lead|send|1 send in the middle of the effect chain; sending after the chain now\n"
              "Lead|routing|the track was routed to its send track at 50 %; it goes there at full level\n");
}

TEST(TrackerTracks, ASiblingPlaysAsItsSourceDoes) {
    // Covers a source that is heard through its output and one that is heard through its sends
    // alone, since a sibling has to copy both ways.
    for (const Heard heard : {Heard::throughItsOutput, Heard::throughItsSendsAlone}) {
        Project song;
        const TrackPtr lead = addTrack(song, "Lead");
        giveEveryMixField(song, *lead, heard);
        addPlugin(*lead->channel, "Chorus");
        const TrackPtr gate = Tracker::addSibling(song, *lead, "Lead gate");
        expectMixLike(*gate->channel, mixOf(*lead->channel), "a tracker track's sibling");
        // The sibling takes over the mix but not the effects.
        EXPECT_TRUE(gate->channel->plugins.empty());
        EXPECT_EQ(song.tracks.at(1), gate);
    }
}

TEST(TrackerTracks, ArpeggiosLeaveATrackThatHasOtherChords) {
    Song song = trackerSong({{0, "C-4 00 | 0A73 0P00"}, {1, "| 0A73"}, {8, "D-4, F-4 00 | 1001"}});
    song.tracks[0].state = "Muted";
    song.tracks[0].solo = true;
    song.tracks[0].devices.push_back({.type = "ChorusDevice"});
    const Project project = playedSong(song);
    ASSERT_THAT(namesOf(project.tracks), ElementsAre("Lead", "Lead arp"));
    EXPECT_EQ(notesText(*project.tracks[0]), "60 0.5-2 v127, 62 2-4 v127, 65 2-4 v127");
    EXPECT_EQ(notesText(*project.tracks[1]), "60 0-0.5 v127, 63 0-0.5 v127, 67 0-0.5 v127");
    const Channel& channel = *project.tracks[1]->channel;
    ASSERT_THAT(namesOf(channel.plugins), ElementsAre("Tone", "Arpeggiator", "Chorus"));
    EXPECT_EQ(channel.plugins[1]->stock->params.at("order"), 3);
    EXPECT_TRUE(channel.mute && channel.solo);

    // The arpeggiated notes play through what the track's other notes play through, and the entry on the
    // arpeggiator stands where the device is.
    const Channel& source = *project.tracks[0]->channel;
    expectMixLike(channel, mixOf(source), "an arpeggio track");
    EXPECT_EQ(channel.pan, -1);
    // The effect is a separate plugin with equal settings, so the copied lane must point at the
    // copy and not at the source's plugin.
    EXPECT_NE(channel.plugins[2], source.plugins[1]);
    EXPECT_EQ(channel.plugins[2]->stock, source.plugins[1]->stock);
    ASSERT_THAT(channel.automation, SizeIs(1));
    EXPECT_EQ(channel.automation[0]->target.plugin.lock(), channel.plugins[2]);
    EXPECT_EQ(laneText(channel.automation[0]), laneText(source.automation.at(0)));
    EXPECT_THAT(todoText(project), HasSubstr("Lead arp|Arpeggiator|1 arpeggio span (0A73)"));
    EXPECT_THAT(todoText(project), HasSubstr("Lead|arpeggios|moved to the track \"Lead arp\" so its arpeggiator does "
                                             "not play the other chords of this track; 1 note struck again after "
                                             "its arpeggio; it plays through copies of this track's effects and "
                                             "mixer automation"));
}

// A pan belongs to a track, not to a note. Notes that sound together with one pan share the
// track's lane; notes that differ are spread over voices, tracks inside a group named after the
// first.
TEST(TrackerPans, GetVoicesOnlyWhereNotesDisagree) {
    const Project alike = playedSong(trackerSong({{4, "C-4 00 .. 00, E-4 00 .. 00"}}));
    // Column pans run from 00 for left through 40 for the middle to 80 for right, so 00 is -1 from
    // beat 1.
    EXPECT_EQ(laneText(*alike.tracks[0], AutoKind::pan), "0:0 1:-1");
    EXPECT_EQ(todoText(alike), "");

    const auto apart = playedSong(trackerSong({{4, "C-4 00 .. 00, E-4 00 .. 60"}, {8, "D-4 .. .. 20"}})).allTracks();
    ASSERT_THAT(namesOf(apart), ElementsAre("Lead", "Lead 1", "Lead 2"));
    // 20 is 32 of 128, which gives -0.5. The later note in the first column stays with the voice
    // of that column.
    EXPECT_EQ(laneText(*apart[1], AutoKind::pan), "0:-1 2:-0.5");
    // A voice with a single pan has it set on the channel: 60 is 96 of 128, which gives 0.5.
    EXPECT_EQ(apart[2]->channel->pan, 0.5);

    std::string nine;
    // Makes nine notes on one line with the pans 00, 10 and so on up to 80.
    for (int column = 0; column < 9; ++column) nine += fmt::format("C-4 00 .. {}0,", column);
    Song crowded = trackerSong({{0, nine}});
    crowded.tracks[0].columns.visible = 9;
    EXPECT_THAT(todoText(playedSong(crowded)), HasSubstr("notes overlap with 9 different pans at once"));

    const Project commands = playedSong(trackerSong({{2, "| 0P00"}, {4, "| 0P00"}, {8, "| 0PFF"}}));
    // The second 0P00 repeats the pan that already holds, so it adds no point.
    EXPECT_EQ(laneText(*commands.tracks[0], AutoKind::pan), "0:0 0.5:-1 2:1");
    EXPECT_EQ(commands.tracks[0]->channel->pan, 0);
    EXPECT_EQ(todoText(commands), "");
}

TEST(TrackerSamplers, HoldLoopsSlicesAndUnpitchedKeys) {
    Song song = trackerSong({{0, "C-4 00"}, {4, "D-4"}});
    Instrument& instrument = song.instruments[0];
    instrument.volume = 0.1;
    // A beat lasts half a second at 120 BPM, so the lengths 1 and 2 are expected as 0.5 and 1.
    instrument.env = {1, 2};
    // The sample has 8000 frames. The markers -1 and 9000 fall outside it, and the other two in
    // order cut 2000 to 6000 and 6000 to the end, or 0.25 to 0.75 and 0.75 to 1. The third alias
    // is left without a slice.
    instrument.samples = {{.finetune = 64,
                           .loopMode = LoopMode::backward,
                           .loopStart = 800,
                           .loopEnd = 1600,
                           .slices = {6000, -1, 2000, 9000}},
                          {.isAlias = true, .mapPitch = false},
                          {.isAlias = true},
                          {.isAlias = true}};
    const SamplerPtr sampler = playedSong(song).tracks[0]->channel->plugins.at(0)->sampler;
    // Finetune 64 is half a semitone, loop frames 800 and 1600 are 0.1 and 0.2 seconds, and volume
    // 0.1 is -20 dB.
    EXPECT_EQ(std::tuple(sampler->tune, sampler->loopStart, sampler->end, sampler->volume),
              std::tuple(0.5, 0.1, 0.2, -20));
    EXPECT_EQ(std::tuple(sampler->hold, sampler->decay, sampler->sustain), std::tuple(0.5, 1, 0));
    EXPECT_TRUE(sampler->loop && sampler->reverse && !sampler->gated);
    std::vector<std::string> zones;
    for (const auto& zone : sampler->zones)
        zones.push_back(fmt::format("{} {}-{} {}-{}", zone->rootKey, zone->keyLo, zone->keyHi, zone->start, zone->end));
    // The first slice ignores pitch, so each key played, 60 and 62, gets a zone with itself as the
    // root. The pitched slice covers a range from one root.
    EXPECT_THAT(zones, ElementsAre("60 60-60 0.25-0.75", "62 62-62 0.25-0.75", "60 12-127 0.75-1"));
}

// The slot after the break starts at line 4, where a ramp has come a third of the way and a step still holds.
TEST(TrackerEnvelopes, SurviveABreakIntoTheirPattern) {
    const auto played = [](std::vector<Envelope::Node> nodes) {
        Song song = trackerSong({{0, "| ZB04"}}, 8);
        song.tracks[0].devices.push_back({.type = "GainerDevice"});
        song.patterns.push_back(
            {.lines = 8, .tracks = {PatternTrack{.envs = {{0, 2, "Lines", nodes}, {1, 2, "Points", nodes}}}}});
        song.sequence.push_back({1});
        return playedSong(song);
    };
    const Project project = played({{0, 1}, {6 * 256, 0.5}, {8 * 256, 0}, {20 * 256, 1}});
    EXPECT_EQ(laneText(*project.tracks[0], AutoKind::volume), "0:1 0.25:0.9417~ 0.75:0.7063~ 1.25:0");
    EXPECT_EQ(laneText(*project.tracks[0], AutoKind::nativeParam), "0:0 0.25:1 0.75:0 1.25:-1");

    const Project passed = played({{0, 0.2}, {2 * 256, 0.6}});
    EXPECT_EQ(laneText(*passed.tracks[0], AutoKind::volume), "0:1 0.25:0.8475");
    EXPECT_EQ(laneText(*passed.tracks[0], AutoKind::nativeParam), "0:0 0.25:0.2");
}

}  // namespace
}  // namespace trell::Tracker
