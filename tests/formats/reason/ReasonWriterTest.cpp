/*
 * Builds small songs in memory, hands them to the writer and checks the outcome from several
 * sides: the counts it returns, the messages it leaves in the song, the chunks in the written
 * file, and the song that the reader makes of that file. The writer adds its messages to the song
 * it is given, so warnings, losses and to-dos can be checked only after the write. A few tests
 * call the encoders directly and compare bytes. Times and lengths are in beats, and the file
 * counts 15360 ticks to a beat, which is where many expected numbers and tolerances come from.
 */
#include <fmt/format.h>

#include "base/ByteReader.h"
#include "base/Collections.h"
#include "base/Limits.h"
#include "devices/stock/Schema.h"
#include "formats/reason/format/Container.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/read/Devices.h"
#include "formats/reason/read/ReasonReader.h"
#include "formats/reason/write/NNXTPatch.h"
#include "formats/reason/write/ReasonWriter.h"
#include "formats/reason/write/SongParts.h"
#include "formats/reason/write/Template.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell::Reason {
namespace {

// A bar with one note.
MidiClipPtr noteClip(int key) {
    // Four beats long and at the song start. The note sits at the clip's own start, so a caller
    // that moves the clip moves the note with it, as sampledPiano does.
    auto clip = std::make_shared<MidiClip>(0, 4);
    clip->notes.push_back({.time = 0, .duration = 1, .key = key});
    return clip;
}

// The song chunks of a written file.
Chunks songTree(const Bytes& body) { return firstGroup(readChunks(body, *findBytes(body, "CAT ")), "RS10")->kids; }

TEST(ReasonWriter, WritesAnEmptySongOfFourBars) {
    const Scratch scratch;
    Project song;
    const Counts counts = ReasonWriter::write(song, scratch / "Empty.reason");
    // No named count may rise for a song without content, so things the writer adds by itself must
    // not be counted as converted.
    for (const auto& [key, count] : counts) EXPECT_EQ(count, 0) << key;
    const Bytes file = toBytes(readText(scratch / "Empty.reason"));
    const Bytes body = songBody(Container(file));
    EXPECT_EQ(asText(ByteView(body).first(6)), "RS1300");
    const Chunks tree = songTree(body);
    const ByteView info = firstLeaf(tree, "SNGI");
    EXPECT_EQ(u32At(info, 5), 8000U);
    // Tempo is stored in thousandths: 120 × 1000.
    EXPECT_EQ(u32At(info, 9), 120000U);
    // The length of the song in ticks: 4 bars × 4 beats × 15360 = 245760.
    EXPECT_EQ(u32At(info, 13), 245760U);
    EXPECT_EQ(u32At(firstLeaf(firstList(tree, "SQCT"), "TRDC"), 5), 1U);
    EXPECT_TRUE(firstLeaf(tree, "PLAN").empty());
    EXPECT_EQ(toHex(firstLeaf(tree, "MRBC").subspan(5)), "ffffffff");
    EXPECT_THAT(song.warnings, Contains(StartsWith("written on the generated stand-in seeds")));
}

TEST(ReasonWriter, TakesASongWhoseTempoStartsAtNothingAt120) {
    const Scratch scratch;
    Project song;
    // A tempo of 0 gives a beat no length in seconds (60 / 0), so it cannot be written as it
    // stands. The valid point at beat 8 must not be taken for the start tempo either: 90 would be
    // stored as 90000.
    song.tempo = {{0, 0}, {8, 90}};
    ReasonWriter::write(song, scratch / "Still.reason");
    const Bytes body = songBody(Container(toBytes(readText(scratch / "Still.reason"))));
    const Chunks tree = songTree(body);
    const ByteView info = firstLeaf(tree, "SNGI");
    // The same two values as in an empty song, so the bad start point leaves no trace here.
    EXPECT_EQ(u32At(info, 5), 8000U);
    EXPECT_EQ(u32At(info, 9), 120000U);
}

TEST(ReasonWriter, EncodesNotesFoldersAndLanes) {
    // The note goes in as start, key, velocity and length. Key 60 is 3c and velocity 100 is 64;
    // the length of one beat, 15360 ticks, is 120 × 128 and takes two bytes as a variable-length
    // number: f8 00.
    EXPECT_EQ(toHex(snte({{0, 60, 100, 15360}})), "bc0200000000000001"
                                                  "003c64f80000"
                                                  "00000000");
    // Seven bits to a byte, the high bit set where another byte follows. The values stand at the
    // edges where the size changes: 127 still fits one byte, 128 is 1 × 128 + 0 and becomes 81 00,
    // and 16384 is 1 × 128 × 128 and needs three.
    const std::pair<int64_t, const char*> lengths[] = {{0, "00"}, {127, "7f"}, {128, "8100"}, {16384, "818000"}};
    for (auto [value, hex] : lengths) EXPECT_EQ(toHex(vlq(value)), hex) << value;
    // The name is written as its length in four bytes, here 4, followed by its letters.
    EXPECT_EQ(toHex(tfdc("Root", 3, true, std::nullopt)), "bc0102000000000004526f6f7401000000000000030000");

    // Fader values follow a cube law in which 734 is unity. The value 1 is thus written as 734
    // (2de), and 0.5 as 734 × the cube root of 0.5 = 582.6, rounded to 583 (247). The second point
    // lies 4 × 15360 = 61440 ticks on, which is 83 e0 00 as a variable-length number.
    const std::vector<AutoPoint> points{{.time = 0, .value = 1}, {.time = 4, .value = 0.5}};
    PastLastTick past;
    const NodePtr lane = autoLane(AutoKind::volume, *lookUp(autoLanes, AutoKind::volume), points, 0, 1, false, past);
    const Bytes values = lane->child("LCCT")->child("LCFM")->child("SNCT")->child("SNIF")->child("SAUT")->raw;
    EXPECT_EQ(toHex(values), "bc0200000000"
                             "00000000"
                             "000003e8"
                             "00000002"
                             "00000002de"
                             "00000000000000000000"
                             "83e000"
                             "00000247"
                             "00000000000000000000");
    // The pair is bound by value: the result that holds it is a temporary and is gone after this
    // statement, so a reference into it could dangle.
    const auto [tempo, settings] = tempoLane({{0, 120}, {8, 90}}, 0, past).value();
    // The second group is the tempo at the start in thousandths, 120000, the same scale as in the
    // song information.
    EXPECT_EQ(toHex(settings), "000000010080"
                               "0001d4c0"
                               "00"
                               "000003e8"
                               "000f423f");
}

// A note with a negative time lies before its clip. The writer pulls the clip's start back to such
// a note as far as the song start and the track's earlier notes allow; a note that still cannot
// keep its place is moved and counted in a warning.
TEST(ReasonWriter, StartsAClipAtItsEarliestNoteWhereNoEarlierNoteIsInTheWay) {
    const Scratch scratch;
    Project song;
    auto track = std::make_shared<Track>("Keys", TrackKind::instrument);
    // The times are relative to the clip, as in the model, so the note at -0.25 in the clip at 4
    // sounds at 3.75.
    const auto clipAt = [&](double start, std::vector<double> times) {
        auto clip = std::make_shared<MidiClip>(start, 4);
        for (const double time : times) clip->notes.push_back({.time = time, .duration = 0.25, .key = 60});
        track->midiClips.push_back(clip);
    };
    clipAt(0, {-0.5, 3.5});   // before the song
    clipAt(4, {-0.25, 3.5});  // room up to the note at 3.5
    clipAt(8, {-1});          // the note at 7.5 is in the way
    song.tracks = {track};
    ReasonWriter::write(song, scratch / "Early.reason");
    // Two of the three early notes move: the one before the song and the one blocked by the note
    // at 7.5. The one at 3.75 keeps its place and is not counted.
    EXPECT_THAT(song.warnings, Contains(StartsWith("'Keys': 2 notes that start before their clip")));

    const Project back = ReasonReader::read(scratch / "Early.reason", scratch.path());
    std::vector<double> times;
    for (const MidiClipPtr& clip : back.tracks.at(0)->midiClips) {
        // Positions are compared in the song, not in the clip, since the writer is free to move a
        // clip's start as long as the notes sound where they should.
        for (const Note& note : clip->notes) times.push_back(clip->start + note.time);
    }
    // In order: -0.5 is moved to the song start; 3.5 stays; 4 - 0.25 = 3.75 stays, as the note
    // before it starts at 3.5; 4 + 3.5 = 7.5 stays; and the note wanted at 8 - 1 = 7 lands one
    // tick after the note at 7.5, the earliest place that keeps the two in order.
    EXPECT_THAT(times, ElementsAre(0, 3.5, 3.75, 7.5, 7.5 + 1 / 15360.0));
}

// A note or clip ends on the tick nearest its end, not its start's tick plus its rounded length: notes and clips that
// meet between two ticks meet in Reason too, so a repeated key is not held into its next note and the next clip stays
// on its lane, on the song and where a clip is cut at the song start alike.
TEST(ReasonWriter, NotesAndClipsThatMeetStillMeet) {
    // One clip and its notes; the loop below puts a second clip exactly at its end.
    struct Case {
        double clipStart;
        double clipLength;
        std::vector<std::pair<double, double>> notes;  // each ends where the next starts
    };
    // The numbers fall between ticks so that the two ways of rounding differ. In the first case
    // the note starts at 0.61 ticks, so on tick 1, and lasts 15360.61, rounded 15361: added up it
    // would end on tick 15362. Its true end, 1.00008 beats, is nearest to 15361, where the next
    // note starts. In the second case the clip starts on tick 61440 and its length rounds to
    // 25601, which gives 87041, while its true end at 5.66679 beats is nearest to 87042.
    const std::vector<Case> cases{
        {0, 1.50008, {{0.00004, 1.00004}, {1.00008, 0.5}}},
        {4.00003, 1.66676, {{0.00002, 0.33337}, {0.33339, 0.33337}, {0.66676, 1}}},
        {-2.00003, 4.0001, {{2.00006, 1.00004}, {3.0001, 1}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.clipStart);
        const Scratch scratch;
        Project song;
        auto track = std::make_shared<Track>("Bass", TrackKind::instrument);
        auto clip = std::make_shared<MidiClip>(each.clipStart, each.clipLength);
        // No key is given, so the notes share the default one. That is the case in which a single
        // tick of overlap would hold a key into its own repeat.
        for (const auto& [time, duration] : each.notes) clip->notes.push_back({.time = time, .duration = duration});
        // Starts at the same sum of start and length that ends the first clip, so both must round
        // to the same tick.
        auto next = std::make_shared<MidiClip>(each.clipStart + each.clipLength, 1);
        next->notes.push_back({.time = 0, .duration = 1});
        track->midiClips = {clip, next};
        song.tracks = {track};
        ReasonWriter::write(song, scratch / "Meet.reason");

        const Project back = ReasonReader::read(scratch / "Meet.reason", scratch.path());
        ASSERT_EQ(back.tracks.size(), 1u);
        std::vector<std::pair<double, double>> played;  // start and end in the song
        for (const MidiClipPtr& read : back.tracks[0]->midiClips) {
            for (const Note& note : read->notes) {
                // Start and end are taken in the song, so the result does not depend on how the
                // reader divides the notes among clips.
                played.emplace_back(read->start + note.time, read->start + note.time + note.duration);
            }
        }
        // Pairs sort by start first, which puts neighbours in playing order whichever clip or lane
        // they came from.
        std::ranges::sort(played);
        // The notes of the case and the one of the next clip. It has to stop the test on a
        // mismatch, because the loop below takes neighbours by index.
        ASSERT_EQ(played.size(), each.notes.size() + 1);
        // Compares the notes within the first clip: with two notes there and one in the next clip,
        // the first pair. Writing i + 2 on the left avoids subtracting from an unsigned size,
        // which would wrap for a short list.
        for (size_t i = 0; i + 2 < played.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(played[i].second, played[i + 1].first, 1e-9);
        }
        // Clips that meet share a lane, which may read back as one clip.
        const std::vector<MidiClipPtr>& clips = back.tracks[0]->midiClips;
        // With one clip read back there is no border left to compare; with two, the end of the
        // first must be the start of the second.
        if (clips.size() == 2) {
            EXPECT_NEAR(clips[0]->start + clips[0]->length, clips[1]->start, 1e-9);
        }
    }
}

// Reason plays a note stacked exactly on another of its track once, whichever clip or lane holds it: the writer says
// how many, as the reader does on reading the song back.
TEST(ReasonWriter, SaysHowManyNotesStackedOnAnotherPlayOnce) {
    const Scratch scratch;
    Project song;
    auto track = std::make_shared<Track>("Kick", TrackKind::instrument);
    auto first = std::make_shared<MidiClip>(0, 4);
    // A note counts as stacked only if start tick, key, velocity and length agree. The start 1e-7
    // is 0.0015 ticks and so falls on tick 0 with the others. The clip ends at beat 4, so the pair
    // at 5 is cut off before stacking is looked at.
    first->notes = {{.time = 0, .duration = 1, .key = 36},
                    {.time = 0, .duration = 1, .key = 36},                  // stacked
                    {.time = 1e-7, .duration = 1, .key = 36},               // on the same tick: stacked
                    {.time = 0, .duration = 1, .key = 36, .velocity = 90},  // a softer one plays
                    {.time = 0, .duration = 0.5, .key = 36},                // and so does a shorter one
                    {.time = 0, .duration = 1, .key = 38},
                    {.time = 5, .duration = 1, .key = 36},
                    {.time = 5, .duration = 1, .key = 36}};  // past the clip's end, neither plays
    auto beside = std::make_shared<MidiClip>(0, 4);          // over the first, on a lane of its own
    // Equal to the note with key 38 in the first clip, though it is in another clip and on another
    // lane: the comparison has to run over the whole track.
    beside->notes = {{.time = 0, .duration = 1, .key = 38}};
    auto later = std::make_shared<MidiClip>(4, 4);
    // Key 36 again, but at beat 4 of the song: the start that counts is the one in the song, not
    // the one in the clip.
    later->notes = {{.time = 0, .duration = 1, .key = 36}, {.time = 0, .duration = 1, .key = 40}};
    track->midiClips = {first, beside, later};
    song.tracks = {track};
    ReasonWriter::write(song, scratch / "Stacked.reason");
    // Two copies of key 36 in the first clip and one of key 38 in the clip beside it make three.
    const std::string said =
        "'Kick': 3 notes stacked exactly on another (same start, key, velocity and length) play once in Reason";
    EXPECT_THAT(song.warnings, Contains(said));

    const Project back = ReasonReader::read(scratch / "Stacked.reason", scratch.path());
    // To count the same three, the reader has to meet them in the file, so the writer leaves the
    // copies in and the reader drops them.
    EXPECT_THAT(back.warnings, Contains(said));
    int64_t notes = 0;
    for (const MidiClipPtr& clip : back.tracks.at(0)->midiClips) notes += std::ssize(clip->notes);
    // What is left: key 36 at full length, softer and shorter, and key 38, at beat 0; keys 36 and
    // 40 at beat 4.
    EXPECT_EQ(notes, 6);
}

// Nine returns for eight places. The ninth is left out together with what is sent to it, and the
// message has to name the return and count those sends over the whole song.
TEST(ReasonWriter, SaysWhichReturnsBeyondTheEighthAreLeftOut) {
    const Scratch scratch;
    Project song;
    auto lead = std::make_shared<Track>("Lead", TrackKind::instrument);
    lead->midiClips.push_back(noteClip(60));
    auto pad = std::make_shared<Track>("Pad", TrackKind::instrument);
    pad->midiClips.push_back(noteClip(64));
    song.tracks = {lead, pad};
    for (int i = 1; i <= 9; ++i) {
        auto fx = std::make_shared<Track>(fmt::format("FX {}", i), TrackKind::returnTrack);
        lead->channel->sends.push_back({fx, 1, SendMode::post});
        // A send holds its target weakly, so the song has to own the return; otherwise the send
        // would lose its target when this pass of the loop ends.
        song.tracks.push_back(fx);
    }
    // A second send to the ninth return, from another track and with another level and mode. Both
    // count as sends to it, which makes the 2 in the message.
    pad->channel->sends.push_back({song.tracks.back(), 0.5, SendMode::pre});
    ReasonWriter::write(song, scratch / "Returns.reason");
    EXPECT_THAT(song.lost, Contains(HasSubstr("FX return 'FX 9' and the 2 sends to it (Reason's Master Section has "
                                              "eight FX sends)")));
    // The eighth return is still written: the limit includes it. The quotes keep the search to the
    // whole name.
    EXPECT_THAT(song.lost, Not(Contains(HasSubstr("'FX 8'"))));
}

// Tracks that play through an ordinary track lose that routing, and the writer says so for each
// one. Playing through the group that holds the track is different, since the group's mix is
// carried over.
TEST(ReasonWriter, SaysWhichTracksPlayedThroughAnotherTrack) {
    const Scratch scratch;
    Project song;
    auto bus = std::make_shared<Track>("Drum Bus", TrackKind::audio);
    auto group = std::make_shared<Track>("Band", TrackKind::group);
    auto kick = std::make_shared<Track>("Kick", TrackKind::instrument);
    kick->midiClips.push_back(noteClip(36));
    kick->channel->output = bus;
    auto bass = std::make_shared<Track>("Bass", TrackKind::instrument);
    bass->midiClips.push_back(noteClip(40));
    bass->channel->output = group;  // its own folder: carried by the folder's mix
    auto keys = std::make_shared<Track>("Keys", TrackKind::instrument);
    keys->midiClips.push_back(noteClip(60));
    keys->channel->output = bus;
    group->children = {bass, keys};
    auto verb = std::make_shared<Track>("Verb", TrackKind::returnTrack);
    // A return can be routed through the bus too, but its to-do is worded in its own way, as
    // checked at the end.
    verb->channel->output = bus;
    song.tracks = {bus, kick, group, verb};
    ReasonWriter::write(song, scratch / "Routed.reason");
    // Both names have to be in one and the same entry: the losses are gathered, not listed track
    // by track.
    EXPECT_THAT(song.lost, Contains(AllOf(HasSubstr("routing of 'Kick' through 'Drum Bus'"),
                                          HasSubstr("routing of 'Keys' through 'Drum Bus'"))));
    EXPECT_THAT(song.lost, Not(Contains(HasSubstr("'Bass'"))));
    std::vector<std::string> routed;
    for (const TodoPtr& entry : song.todo) {
        // Other steps of the writer add to-dos as well; the kind of entry, not its wording, picks
        // out the ones about routing.
        if (entry->what != "output") continue;
        routed.push_back(entry->track);
        EXPECT_THAT(entry->problem, StartsWith("played through the track 'Drum Bus' in the source: its "));
        EXPECT_EQ(entry->action, "Route it through 'Drum Bus' again by hand.");
    }
    // The order is that of the song, with a group's tracks at the place of the group: 'Keys' comes
    // before 'Verb'. 'Bass' is absent because its output is its own group.
    EXPECT_EQ(routed, (std::vector<std::string>{"Kick", "Keys", "Verb"}));
    EXPECT_THAT(
        song.todo,
        Contains(testing::Pointee(testing::Field(&Todo::problem, HasSubstr("its FX return in Reason plays straight "
                                                                           "to the master")))));
}

TEST(ReasonWriter, SaysThatMarkersAndLaterTimeSignaturesAreLeftOut) {
    const Scratch scratch;
    Project song;
    // Unlike a time signature, a marker at the song start is lost too, so both are counted.
    song.markers = {{0, "Intro"}, {8, "Verse"}};
    // The signature at beat 0 is that of the whole song; the change at beat 16 has no place and is
    // reported.
    song.meter = {{0, 4, 4}, {16, 3, 4}};
    ReasonWriter::write(song, scratch / "Marked.reason");
    EXPECT_THAT(song.lost, Contains(AllOf(HasSubstr("2 × marker"), HasSubstr("time signature change"))));
}

// The sequencer of Reason's current songs holds no folders: a group's tracks stand in its place.
TEST(ReasonWriter, KeepsAGroupsOwnNotesOnATrackBesideItsTracks) {
    const Scratch scratch;
    Project song;
    auto group = std::make_shared<Track>("Drums", TrackKind::group);
    group->midiClips.push_back(noteClip(36));
    auto child = std::make_shared<Track>("Kick", TrackKind::instrument);
    child->midiClips.push_back(noteClip(60));
    group->children.push_back(child);
    song.tracks.push_back(group);
    // A gain of 0.5 is 20 × log10(0.5) = -6.0 dB, the figure the to-do has to show.
    group->channel->volume = 0.5;
    group->channel->mute = true;
    const Counts counts = ReasonWriter::write(song, scratch / "Group.reason");
    // The group's own note and its track's note: the first must be neither dropped nor written
    // twice.
    EXPECT_EQ(counts.at("notes"), 2);
    EXPECT_EQ(counts.at("folders"), 0);
    EXPECT_THAT(song.lost, Contains(HasSubstr("folder Drums")));
    // What the to-dos say is where the written song has it: no folder holds the group's tracks or its notes.
    std::vector<std::string> problems;
    for (const TodoPtr& todo : song.todo) problems.push_back(todo->problem);
    // The list has to match in full, so a further to-do, or one that speaks of a folder as if it
    // had been written, fails the test.
    EXPECT_THAT(problems, UnorderedElementsAre("Reason has no mixer channel for a group: its level (-6.0 dB) and its "
                                               "mute are applied to each of its tracks",
                                               "Reason has no track for a group's notes: the group's own notes are on "
                                               "a track of the same name beside its tracks, played by the default "
                                               "instrument",
                                               StartsWith("not written as a folder")));

    const Project back = ReasonReader::read(scratch / "Group.reason", scratch.path());
    // Only the keys are gathered: which track holds which note is told by the to-dos above, and
    // the order of the two tracks is left open.
    std::vector<int> keys;
    for (const TrackPtr& track : back.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            for (const Note& note : clip->notes) keys.push_back(note.key);
        }
    }
    EXPECT_THAT(keys, testing::UnorderedElementsAre(36, 60));
}

// One row of the effect test. The kind and source go into the stock effect; a source picks one
// Reason device where a kind has several, and an empty one leaves the choice to the writer. The
// parameters serve twice, as input and as the values expected back, and the last field is the
// source that the reader must report.
struct EffectCase {
    const char* kind;
    const char* source;
    Stock::Params params;
    const char* readSource;
};

// Every Reason effect at settings other than its defaults, enabled and bypassed, written and read back.
TEST(ReasonWriter, WritesEveryEffectDeviceAndReadsItBack) {
    // Some kinds appear twice to pin down the choice of device. A delay without a source becomes
    // DDL1 and one from The Echo stays there; a phaser goes to CF101 if it is marked as a flanger
    // and to PH90 otherwise.
    const EffectCase cases[] = {
        {"gain", "", {{"gain", 6}}, "reason.GainTool"},
        {"delay", "", {{"beats_l", 0.75}, {"feedback_l", 0.5}}, "reason.DDL1"},
        {"delay", "reason.TheEcho", {{"beats_l", 0.5}, {"feedback_l", 0.6}}, "reason.TheEcho"},
        {"gate", "", {{"threshold", -40}}, "reason.ChannelDynamics"},
        {"compressor", "reason.ChannelDynamics", {{"ratio", 4}}, "reason.ChannelDynamics"},
        {"compressor", "", {{"threshold", -12}}, "reason.MClassCompressor"},
        {"limiter", "", {{"ceiling", -1}}, "reason.MClassMaximizer"},
        {"drive", "", {{"drive", 20}}, "reason.Scream4"},
        {"chorus", "", {{"depth", 0.4}}, "reason.CF101"},
        {"phaser", "", {{"flanger", 1}, {"feedback", 0.25}}, "reason.CF101"},
        {"phaser", "", {{"feedback", 0.8}}, "reason.PH90"},
        {"autofilter", "", {{"cutoff", 2000}}, "reason.ECF42"},
        {"reverb", "", {{"decay", 3}}, "reason.RV7000"},
        {"reverb", "reason.RV7000Plate", {{"decay", 3}}, "reason.RV7000Plate"},
        {"tremolo",
         "",
         {{"smoothing", 0}, {"phase", 0}, {"beats", 0.5}, {"symmetry", 0.5}, {"depth", 0.5}},
         "reason.Alligator"},
    };
    const Scratch scratch;
    Project song;
    auto track = std::make_shared<Track>("Lead", TrackKind::instrument);
    track->midiClips.push_back(noteClip(60));
    // The enabled effects come first and the bypassed ones after them, in the same order. The
    // checks below rely on this: the index alone tells the case and the expected switch.
    for (const bool enabled : {true, false}) {
        for (const EffectCase& c : cases) {
            auto plugin = std::make_shared<Plugin>(c.readSource);
            plugin->stock = StockFX::newStock(c.kind, c.source, c.params);
            plugin->enabled = enabled;
            track->channel->plugins.push_back(plugin);
        }
    }
    // Goes in last and has no stock effect, so it is checked by itself at the end of the chain.
    auto eq = std::make_shared<Plugin>("EQ");
    eq->eq = Eq{{{.type = EqBandType::bell, .freq = 1000, .gain = 6}}, 0};
    track->channel->plugins.push_back(eq);
    song.tracks.push_back(track);
    ReasonWriter::write(song, scratch / "Effects.reason");

    const Project read = ReasonReader::read(scratch / "Effects.reason", scratch / "work");
    const auto& plugins = read.tracks.at(0)->channel->plugins;
    // Fifteen cases twice, the instrument that the writer adds to a track without one, and the EQ:
    // 32. The loop reads by index and must not run if the count is off.
    ASSERT_EQ(plugins.size(), 2 * std::size(cases) + 2);  // the instrument first
    for (size_t i = 0; i < 2 * std::size(cases); ++i) {
        // The remainder leads from the second half back to the same cases: with 15 of them, index
        // 17 is the bypassed form of case 2.
        const EffectCase& c = cases[i % std::size(cases)];
        const Plugin& plugin = *plugins[i + 1];
        ASSERT_TRUE(plugin.stock) << c.readSource;
        EXPECT_EQ(plugin.stock->source, c.readSource);
        // The kind is a plain character pointer; the view makes this a comparison of text, not of
        // addresses.
        const bool gain = c.kind == std::string_view("gain");
        // A Gain Tool reads back as enabled in both halves, because its bypass is expressed
        // through its level and not by a switch.
        EXPECT_EQ(plugin.enabled, i < std::size(cases) || gain) << c.readSource;
        if (gain && i >= std::size(cases)) continue;  // a bypassed Gain Tool is written at 0 dB
        for (const auto& [name, value] : c.params) {
            // These settings are not looked for in the result. The flanger mark, for one, has done
            // its work by choosing the device, which the source above has already confirmed.
            if (name == "flanger" || name == "smoothing" || name == "phase") continue;
            // The tolerance grows with the value, since a device holds its settings in steps of
            // its own, and has a floor for small ones: a threshold of -40 may be off by 4.05, a
            // depth of 0.4 by 0.09.
            EXPECT_NEAR(plugin.stock->params.at(name), value, std::abs(value) * 0.1 + 0.05)
                << c.readSource << " " << name;
        }
    }
    // Stops here if there is no EQ, since the next line reads its first band.
    ASSERT_TRUE(plugins.back()->eq);
    EXPECT_NEAR(plugins.back()->eq->bands.at(0).gain, 6, 1e-6);
}

TEST(ReasonWriter, CarriesTheMixAndTheTempoBack) {
    const Scratch scratch;
    Project song;
    song.tempo = {{0, 120}, {8, 90}};
    auto fx = std::make_shared<Track>("Verb", TrackKind::returnTrack);
    auto reverb = std::make_shared<Plugin>("Reverb");
    reverb->stock = StockFX::newStock("reverb", "", {});
    fx->channel->plugins.push_back(reverb);
    auto lead = std::make_shared<Track>("Lead", TrackKind::instrument);
    lead->channel->volume = 0.5;
    lead->channel->pan = -0.5;
    lead->channel->sends.push_back({fx, 0.5, SendMode::pre});
    lead->channel->automation.push_back(
        std::make_shared<Automation>(AutoTarget{.kind = AutoKind::volume},
                                     std::vector<AutoPoint>{{.time = 0, .value = 1}, {.time = 4, .value = 0.5}}));
    auto clip = std::make_shared<MidiClip>(0, 4);
    clip->notes.push_back({.time = 1, .duration = 0.5, .key = 64, .velocity = 90});
    lead->midiClips.push_back(clip);
    auto folder = std::make_shared<Track>("Band", TrackKind::group);
    folder->children.push_back(lead);
    song.tracks = {folder, fx};
    // A gain of 4 is 20 × log10(4) = +12.0 dB, more than the master fader can reach, so it has to
    // be cut down and reported.
    song.master->volume = 4;
    const Counts counts = ReasonWriter::write(song, scratch / "Mix.reason");
    EXPECT_EQ(counts.at("folders"), 0);
    // The volume lane of 'Lead'. The tempo change is not counted among the lanes.
    EXPECT_EQ(counts.at("automation_lanes"), 1);
    EXPECT_THAT(song.todo, Contains(testing::Pointee(testing::Field(
                               &Todo::problem, "the master level (+12.0 dB) is above the Master Section's +8.1 dB: "
                                               "set to +8.1 dB"))));

    const Project read = ReasonReader::read(scratch / "Mix.reason", scratch / "work");
    ASSERT_THAT(read.tracks, SizeIs(2));  // the folder's track in its place, and the return
    const Track& back = *read.tracks[0];
    EXPECT_EQ(back.name, "Lead");
    // The exact comparison is possible because beat 1 and half a beat are whole numbers of ticks,
    // 15360 and 7680, and the velocity is stored as it is.
    EXPECT_EQ(back.midiClips.at(0)->notes.at(0), (Note{.time = 1, .duration = 0.5, .key = 64, .velocity = 90}));
    // The fader holds whole steps: 0.5 is written as 583, which reads back as (583 / 734) cubed =
    // 0.5011.
    EXPECT_NEAR(back.channel->volume, 0.5, 0.005);
    EXPECT_DOUBLE_EQ(back.channel->pan, -0.5);
    ASSERT_THAT(back.channel->sends, SizeIs(1));
    // Locking works only while the project that was read is alive, since it owns the return.
    EXPECT_EQ(back.channel->sends[0].target.lock()->name, "Verb");
    EXPECT_NEAR(back.channel->sends[0].gain, 0.5, 0.01);
    EXPECT_EQ(back.channel->sends[0].mode, SendMode::pre);
    EXPECT_EQ(back.channel->sends[0].target.lock()->channel->plugins.at(0)->stock->kind, "reverb");
    ASSERT_THAT(back.channel->automation, SizeIs(1));
    // Fader values end at 1000 and unity is 734, so the highest gain is (1000 / 734) cubed = 2.53,
    // which is the +8.1 dB of the to-do.
    EXPECT_DOUBLE_EQ(read.master->volume, std::pow(1000.0 / 734, 3));  // the top of the fader
    EXPECT_EQ(read.tempo.front().bpm, 120);
    EXPECT_EQ(read.tempo.back(), (TempoPoint{8, 90}));
}

// As in Reason's own songs: the Master Section has a sequencer track only for its lanes, and a mixer channel holds no
// name of its own.
TEST(ReasonWriter, ListsTheMasterSectionOnlyWithALaneAndLeavesChannelsUnnamed) {
    const Scratch scratch;
    // The same song without and with a lane on the master, so the lane is the sole difference
    // between the two files.
    for (const bool lane : {false, true}) {
        Project song;
        const auto lead = std::make_shared<Track>("Lead", TrackKind::instrument);
        lead->midiClips.push_back(noteClip(60));
        song.tracks.push_back(lead);
        if (lane) {
            song.master->automation.push_back(std::make_shared<Automation>(
                AutoTarget{.kind = AutoKind::volume},
                std::vector<AutoPoint>{{.time = 0, .value = 1}, {.time = 4, .value = 0.5}}));
        }
        // A bool is formatted as false or true, which gives the two passes different files.
        const Path written = scratch / fmt::format("Master {}.reason", lane);
        ReasonWriter::write(song, written);
        const Bytes body = songBody(Container(toBytes(readText(written))));
        const Chunks tree = songTree(body);
        const Chunks& sequencer = firstList(tree, "SQCT");
        std::vector<uint32_t> listed;
        for (const Chunk& track : firstList(sequencer, "TSCT"))
            listed.push_back(u32At(firstLeaf(track.kids, "TRDC"), TrackHeadLayout::device).value_or(0));
        // The transport's head states how many tracks follow. The number has to change together
        // with the list when the master joins it.
        EXPECT_EQ(u32At(firstLeaf(sequencer, "TRDC"), TransportLayout::tracks), listed.size()) << lane;
        // The master has to be listed exactly when it has a lane: present without one fails the
        // test as much as absent with one.
        EXPECT_EQ(contains(listed, uint32_t{ReasonWriter::masterDevice}), lane);
        std::vector<std::string> channels;
        for (const auto& [id, device] : Reason::devices(tree).devices) {
            // There is one channel, for 'Lead'. An empty name in the list is the expected result;
            // an empty list would mean that no channel was written.
            if (device.kind == "X15 Main Mixer Mix Channel") channels.push_back(device.name);
        }
        EXPECT_THAT(channels, ElementsAre("")) << lane;
        const Project read = ReasonReader::read(written, scratch / fmt::format("work {}", lane));
        // The name still comes back, so the reader takes it from somewhere other than the mixer
        // channel.
        EXPECT_EQ(read.tracks.at(0)->name, "Lead");
        EXPECT_THAT(read.master->automation, SizeIs(lane ? 1 : 0));
    }
}

// Reason's FX returns play at the Master Section's return controls: the return's own level and mute go on a Gain Tool
// after its effects, which reads back as the return's level and mute; what that cannot hold is said. A Gain Tool
// before the return's last device stays a device.
TEST(ReasonWriter, KeepsAReturnsLevelAndMuteAndSaysWhatIsNot) {
    struct Case {
        const char* label;
        const char* effect;  // none, a reverb of the model, a gain before it, or the template's own Reason device
        double volume;
        bool mute;
        std::vector<std::string> kinds;  // read back
        double volumeBack;
        bool levelSaid;  // the level under the mute is said
    };
    // In the muted case the level comes back as 1: the mute takes up the Gain Tool, so the -6 dB
    // has no place and must be reported instead. In the case with a gain in front, that gain stays
    // a device and its -3 dB must not be mistaken for the level of the return.
    const Case cases[] = {
        {"reverb at unity", "reverb", 1, false, {"reverb"}, 1, false},
        {"reverb at -6 dB", "reverb", 0.5, false, {"reverb"}, 0.5, false},
        {"reverb at +0.5 dB", "reverb", gainFromDB(0.5), false, {"reverb"}, gainFromDB(0.5), false},
        {"muted reverb at -6 dB", "reverb", 0.5, true, {"reverb"}, 1, true},
        {"gain before the reverb", "gain", 1, false, {"gain", "reverb"}, 1, false},
        {"no effect at +0.9 dB", "", 1.109, false, {}, 1.109, false},
        {"Reason's own device at -1.2 dB", "RV7000 Reverb", 0.871, false, {"reverb"}, 0.871, false},
    };
    const Scratch scratch;
    for (const Case& c : cases) {
        Project song;
        auto fx = std::make_shared<Track>("Verb", TrackKind::returnTrack);
        if (std::string_view(c.effect) == "gain") {
            auto gain = std::make_shared<Plugin>("Gain");
            // Written at a level other than 0 dB, so that mistaking it for the level of the return
            // would show in the volume that is read back.
            gain->stock = StockFX::newStock("gain", "", {{"gain", -3}});
            fx->channel->plugins.push_back(gain);
        }
        if (std::string_view(c.effect) == "reverb" || std::string_view(c.effect) == "gain") {
            auto reverb = std::make_shared<Plugin>("Reverb");
            reverb->stock = StockFX::newStock("reverb", "", {});
            fx->channel->plugins.push_back(reverb);
        } else if (*c.effect) {
            // What remains is a Reason device given by its ID. It has no stock effect here, yet it
            // must come back as one of kind reverb.
            auto own = std::make_shared<Plugin>("RV7000");
            own->sourceApp = "Reason";
            own->pluginID = c.effect;
            fx->channel->plugins.push_back(own);
        }
        fx->channel->volume = c.volume;
        fx->channel->mute = c.mute;
        // Set in each case, although a return has no place for a pan: 0.2 has to appear as +20 %
        // in a to-do.
        fx->channel->pan = 0.2;
        // Makes a new automation on each call, so that the return and 'Lead' do not share one
        // object.
        const auto volumeLane = [] {
            return std::make_shared<Automation>(
                AutoTarget{.kind = AutoKind::volume},
                std::vector<AutoPoint>{{.time = 0, .value = 1}, {.time = 4, .value = 0.5}});
        };
        fx->channel->automation.push_back(volumeLane());
        auto lead = std::make_shared<Track>("Lead", TrackKind::instrument);
        lead->midiClips.push_back(noteClip(60));
        lead->channel->sends.push_back({fx, 0.5, SendMode::post});
        lead->channel->automation.push_back(volumeLane());
        song.tracks = {lead, fx};
        const Path written = scratch / (std::string(c.label) + ".reason");
        const Counts counts = ReasonWriter::write(song, written);
        // The lane of 'Lead' is written and counted; the one of the return is not, and must turn
        // up among the losses and the to-dos.
        EXPECT_EQ(counts.at("automation_lanes"), 1) << c.label;
        EXPECT_THAT(song.lost, Contains(HasSubstr("FX return 'Verb' volume automation"))) << c.label;
        EXPECT_THAT(
            song.todo,
            Contains(testing::Pointee(testing::Field(&Todo::problem, StartsWith("its pan (+20 %) is not written")))))
            << c.label;
        EXPECT_THAT(
            song.todo,
            Contains(testing::Pointee(testing::Field(&Todo::problem, StartsWith("its volume automation is not")))))
            << c.label;

        // One cable into each side of FX return 1, from the last device of the chain.
        std::vector<int64_t> into;
        for (const Cable& cable : Reason::cables(songTree(songBody(Container(toBytes(readText(written))))))) {
            // Sockets 0 and 1 of the master are the left and right input of the first return. A
            // Gain Tool added at the end must take over these cables: if the effect before it kept
            // its own, a socket would be listed twice.
            if (cable.deviceA == ReasonWriter::masterDevice && cable.socketA <= 1) into.push_back(cable.socketA);
        }
        EXPECT_THAT(into, testing::UnorderedElementsAre(0, 1)) << c.label;
        const Project read = ReasonReader::read(written, scratch / (std::string(c.label) + " work"));
        const TrackPtr back = read.tracks.back();
        ASSERT_EQ(back->kind, TrackKind::returnTrack) << c.label;
        std::vector<std::string> kinds;
        for (const PluginPtr& plugin : back->channel->plugins)
            kinds.push_back(plugin->stock ? plugin->stock->kind : "");
        EXPECT_EQ(kinds, c.kinds) << c.label;
        // Much closer than the 0.005 allowed for a channel fader, so the coarse steps of a fader
        // would not pass here.
        EXPECT_NEAR(back->channel->volume, c.volumeBack, 1e-4) << c.label;
        EXPECT_EQ(back->channel->mute, c.mute) << c.label;
        // Compared with the expected answer in both directions: the message must also be absent
        // where the level was kept.
        EXPECT_EQ(std::ranges::any_of(song.todo,
                                      [](const TodoPtr& todo) {
                                          return todo->problem.starts_with(
                                              "its level (-6.0 dB) is not written: the return is muted");
                                      }),
                  c.levelSaid)
            << c.label;
        // Compares the objects and not the names: the send has to lead to the very return in the
        // list.
        EXPECT_EQ(read.tracks.front()->channel->sends.at(0).target.lock(), back) << c.label;
    }
}

// The ECF-42 in an insert holds no LFO, envelope follower or lane: a filter that they open is switched off, where the
// static filter would pass nothing.
TEST(ReasonWriter, WritesAFilterThatItsSourceOpensSwitchedOffWhereItWouldCloseTheSound) {
    // A filter with a static cutoff and the two things that may open it, an LFO and a lane.
    struct Case {
        double cutoff;
        double lfo;
        bool lane;
        bool enabled;  // read back
    };
    // At a cutoff of 10 the static filter would silence the track, so it is switched off if an LFO
    // or a lane opens it in the source. With neither, the source is closed as well, and the filter
    // stays on. At 1000 it lets sound through, so it stays on even though the movement is lost.
    const Case cases[] = {{10, 0.5, false, false}, {10, 0, true, false}, {10, 0, false, true}, {1000, 0.5, true, true}};
    const Scratch scratch;
    for (const Case& c : cases) {
        // Also serves as the file name, so it has to differ from case to case.
        const std::string label = fmt::format("cutoff {}, LFO {}, lane {}", c.cutoff, c.lfo, c.lane);
        Project song;
        auto lead = std::make_shared<Track>("Lead", TrackKind::instrument);
        lead->midiClips.push_back(noteClip(60));
        auto filter = std::make_shared<Plugin>("Auto Filter");
        filter->stock = StockFX::newStock("autofilter", "", {{"cutoff", c.cutoff}, {"lfo_amount", c.lfo}});
        lead->channel->plugins.push_back(filter);
        if (c.lane) {
            // The lane is tied to the filter by the plugin it points to and the name of the
            // parameter; both have to match for the writer to see that the cutoff moves.
            lead->channel->automation.push_back(std::make_shared<Automation>(
                AutoTarget{.kind = AutoKind::pluginParam, .plugin = filter, .paramID = "cutoff"},
                std::vector<AutoPoint>{{.time = 0, .value = 0}, {.time = 4, .value = 1}}));
        }
        song.tracks = {lead};
        const Path written = scratch / (label + ".reason");
        ReasonWriter::write(song, written);
        const bool said = std::ranges::any_of(song.todo, [](const TodoPtr& todo) {
            return todo->problem.find("written switched off, so that the sound passes") != std::string::npos;
        });
        // The message and the switch go together: a filter that stays on must not be reported.
        EXPECT_EQ(said, !c.enabled) << label;
        const Project read = ReasonReader::read(written, scratch / (label + " work"));
        // The instrument that the writer adds comes first in the chain, so the filter is the last
        // device.
        const PluginPtr back = read.tracks.at(0)->channel->plugins.back();
        ASSERT_EQ(back->stock->kind, "autofilter") << label;
        EXPECT_EQ(back->enabled, c.enabled) << label;
    }
}

TEST(ReasonWriter, WritesTheReturnsTheSongHas) {
    const Scratch scratch;
    const auto returnsOf = [](const Project& song) {
        std::vector<std::string> names;
        for (const TrackPtr& track : song.tracks) {
            if (track->kind == TrackKind::returnTrack) names.push_back(track->name);
        }
        return names;
    };
    // From none to three, with 'Verb' at different places. It is the one that gets a reverb, so
    // returns with and without effects are mixed and a mix-up of their order would show.
    const std::vector<std::vector<std::string>> cases{{}, {"Verb"}, {"Verb", "Echo"}, {"Echo", "Verb", "Wide"}};
    for (const std::vector<std::string>& names : cases) {
        Project song;
        const auto lead = std::make_shared<Track>("Lead", TrackKind::instrument);
        lead->midiClips.push_back(noteClip(60));
        song.tracks.push_back(lead);
        for (const std::string& name : names) {
            auto fx = std::make_shared<Track>(name, TrackKind::returnTrack);
            if (name == "Verb") {
                auto reverb = std::make_shared<Plugin>("Reverb");
                reverb->stock = StockFX::newStock("reverb", "", {});
                fx->channel->plugins.push_back(reverb);
            }
            lead->channel->sends.push_back({fx, 0.5, SendMode::post});
            song.tracks.push_back(fx);
        }
        const std::string label = fmt::format("{} returns", names.size());
        Path written = scratch / (label + " 1.reason");
        ReasonWriter::write(song, written);
        // Every device that a column of the rack names is in the song.
        const Bytes body = songBody(Container(toBytes(readText(written))));
        const Chunks tree = songTree(body);
        const Rack devices = Reason::devices(tree);
        const ByteReader rack(firstLeaf(tree, "RACK"), std::endian::big);
        // The number of columns stands at 5 and the first column at 9. A column is a count
        // followed by that many device IDs of four bytes: one with three devices takes 4 + 12 = 16
        // bytes, so the next would start at 25.
        int64_t at = 9;
        for (uint32_t column = 0; column < rack.at<uint32_t>(5); ++column) {
            const uint32_t size = rack.at<uint32_t>(at);
            for (uint32_t i = 0; i < size; ++i) {
                EXPECT_TRUE(devices.find(rack.at<uint32_t>(at + 4 + 4 * i))) << label << ": column " << column;
            }
            // The count is widened before it is multiplied, so a large one cannot wrap in 32 bits
            // and send the offset backwards.
            at += 4 + 4 * int64_t{size};
        }
        // What was read is written again and read once more. A return that is added or dropped on
        // the way would change the list from one generation to the next.
        for (int generation = 2; generation <= 3; ++generation) {
            Project read = ReasonReader::read(written, scratch / fmt::format("{} work {}", label, generation));
            EXPECT_EQ(returnsOf(read), names) << label << ", generation " << generation;
            written = scratch / fmt::format("{} {}.reason", label, generation);
            ReasonWriter::write(read, written);
        }
    }
}

TEST(ReasonWriter, WritesAudioAsRecordingsCutAtTempoChanges) {
    const Scratch scratch;
    const Path wav = writeSineWav(scratch / "tone.wav", 8, 440, 44100);
    Project song;
    song.tempo = {{0, 120}, {8, 90}};
    auto track = std::make_shared<Track>("Guitar", TrackKind::audio);
    // Lies over beats 4 to 12 and so across the tempo change at 8. A recording plays at the tempo
    // it was written at, so the clip has to be cut there.
    track->audioClips.push_back(std::make_shared<AudioClip>(4, 8, wav));
    auto warped = std::make_shared<AudioClip>(16, 8, wav);
    warped->followsTempo = true;
    // Eight beats of the song cover four seconds of the file. The clip lies wholly after the tempo
    // change and stays in one piece.
    warped->warps = std::vector<WarpMarker>{{0, 0}, {8, 4}};
    track->audioClips.push_back(warped);
    auto other = std::make_shared<Track>("Copy", TrackKind::audio);
    other->audioClips.push_back(std::make_shared<AudioClip>(0, 2, wav));
    song.tracks = {track, other};
    const Counts counts = ReasonWriter::write(song, scratch / "Audio.reason");
    // Two pieces of the first clip, the warped clip and the one on the second track.
    EXPECT_EQ(counts.at("audio_clips"), 4);

    const Bytes file = toBytes(readText(scratch / "Audio.reason"));
    const Container container(file);
    // The audio itself is 4 bytes for each of 8 × 44100 samples. The size would double if the file
    // were stored once for each track.
    EXPECT_EQ(container.length(2), 64 + 480 + 4 * 8 * 44100);  // one stream for the file, mono
    EXPECT_FALSE(container.has(3));

    const Project read = ReasonReader::read(scratch / "Audio.reason", scratch / "work");
    const auto& clips = read.tracks.at(0)->audioClips;
    ASSERT_THAT(clips, SizeIs(3));
    EXPECT_EQ(clips[0]->start, 4);
    EXPECT_EQ(clips[0]->length, 4);
    EXPECT_EQ(clips[1]->start, 8);
    // Each piece plays on from where the one before it stopped in the file, at the tempo it was written at.
    EXPECT_NEAR(clips[0]->srcStart, 0, 1e-6);
    // Four beats at 120 BPM take 4 × 60 / 120 = 2 seconds.
    EXPECT_NEAR(clips[0]->srcEnd.value(), 2, 1e-6);
    EXPECT_NEAR(clips[1]->srcStart, 2, 1e-6);
    // Four beats at 90 BPM take 2.667 seconds, so this piece ends at 4.667. At 120 it would have
    // ended at 4, and the sound after the tempo change would be cut short.
    EXPECT_NEAR(clips[1]->srcEnd.value(), 2 + 4 * 60 / 90.0, 1e-6);
    EXPECT_TRUE(clips[2]->followsTempo);
    // The four seconds given by the warp markers, not the length that eight beats have at either
    // tempo.
    EXPECT_NEAR(clips[2]->srcEnd.value() - clips[2]->srcStart, 4, 1e-6);
    EXPECT_TRUE(isRegularFile(clips[0]->file));
}

TEST(ReasonWriter, WritesRacksAsCombinatorsAndVST3PluginsAsTheirHosts) {
    const Scratch scratch;
    Project song;
    auto track = std::make_shared<Track>("Keys", TrackKind::instrument);
    auto synth = std::make_shared<Plugin>("Synth");
    synth->role = PluginRole::instrument;
    synth->format = PluginFormat::vst3;
    // Mixed case on purpose: it comes back in capitals, so the ID is compared by its value and not
    // by its spelling in the source.
    synth->pluginID = "0123456789abcdef0123456789ABCDEF";
    track->channel->plugins.push_back(synth);
    auto rack = std::make_shared<Plugin>("Split");
    // The bypass of the rack has no place in a Combinator. It reads back as switched on, and the
    // to-do at the end has to say so.
    rack->enabled = false;
    for (const char* kind : {"delay", "reverb"}) {
        auto effect = std::make_shared<Plugin>(kind);
        effect->stock = StockFX::newStock(kind, "", {});
        // One chain for each effect: the two play side by side, which is what calls for a
        // Combinator.
        rack->chains.push_back({effect});
    }
    track->channel->plugins.push_back(rack);
    track->midiClips.push_back(noteClip(60));
    song.tracks.push_back(track);
    const Counts counts = ReasonWriter::write(song, scratch / "Rack.reason");
    EXPECT_EQ(counts.at("vst3"), 1);
    EXPECT_EQ(counts.at("stock"), 3);  // the two effects and the Combinator
    EXPECT_THAT(song.warnings, Contains(HasSubstr("a rack with 2 parallel chains written as a Combinator")));

    const Project read = ReasonReader::read(scratch / "Rack.reason", scratch / "work");
    const auto& plugins = read.tracks.at(0)->channel->plugins;
    ASSERT_THAT(plugins, SizeIs(2));
    EXPECT_EQ(plugins[0]->format, PluginFormat::vst3);
    EXPECT_EQ(plugins[0]->pluginID, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(plugins[0]->name, "Synth");
    EXPECT_EQ(plugins[1]->name, "Combinator");
    // A Combinator holds its switch where the converter knows of none, as Reason's own songs show.
    EXPECT_TRUE(plugins[1]->enabled);
    EXPECT_THAT(song.todo, Contains(testing::Pointee(testing::Field(
                               &Todo::problem, HasSubstr("bypassed in the source, but written active")))));
}

// A track that plays hardware needs two tracks in Reason: one sends the notes, the other records
// the sound that comes back. The mix settings belong with the sound, so they move to the second.
TEST(ReasonWriter, PlaysHardwareThroughMIDIOutAndRecordsItsReturn) {
    const Scratch scratch;
    Project song;
    auto track = std::make_shared<Track>("Moog", TrackKind::instrument);
    auto instrument = std::make_shared<Plugin>("External Instrument");
    instrument->role = PluginRole::instrument;
    // Input 3 stands for the pair 3 + 4. An input gain of 0 has no finite level in decibels; the
    // message shows it as -99.0 and the writer sets the lowest level that Reason's Input Gain
    // holds, -18.3 dB.
    instrument->external = ExternalInstrument{.midiPort = "Port 2", .midiChannel = 5, .audioInput = 3, .inputGain = 0};
    track->channel->plugins.push_back(instrument);
    track->midiClips.push_back(noteClip(48));
    track->channel->volume = 0.5;
    track->channel->pan = -0.4;
    track->channel->mute = true;
    track->channel->solo = true;
    song.tracks.push_back(track);
    const Counts counts = ReasonWriter::write(song, scratch / "Hardware.reason");
    EXPECT_EQ(counts.at("midi_out"), 1);
    EXPECT_EQ(counts.at("tracks"), 2);
    // Everything about this track is said in a single to-do.
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_EQ(song.todo[0]->problem,
              "its sound comes back on audio track 'Moog (Audio In)' (inputs 3 + 4, monitoring on), with this track's "
              "fader, pan, sends and effects; its input volume -99.0 dB set to -18.3 dB (Reason's Input Gain holds "
              "-18.3 to +18.1 dB)");

    const Project read = ReasonReader::read(scratch / "Hardware.reason", scratch / "work");
    const Plugin& back = *read.tracks.at(0)->channel->plugins.at(0);
    ASSERT_TRUE(back.external);
    EXPECT_EQ(back.external->midiPort, "Port 2");
    EXPECT_EQ(back.external->midiChannel, 5);
    // The track that records the hardware's sound plays through the instrument track's mix.
    const Channel& input = *read.tracks.at(1)->channel;
    EXPECT_EQ(read.tracks.at(1)->name, "Moog (Audio In)");
    // Volume, pan, mute and solo were set on the instrument track and have to be found here;
    // values other than the defaults make sure that they were really carried over.
    EXPECT_NEAR(input.volume, 0.5, 0.01);
    EXPECT_NEAR(input.pan, -0.4, 0.01);
    EXPECT_TRUE(input.mute && input.solo);
}

TEST(ReasonWriter, ListsTheHardwareInputTracksByTheirPlaceInTheSequencer) {
    // Transport 0, 'Piano' 1, then the group's tracks: 'Bass' 2, 'Moog' 3 and its return 4 (the master, without a
    // lane, is not listed).
    const Scratch scratch;
    Project song;
    const auto instrumentTrack = [](const std::string& name) {
        auto track = std::make_shared<Track>(name, TrackKind::instrument);
        track->midiClips.push_back(noteClip(48));
        return track;
    };
    song.tracks.push_back(instrumentTrack("Piano"));
    auto group = std::make_shared<Track>("Band", TrackKind::group);
    // 'Bass' stands in front of the hardware track inside the group, so the right place can only
    // be found by counting the group's tracks in the written order, not the song's top level.
    group->children.push_back(instrumentTrack("Bass"));
    const TrackPtr hardware = instrumentTrack("Moog");
    auto external = std::make_shared<Plugin>("External Instrument");
    external->role = PluginRole::instrument;
    external->external = ExternalInstrument{.midiPort = "Port 1", .audioInput = 1, .inputGain = 1};
    hardware->channel->plugins.push_back(external);
    group->children.push_back(hardware);
    song.tracks.push_back(group);
    ReasonWriter::write(song, scratch / "Inputs.reason");

    const Bytes body = songBody(Container(toBytes(readText(scratch / "Inputs.reason"))));
    const ByteView table = firstLeaf(firstList(songTree(body), "SQCT"), "STRM");
    // The table starts with a number of entries that come first, followed by the number of input
    // tracks and then the entries themselves, four bytes apiece. The first number is read from the
    // file, so the test does not depend on how many there are.
    const uint32_t kept = u32At(table, 5).value();
    EXPECT_EQ(u32At(table, 9), 1U);
    // Head of 13 bytes, the first entries and one input track, with nothing after them.
    ASSERT_EQ(std::ssize(table), 13 + 4 * (kept + 1));
    // The input track's entry comes after the others and holds its place in the sequencer, 4 as
    // counted above.
    EXPECT_EQ(u32At(table, 13 + 4 * kept), 4U);
}

TEST(ReasonSXT, MatchesLevelsAndVelocities) {
    // Levels outside the range stop at its ends: -200 dB at the lowest value and 40 dB at the
    // highest, close above that of 12 dB. NaN compares as false with everything, so a plain clamp
    // would let it through; it has to end at the lowest value.
    const std::pair<double, int64_t> levels[] = {{0, 0}, {12, 842}, {-200, -1440}, {NAN, -1440}, {40, 846}};
    for (auto [decibels, level] : levels) EXPECT_EQ(ReasonSXT::levelValue(decibels), level) << decibels;
    Sampler linear("a.wav");
    linear.velLinear = true;
    // With a linear response, full velocity needs no correction.
    EXPECT_EQ(ReasonSXT::velOffset(linear, {127, 127}).median, 0);
    const ReasonSXT::VelocityMatch match = ReasonSXT::velOffset(linear, {100, 10, 127, 127});
    // One offset for each different velocity: 100, 10 and 127, the last given twice.
    ASSERT_THAT(match.offsets, SizeIs(3));
    // The median is taken over the notes, repeats included. Sorted they are 10, 100, 127, 127, and
    // of the two in the middle the upper one counts, with its offset of 0.
    EXPECT_EQ(match.median, 0);  // the upper median, 127
}

// A track 'Piano' that plays a sampler of one half-second sine, with a clip of one note at each start.
TrackPtr sampledPiano(const Scratch& scratch, std::initializer_list<std::pair<double, int>> notes) {
    // The caller has to add the track to a song.
    auto track = std::make_shared<Track>("Piano", TrackKind::instrument);
    auto piano = std::make_shared<Plugin>("Sampler");
    piano->role = PluginRole::instrument;
    piano->sampler = std::make_shared<Sampler>(writeSineWav(scratch / "samples/c4.wav", 0.5));
    track->channel->plugins.push_back(piano);
    for (const auto& [start, key] : notes) {
        MidiClipPtr clip = noteClip(key);
        // Moves the whole clip, with the note still at its start, so the given start is the beat
        // at which the note sounds.
        clip->start = start;
        track->midiClips.push_back(clip);
    }
    return track;
}

TEST(ReasonWriter, PlaysSamplersAsAudioAndWritesTheirNNXTPatches) {
    const Scratch scratch;
    Project song;
    const TrackPtr track = sampledPiano(scratch, {{0, 60}, {8, 64}});
    // Large enough to show in the root key of the patch, which is a whole number and is checked
    // below.
    track->channel->plugins[0]->sampler->tune = 0.6;
    song.tracks.push_back(track);
    // The folder is made before the write, since the song, the copies of its samples and the patch
    // are all put there.
    createFolders(scratch / "out");
    const Counts counts = ReasonWriter::write(song, scratch / "out/Song.reason", scratch / "work");
    EXPECT_EQ(counts.at("sampler_audio_tracks"), 1);
    // A recording for each passage: the second note sounds 4 s after the first has ended, so there are two.
    EXPECT_EQ(counts.at("audio_clips"), 2);
    EXPECT_EQ(counts.at("nnxt"), 1);
    // The samples go into a folder named after the song, with one below it for the track.
    EXPECT_TRUE(isRegularFile(scratch / "out/Song Samples/Piano/c4.wav"));
    const Bytes patch = toBytes(readText(scratch / "out/Piano.sxt"));
    const Chunks form = readChunks(patch);
    ASSERT_THAT(form, SizeIs(1));
    EXPECT_EQ(form[0].name, "PTCH");
    // One sample, so one reference to a file.
    EXPECT_THAT(lists(form[0].kids, "REFS"), SizeIs(1));
    const ByteView body = firstLeaf(form[0].kids, "BODY");
    EXPECT_EQ(body[14 + 7 + 5 + 4 + 8], 59);  // the root key, tuned 0.6 semitones up
    // The patch is counted with the function that the reader uses, so writer and reader have to
    // agree on where its zones are.
    EXPECT_EQ(nnxtZones(body), 1);            // as the reader counts a patch's zones

    const Project read = ReasonReader::read(scratch / "out/Song.reason", scratch / "work2");
    ASSERT_THAT(read.tracks, SizeIs(2));  // the audio and the muted NN-XT
    EXPECT_EQ(read.tracks[0]->kind, TrackKind::audio);
    ASSERT_THAT(read.tracks[0]->audioClips, SizeIs(2));
    EXPECT_NEAR(read.tracks[0]->audioClips[0]->start, 0, 1e-9);
    // Shorter than the four beats of the MIDI clip: the recording follows the sound, not the clip.
    EXPECT_LT(read.tracks[0]->audioClips[0]->length, 4);
    EXPECT_NEAR(read.tracks[0]->audioClips[1]->start, 8, 1e-3);
    EXPECT_EQ(read.tracks[1]->name, "Piano (NN-XT)");
    // The audio track already plays the notes, so the NN-XT with the same part has to be muted or
    // it would be heard twice.
    EXPECT_TRUE(read.tracks[1]->channel->mute);
}

// A rendered sampler holds what it plays, not the silence of the song between: its song stays small however far apart
// its notes are.
TEST(ReasonWriter, WritesASamplersSilencesAsNoAudio) {
    const Scratch scratch;
    Project song;
    // The second close behind the first, the last ten minutes on.
    song.tracks.push_back(sampledPiano(scratch, {{0, 60}, {4.5, 60}, {1200, 60}}));
    createFolders(scratch / "out");
    const Counts counts = ReasonWriter::write(song, scratch / "out/Song.reason", scratch / "work");
    // The notes at 0 and 4.5 are close enough to share a recording; the one at 1200 gets its own.
    EXPECT_EQ(counts.at("audio_clips"), 2);
    // At 120 BPM 1200 beats are 600 seconds. Rendered in one piece, at 44100 samples a second and
    // 4 bytes each, they would take about 106 million bytes, far over this limit.
    EXPECT_LT(fileSize(scratch / "out/Song.reason").value_or(0), 2 * Limits::mebibyte);
    const Project read = ReasonReader::read(scratch / "out/Song.reason", scratch / "work2");
    std::vector<double> starts;
    for (const AudioClipPtr& clip : read.tracks.at(0)->audioClips) starts.push_back(clip->start);
    EXPECT_THAT(starts, ElementsAre(DoubleNear(0, 1e-9), DoubleNear(1200, 1e-3)));
}

TEST(ReasonWriter, WritesADrumKitAsOnePatch) {
    const Scratch scratch;
    Project song;
    // The notes are on the group and the sounds on its tracks: a note finds its pad by the key in
    // the pad's settings.
    auto kit = std::make_shared<Track>("Drums", TrackKind::group);
    for (const auto& [name, key] : std::vector<std::pair<std::string, int>>{{"Kick", 36}, {"Snare", 38}}) {
        auto pad = std::make_shared<Track>(name, TrackKind::instrument);
        // The same keys as in the clip below. The pad tracks have no clips of their own.
        pad->drumPad = DrumPad{.note = key};
        auto sampler = std::make_shared<Plugin>("Sampler");
        sampler->role = PluginRole::instrument;
        sampler->sampler = std::make_shared<Sampler>(writeSineWav(scratch / ("samples/" + name + ".wav"), 0.2));
        pad->channel->plugins.push_back(sampler);
        kit->children.push_back(pad);
    }
    auto clip = std::make_shared<MidiClip>(0, 4);
    clip->notes = {{.time = 0, .duration = 0.5, .key = 36}, {.time = 1, .duration = 0.5, .key = 38}};
    kit->midiClips.push_back(clip);
    song.tracks.push_back(kit);
    createFolders(scratch / "out");
    const Counts counts = ReasonWriter::write(song, scratch / "out/Kit.reason", scratch / "work");
    EXPECT_EQ(counts.at("drum_kits"), 1);
    // One patch for the kit, named after the group, and not one for each pad.
    EXPECT_EQ(counts.at("sxt"), 1);
    EXPECT_TRUE(isRegularFile(scratch / "out/Drums.sxt"));
    const Bytes patch = toBytes(readText(scratch / "out/Drums.sxt"));
    const Chunks form = readChunks(patch);
    ASSERT_THAT(form, SizeIs(1));
    // A zone for each pad, kick and snare.
    EXPECT_EQ(nnxtZones(firstLeaf(form[0].kids, "BODY")), 2);
    EXPECT_THAT(song.todo, Contains(testing::Pointee(testing::Field(&Todo::what, "drum kit"))));
}

}  // namespace
}  // namespace trell::Reason
