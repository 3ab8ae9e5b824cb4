/*
 * Checks what the engine plays and when: timing commands, notes with their effects, clips,
 * phrases, commands on tracks without notes, and the wording of the reports. The timeline test
 * calls the layout alone, and the other engine tests play a whole song and read its notes, lanes
 * and to-do entries as texts. Unless a test changes it, a line is 0.25 beats and a tick 1/48 of a
 * beat. A pattern of 16 lines is therefore 4 beats long, and this is where a note left to ring
 * ends.
 */
#include "support/TrackerChecks.h"
#include "tracker/model/Record.h"
#include "tracker/playing/Sequence.h"
#include "tracker/report/Wording.h"

namespace trell::Tracker {
namespace {

// Reads the first track alone, which suits songs whose one track is not split into a group.
std::string notesOf(const Song& song) { return notesText(*playedSong(song).tracks.front()); }

TEST(TrackerTimeline, FollowsTimingCommands) {
    const struct {
        const char* line;  // the fifth of eight, in a pattern that is played twice
        bool speed;
        double firstEnd;
        double end;
    } cases[] = {{"| ZL08", false, 1.5, 2.5},  {"| ZD03", false, 2.75, 5.5},  {"| ZB06", false, 1.25, 1.75},
                 {"| ZB40", false, 1.25, 1.5}, {"| ZT00", false, 1.25, 1.25}, {"| ZL06", true, 3, 5},
                 {"| ZB06", true, 2.5, 5},     {"| ZT00 ZK03", true, 4, 8}};
    for (const auto& [line, speed, firstEnd, end] : cases) {
        Song song = trackerSong({{4, line}}, 8);
        song.speed = speed;
        // There is no pattern 99, and its entry must take no time between the two rounds.
        song.sequence = {{0}, {99}, {0}};
        Record rec;
        const Timeline laidOut = timeline(song, rec.work);
        EXPECT_EQ(laidOut.slots.front().end, firstEnd) << line;
        EXPECT_EQ(laidOut.end, end) << line;
    }
}

TEST(TrackerTimeline, KeepsOnlyTempoChanges) {
    const Project song = playedSong(trackerSong({{0, "| ZT7D"}, {4, "| ZT1F"}, {8, "| ZT40 ZT78"}, {12, "| ZT78"}}));
    EXPECT_THAT(song.tempo, ElementsAre(TempoPoint{0, 125}, TempoPoint{2, 120}));
}

TEST(TrackerNotes, PlaysColumnsAndCommands) {
    // Delay 80 is half a line, so the first OFF falls at 0.5 + 0.125 = 0.625. Q3 in the column
    // goes before 0Q06 on its line, and B-9 would be key 131, so it is held at 127. C6 cuts after
    // six ticks, or 0.125 beats. 0R74 strikes every four ticks at half the volume before: 127, 64,
    // 32. A note without an instrument number keeps the volume that 0O80 left, and naming the
    // instrument brings back 127.
    const std::pair<LineTexts, const char*> cases[] = {
        {{{0, "C-4 00 40"}, {2, "OFF .. .. .. 80"}}, "60 0-0.625 v64"},
        {{{0, "C-4 00 | 0Q06"}, {4, "B-9 .. Q3 | 0Q06"}}, "60 0.125-1.062 v127, 127 1.062-4 v127"},
        {{{0, "C-4 00 C6"}, {4, "D-4 | 0C03"}, {8, "E-4"}, {9, "| 0C06"}},
         "60 0-0.125 v127, 62 1-1.062 v127, 64 2-2.375 v127"},
        {{{0, "C-4 00 | 0O80"}, {4, "D-4"}, {8, "E-4 00"}}, "60 0-1 v127, 62 1-2 v64, 64 2-4 v127"},
        {{{0, "C-4 00 | 0M40"}, {4, "D-4 07"}}, "60 0-1 v32"},
        {{{0, "C-4 00 | 0R74"}, {4, "OFF"}}, "60 0-0.08333 v127, 60 0.08333-0.1667 v64, 60 0.1667-1 v32"},
        {{{0, "C-4 00 00"}, {4, ".. .. 40"}, {8, "D-4 00 00"}}, "60 0-2 v64"},
        {{{0, "C-4 00, E-4 00"}, {4, ".. .. 00"}}, "60 0-1 v127, 64 0-4 v127"},
        {{{0, ",,,, C-4 00"}}, ""},
        // A glide bends a lone note, and is struck again in a chord.
        {{{0, "C-4 00"}, {4, "D-4 | 0GFF"}}, "60 0-4 v127"},
        {{{0, "C-4 00, C-5 00"}, {4, "D-4 .. G1"}}, "60 0-1 v127, 72 0-4 v127, 62 1-4 v127"},
    };
    // Instrument 07 does not exist: its note stops the one before and plays nothing. The note in
    // the fifth column is silent because the track shows four.
    for (const auto& [lines, expected] : cases)
        EXPECT_EQ(notesOf(trackerSong(lines)), expected) << lines.begin()->second;
}

TEST(TrackerNotes, RingOnOrRunOutAsTheirSampleSays) {
    Song song = trackerSong({{0, "C-4 00"}, {2, "C-5"}, {4, "C-4"}});
    song.instruments[0].samples[0].nna = NewNoteAction::none;
    // The notes ring on over each other, but a key struck again ends its own earlier note, so the
    // first C-4 stops at beat 1.
    EXPECT_EQ(notesOf(song), "60 0-1 v127, 72 0.5-4 v127, 60 1-4 v127");
    song.instruments[0].samples[0].loopMode = LoopMode::off;
    // Without a loop the sample runs out. Its one second is 2 beats at 120 BPM, and C-5 plays it
    // twice as fast, so that note lasts 1 beat.
    EXPECT_EQ(notesOf(song), "60 0-1 v127, 72 0.5-1.5 v127, 60 1-3 v127");
}

TEST(TrackerNotes, ClipsFollowSlotsAliasesAndMutes) {
    Song song = trackerSong({{2, "C-4 00"}}, 4);
    song.patterns.push_back({.lines = 4, .name = "Again", .tracks = {PatternTrack{.alias = 0}}});
    // This pattern's track is an alias of itself. It has to come out empty and not be followed
    // round and round.
    song.patterns.push_back({.lines = 4, .tracks = {PatternTrack{.alias = 2}}});
    // Each slot is 1 beat. The note at 0.5 rings on through the empty second slot to beat 2, where
    // the muted slot begins. A section with an empty name is still marked, as "Section".
    song.sequence = {{0, ""}, {2}, {.pattern = 0, .muted = {0}}, {1, "End"}};
    const Project project = playedSong(song);
    // The muted slot keeps its note, in a muted clip of its own: nothing rings into it or out of it.
    EXPECT_EQ(notesText(*project.tracks[0]), "60 0.5-2 v127, 60 2.5-3 v127, 60 3.5-4 v127");
    EXPECT_THAT(namesOf(project.tracks[0]->midiClips), ElementsAre("Pattern 00 > Pattern 02", "Pattern 00", "Again"));
    std::vector<bool> muted;
    for (const MidiClipPtr& clip : project.tracks[0]->midiClips) muted.push_back(clip->muted);
    EXPECT_THAT(muted, ElementsAre(false, true, false));
    EXPECT_THAT(project.markers, ElementsAre(Marker{0, "Section"}, Marker{3, "End"}));
}

// The master track has no notes: its pan commands become the master's pan lane, and the others are counted.
TEST(TrackerNotes, MasterTrackCommandsAreCarriedOrCounted) {
    Song song = trackerSong({{0, "C-4 00"}});
    song.tracks.push_back(
        {.kind = SongTrack::Kind::master, .name = "Master", .devices = {Device{.type = Device::masterMixer}}});
    song.patterns[0].tracks.push_back(
        {.lines = trackerLines({{0, "| 0L02 0P00"}, {4, "| 0L80 0W40"}, {8, "| 0PFF 0N44"}})});
    const Project project = playedSong(song);
    EXPECT_EQ(laneText(laneOfKind(*project.master, AutoKind::pan)), "0:-1 2:1");
    // The channel's own pan is that of the command on the first line, so it agrees with the start
    // of the lane.
    EXPECT_EQ(project.master->pan, -1);
    const std::string todo = todoText(project);
    EXPECT_THAT(todo, HasSubstr("Master|track volume commands (0L)|used 2 times; not carried\n"));
    EXPECT_THAT(todo, HasSubstr("Master|surround width commands (0W)|used 1 time; not carried\n"));
    EXPECT_THAT(todo, HasSubstr("Master|auto-pan (0N)|used 1 time; not carried\n"));
    EXPECT_THAT(todo, Not(HasSubstr("(0P)")));
}

// A group and a send track play no notes either: their track commands are carried or counted as the master's are. Each
// track, the master too, keeps its own pan until its first pan command.
TEST(TrackerNotes, TrackCommandsOfEveryTrackWithoutNotesAreCarriedOrCounted) {
    for (const SongTrack::Kind kind : {SongTrack::Kind::group, SongTrack::Kind::send, SongTrack::Kind::master}) {
        Song song = trackerSong({{0, "C-4 00"}}, 32);
        const Device mixer{.type = kind == SongTrack::Kind::master ? Device::masterMixer : Device::trackMixer,
                           .pan = 0.75};
        song.tracks.push_back({.kind = kind, .name = "Grp", .devices = {mixer}});
        song.patterns[0].tracks.push_back(
            {.lines = trackerLines({{0, "| 0LFF"}, {16, "| 0L20"}, {20, "| 0P00"}, {24, "| 0W80"}})});
        const Project project = playedSong(song);
        const auto tracks = project.allTracks();
        const auto own = std::ranges::find(tracks, "Grp", &Track::name);
        // The master is not among the tracks, so in its case the search finds nothing and its
        // result must not be read.
        const Channel& channel = kind == SongTrack::Kind::master ? *project.master : *own->get()->channel;
        const std::string name = kind == SongTrack::Kind::master ? "Master" : "Grp";
        SCOPED_TRACE(name);
        EXPECT_EQ(laneText(laneOfKind(channel, AutoKind::pan)), "0:0.5 5:-1");
        EXPECT_EQ(channel.pan, 0.5);
        const std::string todo = todoText(project);
        EXPECT_THAT(todo, HasSubstr(name + "|track volume commands (0L)|used 2 times; not carried\n"));
        EXPECT_THAT(todo, HasSubstr(name + "|surround width commands (0W)|used 1 time; not carried\n"));
        EXPECT_THAT(todo, Not(HasSubstr("(0P)")));
    }
}

TEST(TrackerNotes, TickEffectsBecomeLanes) {
    const auto played = [](const LineTexts& lines) {
        Song song = trackerSong(lines, 8);
        // Two ticks to a line put them 0.125 beats apart, which keeps the lanes short enough to
        // compare.
        song.tpl = 2;
        return playedSong(song).tracks.front();
    };
    const auto bend = [&](const LineTexts& lines) { return laneText(played(lines)->midiClips[0]->automation.at(0)); };
    // 0D00 has no amount of its own and still bends, by the amount given before. The bend is back
    // at 0 just before the note ends, so the next one starts in tune.
    EXPECT_EQ(bend({{0, "C-4 00 | 0U10"}, {1, "| 0D00"}, {2, "| 0D00"}, {4, "D-4"}}),
              "0:0 0.125:8191 0.25:4096 0.375:0 0.5:-4096 0.625:-8192 0.9958:0");
    // The widest bend fills the scale. D#4 is three semitones above C-4, so the glide takes steps
    // of a third of 8192: 2731, 5461 and 8191, the highest value a MIDI bend can have.
    EXPECT_EQ(bend({{0, "C-4 00"}, {1, "D#4 | 0G20"}, {2, "| 0G00"}}), "0:0 0.25:2731 0.375:5461 0.5:8191 1.996:0");
    EXPECT_EQ(bend({{0, "C-4 00 | 0V68"}}), "0:0 0.125:-8179 1.996:0");
    // Tremolo and auto-pan last for their own line, and the lane is back at its resting value at
    // 0.25, where the next line starts.
    EXPECT_EQ(laneText(*played({{0, "C-4 00 | 0T6F"}}), AutoKind::volume), "0:1 0.125:0.5281 0.25:1 2:1");
    EXPECT_EQ(laneText(*played({{0, "C-4 00 | 0N6F"}}), AutoKind::pan), "0:0 0.125:-0.9984 0.25:0");
}

TEST(TrackerNotes, AreToldOnlyWhatHappened) {
    // Joins the to-do list and the warnings, so a case need not know where its message goes, and
    // an empty result means that neither has one.
    const auto notes = [](const LineTexts& lines) {
        const Project project = playedSong(trackerSong(lines));
        return todoText(project) + join(project.warnings, "\n");
    };
    // In the fourth case D-4 names no instrument, so it keeps the volume 0 of the note before it
    // and is counted as silent too. In the last, the fade has reached 0 by the time D-4 starts.
    const std::pair<LineTexts, const char*> told[] = {
        {{{0, "C-4 00 R4"}}, "Lead|retrigger (column R)|1 column retrigger written as repeated notes;"},
        {{{0, "C-4 00 | 0R04"}}, "Lead|retrigger (0R)|1 retriggered line written as repeated notes\n"},
        {{{0, "B-9 00"}}, "1 note above G-9, the top MIDI key, played at G-9"},
        {{{0, "C-4 00 00"}, {4, "D-4"}, {8, "E-4 00"}}, "'Lead': 2 silent notes (volume 0 throughout) left out"},
        {{{0, "C-4 00 | 0OFF"}, {1, "| 0OFF"}, {4, "D-4"}}, "'Lead': 1 silent note (volume 0 throughout) left out"},
    };
    for (const auto& [lines, text] : told) EXPECT_THAT(notes(lines), HasSubstr(text)) << lines.begin()->second;
    // A column retrigger is not a line's as well; one slower than its line strikes nothing; G-9 is the top.
    EXPECT_THAT(notes({{0, "C-4 00 R4"}}), Not(HasSubstr("(0R)")));
    EXPECT_THAT(notes({{0, "C-4 00 RF"}}), Not(HasSubstr("retrigger")));
    EXPECT_EQ(notes({{0, "G-9 00"}}), "");
}

TEST(TrackerNotes, SpeakOfOneInTheSingular) {
    Song chains = trackerSong({{0, "C-4 00"}});
    chains.instruments[0].chains = 1;
    chains.comments = {"made in one night"};
    Song phrase = trackerSong({{0, "D-4 00"}, {1, "OFF"}});
    phrase.instruments[0].phraseMode = PhraseMode::selective;
    phrase.instruments[0].phraseSelected = 0;
    // The phrase's note names instrument 01, but the song has just one instrument, 00.
    phrase.instruments[0].phraseList = {Phrase{.lines = 4, .lpb = 4, .data = trackerLines({{0, "C-4 01"}})}};
    // The copy is taken once the phrase song is complete, and replacing its lines leaves the first
    // song as it was.
    Song maybe = phrase;
    maybe.instruments[0].phraseList[0].data = trackerLines({{0, "C-4 .. Y0, D-4 .. Y3 | 0Y00"}});
    const std::pair<const Song*, const char*> told[] = {
        {&chains, "Lead|Tone|its 1 sample effect chain is not carried\n"},
        {&chains, "the song comments (1 line)"},
        {&phrase, "|1 phrase note names an instrument / sample; it plays the phrase's own instrument\n"},
        {&maybe, "|1 phrase line lets Renoise choose notes at random each time; one outcome is written\n"},
    };
    for (const auto& [song, text] : told) {
        const Project project = playedSong(*song);
        // Some of these texts stand in the to-do list and others may stand among the lost things,
        // so both are searched.
        EXPECT_THAT(todoText(project) + join(project.lost, "\n"), HasSubstr(text));
    }
}

TEST(TrackerNotes, ModulationOfASamplerThatPlaysItsSamplesIsAllItLacks) {
    Song song = trackerSong({{0, "C-4 00, D-4 01"}});
    // This instrument has no samples, so it lacks more than its modulation, and its entry must ask
    // for another action than that of Tone.
    song.instruments.push_back({.name = "Silent"});
    for (Instrument& instrument : song.instruments) instrument.mods = {"Ahdsr"};
    const Project project = playedSong(song);
    // The map sorts by instrument name, which sets the order expected below.
    std::map<std::string, std::string> actions;
    for (const TodoPtr& entry : project.todo) {
        if (entry->problem.starts_with("modulation")) actions[entry->what] = entry->action;
    }
    EXPECT_THAT(actions, ElementsAre(testing::Pair("Silent", Todo::actions("instrument_default")),
                                     testing::Pair("Tone", "Set up the modulation again by hand if it matters.")));
}

TEST(TrackerPhrases, AreWrittenOutUnderTheHeldNote) {
    Song song = trackerSong({{0, "D-4 00 40"}, {7, "OFF"}});
    Instrument& instrument = song.instruments[0];
    instrument.phraseMode = PhraseMode::selective;
    instrument.phraseSelected = 0;
    // At 2 lines to a beat each phrase line lasts 0.5 beats, and the two lines repeat until OFF at
    // 1.75.
    instrument.phraseList = {Phrase{.lines = 2, .lpb = 2, .data = trackerLines({{0, "C-4"}, {1, "G-4 .. 40 | 0S10"}})}};
    // C-4 in a phrase stands for the key that is played, so D-4 moves its notes up by 2, to 62 and
    // 69. Volumes multiply: the held note gives 64, and 40 in the phrase halves that to 32.
    EXPECT_EQ(notesOf(song), "62 0-0.5 v64, 69 0.5-1 v32, 62 1-1.5 v64, 69 1.5-1.75 v32");
    EXPECT_THAT(todoText(playedSong(song)),
                HasSubstr("Lead|sample offsets (0S) in phrases|used 2 times inside phrases"));

    instrument.phraseMode = PhraseMode::keymap;
    // The mapping starts at 49 and D-4 is 50 in these numbers, 12 below its MIDI key. With offset
    // tracking the difference of 1 is the line where the phrase starts, not a change of pitch. It
    // therefore begins with G-4 as written, key 67, and without a loop holds it to the end.
    instrument.phraseMaps = {{0, 49, 50, Trigger{.tracking = KeyTracking::offset, .loop = false}}};
    EXPECT_EQ(notesOf(song), "67 0-1.75 v32");

    instrument.phraseList[0].data = trackerLines({{1, "C-4 .. Y0, D-4 .. Y3, E-4 .. Y0 | 0Y00"}});
    EXPECT_EQ(notesOf(song), "62 0-1.75 v64");
}

TEST(TrackerEngine, RefusesEndlessWork) {
    Song ticks = trackerSong({{0, "C-4 00 | 0U01"}});
    // The largest int makes the ticks of a single line, and below the lines of a phrase in one
    // beat, more than could be worked through.
    ticks.tpl = std::numeric_limits<int>::max();
    Song phrase = trackerSong({{0, "C-4 00"}});
    phrase.instruments[0] = {
        .phraseMode = PhraseMode::selective, .phraseList = {Phrase{.lpb = ticks.tpl}}, .phraseSelected = 0};
    Song groups = trackerSong({});
    // Adds 999 groups whose levels go down from -1 to -999.
    for (int level = -1; level > -1000; --level)
        groups.tracks.push_back({.kind = SongTrack::Kind::group, .level = level});
    for (const Song& song : {ticks, phrase, groups})
        EXPECT_THAT(errorOf([&] { playedSong(song); }), StartsWith("too many"));
}

TEST(TrackerWording, NamesLengths) {
    // Four beats are a bar. Six are not a whole number of bars and become 6/4, or 3/2 of a note;
    // 0.75 / 4 is 3/16. Lengths that fit no such fraction, and 0, stay in beats.
    const std::pair<double, const char*> cases[] = {{4, "1 bar"},    {8, "2 bars"},      {0.75, "3/16 note"},
                                                    {6, "3/2 note"}, {0.1, "0.1 beats"}, {0, "0 beats"}};
    for (const auto& [beats, expected] : cases) EXPECT_EQ(fmtBeats(beats), expected);
}

}  // namespace
}  // namespace trell::Tracker
