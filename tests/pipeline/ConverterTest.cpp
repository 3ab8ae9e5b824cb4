/*
 * Runs whole conversions through Converter, from a file on disk to a file on disk, and checks the
 * result, its warnings and its to-do list. The inputs are written by the project's own writers or
 * put together by hand as zip archives and MIDI bytes, which allows values that a writer would not
 * produce. Several tests read the output back or convert it again, since what survives the way
 * through a format shows only in the next reading. Each test works in a scratch folder of its own,
 * so inputs and outputs of different tests do not meet.
 */
#include <fmt/core.h>
#include <sys/resource.h>

#include "audio/Wav.h"
#include "base/MediaBudget.h"
#include "files/ZipWriter.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "pipeline/Converter.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Grooveboxes.h"
#include "support/ModuleFiles.h"
#include "support/ResourceLimit.h"
#include "support/RichSong.h"
#include "support/Songs.h"
#include "support/Sounds.h"
#include "support/Testing.h"
#include "support/TrackerSongs.h"

namespace trell {
namespace {

// A DAWproject file with three filled launcher slots, and with one clip on the arrangement when asked.
Path launcherSong(const Scratch& folder, const char* name, bool withArrangement) {
    // The slot clips are two beats long and hold one note each, with keys 62, 63 and 64 for scenes
    // 0 to 2, while the arrangement clip uses key 60, so the two sources can be told apart.
    Project song;
    const TrackPtr track = addTrack(song, "Keys");
    if (withArrangement) addMidiClip(*track, 0, 4, {{0, 1, 60}});
    song.scenes = {{"Verse"}, {"Chorus"}, {"Bridge"}};
    for (int scene = 0; scene < 3; ++scene) {
        auto clip = std::make_shared<MidiClip>(0, 2);
        clip->notes = {{0, 1, 62 + scene}};
        track->slots.emplace(scene, Clip(clip));
    }
    // The writer works in this folder, which has to exist until write returns.
    const WorkFolder work;
    const Path path = folder / name;
    DAWprojectWriter::write(song, path, work.path(), {});
    return path;
}

// Where each note ends, and the files the samplers play, within the work folder.
std::pair<std::vector<double>, std::vector<Path>> playedOf(const Project& song, const Path& work) {
    std::pair<std::vector<double>, std::vector<Path>> played;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            // Ends are counted from the start of the song: a note at 1 that lasts 2 in a clip at 4
            // ends at 7.
            for (const Note& note : clip->notes) played.first.push_back(clip->start + note.time + note.duration);
        }
        for (const PluginPtr& plugin : track->channel->plugins) {
            // Two readings unpack to two different folders; relative to its own folder, the same
            // sample has the same path in both.
            if (plugin->sampler) played.second.push_back(plugin->sampler->file.lexically_relative(work));
        }
    }
    return played;
}

// A target that plays no audio leaves every sample packed, and the notes are the same: the lengths of one-shot
// samples, which end them, come from the samples' headers.
TEST(Converter, UnpacksNoSampleForATargetWithoutAudio) {
    const Scratch folder;
    Tracker::Song tracker = trackerSong({{0, "C-4 00"}});
    // Without a loop the sample stops by itself, so the end of the note depends on the sample's
    // length, which is what has to be found without unpacking.
    tracker.instruments[0].samples[0].loopMode = Tracker::LoopMode::off;
    const Path renoise = writeRenoiseSong(tracker, folder / "song.xrns");
    writeNewFile(folder / "song.xm", oneNoteXM());
    writeNewFile(folder / "song.mod", protrackerModule({{0, 0, 428, 1}}));
    const Path digitakt = writeOneSampleProject(folder / "song.dt2prj", "kick.wav", sampleWav());
    for (const Path& song : {renoise, folder / "song.xm", folder / "song.mod", digitakt}) {
        const Scratch played, unplayed;
        // Read before the MediaBudget below exists, since that object turns off the unpacking for
        // the readings made while it is alive. The first folder therefore has to hold files and
        // the second none.
        const Project heard = Converter::read(song, played.path());
        const MediaBudget media(false);
        const Project unheard = Converter::read(song, unplayed.path());
        EXPECT_THAT(filesBelow(played.path()), Not(IsEmpty())) << song;
        EXPECT_THAT(filesBelow(unplayed.path()), IsEmpty()) << song;
        // Both readings have to agree on note ends and on the sample paths, although the second
        // wrote none of those files.
        EXPECT_EQ(playedOf(heard, played.path()), playedOf(unheard, unplayed.path())) << song;
    }
}

// A plan names samples and plays none: like a conversion to MIDI, it writes none of them out.
TEST(Converter, PlansUnpackNoMedia) {
    const Scratch folder;
    // The sample holds 4 MiB, four times what the limit below allows for one file, so a plan that
    // unpacks it fails with an error.
    const Bytes wav = wavFile({44100, 2, 16}, Bytes(4 << 20));
    const Path renoise = writeRenoiseSong(trackerSong({{0, "C-4 00"}}), folder / "song.xrns",
                                          [&](size_t, size_t) { return std::pair("wav", wav); });
    // Set only after the song is written, because the limit holds for the whole process and would
    // apply to writing the song as well.
    const ResourceLimit limit(RLIMIT_FSIZE, 1 << 20);
    for (const DAWFormat target : {DAWFormat::ableton, DAWFormat::logic}) {
        Converter::Plans plans;
        EXPECT_EQ(errorOf([&] { plans = Converter::plans(renoise, target); }), "no error") << rawValue(target);
        // The plan still has to name its instrument; without this check an empty plan would pass
        // too.
        EXPECT_THAT(plans.instruments, SizeIs(1)) << rawValue(target);
        EXPECT_EQ(errorOf([&] { Converter::fxPlan(renoise, target); }), "no error") << rawValue(target);
    }
}

TEST(Converter, NotesTheLauncherClipsThatATargetCannotHold) {
    const Scratch folder;
    const Path mixed = launcherSong(folder, "mixed.dawproject", true);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"out.mid", {"3 clip-launcher clips (the arrangement is used; MIDI file has no clip launcher)"}},
        {"out.reason", {"3 clip-launcher clips (the arrangement is used; Reason song has no clip launcher)"}},
        {"out.als", {}},
        {"out.dawproject", {}},
    };
    for (const auto& [output, expected] : cases) {
        const ConversionResult result = Converter::convert(mixed, folder / output);
        // Counts the items on the launcher whatever their wording, so that for .als and
        // .dawproject, which expect none, a differently worded item fails as well.
        const auto notes = std::ranges::count_if(
            result.notCarried, [](const std::string& item) { return item.find("clip-launcher") != std::string::npos; });
        EXPECT_EQ(notes, std::ssize(expected)) << output;
        for (const std::string& note : expected) EXPECT_THAT(result.notCarried, Contains(note)) << output;
    }

    // Without an arrangement the scenes are played onto the timeline instead, and nothing is lost.
    const ConversionResult laidOut =
        Converter::convert(launcherSong(folder, "scenes.dawproject", false), folder / "scenes.mid");
    EXPECT_THAT(laidOut.notCarried, Not(Contains(HasSubstr("clip-launcher"))));
    // The three clips are two beats long but the timeline comes to 12 beats, so each scene takes
    // four.
    EXPECT_EQ(laidOut.stats.at("midi_clips"), 3);
    EXPECT_THAT(laidOut.warnings, Contains("Session view laid out on the timeline: 3 scenes, 12 beats"));
}

// A media file whose name no file system holds is taken under a shorter name, by every writer.
TEST(Converter, ShortensAMediaNameNoFileSystemHolds) {
    const Scratch folder;
    const Path wav = writeSineWav(folder / "tone.wav", 1, 440, 44100);
    std::string name;
    // "é" is two bytes in UTF-8, so 150 of them exceed the 255 bytes that common file systems
    // allow for one name.
    for (int i = 0; i < 150; ++i) name += "\u00e9";  // 300 bytes
    const Path song = folder / "long.dawproject";
    {
        // The block closes the archive before the conversion opens it.
        ZipWriter zip(song);
        zip.add("project.xml",
                asBytes("<?xml version=\"1.0\"?><Project version=\"1.0\"><Structure><Track id=\"a\" name=\"Voice\" "
                        "contentType=\"audio\"><Channel id=\"ca\"/></Track></Structure><Arrangement><Lanes "
                        "timeUnit=\"beats\"><Lanes track=\"a\"><Clips><Clip time=\"0\" duration=\"2\"><Audio "
                        "sampleRate=\"44100\" channels=\"1\" duration=\"1\"><File path=\"audio/" +
                        name + ".wav\"/></Audio></Clip></Clips></Lanes></Lanes></Arrangement></Project>"),
                true);
        // The long name exists only inside the archive; the sound comes from a file with a short
        // name, because one with the long name could not be created on disk.
        zip.addFile("audio/" + name + ".wav", wav, false);
        zip.finish();
    }
    for (const char* output : {"out.logicx", "out.dawproject", "out.reason"}) {
        SCOPED_TRACE(output);
        ConversionResult result;
        EXPECT_EQ(errorOf([&] { result = Converter::convert(song, folder / output); }), "no error");
        EXPECT_TRUE(pathExists(folder / output));
        // Writers count audio under different names. operator[] gives 0 for a count that is
        // absent, so the sum works for each of them.
        EXPECT_GE(result.written["audio_regions"] + result.written["audio_clips"], 1);
    }
}

// A song whose tempo would stop time reaches no writer so: its recording is cut and placed at the tempo read instead.
TEST(Converter, ReadsATempoOfNothingAsATempoEveryWriterCanTake) {
    const Scratch folder;
    const Path wav = writeSineWav(folder / "tone.wav", 6, 440, 44100);
    const Path song = folder / "still.dawproject";
    {
        // The zero stands in two places, as the song's own tempo and as the first point of the
        // tempo lane. Each has its own warning, and the second point, 90 at beat 8, has to
        // survive.
        ZipWriter zip(song);
        zip.add("project.xml",
                asBytes("<?xml version=\"1.0\"?><Project version=\"1.0\"><Transport><Tempo value=\"0\" id=\"t\"/>"
                        "</Transport><Structure><Track id=\"a\" name=\"Guitar\" contentType=\"audio\">"
                        "<Channel id=\"ca\"/></Track></Structure><Arrangement><TempoAutomation>"
                        "<RealPoint time=\"0\" value=\"0\"/><RealPoint time=\"8\" value=\"90\"/></TempoAutomation>"
                        "<Lanes timeUnit=\"beats\"><Lanes track=\"a\"><Clips><Clip time=\"4\" duration=\"8\">"
                        "<Audio sampleRate=\"44100\" channels=\"1\" duration=\"6\"><File path=\"audio/tone.wav\"/>"
                        "</Audio></Clip></Clips></Lanes></Lanes></Arrangement></Project>"),
                true);
        zip.addFile("audio/tone.wav", wav, false);
        zip.finish();
    }
    for (const char* output : {"out.reason", "out.dawproject"}) {
        SCOPED_TRACE(output);
        const ConversionResult result = Converter::convert(song, folder / output);
        EXPECT_THAT(result.warnings, Contains("the song's tempo is 0 bpm: read as 120 bpm"));
        EXPECT_THAT(
            result.warnings,
            Contains("the tempo lane holds 1 point at 0 bpm or below or above 60000000 bpm, which is passed over"));
        EXPECT_GE(result.written.at("audio_clips"), 1);
    }
    const WorkFolder work;
    // Reads what the last pass of the loop wrote. The start has the tempo 120 that replaced the
    // zero, the lane's point at 0 has not come back, and the change to 90 at beat 8 is kept.
    const Project back = DAWprojectReader::read(folder / "out.dawproject", work.path());
    EXPECT_EQ(back.tempo, (std::vector<TempoPoint>{{0, 120}, {8, 90}}));
}

// A damaged file's notes that no instrument can play are left out and counted, not written back or made up.
TEST(Converter, LeavesOutMalformedNotesOfEveryReader) {
    const Scratch folder;
    const Path song = folder / "damaged.dawproject";
    {
        ZipWriter zip(song);
        // Of the five notes four are malformed, each in one way: key -1, duration -1, key 200, and
        // channel 16, where MIDI channels counted from 0 end at 15. Only the last note, key 64,
        // can be played.
        zip.add("project.xml",
                asBytes("<?xml version=\"1.0\"?><Project version=\"1.0\"><Structure><Track id=\"t\" name=\"Keys\" "
                        "contentType=\"notes\"><Channel id=\"ct\"/></Track></Structure><Arrangement><Lanes><Lanes "
                        "track=\"t\"><Clips><Clip time=\"0\" duration=\"4\"><Notes><Note time=\"0\" duration=\"1\" "
                        "key=\"-1\"/><Note time=\"1\" duration=\"-1\" key=\"60\"/><Note time=\"2\" duration=\"1\" "
                        "key=\"200\"/><Note time=\"3\" duration=\"1\" key=\"62\" channel=\"16\"/><Note time=\"3\" "
                        "duration=\"1\" key=\"64\"/></Notes></Clip></Clips></Lanes></Lanes></Arrangement></Project>"),
                true);
        zip.finish();
    }
    for (const char* output : {"out.mid", "out.dawproject"}) {
        SCOPED_TRACE(output);
        const ConversionResult result = Converter::convert(song, folder / output);
        EXPECT_THAT(result.warnings, Contains("4 malformed notes left out (a key, velocity or MIDI channel out of "
                                              "range, or a time that is not a number)"));
        // The good note of the same clip stays, so one bad note does not cost the clip.
        EXPECT_EQ(result.written.at("notes"), 1);
    }
}

// A file of the right name that holds something else is refused, not read as a song with nothing in it.
TEST(Converter, RefusesASongFileThatHoldsAnotherKindOfDocument) {
    const Scratch folder;
    const auto zipped = [&](const char* name, const char* entry, std::string_view document) {
        ZipWriter zip(folder / name);
        zip.add(entry, asBytes(document), true);
        zip.finish();
        return folder / name;
    };
    // A valid MIDI header that promises two tracks, followed by 200 bytes that hold no track. They
    // come from a formula and not from a random source, so each run tests the same file.
    Bytes noise = fromHex("4d546864 00000006 0001 0002 0060").value();
    for (int i = 0; i < 200; ++i) noise.push_back(static_cast<uint8_t>(i * 37 % 251));
    const std::pair<Path, std::string> cases[] = {
        {zipped("set.dawproject", "project.xml", "<?xml version=\"1.0\"?><Ableton><LiveSet/></Ableton>"),
         "not a DAWproject document: its root is `<Ableton>`"},
        {zipped("page.dawproject", "project.xml", "<html/>"), "not a DAWproject document: its root is `<html>`"},
        {zipped("page.xrns", "Song.xml", "<html/>"), "not a Renoise song document: its root is `<html>`"},
        {folder.write("noise.mid", noise), "not a Standard MIDI File: no readable track"},
    };
    for (const auto& [song, message] : cases) {
        SCOPED_TRACE(song.filename());
        // The two files called "page" share this output name, which does no harm because neither
        // conversion may write it.
        const Path output = folder / (song.stem().string() + "-out.mid");
        try {
            Converter::convert(song, output);
            // Reached only when convert did not throw; without it, a file that converts would pass
            // the test.
            ADD_FAILURE() << "converted";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.message(), message);
            EXPECT_TRUE(error.refused());
        }
        // A refusal must not leave a started output file behind.
        EXPECT_FALSE(pathExists(output));
    }
}

// A pitch-bend range that a MIDI track sets crosses to a MIDI file; a target that keeps none on a track says so once,
// as what its writer leaves out, with a to-do that stands for it. The default range asks for nothing.
TEST(Converter, NamesTheBendRangeATargetCannotHold) {
    const Scratch folder;
    // A one-track MIDI file with 96 ticks a beat. Controllers 101 and 100, both 0, select the
    // pitch-bend range, and controller 6 sets it to the given semitones; a one-beat note follows.
    // The track length, 1d or 29 bytes, is fixed, so the number has to stay two hex digits long.
    const auto file = [&](int semitones) {
        return folder.write(fmt::format("bend{}.mid", semitones),
                            fromHex(fmt::format("4d546864 00000006 0000 0001 0060  4d54726b 0000001d  00 ff 03 04 "
                                                "4c656164  00 b0 65 00  00 64 00  00 06 {:02x}  00 90 3c 40  60 3c 00 "
                                                "00 ff 2f 00",
                                                semitones))
                                .value());
    };
    const std::string said = "the pitch-bend range of 12 semitones that 1 track sets in its MIDI is not written "
                             "(DAWproject has no pitch-bend range on a track; its bends play over the range of the "
                             "instrument that plays them): Lead";
    const Path wide = file(12);
    const ConversionResult toDAWproject = Converter::convert(wide, folder / "out.dawproject");
    // The loss is told as a warning and not a second time under notCarried.
    EXPECT_THAT(toDAWproject.notCarried, IsEmpty());
    EXPECT_THAT(toDAWproject.warnings, ElementsAre(said));
    // The to-do list marks the warning as covered and shows what to do instead, so the sentence
    // itself must not stand in the to-do text again.
    EXPECT_THAT(toDAWproject.todoCovered, Contains(said));
    EXPECT_THAT(toDAWproject.todoText, HasSubstr("Set the instrument's pitch-bend range to 12 semitones."));
    EXPECT_THAT(toDAWproject.todoText, Not(HasSubstr("the pitch-bend range of 12")));
    EXPECT_THAT(Converter::convert(wide, folder / "out.mid").warnings, IsEmpty());

    // Two semitones is the range that instruments start with, so leaving it out changes nothing
    // that is heard.
    const ConversionResult byDefault = Converter::convert(file(2), folder / "default.dawproject");
    EXPECT_THAT(byDefault.warnings, IsEmpty());
    EXPECT_THAT(byDefault.todo, IsEmpty());
}

// A song's key reaches the targets that hold one; the others say it is left out.
TEST(Converter, SaysWhereTheSongsKeyIsNotWritten) {
    const Scratch folder;
    // The key signature event ff 59 holds fe, which is -2 or two flats, and 01 for minor: G minor.
    const Path song = folder.write("key.mid", fromHex("4d546864 00000006 0000 0001 0060  4d54726b 00000011"
                                                      "00 ff 59 02 fe 01  00 90 3c 40  60 3c 00  00 ff 2f 00")
                                                  .value());
    EXPECT_THAT(Converter::convert(song, folder / "out.dawproject").warnings,
                ElementsAre("the song's key, G minor, is not written (of the targets, Logic Pro and MIDI file hold a "
                            "song's key)"));
    EXPECT_THAT(Converter::convert(song, folder / "out.mid").warnings, IsEmpty());
}

// Names in any script cross Logic and come back as they were.
TEST(Converter, NamesInAnyScriptCrossLogic) {
    // The drum sign lies beyond U+FFFF: it takes four bytes in UTF-8 and two units in UTF-16, so
    // code that counts one unit per character would cut it.
    const std::vector<std::string> names{"ベースライン", "钢琴和弦", "Größere Übergänge", "Drums \U0001F941"};
    Project song;
    for (const std::string& name : names) {
        const TrackPtr track = addTrack(song, name);
        // The clip name differs from the track name, so a clip that merely takes over the name of
        // its track does not pass.
        addMidiClip(*track, 0, 4, {{0, 1, 60}})->name = name + " A";
    }
    for (size_t i = 0; i < names.size(); ++i) song.markers.push_back({double(i), names[i]});
    const Scratch folder;
    const WorkFolder work;
    DAWprojectWriter::write(song, folder / "names.dawproject", work.path(), {});
    Converter::convert(folder / "names.dawproject", folder / "names.logicx");
    const ConversionResult result = Converter::convert(folder / "names.logicx", folder / "back.dawproject");
    // A name that had to be changed would be reported with "written as", so this fails even if the
    // altered name looked right.
    EXPECT_THAT(result.warnings, Not(Contains(HasSubstr("written as"))));
    const Project back = DAWprojectReader::read(folder / "back.dawproject", work.path());
    std::vector<std::string> tracks, clips, markers;
    for (const TrackPtr& track : back.tracks) {
        tracks.push_back(track->name);
        for (const MidiClipPtr& clip : track->midiClips) clips.push_back(clip->name);
    }
    for (const Marker& marker : back.markers) markers.push_back(marker.name);
    // Tracks and clips are compared without regard to order. The markers lie at beats 0 to 3 and
    // have to come back in that order.
    EXPECT_THAT(tracks, testing::UnorderedElementsAreArray(names));
    EXPECT_THAT(clips,
                testing::UnorderedElementsAre(names[0] + " A", names[1] + " A", names[2] + " A", names[3] + " A"));
    EXPECT_EQ(markers, names);
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

// The to-do list tells of a tracker's arpeggio once, as the written file holds it.
TEST(Converter, TellsOfATrackersArpeggioOnceInEveryTarget) {
    const Scratch folder;
    const Path song = writeRenoiseSong(trackerSong({{0, "C-4 00 | 0A37"}, {4, "OFF"}}), folder / "arpeggio.xrns");
    for (const auto& [extension, played] : {std::pair("als", true), std::pair("dawproject", false),
                                            std::pair("mid", false), std::pair("reason", false)}) {
        SCOPED_TRACE(extension);
        const ConversionResult result = Converter::convert(song, folder / fmt::format("out.{}", extension));
        std::vector<std::string> problems;
        for (const Todo::Row& row : result.todo) {
            // Other entries of the song do not count here; exactly one of the kind midi_fx may be
            // left, although several steps of the conversion know of the arpeggio.
            if (row.at("kind") == "midi_fx") problems.push_back(row.at("problem"));
        }
        ASSERT_THAT(problems, SizeIs(1));
        // In Live the device is in the file, so the text says what was written; for the others it
        // asks the user to add one.
        EXPECT_THAT(problems[0], HasSubstr(played ? "with an Arpeggiator (" : "; add an Arpeggiator ("));
    }
}

// A file that no decoder takes costs its clip alone, whichever writer decodes it, and the loss names the file.
TEST(Writers, NameTheAudioFileTheyCannotDecode) {
    const Scratch folder;
    // The length 16 is needed because the text starts with zero bytes, at which a plain C string
    // would end. It is split after \x18 because the f of "ftyp" is a hex digit and would otherwise
    // be read as part of the escape.
    const Path m4a = folder.write("Vocal take.m4a", std::string("\0\0\0\x18"
                                                                "ftypM4A junk",
                                                                16));
    const Path aif = folder.write("Snare.aif", "FORM but nothing after it");
    const std::pair<DAWFormat, Path> cases[] = {
        {DAWFormat::logic, m4a}, {DAWFormat::logic, aif}, {DAWFormat::dawproject, m4a}, {DAWFormat::dawproject, aif}};
    for (const auto& [format, file] : cases) {
        const FormatRow& row = formatRow(format);
        // A format may have no writer, and its cases are passed over then.
        if (!row.write) continue;
        Project song;
        addTrack(song, "Voice", TrackKind::audio)->audioClips.push_back(std::make_shared<AudioClip>(0, 4, file));
        const WorkFolder work;
        const Path output = folder / ("out-" + fileStem(file) + "." + std::string(row.extensions.front()));
        EXPECT_EQ(errorOf([&] { row.write({song, output, work.path(), {}}); }), "no error") << output;
        EXPECT_TRUE(pathExists(output)) << output;
        // The writer notes the loss in the song it was given, so the name is looked for there
        // after the call.
        EXPECT_THAT(song.lost, Contains(HasSubstr(fileName(file)))) << output;
    }
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

// Through Logic and back, what the first conversion keeps stays as it is: the second and third generation of a song
// are the same song, the pan law and every pass of the road included.
TEST(Converter, LaterLogicGenerationsAreTheSameSong) {
    const Scratch folder;
    const WorkFolder work;
    // The media has to stay in the scratch folder for the whole test, since the first file is
    // written from it.
    Project rich = richSong(folder / "media");
    // A mono audio track that is panned: Logic pans it by another law than its stereo tracks.
    for (const TrackPtr& track : rich.allTracks())
        if (track->channel->audioChannels == 1) track->channel->pan = -0.4;
    DAWprojectWriter::write(rich, folder / "rich.dawproject", work.path(), {});
    Path source = folder / "rich.dawproject";
    std::vector<std::string> texts;
    for (int generation = 1; generation <= 3; ++generation) {
        // Each generation gets a folder of its own, so that the file keeps the same name
        // throughout and the name cannot make the songs differ.
        const Path output = folder / std::to_string(generation) / "Song.logicx";
        Converter::convert(source, output);
        texts.push_back(songText(Converter::read(output, work.path())));
        // The next pass starts from the file just written, so losses would add up from one
        // generation to the next.
        source = output;
    }
    // Generations 2 and 3 are compared. The first is left out, because what Logic cannot hold may
    // still drop out or change shape in that step.
    EXPECT_EQ(texts[1], texts[2]);
}

}  // namespace
}  // namespace trell

namespace trell {
namespace {

// What a one-sample sampler plays by crosses Logic and comes back: its ranges, its bend range and a one-shot loop.
TEST(Converter, SamplersCrossLogicWithTheirRangesBendAndLoop) {
    const Scratch folder;
    const WorkFolder work;
    const Path wav = writeSineWav(folder / "media/Bell.wav");
    Project song;
    const TrackPtr track = addTrack(song, "Bell");
    // Key 40 lies within the sampler's range of 36 to 48, so the track has a note that its sampler
    // plays.
    addMidiClip(*track, 0, 4, {{0, 1, 40}});
    auto sampler = std::make_shared<Sampler>(wav);
    // Values away from the ends of the MIDI range, so that a range lost on the way, and read back
    // as the full one, is noticed.
    sampler->keyLo = 36, sampler->keyHi = 48, sampler->velLo = 20, sampler->velHi = 100;
    sampler->bendRange = 7;
    // Not gated and looped at once: neither flag follows from the other, so both have to be
    // carried.
    sampler->gated = false, sampler->loop = true, sampler->loopStart = 0.25;
    addPlugin(*track->channel, "Sampler", PluginRole::instrument)->sampler = sampler;
    DAWprojectWriter::write(song, folder / "bell.dawproject", work.path(), {});
    Converter::convert(folder / "bell.dawproject", folder / "bell.logicx");
    Converter::convert(folder / "bell.logicx", folder / "back.dawproject");
    const Project back = DAWprojectReader::read(folder / "back.dawproject", work.path());
    ASSERT_EQ(back.tracks.size(), 1u);
    const auto& plugins = back.tracks[0]->channel->plugins;
    // Stops the test here unless there is exactly one plugin with a sampler, because the next line
    // dereferences it.
    ASSERT_TRUE(plugins.size() == 1 && plugins[0]->sampler);
    const Sampler& read = *plugins[0]->sampler;
    EXPECT_EQ(std::tie(read.keyLo, read.keyHi, read.velLo, read.velHi), std::tuple(36, 48, 20, 100));
    EXPECT_EQ(read.bendRange, 7);
    EXPECT_EQ(std::tie(read.gated, read.loop), std::tuple(false, true));
    // The loop start is compared with a tolerance, as it may be rounded on its way through the two
    // formats; the ranges and flags above have to be exact.
    EXPECT_NEAR(read.loopStart, 0.25, 1e-3);
}

}  // namespace
}  // namespace trell
