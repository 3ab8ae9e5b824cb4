#include <fmt/format.h>

#include "formats/live/LiveSetXml.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;

// The set holds just this track, so a test finds its clips under tracks[0] of the result.
Project readTrack(const Scratch& folder, const TrackXml& track) {
    SetXml set;
    set.tracks = {track};
    return readSet(folder, set);
}

// Keeps the clip's own order, so a comparison with ElementsAre checks the order of the notes as
// well as their times.
std::vector<double> noteTimes(const MidiClip& clip) {
    std::vector<double> times;
    for (const Note& note : clip.notes) times.push_back(note.time);
    return times;
}

TEST(LiveClipReading, PlacesLauncherClipsFromTheirLoop) {
    const Scratch folder;
    TrackXml track;
    // Both clips get the same notes and range; only the loop switch differs. Looped, time counts
    // from the loop's start at 4, so 4.5 becomes 0.5 and 5.5 becomes 1.5.
    const std::string notes = midiNote(4.5, 1) + midiNote(5.5, 1);
    track.sequencer = slots({midiClip(loop(4, 8, 1, true), notes), midiClip(loop(4, 8, 1, false), notes)});
    const Project song = readTrack(folder, track);
    const MidiClip& looped = *song.tracks[0]->slots.at(0).midi();
    EXPECT_EQ(looped.length, 4);
    EXPECT_THAT(noteTimes(looped), ElementsAre(0.5, 1.5));
    EXPECT_TRUE(looped.loop);
    const MidiClip& unlooped = *song.tracks[0]->slots.at(1).midi();
    // With the loop off, the clip starts 1 beat into the range, at 4 + 1 = 5, and is 8 - 5 = 3
    // long. The note at 5.5 lands on 0.5. The one at 4.5 is dropped, though it would last until
    // 5.5, because it starts before the clip.
    EXPECT_EQ(unlooped.length, 3);
    EXPECT_THAT(noteTimes(unlooped), ElementsAre(0.5));
    EXPECT_FALSE(unlooped.loop);
}

TEST(LiveClipReading, UnrollsLoopedArrangementClips) {
    const Scratch folder;
    TrackXml track;
    const std::string placed = setting("CurrentStart", "0") + setting("CurrentEnd", "10");
    // The note at 3.9999999999 starts a hair before the loop's end. It must not come out as a
    // sliver at the end of a pass, so none of the expected times is its own.
    const std::string notes = midiNote(3, 2, 0) + midiNote(3.9999999999, 1, 200) +
                              R"(<MidiNoteEvent Time="0" Duration="0" Velocity="90" IsEnabled="false"/>)";
    track.sequencer = arrangement(midiClip(loop(0, 4, 2, true), notes, placed));
    const Project song = readTrack(folder, track);
    const MidiClip& clip = *song.tracks[0]->midiClips.at(0);
    EXPECT_EQ(clip.length, 10);
    // The passes are written out as notes, so the clip must not loop any more, or they would be
    // repeated again.
    EXPECT_FALSE(clip.loop);
    // Passes from 2 to 4, then 0 to 4 twice; the note at 3 sounds in each, cut at the clip's end. The deactivated
    // note at 0 is kept, deactivated, in the passes that start at 0.
    EXPECT_THAT(noteTimes(clip), ElementsAre(1, 2, 5, 6, 9));
    std::vector<bool> muted;
    for (const Note& note : clip.notes) muted.push_back(note.muted);
    EXPECT_THAT(muted, ElementsAre(false, true, false, true, false));
    // In the last pass the note at 3 starts at 9 and would last until 11; the clip ends at 10,
    // which leaves 1 beat.
    EXPECT_EQ(clip.notes[4].duration, 1);
    // Written as 0, which in MIDI would mean a note off, so it is raised to 1.
    EXPECT_EQ(clip.notes[0].velocity, 1);
}

TEST(LiveClipReading, WarnsWhenALoopIsCutAfterTheMostPasses) {
    const Scratch folder;
    TrackXml track{.name = "Keys"};
    // Filling 20001 beats with a loop of 1 beat would take 20001 passes. Unrolling stops at 10000,
    // and one note per pass leaves 10000 notes.
    const std::string placed = setting("CurrentStart", "0") + setting("CurrentEnd", "20001");
    track.sequencer = arrangement(midiClip(loop(0, 1, 0, true), midiNote(0, 0.5), placed));
    const Project song = readTrack(folder, track);
    EXPECT_THAT(song.tracks[0]->midiClips.at(0)->notes, SizeIs(10'000));
    EXPECT_THAT(song.warnings, Contains(HasSubstr("Keys: MIDI clip 'Clip' loops more than 10000 times")));
}

TEST(LiveClipReading, ReadsAudioClipsInSecondsOrBeats) {
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Samples/take.wav", 8);
    TrackXml track{.element = "AudioTrack", .name = "Voice"};
    const std::string unwarped = setting("IsWarped", "false");
    // The markers put beat 8 at second 2, so 4 beats take up 1 second of the file.
    const std::string warped = setting("IsWarped", "true") +
                               R"(<WarpMarkers><WarpMarker BeatTime="0" SecTime="0"/><WarpMarker BeatTime="8")"
                               R"( SecTime="2"/></WarpMarkers>)";
    const std::string placed = setting("CurrentStart", "8") + setting("CurrentEnd", "20");
    // The launcher clip names its file by a path relative to the set's folder, the arrangement
    // clip by the full path.
    track.sequencer = slots({audioClip(fileRef("", "Samples/take.wav"), loop(0, 4, 0, true), unwarped)}) +
                      arrangementAudio(audioClip(fileRef(wav.string()), loop(0, 4, 0, true), warped + placed));
    const Project song = readTrack(folder, track);
    // An unwarped clip loops over seconds: 4 s are 8 beats at 120 bpm.
    const AudioClip& launched = *song.tracks[0]->slots.at(0).audio();
    EXPECT_EQ(launched.length, 8);
    EXPECT_EQ(launched.srcStart, 0);
    EXPECT_EQ(launched.srcEnd, 4);
    EXPECT_FALSE(launched.followsTempo);
    EXPECT_EQ(launched.file, folder / "Samples/take.wav");

    const auto& pieces = song.tracks[0]->audioClips;
    // Beats 8 to 20 hold three passes of the 4-beat loop, at 8, 12 and 16. MIDI passes are merged
    // into one clip, but here each pass becomes a clip of its own. The size is asserted because
    // the checks below index up to 2.
    ASSERT_THAT(pieces, SizeIs(3));
    EXPECT_EQ(pieces[1]->start, 12);
    EXPECT_EQ(pieces[2]->length, 4);
    EXPECT_EQ(pieces[0]->srcEnd, 1);
    // The marker at beat 8 lies beyond the piece, so the piece's end gets one worked out on the
    // line between the two: beat 4 at second 1.
    EXPECT_EQ(pieces[0]->warps, (std::vector<WarpMarker>{{0, 0}, {4, 1}}));
    EXPECT_THAT(song.warnings, Contains("Voice: looped audio clip 'Take' split into 3 clips"));
}

TEST(LiveClipReading, KeepsHowNotesVaryAndHowAudioIsPitchedAndFaded) {
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Samples/take.wav", 8);
    TrackXml keys;
    // Fractions are rounded: 22.9999886 to 23, 99.5 to 100 and 63.7 to 64. The second note leaves
    // out deviation and probability to show their defaults. The third has the lowest signed 64-bit
    // number, whose negative does not fit the same type.
    keys.sequencer = arrangement(midiClip(
        loop(0, 4, 0, false),
        R"(<MidiNoteEvent Time="0" Duration="1" Velocity="22.9999886" VelocityDeviation="48" Probability="0.5"/>)"
        R"(<MidiNoteEvent Time="1" Duration="1" Velocity="99.5" OffVelocity="63.7"/>)"
        R"(<MidiNoteEvent Time="2" Duration="1" Velocity="-9223372036854775808" OffVelocity="1000000"/>)",
        setting("CurrentStart", "0") + setting("CurrentEnd", "4")));
    TrackXml voice{.element = "AudioTrack", .id = "2", .name = "Voice"};
    // Takes text and not numbers, so that a value such as "nan" can be written too.
    const auto fades = [](std::string_view in, std::string_view out) {
        return fmt::format(R"(<Fades><FadeInLength Value="{}"/><FadeOutLength Value="{}"/></Fades>)", in, out);
    };
    const std::string pitch = setting("PitchCoarse", "3") + setting("PitchFine", "20");
    // Warped, the fades are in beats (2 beats are 1 s at 120 bpm); at the clip's own speed, in seconds.
    voice.sequencer = slots({audioClip(fileRef(wav.string()), loop(0, 4, 0, false),
                                       setting("IsWarped", "false") + fades("0.004", "9"))}) +
                      arrangementAudio(audioClip(fileRef(wav.string()), loop(0, 8, 0, false),
                                                 setting("IsWarped", "true") + setting("CurrentStart", "0") +
                                                     setting("CurrentEnd", "8") + pitch + fades("2", "nan")));
    SetXml set;
    // The order fixes the indices below: keys is tracks[0] and voice is tracks[1].
    set.tracks = {keys, voice};
    const Project song = readSet(folder, set);

    const std::vector<Note>& notes = song.tracks[0]->midiClips.at(0)->notes;
    ASSERT_THAT(notes, SizeIs(3));
    EXPECT_EQ(notes[0].velocity, 23);
    EXPECT_EQ(notes[0].velocityRange, 48);
    EXPECT_EQ(notes[0].chance, 0.5);
    EXPECT_EQ(notes[1].velocity, 100);
    EXPECT_EQ(notes[1].release, 64);
    EXPECT_EQ(notes[1].velocityRange, 0);
    EXPECT_EQ(notes[1].chance, 1);
    // Whole numbers out of bound, the least of all among them, take the defaults.
    EXPECT_EQ(notes[2].velocity, 100);
    EXPECT_EQ(notes[2].release, 64);

    const AudioClip& warped = *song.tracks[1]->audioClips.at(0);
    // Coarse and fine pitch are added as 3 + 20 / 100. The sum has no exact binary form, hence the
    // tolerance.
    EXPECT_NEAR(warped.transpose, 3.2, 1e-12);
    EXPECT_NEAR(warped.fadeIn, 1, 1e-12);
    // Written as "nan", which must become 0 and not get into the clip, where comparisons with it
    // would fail.
    EXPECT_EQ(warped.fadeOut, 0);
    const AudioClip& unwarped = *song.tracks[1]->slots.at(0).audio();
    EXPECT_EQ(unwarped.transpose, 0);
    // Already in seconds, so 0.004 passes unchanged, while the fade-out of 9 is cut to the 4
    // seconds the clip plays.
    EXPECT_EQ(unwarped.fadeIn, 0.004);
    EXPECT_EQ(unwarped.fadeOut, 4);  // no longer than the clip
}

TEST(LiveClipReading, ReadsANotesAttributesInAnyOrderTheFirstOfANameCounting) {
    const Scratch folder;
    TrackXml track;
    // The repeated names catch a reader that lets the last value win: Time 3 and then 1 must give
    // 3, and IsEnabled true and then false must leave the third note sounding.
    track.sequencer = arrangement(midiClip(
        loop(0, 8, 0, false),
        R"(<MidiNoteEvent NoteId="7" IsEnabled="false" Probability="0.25" OffVelocity="70" VelocityDeviation="-300")"
        R"( Velocity="126.5" Duration="2" Time="3" Time="1"/>)"
        R"(<MidiNoteEvent Time="x" Duration="1" Velocity="" Velocity="50" Time="2"/>)"
        R"(<MidiNoteEvent Time="4" Duration="1" Velocity="90" VelocityDeviation="5" OffVelocity="60")"
        R"( Probability="0.75" IsEnabled="true" NoteId="3" Time="0" IsEnabled="false"/>)",
        setting("CurrentStart", "0") + setting("CurrentEnd", "8")));
    const Project song = readTrack(folder, track);
    const std::vector<Note> notes = song.tracks[0]->midiClips.at(0)->notes;
    // The velocity of 126.5 rounds up to 127. The deviation of -300 is held at -127, whereas a
    // velocity out of bound falls back to its default.
    const Note backwards{.time = 3,
                         .duration = 2,
                         .key = 60,
                         .velocity = 127,
                         .release = 70,
                         .velocityRange = -127,
                         .chance = 0.25,
                         .muted = true};
    // A time that is no number is 0, and a velocity that is none 100; the second of either is not read.
    const Note unreadable{.time = 0, .duration = 1, .key = 60, .velocity = 100};
    // In the order Live writes them, all of them, and names repeated after them.
    const Note inOrder{
        .time = 4, .duration = 1, .key = 60, .velocity = 90, .release = 60, .velocityRange = 5, .chance = 0.75};
    // Sorted by time as 0, 3 and 4, though the note at 3 is written first. Whole notes are
    // compared, so the fields left out above must equal the defaults of Note.
    EXPECT_THAT(notes, ElementsAre(unreadable, backwards, inOrder));
}

TEST(LiveClipReading, OrdersNotesByTimeThenKey) {
    const Scratch folder;
    TrackXml track;
    const auto keyTrack = [](int key, const std::string& notes) {
        return fmt::format(R"(<KeyTrack><MidiKey Value="{}"/><Notes>{}</Notes></KeyTrack>)", key, notes);
    };
    const std::string placed = setting("CurrentStart", "0") + setting("CurrentEnd", "8");
    // One key track out of time order; and key tracks of a chord, the higher first.
    std::string oneKey = midiClip(loop(0, 8, 0, false), midiNote(2, 1, 10) + midiNote(1, 1, 20), placed);
    std::string chord = midiClip(loop(0, 8, 0, false), "", placed);
    // Swaps the helper's own key track for two others. The closing bracket in the search text
    // keeps it from matching the opening tag of KeyTracks, which goes on with an s.
    chord.erase(chord.find("<KeyTrack>"), chord.find("</KeyTracks>") - chord.find("<KeyTrack>"));
    chord.insert(chord.find("</KeyTracks>"),
                 keyTrack(67, midiNote(0, 1, 30)) + keyTrack(64, midiNote(0, 1, 40) + midiNote(1, 1, 50)));
    track.sequencer = arrangement(oneKey + chord);
    const Project song = readTrack(folder, track);
    const auto order = [](const MidiClip& clip) {
        std::vector<std::pair<double, int>> notes;
        for (const Note& note : clip.notes) notes.emplace_back(note.time, note.key);
        return notes;
    };
    using TimeAndKey = std::pair<double, int>;
    EXPECT_THAT(order(*song.tracks[0]->midiClips.at(0)), ElementsAre(TimeAndKey{1, 60}, TimeAndKey{2, 60}));
    // At time 0 key 64 must come before 67 although its key track is written second; sorting by
    // time alone would not ensure that.
    EXPECT_THAT(order(*song.tracks[0]->midiClips.at(1)),
                ElementsAre(TimeAndKey{0, 64}, TimeAndKey{0, 67}, TimeAndKey{1, 64}));
}

TEST(LiveClipReading, DropsClipsWhoseFileIsMissingWithOneTodo) {
    const Scratch folder;
    TrackXml track{.element = "AudioTrack", .name = "Voice"};
    const std::string clip = audioClip(fileRef("/nowhere/gone.wav"), loop(0, 4, 0, true));
    track.sequencer = slots({clip, clip});
    const Project song = readTrack(folder, track);
    EXPECT_THAT(song.tracks[0]->slots, IsEmpty());
    EXPECT_THAT(song.warnings, ElementsAre("Voice: audio file for clip 'Take' not found",
                                           "Voice: audio file for clip 'Take' not found"));
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_EQ(song.todo[0]->what, "gone.wav");
}

TEST(LiveClipReading, PlacesControllerEnvelopesOnEachPass) {
    const Scratch folder;
    TrackXml track;
    const std::string placed = setting("CurrentStart", "0") + setting("CurrentEnd", "8");
    // Each envelope is tied to a controller by its PointeeId, which matches the Id of a controller
    // target on the track.
    const std::string envelopes = fmt::format(
        R"(<Envelopes><Envelopes><ClipEnvelope><EnvelopeTarget><PointeeId Value="300"/></EnvelopeTarget>)"
        R"(<Automation><Events>{}</Events></Automation></ClipEnvelope><ClipEnvelope><EnvelopeTarget>)"
        R"(<PointeeId Value="301"/></EnvelopeTarget><Automation><Events>{}</Events></Automation></ClipEnvelope>)"
        R"(</Envelopes></Envelopes>)",
        floatEvent(1, 10) + floatEvent(3, 30), floatEvent(0, 1));
    track.sequencer = R"(<MidiControllers><ControllerTargets.76 Id="300"/><ControllerTargets.2 Id="301"/>)"
                      R"(</MidiControllers>)" +
                      arrangement(midiClip(loop(0, 4, 0, true), "", placed + envelopes));
    const Project song = readTrack(folder, track);
    const MidiClip& clip = *song.tracks[0]->midiClips.at(0);
    ASSERT_THAT(clip.automation, SizeIs(1));
    const Automation& lane = *clip.automation[0];
    EXPECT_EQ(lane.target.kind, AutoKind::midiCC);
    // The number in the element's name is 2 above the controller's: ControllerTargets.76 is
    // controller 74, and ControllerTargets.2 is controller 0.
    EXPECT_EQ(lane.target.controller, 74);
    std::vector<std::pair<double, double>> points;
    for (const AutoPoint& point : lane.points) points.emplace_back(point.time, point.value);
    // Each pass gets a point at both ends that holds the nearest value: 10 from 0 to 1, and 30
    // from 3 to 4. The two points at 4 make the jump back to 10; without them the value would
    // slide from 30 at 3 to 10 at 5.
    EXPECT_THAT(points,
                ElementsAre(std::pair{0.0, 10.0}, std::pair{1.0, 10.0}, std::pair{3.0, 30.0}, std::pair{4.0, 30.0},
                            std::pair{4.0, 10.0}, std::pair{5.0, 10.0}, std::pair{7.0, 30.0}, std::pair{8.0, 30.0}));
    // Controller 0 is not read.
    EXPECT_THAT(song.lost, ElementsAre("1 clip envelopes (automation inside clips)"));
}

TEST(LiveClipReading, StraightensCurvesThatALoopCuts) {
    const Scratch folder;
    TrackXml track;
    const std::string placed = setting("CurrentStart", "0") + setting("CurrentEnd", "8");
    // From beat 1 to beat 5 the curve runs over the loop's end at 4; the one from 0.25 to 0.5 runs over nothing.
    const std::string events =
        R"(<FloatEvent Time="0.25" Value="0" CurveControl1X="0.5" CurveControl1Y="0" CurveControl2X="1")"
        R"( CurveControl2Y="0.5"/><FloatEvent Time="0.5" Value="10"/>)"
        R"(<FloatEvent Time="1" Value="10" CurveControl1X="0.5" CurveControl1Y="0" CurveControl2X="1")"
        R"( CurveControl2Y="0.5"/><FloatEvent Time="5" Value="100"/>)";
    const std::string envelopes =
        fmt::format(R"(<Envelopes><Envelopes><ClipEnvelope><EnvelopeTarget><PointeeId Value="300"/></EnvelopeTarget>)"
                    R"(<Automation><Events>{}</Events></Automation></ClipEnvelope></Envelopes></Envelopes>)",
                    events);
    track.sequencer = R"(<MidiControllers><ControllerTargets.3 Id="300"/></MidiControllers>)" +
                      arrangement(midiClip(loop(0, 4, 0, true), "", placed + envelopes));
    const Project song = readTrack(folder, track);
    const Automation& lane = *song.tracks[0]->midiClips.at(0)->automation.at(0);
    // Part of a curve is not the same curve with other ends, so points on straight lines take its
    // place. The short curve is straightened along with the cut one: no point in the lane keeps a
    // curve.
    EXPECT_TRUE(std::ranges::none_of(lane.points, [](const AutoPoint& point) { return point.curve.has_value(); }));
    // Three events and two end points in each of two passes would make 10 points; more than that
    // shows that points were added along the curves.
    EXPECT_GT(lane.points.size(), 10U);
}

}  // namespace
}  // namespace trell
