/*
 * Checks how a DAWproject archive turns into a Project, by writing small archives and comparing
 * the tracks, clips, tempo and messages read from them. The helpers build XML as text: track and
 * lanes make the usual frame, onNoteTrack joins the two, and Archive wraps the result in a
 * document, zips it and reads it back. Its transport is always 120 bpm in 4/4, so a second is two
 * beats unless a test adds tempo points. Content that cannot be kept must show up in the project's
 * warnings or its list of lost things, and the tests check those texts as well as the values.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "files/ZipWriter.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "support/Scratch.h"
#include "support/Sounds.h"

namespace trell {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// A document of this shape: the transport, then the structure, arrangement and scenes given.
class Archive {
public:
    // The body goes after the transport inside the Project element, and entries become further
    // files in the zip, such as audio or extension records. The archive must be finished before it
    // is read, as a zip's directory is written last.
    Project read(const std::string& body, std::vector<std::pair<std::string, std::string>> entries = {}) {
        // The count rises with each read and names both the song and its work folder, so one
        // Archive can serve many rows of a table without one reading meeting the files of another.
        const Path file = scratch_ / fmt::format("song{}.dawproject", ++count_);
        ZipWriter zip(file);
        zip.add("project.xml",
                asBytes("<?xml version=\"1.0\"?><Project version=\"1.0\"><Transport><Tempo value=\"120\" id=\"t\"/>"
                        "<TimeSignature numerator=\"4\" denominator=\"4\" id=\"ts\"/></Transport>" +
                        body + "</Project>"),
                true);
        for (const auto& [name, content] : entries) zip.add(name, asBytes(content), true);
        zip.finish();
        const Path work = scratch_ / fmt::format("work{}", count_);
        createFolders(work);
        return DAWprojectReader::read(file, work);
    }
    const Scratch& scratch() const { return scratch_; }

private:
    Scratch scratch_;
    int count_ = 0;
};

// The id is also the track's name, and its channel gets the id with a c in front: a send or a
// destination that means track "r" has to name "cr". Inner elements follow the channel, which is
// where child tracks go, while the last argument adds attributes to the channel itself.
std::string track(const std::string& id, const std::string& types, const std::string& inner = "",
                  const std::string& channel = "") {
    return fmt::format("<Track id=\"{0}\" name=\"{0}\" contentType=\"{1}\"><Channel id=\"c{0}\" {2}/>{3}</Track>", id,
                       types, channel, inner);
}

// The outer Lanes element sets beats as the unit for everything inside that does not name its own.
// The track must be declared in a Structure, since the lane refers to it only by id.
std::string lanes(const std::string& trackID, const std::string& inner) {
    return fmt::format("<Arrangement><Lanes timeUnit=\"beats\"><Lanes track=\"{}\">{}</Lanes></Lanes></Arrangement>",
                       trackID, inner);
}

// A song of one note track, "t", whose lane holds `inner`.
std::string onNoteTrack(const std::string& inner) {
    return "<Structure>" + track("t", "notes") + "</Structure>" + lanes("t", inner);
}

TEST(DAWprojectReader, MasterTrackBecomesTheMasterUnlessItHoldsTracks) {
    Archive archive;
    // A master track without children is not listed among the tracks; its volume goes to the
    // project's master.
    const Project alone = archive.read(
        "<Structure><Track id=\"m\" contentType=\"audio\"><Channel role=\"master\" id=\"cm\"><Volume value=\"0.5\"/>"
        "</Channel></Track></Structure>");
    EXPECT_TRUE(alone.tracks.empty());
    EXPECT_EQ(alone.master->volume, 0.5);

    const Project holding =
        archive.read("<Structure><Track id=\"m\" contentType=\"audio tracks\"><Channel role=\"master\" "
                     "id=\"cm\"/>" +
                     track("a", "audio") + "</Track></Structure>");
    // With a child the same role gives an ordinary group, and the project's master keeps the
    // volume 1 because nothing in the document set it.
    ASSERT_EQ(holding.tracks.size(), 1u);
    EXPECT_EQ(holding.tracks[0]->kind, TrackKind::group);
    EXPECT_EQ(holding.master->volume, 1);
}

TEST(DAWprojectReader, KindsComeFromRoleAndContentTypes) {
    // The word "tracks" makes a group if it stands alone or if there really are child tracks. Next
    // to "audio" or "notes" on a track without children it changes nothing. The role "effect"
    // outweighs the content types, and a track with neither role nor type is read as audio.
    const std::tuple<std::string, std::string, std::string, TrackKind> cases[] = {
        {"tracks", "", "", TrackKind::group},
        {"audio tracks", "", "", TrackKind::audio},
        {"notes tracks", "", "", TrackKind::instrument},
        {"audio tracks", track("x", "audio"), "", TrackKind::group},
        {"notes audio", "", "role=\"effect\"", TrackKind::returnTrack},
        {"", "", "", TrackKind::audio},
    };
    Archive archive;
    for (const auto& [types, inner, role, kind] : cases) {
        const Project song = archive.read("<Structure>" + track("t", types, inner, role) + "</Structure>");
        ASSERT_EQ(song.tracks.size(), 1u) << types;
        EXPECT_EQ(song.tracks[0]->kind, kind) << types << " " << role;
    }
}

TEST(DAWprojectReader, GroupsAreFoldersOrSumming) {
    const auto group = [](const std::string& types, const std::string& childChannel, const std::string& comment,
                          const std::string& volume) {
        return fmt::format(
            "<Structure><Track id=\"g\" contentType=\"{}\" comment=\"{}\"><Channel id=\"cg\"><Volume value=\"{}\" "
            "unit=\"decibel\"/></Channel><Track id=\"k\" contentType=\"audio\"><Channel id=\"ck\" {}/></Track></Track>"
            "</Structure>",
            types, comment, volume, childChannel);
    };
    // A child routed to the group's channel makes the group summing, and so does a group that
    // holds notes itself. The comment "channel Master 3" turns a routed group back into a folder,
    // but only while its volume is at 0 dB: at 0.2 dB the fader does something that a folder would
    // lose, so the group stays summing.
    const std::tuple<std::string, std::string, std::string, std::string, StackKind> cases[] = {
        {"tracks", "destination=\"cg\"", "", "0", StackKind::summing},
        {"tracks", "", "", "0", StackKind::folder},
        {"tracks notes", "", "", "0", StackKind::summing},
        {"tracks", "destination=\"cg\"", "channel Master 3", "0", StackKind::folder},
        {"tracks", "destination=\"cg\"", "channel Master 3", "0.2", StackKind::summing},
    };
    Archive archive;
    for (const auto& [types, child, comment, volume, stack] : cases) {
        const Project song = archive.read(group(types, child, comment, volume));
        EXPECT_EQ(song.tracks.at(0)->stack, stack) << types << " " << child << " " << comment << " " << volume;
    }
}

TEST(DAWprojectReader, TempoAndMeterAutomation) {
    const auto tempo = [](const std::string& firstInterpolation) {
        return fmt::format("<Arrangement><TempoAutomation timeUnit=\"seconds\"><RealPoint time=\"0\" value=\"120\" {}/>"
                           "<RealPoint time=\"2\" value=\"60\"/></TempoAutomation><TimeSignatureAutomation>"
                           "<TimeSignaturePoint time=\"0\" numerator=\"7\" denominator=\"8\"/>"
                           "<TimeSignaturePoint time=\"8\" numerator=\"3\" "
                           "denominator=\"4\"/></TimeSignatureAutomation></Arrangement>",
                           firstInterpolation);
    };
    Archive archive;
    const Project held = archive.read(tempo(""));
    // The tempo holds at 120 bpm up to second 2, which makes 4 beats, so the point given in
    // seconds lands on beat 4.
    EXPECT_EQ(held.tempo, (std::vector<TempoPoint>{{0, 120}, {4, 60}}));
    EXPECT_EQ(held.tempoAutomation, nullptr);
    // At beat 0 the transport's 4/4 stands and the point's 7/8 does not replace it; the later
    // point at beat 8 is taken.
    EXPECT_EQ(held.meter, (std::vector<MeterPoint>{{0, 4, 4}, {8, 3, 4}}));

    const Project ramp = archive.read(tempo("interpolation=\"linear\""));
    ASSERT_NE(ramp.tempoAutomation, nullptr);
    // A straight ramp from 120 to 60 bpm averages 90, or 1.5 beats a second, so 2 seconds cover 3
    // beats and not the 4 of the held tempo.
    EXPECT_EQ(ramp.tempoAutomation->points.at(1).time, 3);
    // The tempo list itself holds steps, so a ramp is spread over many of them while
    // tempoAutomation keeps its two ends.
    EXPECT_GT(ramp.tempo.size(), 16u);

    // A tempo that is not above 0 cannot serve the tempo map, and one faster than a beat a microsecond no program
    // plays.
    const Project zero = archive.read(
        "<Arrangement><TempoAutomation><RealPoint time=\"0\" value=\"0\"/><RealPoint time=\"2\" value=\"1e300\"/>"
        "<RealPoint time=\"4\" value=\"90\"/></TempoAutomation></Arrangement>");
    EXPECT_EQ(zero.tempo, (std::vector<TempoPoint>{{0, 120}, {4, 90}}));
    EXPECT_THAT(
        zero.warnings,
        Contains("the tempo lane holds 2 points at 0 bpm or below or above 60000000 bpm, which are passed over"));
    // In seconds, such points give no stretch of time a tempo either.
    const Project seconds = archive.read(
        "<Arrangement><TempoAutomation timeUnit=\"seconds\"><RealPoint time=\"0\" value=\"0\"/>"
        "<RealPoint time=\"2\" value=\"-1\"/><RealPoint time=\"4\" value=\"90\"/></TempoAutomation></Arrangement>");
    // Both points before second 4 are passed over, so the transport's 120 bpm runs until then, and
    // 4 seconds at that tempo are 8 beats.
    EXPECT_EQ(seconds.tempo, (std::vector<TempoPoint>{{0, 120}, {8, 90}}));
    EXPECT_THAT(
        seconds.warnings,
        Contains("the tempo lane holds 2 points at 0 bpm or below or above 60000000 bpm, which are passed over"));
}

TEST(DAWprojectReader, SendsToOwnUnknownOrDisabledChannelsAreDropped) {
    Archive archive;
    // Track r has to exist with the channel id cr for the last two sends to find it. Of the four
    // sends the first returns to its own channel, the second names no channel and the third is
    // disabled, which leaves the one in decibels.
    const Project song =
        archive.read("<Structure>" + track("r", "audio", "", "role=\"effect\"") +
                     "<Track id=\"a\" contentType=\"audio\"><Channel id=\"ca\"><Sends>"
                     "<Send destination=\"ca\"><Volume value=\"1\"/></Send>"
                     "<Send destination=\"nowhere\"><Volume value=\"1\"/></Send>"
                     "<Send destination=\"cr\"><Enable value=\"false\"/><Volume value=\"1\"/></Send>"
                     "<Send destination=\"cr\" type=\"pre\"><Volume value=\"-6\" unit=\"decibel\"/></Send>"
                     "</Sends></Channel></Track></Structure>");
    const Channel& channel = *song.tracks.at(1)->channel;
    ASSERT_EQ(channel.sends.size(), 1u);
    EXPECT_EQ(channel.sends[0].target.lock(), song.tracks.at(0));
    // A level of -6 dB is a gain of 10 to the power of -6 / 20, about 0.501.
    EXPECT_DOUBLE_EQ(channel.sends[0].gain, std::pow(10, -0.3));
    EXPECT_EQ(channel.sends[0].mode, SendMode::pre);
}

TEST(DAWprojectReader, NotesTakeTheirDefaultsAndLoopsUnroll) {
    // The first note has the lowest values and the second goes past the range of velocity. A
    // velocity of 0 becomes 1, since a MIDI note-on with velocity 0 means note off, and 1.2 is
    // held at 127. A duration of 0 becomes 0.0001 so that the note keeps some length. A release
    // velocity that is missing becomes 64, but one given as 0 stays 0.
    const std::string notes =
        "<Notes><Note time=\"0\" duration=\"0\" key=\"60\" vel=\"0\"/><Note time=\"0.5\" duration=\"0.25\" key=\"62\" "
        "vel=\"1.2\" rel=\"0\"/></Notes>";
    Archive archive;
    const Project song = archive.read(
        "<Structure>" + track("t", "notes") + "</Structure>" +
        lanes("t",
              "<Clips><Clip time=\"8\" duration=\"4\" loopStart=\"0\" loopEnd=\"1\">" + notes + "</Clip></Clips>") +
        "<Scenes><Scene name=\"S\"><Lanes><ClipSlot track=\"t\"><Clip time=\"0\" duration=\"4\" loopStart=\"0\" "
        "loopEnd=\"1\">" +
        notes + "</Clip></ClipSlot></Lanes></Scene></Scenes>");
    const Track& t = *song.tracks.at(0);
    ASSERT_EQ(t.midiClips.size(), 1u);
    const MidiClip& unrolled = *t.midiClips[0];
    EXPECT_EQ(unrolled.start, 8);
    // In the arrangement 4 beats over a loop of 1 give four passes of two notes each. Index 6 is
    // therefore the first note of the fourth pass, at beat 3 of the clip.
    ASSERT_EQ(unrolled.notes.size(), 8u);
    EXPECT_EQ(unrolled.notes[0], (Note{0, 0.0001, 60, 1, 0, 64}));
    EXPECT_EQ(unrolled.notes[1], (Note{0.5, 0.25, 62, 127, 0, 0}));
    EXPECT_EQ(unrolled.notes[6].time, 3);
    const MidiClipPtr launched = t.slots.at(0).midi();
    ASSERT_NE(launched, nullptr);
    // A launcher clip keeps its loop as a flag instead, so its two notes are there once and are
    // not written out for its 4 beats.
    EXPECT_TRUE(launched->loop);
    EXPECT_EQ(launched->notes.size(), 2u);
}

// Playback that starts at or past the loop's end enters the loop; at the loop's end every note stops.
TEST(DAWprojectReader, LoopsPlayAsPlaybackMeetsThem) {
    // In the first row playback starts at the loop's end, 2, and so enters at beat 0 at once. In
    // the second it starts at 5, past a loop from 1 to 3, and enters at 1: the note at 2 sounds at
    // beat 1 of the clip and again 2 beats later. In the third a note from 0.5 to 1.5 is cut at
    // the loop's end, so half a beat is left in each of the four passes.
    const std::tuple<std::string, std::string, std::vector<std::pair<double, double>>> cases[] = {
        {"playStart=\"2\" loopStart=\"0\" loopEnd=\"2\"",
         "<Note time=\"0\" duration=\"1\" key=\"60\"/><Note time=\"1\" duration=\"1\" key=\"62\"/>",
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"playStart=\"5\" loopStart=\"1\" loopEnd=\"3\"",
         "<Note time=\"2\" duration=\"0.5\" key=\"60\"/>",
         {{1, 0.5}, {3, 0.5}}},
        {"loopStart=\"0\" loopEnd=\"1\"",
         "<Note time=\"0.5\" duration=\"1\" key=\"60\"/>",
         {{0.5, 0.5}, {1.5, 0.5}, {2.5, 0.5}, {3.5, 0.5}}},
    };
    Archive archive;
    for (const auto& [loop, notes, expected] : cases) {
        const Project song = archive.read(onNoteTrack("<Clips><Clip time=\"0\" duration=\"4\" " + loop + "><Notes>" +
                                                      notes + "</Notes></Clip></Clips>"));
        std::vector<std::pair<double, double>> played;
        for (const Note& note : song.tracks.at(0)->midiClips.at(0)->notes)
            played.emplace_back(note.time, note.duration);
        EXPECT_EQ(played, expected) << loop;
    }
}

// Content in seconds is timed through the tempo map, as the clip's own times are: at 120 bpm a second is two beats.
TEST(DAWprojectReader, ContentInSecondsComesInBeats) {
    const std::string fourNotes = "<Note time=\"0\" duration=\"0.5\" key=\"60\"/><Note time=\"1\" duration=\"0.5\" "
                                  "key=\"60\"/><Note time=\"2\" duration=\"0.5\" key=\"60\"/><Note time=\"3\" "
                                  "duration=\"0.5\" key=\"60\"/>";
    const std::vector<std::pair<double, double>> everyOtherBeat = {{0, 1}, {2, 1}, {4, 1}, {6, 1}};
    // 60 bpm for the first second, 120 after it.
    const std::string tempoChange =
        "<TempoAutomation><RealPoint time=\"0\" value=\"60\"/><RealPoint time=\"1\" value=\"120\"/>"
        "</TempoAutomation>";
    // The unit may stand on the clip or on its Notes. The third row gives no duration, so the clip
    // must become long enough for its content by itself. In the fourth, the loop from second 1 to
    // 2 is 2 beats long and fits twice into 4 beats. In the last, the clip starts at beat 1, which
    // is second 1; its note comes 2 seconds later at 120 bpm, so 4 beats on, at beat 5.
    const std::tuple<std::string, std::string, std::string, std::vector<std::pair<double, double>>> cases[] = {
        {"", "contentTimeUnit=\"seconds\" time=\"0\" duration=\"8\"", "<Notes>" + fourNotes + "</Notes>",
         everyOtherBeat},
        {"", "time=\"0\" duration=\"8\"", "<Notes timeUnit=\"seconds\">" + fourNotes + "</Notes>", everyOtherBeat},
        {"", "contentTimeUnit=\"seconds\" time=\"0\"", "<Notes>" + fourNotes + "</Notes>", everyOtherBeat},
        {"",
         "contentTimeUnit=\"seconds\" time=\"0\" duration=\"4\" playStart=\"1\" loopStart=\"1\" loopEnd=\"2\"",
         "<Notes><Note time=\"1\" duration=\"0.5\" key=\"60\"/></Notes>",
         {{0, 1}, {2, 1}}},
        {tempoChange,
         "contentTimeUnit=\"seconds\" time=\"1\" duration=\"8\"",
         "<Notes><Note time=\"2\" duration=\"0.5\" key=\"60\"/></Notes>",
         {{5, 1}}},
    };
    Archive archive;
    for (const auto& [tempo, clip, content, expected] : cases) {
        const std::string body = "<Structure>" + track("t", "notes") + "</Structure><Arrangement>" + tempo +
                                 "<Lanes timeUnit=\"beats\"><Lanes track=\"t\"><Clips><Clip " + clip + ">" + content +
                                 "</Clip></Clips></Lanes></Lanes></Arrangement>";
        const Project song = archive.read(body);
        const MidiClip& read = *song.tracks.at(0)->midiClips.at(0);
        std::vector<std::pair<double, double>> played;
        // Adding the clip's start gives beats of the song, so a row does not depend on where the
        // clip itself begins.
        for (const Note& note : read.notes) played.emplace_back(read.start + note.time, note.duration);
        // A wrong count has to stop the test here, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(played.size(), expected.size()) << clip << content;
        for (size_t i = 0; i < played.size(); ++i) {
            // Times that went from seconds to beats carry rounding errors, so they are compared
            // within a small distance and not for equality.
            EXPECT_NEAR(played[i].first, expected[i].first, 1e-9) << clip << content;
            EXPECT_NEAR(played[i].second, expected[i].second, 1e-9) << clip << content;
        }
    }

    // A clip's expression lane and the time signature's points count in seconds alike.
    const Project lanes = archive.read(
        "<Structure>" + track("t", "notes") +
        "</Structure><Arrangement><TimeSignatureAutomation timeUnit=\"seconds\"><TimeSignaturePoint time=\"2\" "
        "numerator=\"3\" denominator=\"4\"/></TimeSignatureAutomation><Lanes><Lanes track=\"t\"><Clips>"
        "<Clip time=\"0\" duration=\"8\" contentTimeUnit=\"seconds\"><Notes/><Points unit=\"normalized\">"
        "<Target expression=\"pitchBend\"/><RealPoint time=\"1\" value=\"1\"/></Points></Clip></Clips></Lanes>"
        "</Lanes></Arrangement>");
    // The point at second 2 falls on beat 4, and the transport's 4/4 fills the time before it.
    EXPECT_EQ(lanes.meter, (std::vector<MeterPoint>{{0, 4, 4}, {4, 3, 4}}));
    const MidiClip& bent = *lanes.tracks.at(0)->midiClips.at(0);
    ASSERT_EQ(bent.automation.size(), 1u);
    // Second 1 of the clip's content is beat 2, and the lane comes along with the clip instead of
    // being listed as lost.
    EXPECT_DOUBLE_EQ(bent.automation[0]->points.at(0).time, 2);
    EXPECT_THAT(lanes.lost, Not(Contains(HasSubstr("inside clips"))));
}

TEST(DAWprojectReader, NotesTheClipHidesAreLeftOut) {
    Archive archive;
    // The clip shows beats 2 to 4 of its content. The note at 1 still sounds at beat 2 but began
    // earlier, so it is left out whole and not cut at the front. The note at 3 is cut from 4 beats
    // to the 1 that is left, and the note at 4 starts just where the clip ends, so it is out.
    // Times are then counted from the play start: 2 becomes 0 and 3 becomes 1.
    const Project song = archive.read(
        onNoteTrack("<Clips><Clip time=\"4\" duration=\"2\" playStart=\"2\"><Notes>"
                    "<Note time=\"0\" duration=\"1\" key=\"60\"/><Note time=\"1\" duration=\"2\" key=\"62\"/>"
                    "<Note time=\"2\" duration=\"1\" key=\"64\"/><Note time=\"3\" duration=\"4\" key=\"65\"/>"
                    "<Note time=\"4\" duration=\"1\" key=\"67\"/></Notes></Clip></Clips>"));
    const MidiClip& clip = *song.tracks.at(0)->midiClips.at(0);
    EXPECT_EQ(clip.notes, (std::vector<Note>{{0, 1, 64, 102, 0, 64}, {1, 1, 65, 102, 0, 64}}));
}

// A clip that stops where its loop ends plays what it holds once, as it is read.
TEST(DAWprojectReader, OnlyAClipLongerThanItsLoopRepeatsWhatItHolds) {
    const auto container = [](const std::string& duration, const std::string& loopEnd) {
        return fmt::format(
            "<Clips><Clip time=\"0\" duration=\"{}\" loopStart=\"0\" loopEnd=\"{}\" name=\"box\"><Clips>"
            "<Clip time=\"0\" duration=\"2\"><Notes><Note time=\"0\" duration=\"1\" key=\"60\"/></Notes></Clip>"
            "</Clips></Clip></Clips>",
            duration, loopEnd);
    };
    // In the first row the clip and its loop end at the same fraction of a beat, which must not
    // add a second pass of almost no length. In the second the clip ends before its loop does.
    // Only the third, 8 beats over a loop of 4, repeats the inner clip.
    const std::tuple<std::string, std::string, size_t> cases[] = {
        {"8.00003433227539", "8.00003433227539", 1}, {"4", "8", 1}, {"8", "4", 2}};
    Archive archive;
    for (const auto& [duration, loopEnd, clips] : cases) {
        const Project song = archive.read(onNoteTrack(container(duration, loopEnd)));
        EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("played once")))) << duration << " " << loopEnd;
        EXPECT_EQ(song.tracks.at(0)->midiClips.size(), clips) << duration << " " << loopEnd;
    }
}

// 16 beats that loop beats 0 to 4 of 8 that the clip holds play those 4 beats four times.
TEST(DAWprojectReader, LoopedContainerClipsRepeatTheirNotesAndAudio) {
    std::string notes;
    for (int beat = 0; beat < 8; ++beat)
        notes += fmt::format("<Note time=\"{}\" duration=\"1\" key=\"{}\"/>", beat, 60 + beat);
    // The warps lay 4 seconds of audio over 8 beats, so the 4 beats of the loop use the seconds
    // from 0 to 2 of the file.
    const std::string audio =
        "<Warps contentTimeUnit=\"seconds\" timeUnit=\"beats\"><Audio channels=\"2\" duration=\"4\" "
        "sampleRate=\"48000\"><File path=\"audio/loop.wav\"/></Audio><Warp time=\"0\" contentTime=\"0\"/>"
        "<Warp time=\"8\" contentTime=\"4\"/></Warps>";
    // The same looped container is put around notes and around audio. It starts at beat 4 and its
    // inner clip is 8 beats long, twice the loop, so the second half of the content must not be
    // heard.
    const auto looped = [](const std::string& content) {
        return "<Clips><Clip time=\"4\" duration=\"16\" playStart=\"0\" loopStart=\"0\" loopEnd=\"4\" "
               "fadeTimeUnit=\"beats\" fadeInTime=\"0.5\" fadeOutTime=\"1\" name=\"box\"><Clips><Clip time=\"0\" "
               "duration=\"8\">" +
               content + "</Clip></Clips></Clip></Clips>";
    };
    Archive archive;
    const Project song = archive.read("<Structure>" + track("n", "notes") + track("a", "audio") + "</Structure>" +
                                          "<Arrangement><Lanes timeUnit=\"beats\"><Lanes track=\"n\">" +
                                          looped("<Notes>" + notes + "</Notes>") + "</Lanes><Lanes track=\"a\">" +
                                          looped(audio) + "</Lanes></Lanes></Arrangement>",
                                      {{"audio/loop.wav", "RIFF"}});
    EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("played once"))));
    // Without its file, the looped audio is missed once.
    std::string lost = audio;
    // The 14 is the length of "audio/loop.wav", so the whole path is replaced and the rest of the
    // content stays the same.
    lost.replace(lost.find("audio/loop.wav"), 14, "audio/gone.wav");
    const Project missing =
        archive.read("<Structure>" + track("a", "audio") + "</Structure>" + lanes("a", looped(lost)));
    // The loop would play the clip four times, but a missing file is one thing for the user to
    // mend: one warning and one entry to do.
    EXPECT_EQ(std::ranges::count(missing.warnings, "audio file for clip 'box' missing"), 1);
    EXPECT_EQ(missing.todo.size(), 1u);

    const std::vector<MidiClipPtr>& passes = song.tracks.at(0)->midiClips;
    ASSERT_EQ(passes.size(), 4u);
    for (size_t pass = 0; pass < passes.size(); ++pass) {
        // Passes follow each other without a gap, at beats 4, 8, 12 and 16, and each becomes a
        // clip of its own with its own start.
        EXPECT_EQ(passes[pass]->start, 4 + 4.0 * pass);
        EXPECT_EQ(passes[pass]->length, 4);
        std::vector<int> keys;
        for (const Note& note : passes[pass]->notes) keys.push_back(note.key);
        // Each pass begins again at beat 0 of the content, so the keys 64 to 67 of beats 4 to 7 do
        // not appear in any of them.
        EXPECT_EQ(keys, (std::vector<int>{60, 61, 62, 63})) << pass;
    }

    const std::vector<AudioClipPtr>& played = song.tracks.at(1)->audioClips;
    ASSERT_EQ(played.size(), 4u);
    for (size_t pass = 0; pass < played.size(); ++pass) {
        const AudioClip& clip = *played[pass];
        EXPECT_EQ(clip.start, 4 + 4.0 * pass);
        EXPECT_EQ(clip.length, 4);
        EXPECT_EQ(std::pair(clip.srcStart, clip.srcEnd.value_or(-1)), std::pair(0.0, 2.0)) << pass;
        // The clip's fades play where it starts and where it ends, not at the seams of its loop.
        EXPECT_EQ(std::pair(clip.fadeIn, clip.fadeOut), std::pair(pass == 0 ? 0.25 : 0.0, pass == 3 ? 0.5 : 0.0))
            << pass;
    }
}

TEST(DAWprojectReader, ExpressionLanesOfALoopedClipRepeatWithIt) {
    Archive archive;
    // The clip plays beats 1 to 3 of its content and then has one beat left, in which the loop
    // starts again. The note at 1 is therefore heard at beats 0 and 2. The lane has no point at
    // beat 1, so a value has to be worked out there: halfway from 0 to 127 is 63.5.
    const Project song = archive.read(
        onNoteTrack("<Clips><Clip time=\"0\" duration=\"3\" loopStart=\"1\" loopEnd=\"3\" playStart=\"1\"><Notes>"
                    "<Note time=\"1\" duration=\"1\" key=\"60\"/></Notes><Points unit=\"normalized\">"
                    "<Target expression=\"channelController\" controller=\"1\"/>"
                    "<RealPoint time=\"0\" value=\"0\" interpolation=\"linear\"/>"
                    "<RealPoint time=\"2\" value=\"1\" interpolation=\"linear\"/>"
                    "<RealPoint time=\"3\" value=\"0\" interpolation=\"linear\"/></Points></Clip></Clips>"));
    EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("played once"))));
    const MidiClip& clip = *song.tracks.at(0)->midiClips.at(0);
    ASSERT_EQ(clip.notes.size(), 2u);
    ASSERT_EQ(clip.automation.size(), 1u);
    // The third value of a point is its hold flag. At beat 2 there are two points: the pass ends
    // on 0, held, and the next begins at 63.5. Without the hold the lane would not be marked as
    // jumping between them. The order of the two matters, since they share one time.
    std::vector<std::tuple<double, double, bool>> points;
    for (const AutoPoint& point : clip.automation[0]->points) points.emplace_back(point.time, point.value, point.hold);
    // From beat 1 of the content to its loop's end, then from the loop's start again for the one beat left.
    EXPECT_EQ(points, (std::vector<std::tuple<double, double, bool>>{
                          {0, 63.5, false}, {1, 127, false}, {2, 0, true}, {2, 63.5, false}}));
}

TEST(DAWprojectReader, ReadsReferencedContentAndNamesWhatItCannotHold) {
    Archive archive;
    // The second clip names the Notes of the first by their id and holds none itself. The third
    // names an id that the document does not have, and the fourth holds a video. Only the first
    // two become clips.
    const Project song = archive.read(
        "<Structure>" + track("t", "notes audio") + "</Structure>" +
        lanes("t", "<Clips><Clip time=\"0\" duration=\"2\" name=\"first\"><Notes id=\"shared\">"
                   "<Note time=\"0\" duration=\"1\" key=\"60\"><Points><Target expression=\"pitchBend\"/>"
                   "<RealPoint time=\"0\" value=\"0.5\"/></Points></Note></Notes></Clip>"
                   "<Clip time=\"4\" duration=\"2\" name=\"again\" reference=\"shared\"/>"
                   "<Clip time=\"8\" duration=\"2\" name=\"lost\" reference=\"nowhere\"/>"
                   "<Clip time=\"10\" duration=\"2\"><Video channels=\"2\" sampleRate=\"48000\" duration=\"2\">"
                   "<File path=\"video/intro.mp4\"/></Video></Clip></Clips>"));
    const std::vector<MidiClipPtr>& clips = song.tracks.at(0)->midiClips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1]->start, 4);
    // Referenced content is read as if it stood in the clip, so the notes are equal while each
    // clip keeps its own start.
    EXPECT_EQ(clips[1]->notes, clips[0]->notes);
    EXPECT_THAT(song.warnings, Contains("clip 'lost': the content it names (nowhere) is not in the document"));
    EXPECT_THAT(song.lost, Contains("1 video clip and its video: intro.mp4"));
    // The document holds one note with a lane, but it is read for both clips that use it, so it
    // counts as two.
    EXPECT_THAT(song.lost, Contains(HasSubstr("the expression lanes inside 2 notes")));
}

// A container whose content is in seconds shows the second of its play start at its own start: the clips inside it
// count their seconds from there, through whatever tempo the song plays, in each pass of its loop and inside a
// container in beats too.
TEST(DAWprojectReader, ClipsInAContainerInSecondsCountFromItsStart) {
    const std::string dropTo60 =
        "<TempoAutomation><RealPoint time=\"0\" value=\"120\"/><RealPoint time=\"8\" value=\"60\"/>"
        "</TempoAutomation>";
    // Notes at the inner clip's beats 0 and 1.
    const auto container = [](const std::string& outer, const std::string& inner) {
        return "<Clip " + outer + " contentTimeUnit=\"seconds\" playStart=\"1\"><Clips><Clip " + inner +
               "><Notes><Note time=\"0\" duration=\"0.5\" key=\"60\"/><Note time=\"1\" duration=\"0.5\" "
               "key=\"62\"/></Notes></Clip></Clips></Clip>";
    };
    // At 120 bpm second 1 of the content sits at the container's start, so the inner clip of the
    // first row begins at beat 4. In the second row the container starts at second 1 of the song
    // and the inner clip 8 seconds later, at second 9. Beat 8 is reached at second 4, and the 5
    // seconds after it at 60 bpm lead to beat 13. In the third row a loop of one second is 2
    // beats, so two passes fill the 4 beats.
    const std::tuple<std::string, std::string, std::vector<double>> cases[] = {
        {"", container("time=\"4\" duration=\"8\"", "time=\"1\" duration=\"2\""), {4, 5}},
        {dropTo60, container("time=\"2\" duration=\"16\"", "time=\"9\" duration=\"2\""), {13, 14}},
        {"",
         container("time=\"4\" duration=\"4\" loopStart=\"1\" loopEnd=\"2\"", "time=\"1\" duration=\"1\""),
         {4, 5, 6, 7}},
        {dropTo60,
         "<Clip time=\"2\" duration=\"16\" playStart=\"1\"><Clips>" +
             container("time=\"5\" duration=\"8\"", "time=\"3\" duration=\"2\"") + "</Clips></Clip>",
         {9, 10}},
    };
    Archive archive;
    for (const auto& [tempo, clips, expected] : cases) {
        const Project song = archive.read("<Structure>" + track("t", "notes") + "</Structure><Arrangement>" + tempo +
                                          "<Lanes timeUnit=\"beats\"><Lanes track=\"t\"><Clips>" + clips +
                                          "</Clips></Lanes></Lanes></Arrangement>");
        std::vector<double> played;
        for (const MidiClipPtr& clip : song.tracks.at(0)->midiClips) {
            for (const Note& note : clip->notes) played.push_back(clip->start + note.time);
        }
        ASSERT_EQ(played.size(), expected.size()) << clips;
        for (size_t i = 0; i < played.size(); ++i) EXPECT_NEAR(played[i], expected[i], 1e-9) << clips;
    }
}

// Clips around clips, each inside a lane of the one around it, and one note in the middle.
std::string nestedClips(int levels) {
    std::string open, close;
    for (int level = 0; level < levels; ++level) {
        open += "<Clip time=\"1\" duration=\"64\"><Lanes><Clips>";
        close = "</Clips></Lanes></Clip>" + close;
    }
    return "<Clips>" + open +
           "<Clip time=\"1\" duration=\"2\"><Notes><Note time=\"0.5\" duration=\"1\" key=\"60\"/>"
           "</Notes></Clip>" +
           close + "</Clips>";
}

TEST(DAWprojectReader, NestedClipsAreReadOnceEachAtTheirOwnLevel) {
    Archive archive;
    const auto read = [&](int levels) { return archive.read(onNoteTrack(nestedClips(levels))); };
    const Project two = read(2);
    const std::vector<MidiClipPtr>& clips = two.tracks.at(0)->midiClips;
    ASSERT_EQ(clips.size(), 1u);
    // Two levels and the innermost clip add 1 beat each. The note's time stays 0.5, since it
    // counts from its own clip.
    EXPECT_EQ(clips[0]->start, 3);
    ASSERT_EQ(clips[0]->notes.size(), 1u);
    EXPECT_EQ(clips[0]->notes[0].time, 0.5);

    // If a level were read twice, the clips would double with each one; at 23 levels there is
    // still a single clip.
    EXPECT_EQ(read(23).tracks.at(0)->midiClips.size(), 1u);
    try {
        read(200);
        // This line is reached only if nothing was thrown. A plain call would let the test pass
        // when the limit on nesting is gone.
        ADD_FAILURE() << "nesting past the limit was read";
    } catch (const ConversionError& error) {
        EXPECT_THAT(error.what(), HasSubstr("levels"));
    }
}

TEST(DAWprojectReader, NotesAtOneTimeAndKeySortByVelocityBeforeChannel) {
    Archive archive;
    // The louder note comes first in the document and has the lower channel. Only an order by
    // velocity puts the note on channel 1 first, whereas an order by channel, or the order of the
    // document, would leave it second.
    const Project song = archive.read(
        onNoteTrack("<Clips><Clip time=\"0\" duration=\"1\"><Notes><Note time=\"0\" duration=\"1\" key=\"60\" "
                    "channel=\"0\" vel=\"0.9\"/><Note time=\"0\" duration=\"1\" key=\"60\" channel=\"1\" "
                    "vel=\"0.5\"/></Notes></Clip></Clips>"));
    const std::vector<Note>& notes = song.tracks.at(0)->midiClips.at(0)->notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].channel, 1);
    EXPECT_EQ(notes[1].channel, 0);
}

TEST(DAWprojectReader, NoteAttributesComeInAnyOrderAndBadOnesFallBack) {
    Archive archive;
    // Blanks around a number are passed over, so " 64 " is 64. A release that is no number falls
    // back to 64, as a missing one does. The element between the notes is skipped and must not end
    // the reading of those after it.
    const Project song = archive.read(
        onNoteTrack("<Clips><Clip time=\"0\" duration=\"4\"><Notes><Note key=\" 64 \" rel=\"x\" channel=\"2\" "
                    "vel=\"0.5\" duration=\" 2\" time=\"1 \"/><Other time=\"0\"/><Note time=\"3\" key=\"abc\" "
                    "duration=\"1\"/></Notes></Clip></Clips>"));
    const std::vector<Note>& notes = song.tracks.at(0)->midiClips.at(0)->notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (Note{1, 2, 64, 64, 2, 64}));
    // A key that is no number becomes 0 and the note stays. Without a velocity it gets 102, which
    // is 0.8 of 127, rounded.
    EXPECT_EQ(notes[1], (Note{3, 1, 0, 102, 0, 64}));
}

TEST(DAWprojectReader, ExpressionLanesAreScaledByTheirUnit) {
    const auto lane = [](const std::string& expression, const std::string& unit, const std::string& values) {
        std::string points;
        // The time goes up by one with each value, so no two points of the lane fall together and
        // their order is that of the text.
        double time = 0;
        for (const std::string& value : split(values, ' ')) {
            points += fmt::format("<RealPoint time=\"{}\" value=\"{}\" interpolation=\"linear\"/>", time++, value);
        }
        return fmt::format("<Points {}><Target expression=\"{}\" channel=\"0\" controller=\"7\"/>{}</Points>", unit,
                           expression, points);
    };
    // A normalized pitch bend has its centre at 0.5, which becomes 0, while one without a unit
    // runs from -1 to 1 with its centre at 0. A controller lane without a unit is scaled to 127 if
    // its values go up to 1 but taken as it stands if they go up to 64. A pressure of 200 percent
    // is held at 127.
    const std::tuple<std::string, std::string, std::string, std::vector<double>> cases[] = {
        {"pitchBend", "unit=\"normalized\"", "0.5 1", {0, 8191}},
        {"pitchBend", "", "-1 0.5", {-8192, 4096}},
        {"channelController", "", "0 1", {0, 127}},
        {"channelController", "", "0 64", {0, 64}},
        {"channelPressure", "unit=\"percent\"", "0 200", {0, 127}},
    };
    Archive archive;
    for (const auto& [expression, unit, values, expected] : cases) {
        // The lane lies directly on the track and not in a clip, so its points are looked for on
        // the channel.
        const Project song = archive.read(onNoteTrack(lane(expression, unit, values)));
        const auto& automation = song.tracks.at(0)->channel->automation;
        ASSERT_EQ(automation.size(), 1u) << expression << " " << values;
        std::vector<double> read;
        for (const AutoPoint& point : automation[0]->points) read.push_back(point.value);
        EXPECT_EQ(read, expected) << expression << " " << unit << " " << values;
    }
}

TEST(DAWprojectReader, DecibelLanesRampInDecibels) {
    const auto volume = [](const std::string& interpolation, const std::string& low) {
        return fmt::format("<Points unit=\"decibel\"><Target parameter=\"vol\"/><RealPoint time=\"0\" value=\"{}\" {}/>"
                           "<RealPoint time=\"4\" value=\"0\"/></Points>",
                           low, interpolation);
    };
    // The lane finds its target by the id "vol" of this Volume element; the two ids must stay the
    // same.
    const auto structure = "<Structure><Track id=\"t\" contentType=\"audio\"><Channel id=\"ct\"><Volume id=\"vol\" "
                           "value=\"0\" unit=\"decibel\"/></Channel></Track></Structure>";
    Archive archive;
    const auto pointsOf = [&](const std::string& lane) {
        return archive.read(structure + lanes("t", lane)).tracks.at(0)->channel->automation.at(0)->points;
    };
    // A straight line in decibels is a curve in gain, so the ramp is broken into short pieces.
    // From -12 to 0 dB there are 12 steps of 1 dB and so 13 points. A rise of 1.5 dB takes 2 steps
    // and 3 points, and a held value needs no points in between.
    EXPECT_EQ(pointsOf(volume("interpolation=\"linear\"", "-12")).size(), 13u);
    EXPECT_EQ(pointsOf(volume("", "-12")).size(), 2u);
    EXPECT_EQ(pointsOf(volume("interpolation=\"linear\"", "-1.5")).size(), 3u);
    // Minus infinity is a level that decibel lanes may hold; it has to become a gain of 0 and not
    // a failed number.
    EXPECT_EQ(pointsOf(volume("", "-inf")).front().value, 0);
}

TEST(DAWprojectReader, WhatCannotBeReadIsTold) {
    Archive archive;
    const Path outside = writeSineWav(archive.scratch() / "outside.wav");
    // One document gathers many faults so that the test shows they do not stop each other or the
    // reading. It has a clip whose file path is a folder, a plug-in whose state is not in the
    // archive, a launcher lane aimed at an unknown parameter, a slot that holds two clips, and a
    // slot for a track that does not exist. The two extension files add a number with a fraction,
    // which is refused, and a name below au_twins, which is not passed on.
    const Project song = archive.read(
        "<Structure><Track id=\"t\" contentType=\"audio notes\"><Channel id=\"ct\"><Devices>"
        "<Vst3Plugin deviceName=\"Lost\" id=\"d1\"><State path=\"plugins/none.vstpreset\"/></Vst3Plugin>"
        "</Devices></Channel></Track></Structure>" +
            lanes("t", fmt::format(
                           "<Clips><Clip time=\"0\" duration=\"1\" name=\"far\"><Audio><File path=\"{}\" "
                           "external=\"true\"/></Audio></Clip>"
                           "<Clip time=\"1\" duration=\"1\" name=\"near\"><Audio><File path=\"{}\" external=\"true\"/>"
                           "</Audio></Clip></Clips>",
                           archive.scratch().path().string(), outside.string())) +
            "<Scenes><Scene><Lanes><ClipSlot track=\"t\"><Clip time=\"0\" duration=\"1\"><Notes/><Points><Target "
            "parameter=\"none\"/><RealPoint time=\"0\" "
            "value=\"1\"/></Points></Clip></ClipSlot></Lanes></Scene>"
            "<Scene><Lanes><ClipSlot track=\"t\"><Clip time=\"0\" duration=\"4\"><Clips><Clip time=\"0\" "
            "duration=\"1\"><Notes/></Clip><Clip time=\"2\" duration=\"1\" name=\"last\"><Notes/></Clip></Clips></Clip>"
            "</ClipSlot></Lanes></Scene>"
            "<Scene><Lanes><ClipSlot track=\"gone\"><Clip time=\"0\" duration=\"1\"><Notes/></Clip></ClipSlot>"
            "</Lanes></Scene></Scenes>",
        {{"extensions/broken.json", "{\"a\": 0.5}"}, {"extensions/au_twins/x.json", "not read"}});
    const Track& t = *song.tracks.at(0);
    // A folder is no media file, however the document names it.
    ASSERT_EQ(t.audioClips.size(), 1u);
    EXPECT_EQ(t.audioClips[0]->file, outside);
    EXPECT_THAT(song.warnings, Contains("audio file for clip 'far' missing"));
    EXPECT_THAT(song.warnings,
                Contains(HasSubstr(
                    "1 plug-in state missing from the archive or unreadable: that plug-in opens at its defaults")));
    EXPECT_THAT(song.warnings,
                Contains("extensions/broken.json: not a readable extension (JSON without floats), ignored"));
    EXPECT_THAT(song.lost, Contains("1 automation lane inside clips"));
    EXPECT_FALSE(song.ext.contains("au_twins/x"));
    EXPECT_THAT(song.warnings, Contains(HasSubstr("1 launcher clip left out")));
    EXPECT_THAT(song.warnings, Contains("1 launcher clip on an unknown track skipped"));
    // The second scene's slot can hold one clip, and of the two inside its container the later one
    // is kept. The other is the launcher clip counted as left out above.
    EXPECT_EQ(t.slots.at(1).midi()->name, "last");
}

TEST(DAWprojectReader, RecordsPutBackOnlyWhatStillMatches) {
    // The devices d1 to d3 differ in what their records get wrong: d1 fits in full, d2 names a
    // state that is not there, and d3 has another deviceID than its record. The lane l1 has one
    // point, which the record for it does not match.
    const std::string structure =
        "<Structure><Track id=\"g\" contentType=\"tracks\"><Channel id=\"cg\"/>"
        "<Track id=\"p\" contentType=\"notes\"><Channel id=\"cp\"><Devices>"
        "<Vst3Plugin deviceID=\"CID\" deviceName=\"Twin\" id=\"d1\"><State path=\"plugins/d1.vstpreset\"/></Vst3Plugin>"
        "<Vst3Plugin deviceID=\"CID\" deviceName=\"Twin\" id=\"d2\"><State path=\"plugins/d1.vstpreset\"/></Vst3Plugin>"
        "<Vst3Plugin deviceID=\"OTHER\" deviceName=\"Twin\" id=\"d3\"/>"
        "<Compressor deviceName=\"Comp\" id=\"d4\"/><Device deviceName=\"Verb\" id=\"d5\"/>"
        "</Devices></Channel></Track></Track>" +
        track("t", "notes") + "</Structure>" +
        lanes("t", "<Points id=\"l1\" unit=\"normalized\"><Target expression=\"pitchBend\" channel=\"0\"/>"
                   "<RealPoint time=\"0\" value=\"0.5\"/></Points>");
    // This JSON text stops in the middle of the path of the state. Each use below adds the file's
    // name, the closing quote and, for d2, the automation, so the pieces give valid JSON only when
    // joined.
    const std::string twin = R"({"au_id":"aufx:Echo:Ecos","name":"Echo","vst3_id":"CID","state":"extensions/au_twins/)";
    Archive archive;
    const Project song = archive.read(
        structure,
        {{"plugins/d1.vstpreset", "vst3"},
         {"extensions/au_twins/d1-Echo.aupreset", "au state"},
         {"extensions/au_twins.json", R"({"devices":{"d1":)" + twin + R"(d1-Echo.aupreset"},"d2":)" + twin +
                                          R"(gone.aupreset","automation":[{"default":null,"param_id":"7",)"
                                          R"("points":[["0","0.5","linear"]]}]},"d3":)" +
                                          twin + R"(x"}},"version":1})"},
         {"extensions/stock_devices.json",
          R"({"devices":{"d4":{"kind":"gate","params":{},"source":""},"d5":{"kind":"reverb","params":{},"source":"s"}},)"
          R"("version":1})"},
         {"extensions/drum_pads.json",
          R"({"tracks":{"p":{"choke":0,"logic_index":0,"note":0,"play":60},"t":{"choke":0,"logic_index":0,"note":36,)"
          R"("play":60}},"version":1})"},
         {"extensions/lane_originals.json",
          R"({"lanes":{"l1":{"default":null,"n":2,"points":[]}},"lifted":{},"version":1})"},
         {"extensions/send_routes.json", R"([1])"},
         {"extensions/other.json", R"({"kept":true})"}});
    const std::vector<PluginPtr>& devices = song.tracks.at(0)->children.at(0)->channel->plugins;
    ASSERT_EQ(devices.size(), 5u);
    // The record fits the plug-in's id and its state is in the archive, so name, format and state
    // all change together to those of the Audio Unit.
    EXPECT_EQ(devices[0]->format, PluginFormat::au);
    EXPECT_EQ(devices[0]->name, "Echo");
    EXPECT_EQ(devices[0]->state, toBytes("au state"));
    EXPECT_EQ(devices[0]->stateExt, ".aupreset");
    // A kept state that cannot be read: the Audio Unit at its default settings, with its lanes.
    EXPECT_EQ(devices[1]->format, PluginFormat::au);
    EXPECT_EQ(devices[1]->state, std::nullopt);
    EXPECT_EQ(devices[1]->stateExt, "");
    EXPECT_THAT(song.warnings, Contains(HasSubstr("at its default settings (its kept state")));
    const auto& laneOwner = song.tracks.at(0)->children.at(0)->channel->automation;
    ASSERT_EQ(laneOwner.size(), 1u);
    // The record's lane belongs to the second plug-in. It has to point to the device now in the
    // list, even though that device came back without its state.
    EXPECT_EQ(laneOwner[0]->target.plugin.lock(), devices[1]);
    // The record names CID but the device in the document is OTHER, so it stays the VST3 plug-in
    // that it is.
    EXPECT_EQ(devices[2]->format, PluginFormat::vst3);
    // The document says Compressor and the record says gate, so the document wins. The plain
    // Device of d5 contradicts nothing, and its record supplies the kind.
    EXPECT_EQ(devices[3]->stock->kind, "compressor");
    EXPECT_EQ(devices[4]->stock->kind, "reverb");
    EXPECT_THAT(song.warnings, Contains("2 VST3 plug-ins restored as the Audio Units they were written for "
                                        "(extensions/au_twins.json, with 1 parameter automation lanes)"));
    EXPECT_FALSE(song.tracks.at(0)->children.at(0)->drumPad);
    EXPECT_FALSE(song.tracks.at(1)->drumPad);
    // The record was made for a lane of 2 points, and this one has 1. Putting back the recorded
    // points, an empty list, would have wiped the lane.
    EXPECT_EQ(song.tracks.at(1)->channel->automation.at(0)->points.size(), 1u);
    // Records that the reader knows do not stay in ext, whether they were used or not, and neither
    // does the one that holds a list instead of an object. Only the unknown one is kept.
    EXPECT_EQ(song.ext.size(), 1u);
    EXPECT_TRUE(song.ext.contains("other"));
}

TEST(DAWprojectReader, DamagedArchivesFail) {
    Archive archive;
    const Path notZip = archive.scratch().write("bad.dawproject", "not a zip");
    EXPECT_ANY_THROW(DAWprojectReader::read(notZip, archive.scratch().path()));
    const Path empty = archive.scratch() / "empty.dawproject";
    // The zip itself is sound and has its project.xml, but the text holds no root element, so this
    // failure comes from the document and not from the archive.
    ZipWriter zip(empty);
    zip.add("project.xml", asBytes("<?xml version=\"1.0\"?>"), true);
    zip.finish();
    EXPECT_ANY_THROW(DAWprojectReader::read(empty, archive.scratch().path()));
}

}  // namespace
}  // namespace trell
