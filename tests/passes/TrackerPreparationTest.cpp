/*
 * Turns short tracker patterns into songs and checks how Tracker::prepare and its neighbours fit
 * them to what a target's writer can hold. One pattern goes through several targets, because the
 * same gate, glide, arpeggio or effect becomes a device in one, automation in another and only a
 * to-do entry in a third. Most tests therefore compare two things that have to agree: the tracks,
 * lanes and plugins left in the song, and the text that tells the user about them. Preparation
 * changes the song it is given, so each target starts from a fresh one.
 */
#include "devices/stock/reason/Alligator.h"
#include "formats/med/MEDReader.h"
#include "passes/tracker/ExternalInstruments.h"
#include "passes/tracker/MakeupGains.h"
#include "passes/tracker/Preparation.h"
#include "pipeline/FormatTable.h"
#include "support/ModuleFiles.h"
#include "support/Songs.h"
#include "support/TrackerChecks.h"
#include "tracker/model/EngineDevices.h"

namespace trell {
namespace {

using enum DAWFormat;

Project prepared(const LineTexts& lines, DAWFormat target) {
    Project song = playedSong(trackerSong(lines, 32));
    Tracker::prepare(song, writerHolds(target));
    return song;
}

// The arguments of choppedNote are the first line, the line where the note ends, the lines that
// sound in each cycle and the lines of a cycle: (0, 10, 1, 2) sounds on every other line up to
// beat 2.5. Each target has a case that its device can play and one, with another start or duty,
// that falls back to volume automation; for DAWproject only the fallback is tested.
TEST(TrackerPreparation, GivesEachTargetItsGate) {
    const struct {
        DAWFormat target;
        LineTexts lines;
        const char* playedBy;  // null for volume automation
    } cases[] = {
        {logic, choppedNote(3, 21, 1, 4), "a Tremolo (Smoothing 0, Symmetry 25 %, offset 90°)"},
        {logic, choppedNote(1, 19, 1, 4), nullptr},
        {ableton, choppedNote(0, 10, 1, 2),
         "an Auto Pan-Tremolo (Tremolo, square shape; its on-part plays 3.0 dB above"},
        {ableton, choppedNote(0, 18, 1, 4), nullptr},
        {reason, choppedNote(0, 18, 1, 4),
         "an Alligator (gate 1 only, a pattern on every 2nd step, Resolution 1/8, Shift 1,"},
        {reason, choppedNote(0, 18, 2, 4), nullptr},
        {dawproject, choppedNote(0, 10, 1, 2), nullptr},
    };
    for (const auto& [target, lines, playedBy] : cases) {
        const Project song = prepared(lines, target);
        SCOPED_TRACE(rawValue(target));
        const Track& track = *song.tracks[0];
        // The to-do text gives the depth in percent first, so both forms are looked for from the
        // closing "%): " on.
        EXPECT_THAT(todoText(song), HasSubstr(playedBy ? std::string("%): played by ") + playedBy
                                                       : "%): written as volume automation"));
        // The sampler is the first plugin, and a gate device makes it two.
        EXPECT_THAT(track.channel->plugins, SizeIs(playedBy ? 2 : 1));
        // Device and volume lane exclude each other: with both, the note would be chopped twice,
        // and with neither, not at all.
        EXPECT_EQ(laneText(track, AutoKind::volume) == "no lane", playedBy != nullptr);
        // In Logic and Live the gate device comes with a lane for one of its own parameters; in
        // Reason it must have none.
        EXPECT_EQ(laneText(track, AutoKind::nativeParam) != "no lane", playedBy && target != reason);
    }
    EXPECT_EQ(laneText(*prepared(choppedNote(4, 21, 2, 4), midi).tracks[0], AutoKind::volume),
              "0:1 1:1 1.5:0 2:1 2.5:0 3:1 3.5:0 4:1 4.5:0 5:1 5.25:1");
}

TEST(TrackerPreparation, MovesGatedNotesToATrackOfTheirOwnForReason) {
    LineTexts lines = choppedNote(0, 10, 1, 2);
    // A plain note at beat 4 on the same track. A gate device there would chop it as well, which
    // is why the gated note has to move.
    lines[16] = "E-4 00";
    const Project song = prepared(lines, reason);
    ASSERT_THAT(namesOf(song.tracks), ElementsAre("Lead", "Lead gate"));
    EXPECT_EQ(notesText(*song.tracks[0]), "64 4-8 v127");
    EXPECT_EQ(notesText(*song.tracks[1]), "60 0-2.5 v127");
    EXPECT_THAT(namesOf(song.tracks[0]->channel->plugins), ElementsAre("Tone"));
    EXPECT_THAT(namesOf(song.tracks[1]->channel->plugins), ElementsAre("Tone", "Tremolo"));
    // The new track needs a sampler object of its own; with a shared one, a later change for one
    // track would alter the sound of the other.
    EXPECT_NE(song.tracks[0]->channel->plugins[0]->sampler, song.tracks[1]->channel->plugins[0]->sampler);
    EXPECT_THAT(todoText(song),
                StartsWith("Lead gate|Tremolo (gate)|1 note chopped evenly by the volume column (on 50 % of "
                           "every 1/8 note, depth 100 %) on \"Lead\": moved to this track"));
}

// Half depth needs two volumes, one for the gated signal and one for the dry signal that still
// sounds while the gate is closed. The second call, at a depth of 0.05, gets no gate, so callers
// have to test the result before they use it.
TEST(Alligator, FindsTheVolumesOfADepth) {
    const auto gate = ReasonFX::gatorGate({{"beats", 0.5}, {"depth", 0.5}, {"smoothing", 0}, {"phase", 360}});
    ASSERT_TRUE(gate);
    EXPECT_EQ(std::pair(gate->gateVolume, gate->dryVolume), std::pair(38, 96));
    EXPECT_THAT(gate->controls(), SizeIs(51));
    EXPECT_FALSE(ReasonFX::gatorGate({{"beats", 0.5}, {"depth", 0.05}, {"smoothing", 0}, {"phase", 0}}));
}

TEST(TrackerPreparation, CapsOrDropsBends) {
    const LineTexts glides{{0, "C-4 00"}, {4, "F#4 | 0GFF"}, {8, "C-6 | 0GFF"}};
    const Project capped = prepared(glides, logic);
    // With the range capped at 12 semitones, 6 of them are 6 / 12 * 8192 = 4096. The 24 of the
    // last glide lie beyond the range and stop at 8191, the highest bend value MIDI has. The bend
    // returns to 0 just before the clip ends at beat 8, so it does not carry over into what
    // follows.
    EXPECT_EQ(laneText(capped.tracks[0]->midiClips[0]->automation.at(0)), "0:0 1:4096 2:8191 7.996:0");
    EXPECT_EQ(capped.tracks[0]->channel->plugins[0]->sampler->bendRange, 12);
    EXPECT_THAT(todoText(capped), HasSubstr("the range is 12 there (not 24)"));

    // Reason holds the bends in the clips of the notes' NN-XT track; its audio track plays the rendering unbent.
    const Project kept = prepared(glides, reason);
    ASSERT_THAT(kept.tracks[0]->midiClips[0]->automation, SizeIs(1));
    // Here the range stays 24, so the same 6 semitones are 6 / 24 * 8192 = 2048, and the full 24
    // reach the top value without being cut.
    EXPECT_EQ(laneText(kept.tracks[0]->midiClips[0]->automation[0]), "0:0 1:2048 2:8191 7.996:0");
    EXPECT_EQ(kept.tracks[0]->channel->plugins[0]->sampler->bendRange, 24);
    EXPECT_THAT(todoText(kept), HasSubstr("keeps its own pitch-bend range: set it to that; the audio track that plays "
                                          "the sampler's rendering plays the notes unbent and the glide notes are "
                                          "missing"));
    EXPECT_EQ(kept.todo.at(0)->action, "Check the slides by ear.");

    const Project dropped = prepared(glides, elektron);  // no writer of clip lanes
    EXPECT_THAT(dropped.tracks[0]->midiClips[0]->automation, IsEmpty());
    EXPECT_THAT(todoText(dropped), HasSubstr("play unbent and the glide notes are missing"));
    // The action differs from the one above because here nothing of the glides is left to check:
    // they have to be made by hand.
    EXPECT_EQ(dropped.todo.at(0)->action, "Bend them by hand if it matters.");
}

TEST(TrackerPreparation, KeepsOrDropsTheArpeggiator) {
    // 0A37 steps through the base, +3 and +7 semitones, so the held chord that stands for it is
    // 60, 63 and 67.
    const LineTexts arpeggio{{0, "C-4 00 | 0A37"}};
    const Project kept = prepared(arpeggio, ableton);
    EXPECT_EQ(kept.tracks[0]->channel->plugins.at(1)->stock->params.at("gate"), 0.99);
    // The tracker steps every 0.0208333 beats, a 48th of a beat or twelve steps a line. The 1/128
    // note that the device gets is 0.03125 beats, so it steps more slowly and the text has to say
    // so.
    EXPECT_THAT(todoText(kept), HasSubstr("gate 99 %): it plays each chord the way the tracker stepped through it; the "
                                          "Arpeggiator steps every 1/128 note, the nearest rate it has"));
    // Reason gets a sampler's track as its rendered audio, in which no arpeggiator plays.
    for (const auto& [target, action] :
         {std::pair(dawproject, "Add an arpeggiator by hand in the app that opens this file (the format has none)."),
          std::pair(reason, "Add an arpeggiator by hand in front of the instrument of these notes: for this app the "
                            "converter writes the track as audio.")}) {
        SCOPED_TRACE(rawValue(target));
        const Project dropped = prepared(arpeggio, target);
        EXPECT_THAT(dropped.tracks[0]->channel->plugins, SizeIs(1));
        EXPECT_THAT(todoText(dropped), HasSubstr("Lead|Arpeggiator|1 arpeggio span (0A37) written as a held chord "
                                                 "(base, +x, +y semitones); add an Arpeggiator (up, one step every "
                                                 "0.0208333 beats, gate 100 %) on this track to hear each chord"));
        EXPECT_EQ(dropped.todo.at(0)->action, action);
    }

    // On the track that the arpeggiated notes moved to.
    const LineTexts split{{0, "C-4 00 | 0A37"}, {8, "D-4, F-4 00"}};
    const Project splitKept = prepared(split, ableton);
    ASSERT_THAT(namesOf(splitKept.tracks), ElementsAre("Lead", "Lead arp"));
    EXPECT_THAT(todoText(splitKept), HasSubstr("Lead arp|Arpeggiator|1 arpeggio span (0A37) written as a held chord "
                                               "(base, +x, +y semitones) with an Arpeggiator (up, one step every "
                                               "0.0208333 beats, gate 99 %): it plays each chord the way the tracker "
                                               "stepped through it; the Arpeggiator steps every 1/128 note"));
    // The notes are split off even where no arpeggiator is written, so that one added by hand
    // reaches only the notes it is meant for.
    const Project splitDropped = prepared(split, dawproject);
    EXPECT_THAT(namesOf(splitDropped.tracks[1]->channel->plugins), ElementsAre("Tone"));
    EXPECT_THAT(todoText(splitDropped), HasSubstr("Lead arp|Arpeggiator|1 arpeggio span (0A37) written as a held "
                                                  "chord (base, +x, +y semitones); add an Arpeggiator ("));
}

TEST(TrackerPreparation, SaysAnEffectIsConvertedOnlyWhereTheTargetWritesIt) {
    Tracker::Song song = trackerSong({{0, "C-4 00"}});
    song.tracks[0].devices.push_back({.type = "LofiDevice", .values = {{"WetOut", 50}, {"DryOut", 25}, {"Noise", 30}}});
    song.tracks[0].devices.push_back({.type = "CompressorDevice", .name = "Squash"});
    constexpr const char* converted = "converted to the target's";
    constexpr const char* leftOut = "left out (a MIDI file holds the notes only, not the effects on them)";
    const struct {
        DAWFormat target;
        const char* crusher;  // null for no entry: the writer tells of the device it leaves out
        const char* compressor;
    } cases[] = {{logic, converted, converted},
                 {ableton, converted, converted},
                 {dawproject, nullptr, converted},
                 {reason, nullptr, converted},
                 {midi, leftOut, leftOut}};
    for (const auto& [target, crusher, compressor] : cases) {
        SCOPED_TRACE(rawValue(target));
        // The tracker song is kept and played anew for each target, because prepare changes the
        // project it gets.
        Project prepared = playedSong(song);
        Tracker::prepare(prepared, writerHolds(target));
        std::map<std::string, std::string> problems;
        for (const TodoPtr& entry : prepared.todo) {
            // Entries are keyed by the name they show, and other kinds of entry are passed over;
            // two effects of the same name would overwrite each other here.
            if (entry->kind == "effect") problems[entry->what] = entry->problem;
        }
        // This check has to come before the next one: operator[] on the map creates a missing
        // entry, after which contains would be true for each target. The empty text it creates is
        // also why the next check passes with "" when no entry is expected.
        EXPECT_EQ(problems.contains("LofiMat (legacy)"), crusher != nullptr);
        EXPECT_THAT(problems["LofiMat (legacy)"], StartsWith(crusher ? crusher : ""));
        EXPECT_THAT(problems["Compressor \"Squash\""], StartsWith(compressor));
    }
}

TEST(TrackerPreparation, SaysVolumeChangesAreWrittenOnlyWhereTheTargetWritesTheirLane) {
    // The note starts at 40 and changes to 20 and then to 60. The starting volume belongs to the
    // note itself, so two changes are counted, and the levels do not alternate as those of a gate
    // do.
    const LineTexts chops{{0, "C-4 00 40"}, {1, "... .. 20"}, {3, "... .. 60"}};
    for (const auto& [target, text] :
         {std::pair(dawproject, "|volume chops|2 volume changes inside notes (volume column, 0M, 0C, 0T) written as "
                                "volume automation\n"),
          std::pair(midi, "|volume chops|2 volume changes inside notes (volume column, 0M, 0C, 0T) not written as "
                          "volume automation: the converter writes no track automation for this app yet\n")}) {
        EXPECT_THAT(todoText(prepared(chops, target)), HasSubstr(text)) << rawValue(target);
    }
    // A regular gate takes another path than single volume changes, so its text is checked for the
    // same target too.
    EXPECT_THAT(todoText(prepared(choppedNote(0, 10, 1, 2), midi)),
                HasSubstr("%): not written as volume automation (the converter writes no track automation for this "
                          "app yet; a tremolo or gate at that rate would play it)"));
}

TEST(TrackerPreparation, SaysWhichOtherEnvelopesTheTargetCarries) {
    Tracker::Song song = trackerSong({{0, "C-4 00"}});
    // One envelope that has no counterpart in the targets. The count in the to-do text is the same
    // for each of them, and only the part in brackets, on what other automation is carried, varies
    // with the target.
    song.patterns[0].tracks[0].envs = {{0, 1, "Lines", {{0, 0.2}, {8 * 256, 0.8}}}};  // the mixer's pan
    for (const auto& [target, carried] : {
             std::pair(logic, "mixer volume envelopes and the converted effects' main parameters are"),
             std::pair(dawproject, "mixer volume envelopes are, and the converted effects' main parameters where "
                                   "DAWproject has both the effect and the parameter"),
             std::pair(reason, "mixer volume envelopes are, but no effect's parameters: the converter writes no "
                               "effect automation for this app yet"),
             std::pair(midi, "nor are mixer volume envelopes and the converted effects' main parameters: the "
                             "converter writes no track automation for this app yet"),
         }) {
        Project prepared = playedSong(song);
        Tracker::prepare(prepared, writerHolds(target));
        EXPECT_THAT(todoText(prepared),
                    HasSubstr(fmt::format("Lead|automation|1 pattern automation envelope not carried (on devices or "
                                          "parameters that are not converted; {})\n",
                                          carried)))
            << rawValue(target);
    }
}

TEST(TrackerPreparation, FollowsTheTargetsVelocityLaw) {
    // Columns are the source format, the target, the sampler's volume and the velocity expected.
    // The note's volume 40 is hexadecimal, so 64. It stays 64 for Reason, whose sampler is
    // switched to a linear response instead, and for a MIDI source; the other rows raise it to
    // suit the target's own curve, as from 64 to 85.
    const std::tuple<DAWFormat, DAWFormat, double, int> cases[] = {{renoise, logic, 0, 85},
                                                                   {xm, ableton, 0, 112},
                                                                   {mod, ableton, -20, 106},
                                                                   {renoise, reason, 0, 64},
                                                                   {midi, logic, 0, 64}};
    for (const auto& [source, target, volume, velocity] : cases) {
        Project song = playedSong(trackerSong({{0, "C-4 00 40"}}));
        // Source format and volume have to be set before prepare, which reads them: the same note
        // for Logic gives 85 from Renoise and 64 from MIDI.
        song.sourceFormat = source;
        Sampler& sampler = *song.tracks[0]->channel->plugins[0]->sampler;
        sampler.volume = volume;
        Tracker::prepare(song, writerHolds(target));
        EXPECT_EQ(song.tracks[0]->midiClips[0]->notes[0].velocity, velocity)
            << rawValue(source) << " to " << rawValue(target);
        EXPECT_EQ(sampler.velLinear, target == reason);
    }
}

// The scratch folder is gone once this returns, so the project may be used for its notes, tracks
// and texts but not to open files from that folder.
Project readMed() {
    const Scratch folder;
    return MEDReader::read(folder.write("tune.mmd1", octamedModule()), folder.path());
}

TEST(TrackerPreparation, TellsLiveWhereToSetTheChannelOfAnExternalInstrument) {
    Project song = readMed();
    Tracker::prepareExternalInstruments(song, writerHolds(DAWFormat::ableton));
    EXPECT_THAT(todoText(song), HasSubstr("written as an External Instrument without a port (Live stores the channel "
                                          "with the port: select the port and channel 3; it sends no program change: "
                                          "select program 5 on the synth); the song names no MIDI port"));
    // The controller lanes of its clips are written to every app that the converter writes.
    for (const DAWFormat target : DAWFormats::targets()) {
        // Read again for each target, since the call changes the song and an entry left by one
        // target would be found by the next.
        Project written = readMed();
        Tracker::prepareExternalInstruments(written, writerHolds(target));
        EXPECT_THAT(todoText(written), Not(HasSubstr("MIDI controller lanes"))) << rawValue(target);
    }
    // The counterpart to the loop: a format without a writer for clip lanes has to say that the
    // one lane is lost.
    Project other = readMed();
    Tracker::prepareExternalInstruments(other, writerHolds(DAWFormat::elektron));
    EXPECT_THAT(todoText(other), HasSubstr("|MIDI controller lanes|1 pitchbender / controller lane not written"));
}

// The gain keeps the dry level of the source's delay. Live's delay lowers the dry signal as its mix rises, by
// 10 log10(m² + (1 - m)²) dB, which the gain makes good; a gain after anything else is left as it is.
TEST(TrackerPreparation, TurnsTheMakeUpGainAfterADelayIntoWhatTheWriterKnows) {
    const std::tuple<DAWFormat, bool, double> cases[] = {
        {ableton, true, 1.5 + 10 * std::log10(0.25 * 0.25 + 0.75 * 0.75)},
        {ableton, false, 1.5},
        {reason, true, 1.5},
        {dawproject, true, 1.5},
    };
    for (const auto& [target, afterDelay, gain] : cases) {
        SCOPED_TRACE(rawValue(target));
        Project song;
        Channel& channel = *addTrack(song, "Lead")->channel;
        const PluginPtr before = addPlugin(channel, "Delay");
        // The chorus has the same mix values as the delay, so only the kind of device can make the
        // difference in the result.
        before->stock = Stock{.kind = afterDelay ? "delay" : "chorus", .params = {{"mix_l", 0.2}, {"mix_r", 0.3}}};
        const PluginPtr makeup = addPlugin(channel, "Gain");
        makeup->stock = Stock{.kind = "gain", .params = {{"gain", 1.5}}, .source = Tracker::delayMakeupSource};
        Tracker::prepareMakeupGains(song, writerHolds(target));
        // The gain is tied to the device before it in each case, also where its value stays as it
        // is.
        EXPECT_TRUE(makeup->partOfPrevious);
        EXPECT_FALSE(before->partOfPrevious);
        EXPECT_NEAR(makeup->stock->params.at("gain"), gain, 1e-9);
    }
}

}  // namespace
}  // namespace trell
