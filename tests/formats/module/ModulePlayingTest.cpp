/*
 * Builds small modules in memory and checks what the tracker-independent module code makes of
 * them. plainModule supplies the base, and the tests then put cells into its patterns under keys
 * made from a row and a channel. Three stages are checked in turn: cellLine turns one cell into
 * one line, play follows the order list and times the rows, and build or song turns the played
 * rows into a project. cellLine keeps the sounding key, the slide offset and the glide target in a
 * Chan, so tests about slides and glides call it several times with the same one, in row order.
 */
#include "formats/module/SongBuilding.h"
#include "platform/FileSystem.h"
#include "support/ModuleFiles.h"
#include "support/TrackerChecks.h"
#include "tracker/building/SamplePcm.h"

namespace trell {
namespace {

using TrackerSong::Cell;
using TrackerSong::Cmd;
using TrackerSong::Module;

// One instrument whose sample plays on every key; patterns of 64 rows.
Module plainModule(int patterns = 1) {
    // Two channels are enough to test commands on a channel other than the one with notes. The
    // order list is left for the test to fill, since the cell tests go through no playing at all.
    Module module;
    module.format = DAWFormat::s3m;
    module.channels = 2;
    module.patterns.resize(patterns);
    TrackerSong::Smp smp;
    smp.frames = 1000;
    smp.pcm = Tracker::pcm16(squareWave());
    module.samples.push_back(smp);
    TrackerSong::Inst inst;
    // Each key points at sample 0, the one added above, so a test may strike a note on whichever
    // key it likes and still get a sound.
    for (TrackerSong::Inst::Mapping& mapping : inst.keymap) mapping.sample = 0;
    module.instruments.push_back(inst);
    return module;
}

// The defaults make a cell with neither a note nor an instrument, so a test of an effect names the
// commands alone.
Cell cellOf(std::vector<Cmd> cmds, int note = TrackerSong::Note::none, int inst = -1) {
    return {note, inst, -1, std::move(cmds)};
}

// "0O:50 0I:FC" for the effect columns, after the note column's volume text.
std::string rendered(const Module& module, const Cell& cell, int speed = 6) {
    // Channel state and tally are fresh for each cell, so no case can pick up a slide value or a
    // key from the one before it.
    TrackerSong::Chan chan;
    TrackerSong::Tally tally;
    const auto line = TrackerSong::cellLine(module, chan, cell, speed, 0, tally);
    // A missing line has two meanings: the cell had nothing to say, or something was left out and
    // counted. The tally is keyed by a number and a text, and the text of the first entry is what
    // the test compares.
    if (!line) return tally.counts.empty() ? "nothing" : "tally " + tally.counts.begin()->first.second;
    std::string text = line->ncs.front()->vol;
    for (const Tracker::EffectColumn& column : line->ecs) text += " " + column.command + ":" + column.value;
    return text;
}

// Gives the number of lines of each slot in playing order, so one list shows both which order
// entries were played and where a pattern was left early or repeated.
std::vector<int> playedPatterns(const Module& module) {
    std::vector<int> rows;
    for (const Tracker::Slot& slot : TrackerSong::play(module).timeline.slots) rows.push_back(std::ssize(slot.lines));
    return rows;
}

// Volume is counted in 64ths in the module and in 256ths in the line, and a slide works on each
// tick of a row but its first. At speed 6, "vsd" 4 takes off 5 * 4 = 20 of 64, which is 80 of 256,
// or hex 50. "vsu" 15 adds 75 of 64, or 300 of 256: too much for one column, so I3 carries 3 * 16
// = 48 and 0I:FC the other 252. D with F3 moves once, by 3 of 64, which is hex 0C.
TEST(ModuleCells, SumEachRowsEffects) {
    const Module module = plainModule();
    const std::pair<Cell, const char*> cases[] = {
        {cellOf({{"vsd", 4}}), " 0O:50"},
        {cellOf({{"vsu", 15}}), "I3 0I:FC"},
        {cellOf({{"D", 0x0F}}), "O3 0O:FC"},
        {cellOf({{"D", 0xF3}}), " 0O:0C"},
        {cellOf({{"D", 0x23}}), "nothing"},
        {cellOf({{"delay", 6}}), "tally note delays past the row (the note is not played)"},
        {cellOf({{"vib", 0x44, "", "Hxy"}}), " 0V:52"},
        {cellOf({{"vib", 0x44, "", "Uxy"}}), " 0V:51"},
        {cellOf({{"arp", 0x37}}), " 0A:37"},
        {cellOf({{"cut", 3}}), " 0C:03"},
    };
    for (const auto& [cell, expected] : cases) EXPECT_EQ(rendered(module, cell), expected) << expected;
    // The delay that was past the end of a row of 6 ticks falls on the last tick of a row of 7,
    // ticks being counted from 0.
    EXPECT_EQ(rendered(module, cellOf({{"delay", 6}}), 7), " 0Q:06");
}

// With linear slides one unit of "pu" is a sixteenth of a semitone on each of the 5 sliding ticks,
// hence 05. One "xfpu" unit is less than the line can express, so it is counted in the tally
// instead of being rounded away unseen.
TEST(ModuleCells, WritePitchSlidesInSixteenthsOfASemitone) {
    Module module = plainModule();
    module.linear = true;
    EXPECT_EQ(rendered(module, cellOf({{"pu", 1}})), " 0U:05");
    EXPECT_EQ(rendered(module, cellOf({{"xfpu", 1}})), "tally pitch slides finer than 1/16 semitone a row (left out)");
    // A value above the column's limit is spread over several columns: 600 is 254 + 254 + 92, and
    // 92 is hex 5C.
    EXPECT_THAT(TrackerSong::split("0G", 600, 254),
                ElementsAre(Tracker::EffectColumn{"0G", "FE"}, Tracker::EffectColumn{"0G", "FE"},
                            Tracker::EffectColumn{"0G", "5C"}));
}

TEST(ModuleCells, StopAnUpwardAmigaSlideAtTheShortestPeriod) {
    const Module module = plainModule();
    TrackerSong::Chan chan;
    TrackerSong::Tally tally;
    // The note has to be struck first: it gives the channel the key and instrument from which the
    // slide is reckoned.
    TrackerSong::cellLine(module, chan, cellOf({}, 100, 0), 6, 0, tally);
    double off = 0;
    for (int row = 0; row < 200; ++row) {
        TrackerSong::cellLine(module, chan, cellOf({{"F", 8, "all", "Fxx"}}), 6, 0, tally);
        // The offset may rise or stand still but must not fall, which it would do if the period
        // passed its lower end and the pitch came out wrong.
        EXPECT_GE(chan.off, off);
        off = chan.off;
    }
    // 14317456 / 8363 Hz is a period of 1712 at key 48, which reaches 1 some 81 semitones above key 100.
    EXPECT_LT(chan.off, 100);
    // At the limit a further slide moves nothing, so the cell gives no line at all instead of a
    // column with a useless value.
    const auto last = TrackerSong::cellLine(module, chan, cellOf({{"F", 8, "all", "Fxx"}}), 6, 0, tally);
    EXPECT_FALSE(last);
}

// A note beside a glide command is a goal and not a strike: the key stays at 55 and the target is
// kept relative to it, 60 - 55 = 5. The first call is needed because a glide must have a sounding
// note to start from.
TEST(ModuleCells, GlideTowardsTheNoteInsteadOfStrikingIt) {
    const Module module = plainModule();
    TrackerSong::Chan chan;
    TrackerSong::Tally tally;
    TrackerSong::cellLine(module, chan, cellOf({}, 55, 0), 6, 0, tally);
    const auto line = TrackerSong::cellLine(module, chan, cellOf({{"tp", 16, "G", "Gxx"}}, 60, 0), 6, 0, tally);
    EXPECT_EQ(chan.key, 55);
    EXPECT_EQ(chan.target, 5);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->ecs.at(0).command, "0G");
    // The same note without the command is struck: it becomes the channel's key and clears
    // whatever offset the glide had built up.
    TrackerSong::cellLine(module, chan, cellOf({}, 60, 0), 6, 0, tally);
    EXPECT_EQ(chan.key, 60);
    EXPECT_EQ(chan.off, 0);
}

// Each block makes its own module, so no cell of one case is left over in the next. The expected
// numbers are the rows played in each slot.
TEST(ModulePlayer, FollowsTheOrderListJumpsAndLoops) {
    Module skips = plainModule(3);
    // An order of -1 is passed over and -2 ends the song, so patterns 0 and 1 play and pattern 2
    // does not.
    skips.orders = {0, -1, 1, -2, 2};
    EXPECT_THAT(playedPatterns(skips), ElementsAre(64, 64));

    Module jumpBack = plainModule(2);
    jumpBack.orders = {0, 1};
    // Row 9 is still played, which makes 10 rows. The jump leads to an order that has already been
    // played, and the song ends there instead of going round for ever.
    jumpBack.patterns[1].cells[TrackerSong::Pat::keyOf(9, 1)] = cellOf({{"jump", 0}});
    EXPECT_THAT(playedPatterns(jumpBack), ElementsAre(64, 10));

    Module breakPast = plainModule(2);
    breakPast.orders = {0, 1};
    // Row 70 does not exist in a pattern of 64 rows. The next pattern then starts at its row 0 and
    // gives all 64 rows; a start clamped to the last row would give 1.
    breakPast.patterns[0].cells[TrackerSong::Pat::keyOf(0, 0)] = cellOf({{"break", 70}});
    EXPECT_THAT(playedPatterns(breakPast), ElementsAre(1, 64));

    Module loop = plainModule();
    loop.orders = {0};
    // A "loop" of 0 marks the start at row 4, and the "loop" of 2 at row 7 plays rows 4 to 7 twice
    // more. The repeats are added to the same slot, so there is one entry of 64 + 8 = 72 rows.
    loop.patterns[0].cells[TrackerSong::Pat::keyOf(4, 0)] = cellOf({{"loop", 0}});
    loop.patterns[0].cells[TrackerSong::Pat::keyOf(7, 0)] = cellOf({{"loop", 2}});
    EXPECT_THAT(playedPatterns(loop), ElementsAre(64 + 2 * 4));

    Module stop = plainModule();
    stop.orders = {0};
    // The stop stands on the muted channel, whose commands must still steer the song. A speed of 0
    // at row 3 ends it before that row, leaving rows 0 to 2.
    stop.chanMute = {false, true};
    stop.patterns[0].cells[TrackerSong::Pat::keyOf(3, 1)] = cellOf({{"speed", 0}});
    EXPECT_THAT(playedPatterns(stop), ElementsAre(3));
}

// A tick is 1/24 of a beat, so a row at speed 3 is 3/24 = 0.125 beats long. The pattern delay of 1
// plays the row's time once more: its length stays 0.125 while the song moves on by 0.25.
TEST(ModulePlayer, TimesRowsBySpeedTempoAndDelays) {
    Module module = plainModule();
    module.orders = {0};
    module.speed = 3;
    // Two tempos in one cell are set one after the other, and the later one, 150, is the only one
    // to reach the timeline.
    module.patterns[0].cells[TrackerSong::Pat::keyOf(0, 0)] = cellOf({{"pdelay", 1}, {"tempo", 140}, {"tempo", 150}});
    // A tempo of 31 leaves no point on the timeline, so the song stays at 150.
    module.patterns[0].cells[TrackerSong::Pat::keyOf(1, 0)] = cellOf({{"tempo", 31}});
    const TrackerSong::Played played = TrackerSong::play(module);
    const Tracker::TimedLine& first = played.timeline.slots.at(0).lines.at(0);
    EXPECT_EQ(first.len, 0.125);
    EXPECT_EQ(first.adv, 0.25);
    EXPECT_THAT(played.timeline.tempo, ElementsAre(TempoPoint{0, 150}));
}

// A tempo slide moves the tempo on every tick but a row's first; a slide of 0 repeats the channel's last.
TEST(ModulePlayer, SlidesTheTempoTickByTick) {
    Module module = plainModule();
    module.orders = {0};
    module.speed = 3;
    module.tempo = 100;
    // Hex 12 slides up by 2 on the second and third tick of the row: 100, 102, 104. The 0 in row 1
    // repeats that and reaches 108. Hex 05 in row 2 slides down by 5 a tick, to 103 and 98.
    module.patterns[0].cells[TrackerSong::Pat::keyOf(0, 0)] = cellOf({{"tslide", 0x12}});
    module.patterns[0].cells[TrackerSong::Pat::keyOf(1, 0)] = cellOf({{"tslide", 0}});
    module.patterns[0].cells[TrackerSong::Pat::keyOf(2, 0)] = cellOf({{"tslide", 0x05}});
    // Points are placed in beats, and a tick is the same part of a beat at whatever tempo, so the
    // slide does not shift the points after it.
    const double tick = 1.0 / 24;
    EXPECT_THAT(
        TrackerSong::play(module).timeline.tempo,
        ElementsAre(TempoPoint{0, 100}, TempoPoint{tick, 102}, TempoPoint{2 * tick, 104}, TempoPoint{0.125 + tick, 106},
                    TempoPoint{0.125 + 2 * tick, 108}, TempoPoint{0.25 + tick, 103}, TempoPoint{0.25 + 2 * tick, 98}));
}

// Patterns and rows multiply into songs far longer than can be converted, so play has one limit on
// rows and another on ticks, each noted in the tally under -1 in place of a channel.
TEST(ModulePlayer, CutsAnEndlessSongAtItsRowsOrTicks) {
    Module rows = plainModule(256);
    rows.orders.assign(256, 0);
    for (int i = 0; i < 256; ++i) rows.orders[i] = i;
    // 256 patterns of 1024 rows are 262144 rows. The count in the tally is the row limit itself,
    // which shows that playing stopped exactly there.
    for (TrackerSong::Pat& pat : rows.patterns) pat.rows = 1024;
    const TrackerSong::Tally cut = TrackerSong::play(rows).tally;
    EXPECT_EQ(cut.counts.at({-1, "cut"}), TrackerSong::mostRows);

    Module ticks = plainModule(1);
    ticks.orders.assign(256, 0);
    for (int i = 0; i < 256; ++i) ticks.orders[i] = i;
    ticks.patterns.resize(256);
    for (TrackerSong::Pat& pat : ticks.patterns) {
        // Each row lasts 255 ticks and is repeated 15 times, 255 * 16 = 4080 ticks in all, so a
        // few rows reach the tick limit while the row count is still low.
        for (int row = 0; row < 64; ++row)
            pat.cells[TrackerSong::Pat::keyOf(row, 0)] = cellOf({{"speed", 255}, {"pdelay", 15}});
    }
    const TrackerSong::Played played = TrackerSong::play(ticks);
    EXPECT_TRUE(played.tally.counts.contains({-1, "ticks"}));
    // The limit may be passed by less than one row, as a row once begun is finished; dividing by
    // 24 turns ticks into beats.
    EXPECT_LT(played.timeline.end, (Limits::moduleTicks + 255 * 16) / 24.0);
}

// When the notes of a channel share one pan, the track's device takes it and the note columns stay
// empty. Hex 40 is 64 of 256, or 0.25.
TEST(ModuleSong, GivesAChannelOfOnePanThatPan) {
    Module module = plainModule();
    module.orders = {0};
    for (const int row : {0, 8})
        module.patterns[0].cells[TrackerSong::Pat::keyOf(row, 0)] = cellOf({{"pan", 0x40}}, 48, 0);
    // Plays and builds the song anew on each call, so that it sees the cell added between the two
    // checks.
    const auto panned = [&] {
        TrackerSong::Played played = TrackerSong::play(module);
        const Tracker::Song song = TrackerSong::song(module, played).first;
        return std::pair(song.tracks[0].devices[0].pan, song.patterns[0].tracks[0].lines.at(0).ncs[0]->pan);
    };
    EXPECT_EQ(panned(), std::pair(0.25, std::string()));

    // A pan set in a row without a note keeps the pans in the pattern, although the value is the
    // same. The device then stays in the centre at 0.5, and the note carries hex 20, 32 of 128,
    // which is again a quarter.
    module.patterns[0].cells[TrackerSong::Pat::keyOf(4, 0)] = cellOf({{"pan", 0x40}});
    EXPECT_EQ(panned(), std::pair(0.5, std::string("20")));
}

TEST(ModuleSong, WritesASampleThatSeveralKeyRunsShareOnce) {
    Module module = plainModule();
    module.orders = {0};
    // An offset from key 60 upwards splits the keys into two runs with one sample. They need two
    // sample entries because they are tuned differently, but both should point at a single file.
    for (int key = 60; key < TrackerSong::keyCount; ++key) module.instruments[0].keymap[key].offset = 12;
    // One note lies below the split and one above it, so both entries are in use when the samples
    // are written.
    module.patterns[0].cells[TrackerSong::Pat::keyOf(0, 0)] = cellOf({}, 48, 0);
    module.patterns[0].cells[TrackerSong::Pat::keyOf(0, 1)] = cellOf({}, 72, 0);
    ASSERT_THAT(TrackerSong::sampleEntries(module)[0], SizeIs(2));
    const Scratch work;
    TrackerSong::build(module, "x.s3m", work.path());
    EXPECT_THAT(listFolder(work / "s3m_samples"), SizeIs(1));
}

TEST(ModuleSong, CountsTheNotesOfASampleAtVolumeZero) {
    Module module = plainModule();
    module.orders = {0};
    // The note cells carry no volume of their own, so the sample's 0 makes them silent. They are
    // dropped, and the warning has to give the channel and the right count.
    module.samples[0].volume = 0;
    for (const int row : {0, 16, 32}) module.patterns[0].cells[TrackerSong::Pat::keyOf(row, 0)] = cellOf({}, 48, 0);
    const Scratch work;
    const Project song = TrackerSong::build(module, "x.s3m", work.path());
    EXPECT_THAT(song.warnings, Contains("'Channel 01': 3 silent notes (volume 0 throughout) left out"));
}

// A channel that its tracker plays silent keeps its notes, on a muted track.
TEST(ModuleSong, KeepsAMutedChannelAsAMutedTrack) {
    Module module = plainModule();
    module.orders = {0};
    module.chanMute = {false, true};
    // Channel 0 plays at row 0 and channel 1 at row 4, which is beat 1 at 6 ticks a row. Module
    // key 48 comes out as note 60. The end at 0.2491 is the sample's own: 1000 frames at 8363 Hz
    // last 0.1196 s, or 0.2491 beats at tempo 125.
    for (const int channel : {0, 1})
        module.patterns[0].cells[TrackerSong::Pat::keyOf(4 * channel, channel)] = cellOf({}, 48, 0);
    const Scratch work;
    const Project song = TrackerSong::build(module, "x.s3m", work.path());
    std::vector<std::pair<std::string, bool>> tracks;
    for (const TrackPtr& track : song.allTracks()) tracks.emplace_back(notesText(*track), track->channel->mute);
    EXPECT_THAT(tracks, ElementsAre(std::pair("60 0-0.2491 v127", false), std::pair("60 1-1.249 v127", true)));
}

// Game modules keep further tunes behind an end marker or a jump back, each started from its own position.
TEST(ModuleSong, NamesTheOrdersThatPlayingNeverReaches) {
    Module module = plainModule(3);
    // Playing ends at the -2 in position 1. Position 2 holds two notes and position 5 plays
    // pattern 0 again with one, which makes 3. Position 4 has nothing but a note-off and so is not
    // named, and the markers at 1 and 3 are no patterns.
    module.orders = {0, -2, 1, -1, 2, 0};
    module.patterns[0].cells[TrackerSong::Pat::keyOf(0, 0)] = cellOf({}, 48, 0);
    module.patterns[1].cells[TrackerSong::Pat::keyOf(0, 0)] = cellOf({}, 50, 0);
    module.patterns[1].cells[TrackerSong::Pat::keyOf(8, 1)] = cellOf({}, 52, 0);
    module.patterns[2].cells[TrackerSong::Pat::keyOf(4, 0)] = cellOf({}, TrackerSong::Note::off);
    const Scratch work;
    const Project song = TrackerSong::build(module, "x.s3m", work.path());
    const std::string warning =
        "order positions 2, 5 (3 notes) never reached when the song plays from its start: the module may hold "
        "further tunes, each started from its own position; they are not converted";
    EXPECT_THAT(song.warnings, Contains(warning));
    ASSERT_THAT(todoText(song), HasSubstr("|further tunes|order positions 2, 5 (3 notes) never reached"));

    // With -1 in the middle the song goes on to pattern 2, so nothing is left unreached and the
    // warning must be absent.
    module.orders = {0, -1, 2};
    EXPECT_THAT(TrackerSong::build(module, "x.s3m", work.path() / "2").warnings,
                Not(Contains(HasSubstr("never reached"))));
}

TEST(ModuleSong, ShapesEnvelopesIntoTheSampler) {
    // The points are pairs of a tick and a level up to 64, and the sustain point is number 2. At
    // tempo 125 a tick is 2.5 / 125 = 0.02 s: ten ticks up give an attack of 0.2 s, ten down the
    // decay, 32 of 64 a sustain of 0.5, and the 100 ticks passed in a release of 2 s.
    TrackerSong::Env env{{{0, 0}, {10, 64}, {20, 32}}, 2, false};
    const auto [shape, level] = TrackerSong::adsr(env, 100, 2.5 / 125);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->gated);
    EXPECT_DOUBLE_EQ(shape->attack, 0.2);
    EXPECT_DOUBLE_EQ(shape->decay, 0.2);
    EXPECT_DOUBLE_EQ(shape->sustain, 0.5);
    EXPECT_DOUBLE_EQ(shape->release, 2.0);
    EXPECT_EQ(level, 1.0);

    // With -1 there is no sustain point, so the shape is not gated. An envelope that stays at 0
    // gives level 0, which tells the caller that nothing would be heard.
    const auto [silent, none] = TrackerSong::adsr(TrackerSong::Env{{{0, 0}, {5, 0}}, -1, false}, {}, 0.02);
    EXPECT_FALSE(silent->gated);
    EXPECT_EQ(none, 0);
}

TEST(ModuleSong, NamesTheTrackersOwnArpeggioAndKeepsOtherTexts) {
    Module module = plainModule();
    module.orders = {0};
    module.arpCmd = "J";
    // The name contains "0A" on purpose: when the arpeggio is renamed to the tracker's own letter,
    // that must not turn the instrument into "Pad J".
    module.instruments[0].name = "Pad 0A";
    module.instruments[0].todo = {"auto-vibrato not carried"};
    // The note is struck in row 0 and the arpeggio runs on for eight rows, enough for it to appear
    // in the to-do text.
    for (int row = 0; row < 8; ++row)
        module.patterns[0].cells[TrackerSong::Pat::keyOf(row, 0)] = cellOf({{"arp", 0x37}}, row == 0 ? 48 : -1, 0);
    module.patterns[0].cells[TrackerSong::Pat::keyOf(9, 1)] = cellOf({{"todo", 0, "", "tremolo (Rxy)"}}, 50, 0);
    const Scratch work;
    const Project song = TrackerSong::build(module, "x.s3m", work.path());
    const std::string todos = todoText(song);
    EXPECT_THAT(todos, HasSubstr("J37"));
    EXPECT_THAT(todos, Not(HasSubstr("0A37")));
    EXPECT_THAT(todos, HasSubstr("|Pad 0A|auto-vibrato not carried"));
    EXPECT_THAT(todos, HasSubstr("Channel 02|tremolo (Rxy)|used 1 time; not carried"));
    // The module was given no title, so the song is named after the file, without its ending.
    EXPECT_EQ(song.name, "x");
}

}  // namespace
}  // namespace trell
