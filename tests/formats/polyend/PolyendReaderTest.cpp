/*
 * Checks the reader of Polyend projects, first on whole folders written to disk and then stage by
 * stage. The stages build on one another: parseProject, parsePattern and loadInstruments read the
 * files, timeline lays the playlist out as timed steps, walk turns those steps into notes, and
 * planSamples decides which sample parts those notes need and may give them new keys. What cannot
 * be carried over is gathered on the way in a Facts object, which the tests read next to the
 * result. Times are in beats, with a plain step of 0.25 beats divided into 48 ticks.
 */
#include <fmt/core.h>

#include <bit>
#include <fstream>

#include "base/ByteWriter.h"
#include "formats/polyend/PolyendReader.h"
#include "formats/polyend/format/Tables.h"
#include "formats/polyend/read/Instruments.h"
#include "formats/polyend/read/Plans.h"
#include "formats/polyend/read/ProjectFile.h"
#include "formats/polyend/read/Timeline.h"
#include "formats/polyend/read/Walk.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Grooveboxes.h"
#include "support/Program.h"
#include "support/Testing.h"
#include "support/TrackerSongs.h"

namespace trell {
namespace {

using namespace PolyendReader;

// Gives 16-bit mono samples, low byte first, so the result has twice as many bytes as frames. The
// value climbs from -15000 to 14400 in 50 frames and starts again, well inside the 16-bit range.
Bytes tone(int frames) {
    Bytes pcm;
    for (int i = 0; i < frames; ++i) {
        const int value = (i % 50) * 600 - 15000;
        pcm.push_back(static_cast<uint8_t>(value & 0xFF));
        pcm.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    }
    return pcm;
}

// Two patterns with a kick and a swung, rolled hi-hat, a missing third pattern, and a sliced loop on track 2.
PolyendProject demoProject(const Path& folder) {
    // The cells name effects by their number in the format: .at and .av are one effect and its
    // value.
    PolyendProject project(folder / "Demo");
    PolyendPattern first;
    first.steps[{0, 0}] = {.note = 48, .inst = 0};
    first.steps[{0, 4}] = {.note = 48, .inst = 0, .at = 17, .av = 75};  // swing from here on
    // The note-off four steps later leaves 4 * 48 = 192 ticks, room for 12 strikes.
    first.steps[{1, 8}] = {.note = 60, .inst = 1, .at = 3, .av = 3};    // a roll every 16 ticks
    first.steps[{1, 12}] = {.note = -2};
    PolyendPattern second;
    second.length = 8;
    // Effect 25 picks the slice by its value: 0 here and 1 two steps later, so both slices of the
    // loop are used and each needs a sample.
    second.steps[{2, 0}] = {.note = 60, .inst = 2, .at = 25, .av = 0};
    second.steps[{2, 2}] = {.note = 60, .inst = 2, .at = 25, .av = 1};
    // The playlist names pattern 3, which is never written.
    project.project(19, 120, {1, 2, 3})
        .pattern(1, first)
        .pattern(2, second)
        .pti("1 Kick.pti", {.audio = tone(1000)})
        .mti(1, {.fileName = "hat.wav"}, sampleWav())
        .pti("03 Loop.pti", {.mode = 4, .slices = {0, 32768}, .audio = tone(2000)});
    return project;
}

TEST(PolyendReader, ConvertsAFolderGivenAnyWay) {
    const Scratch folder;
    const PolyendProject project = demoProject(folder.path());
    const Path dir = project.folder();
    // Gives each way of naming the project its own output file, so a file left by one run cannot
    // pass for the result of the next.
    int n = 0;
    for (const std::string& input : {dir.string(), dir.string() + "/", (dir / "project.mt").string()}) {
        const Path output = folder / fmt::format("out{}.mid", n++);
        const auto run = runTrell({input, output.string()});
        EXPECT_EQ(run.exitCode, 0) << input << run.err;
        EXPECT_TRUE(isRegularFile(output)) << input;
    }

    const Scratch work;
    const Project song = PolyendReader::read(dir / "project.mt", work.path());
    EXPECT_EQ(song.name, "Demo");
    // With a slash at the end the last part of the path is empty, yet the name must still be the
    // folder's.
    EXPECT_EQ(PolyendReader::read(dir.string() + "/", Path()).name, "Demo");
    EXPECT_EQ(song.sourceApp, "Polyend Tracker project (version 19)");
    EXPECT_THAT(song.warnings, Contains("pattern 3 has no file: it plays empty (32 steps)"));
    EXPECT_EQ(song.ext.at("polyend")["playlist"].json(), "[1,2,3]");

    std::map<std::string, std::vector<double>> starts;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            // Note times count from the start of their clip, so that is added to get places in the
            // song.
            for (const Note& note : clip->notes) starts[track->name].push_back(clip->start + note.time);
        }
    }
    // Steps 0 to 3 are straight; the swing of 75 then lengthens every even step of the song to 0.3125 beats.
    ASSERT_THAT(starts["Track 1"], SizeIs(2));
    // Four straight steps of 0.25 put the second kick, at step 4, on beat 1. Its own swing must
    // not move it.
    EXPECT_DOUBLE_EQ(starts["Track 1"][1], 1.0);
    // The roll strikes at step 8 and every 16 ticks after, until the note-off at step 12.
    EXPECT_GE(starts["Track 2"].size(), 10u);
    const auto sampled = work.names();
    EXPECT_THAT(sampled, ElementsAre("polyend_samples"));
    // Two slices are written as two files of their own, and the third instrument's full recording
    // is not written besides.
    EXPECT_THAT(listFolder(work / "polyend_samples"), SizeIs(4));  // kick, hat, and two slices of the loop
}

// Before version 11 a project sends MIDI instrument n on channel n.
TEST(PolyendReader, PlaysMIDIInstrumentsOnTheirChannel) {
    const Scratch folder;
    PolyendPattern pattern;
    // Numbers 0 to 47 are samples and MIDI instruments follow from 48, so 49 is MIDI instrument 1,
    // counted from 0.
    pattern.steps[{0, 0}] = {.note = 60, .inst = 49};
    PolyendProject project(folder / "Midi");
    project.project(10, 120, {1}).pattern(1, pattern);
    const Project song = PolyendReader::read(project.folder(), Path());
    std::vector<int> channels;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) {
            for (const Note& note : clip->notes) channels.push_back(note.channel);
        }
    }
    EXPECT_THAT(channels, ElementsAre(1));
    ASSERT_THAT(song.todo, Not(IsEmpty()));
    // Channels count from 0 inside the program and from 1 in texts, so the 1 above is reported as
    // channel 2.
    EXPECT_THAT(song.todo[0]->problem, StartsWith("the notes go to an External Instrument on MIDI channel 2"));
}

TEST(PolyendReader, ReadsProjectFilesOfEveryVersion) {
    // A file of 16 bytes ends long before most of its fields. Each missing one takes its default,
    // which is how short files of early versions remain readable.
    Bytes bytes(16, 0);
    bytes[0] = 'M';
    bytes[1] = 'T';
    bytes[8] = 4;
    const Proj old = parseProject(bytes);
    EXPECT_EQ(std::tuple(old.tempo, old.trackNames[7], old.midiNames[0], old.rootNote, old.maxTracks),
              std::tuple(130.0, "Track 8", "MIDI 1", 24, 16));
    EXPECT_EQ(old.trackVolume[0], 86);
    EXPECT_EQ(old.midi[5].channel, 5);
    // The same bytes under version 11 give channel 0: from then on the channel is no longer taken
    // from the instrument's number.
    bytes[8] = 11;
    EXPECT_EQ(parseProject(bytes).midi[5].channel, 0);

    Bytes modern(2100, 0);
    modern[0] = 'M';
    modern[1] = 'T';
    // Writes the version, the tempo as a float with its low byte first, and the track code into
    // the shared bytes. Each call sets all three anew, so the order of the calls does not matter.
    const auto tempoOf = [&](float tempo, int version, int trackCode) {
        modern[8] = static_cast<uint8_t>(version);
        const auto bits = std::bit_cast<uint32_t>(tempo);
        for (int i = 0; i < 4; ++i) modern[448 + i] = static_cast<uint8_t>(bits >> (8 * i));
        modern[2061] = static_cast<uint8_t>(trackCode);
        return parseProject(modern);
    };
    // A tempo outside the range falls back to 130 and is not clamped to the nearest end: 3.5 and
    // 1200 both give 130, while 4 is kept.
    EXPECT_EQ(tempoOf(3.5f, 18, 0).tempo, 130);
    EXPECT_EQ(tempoOf(1200, 18, 0).tempo, 130);
    EXPECT_EQ(tempoOf(4, 18, 0).tempo, 4);
    // Track code 1 means 8 tracks from version 18 on; under version 17 the same byte is ignored
    // and 16 remain.
    EXPECT_EQ(tempoOf(1000, 18, 1).maxTracks, 8);
    EXPECT_EQ(tempoOf(1000, 17, 1).maxTracks, 16);

    // Nearly all bytes are 1, so entries never run out, and the list must stop at 255.
    Bytes playlist(300, 1);
    playlist[0] = 'M';
    playlist[1] = 'T';
    playlist[2] = playlist[3] = 0;
    EXPECT_THAT(parseProject(playlist).playlist, SizeIs(255));
    EXPECT_EQ(errorOf([] { parseProject(toBytes("MX\0\0............")); }),
              "not a Polyend project (project.mt has no MT header)");
    // These zeros have no MT header either, so the message shows that the size is checked before
    // the content.
    EXPECT_EQ(errorOf([] { parseProject(Bytes(projectFileBytes + 1, 0)); }), "project.mt is too large");
}

// A pattern file is judged by its version, its size field and its real length together. The result
// is empty for a file that does not fit, and the caller must look before using it.
TEST(PolyendReader, TellsWellFormedPatternFilesFromOthers) {
    const Scratch folder;
    const Proj project;
    const Slots slots(48);
    // Writes a good pattern file and then spoils it: cut takes bytes off the end, and sizeField,
    // unless 0, replaces the size at bytes 12 and 13, low byte first.
    const auto parsed = [&](int version, int cut, int sizeField = 0) {
        PolyendProject files(folder / std::to_string(version) / std::to_string(cut));
        files.pattern(1, {.version = version, .length = 12});
        Bytes bytes = readFile(files.folder() / "patterns/pattern_01.mtp");
        if (sizeField) {
            bytes[12] = static_cast<uint8_t>(sizeField & 0xFF);
            bytes[13] = static_cast<uint8_t>(sizeField >> 8);
        }
        bytes.resize(bytes.size() - cut);
        return parsePattern(bytes, project, slots);
    };
    ASSERT_TRUE(parsed(8, 0));
    EXPECT_EQ(parsed(8, 0)->length, 12);
    // Version 5 may lack its last 4 bytes, but version 6 may not.
    EXPECT_TRUE(parsed(5, 4));
    EXPECT_FALSE(parsed(6, 4));
    EXPECT_FALSE(parsed(8, 0, 12336));  // a size of six-byte steps
}

TEST(PolyendReader, LaysTheSongOutWithSwingTempoAndBreaks) {
    Proj project;
    project.playlist = {1, 2};
    project.tempo = 120;
    // emptyTrack fills all 16 tracks, so the lines below can set single steps without resizing
    // anything.
    Pat pattern{.length = 4, .tracks = std::vector(16, emptyTrack())};
    pattern.tracks[0][1] = {.at = 17, .av = 90};  // acts as 75
    // The tempo effect holds half the tempo: 60 asks for 120, which the project has already, so it
    // must add no second point.
    pattern.tracks[3][2] = {.bt = 15, .bv = 60};
    Pat broken = pattern;
    broken.tracks[5][0] = {.at = 13};
    // The break on track 5 takes effect with that track's trackMute at 0, and ends pattern 2 after
    // its first step.
    project.trackMute[5] = 0;
    const Time time = timeline(project, {{1, pattern}, {2, broken}});
    std::vector<double> durations;
    for (const SongStep& step : time.steps) durations.push_back(step.dur);
    // The first step comes before the swing. From step 1 on, odd steps last 0.1875 and even ones
    // 0.3125 beats, a pair still making 0.5. The count runs on into the second pattern, whose
    // first step is number 4 and so a long one.
    EXPECT_THAT(durations, ElementsAre(0.25, 0.25 * 0.75, 0.25 * 1.25, 0.25 * 0.75, 0.25 * 1.25));
    EXPECT_EQ(time.tempo, (std::vector<TempoPoint>{{0, 120}}));  // the tempo effect asks for what there is
    ASSERT_THAT(time.slots, SizeIs(2));
    EXPECT_EQ(time.slots[1].end - time.slots[1].start, 0.25 * 1.25);

    // With a value of 2 the same effect stops the song. Steps 0 to 2 are played, and neither step
    // 3 nor the second pattern follows.
    pattern.tracks[3][2] = {.bt = 15, .bv = 2};  // stops the song after this step
    const Time stopped = timeline(project, {{1, pattern}, {2, pattern}});
    EXPECT_TRUE(stopped.stopped);
    EXPECT_THAT(stopped.steps, SizeIs(3));
}

// Four notes are written, but two survive: the one with an unknown instrument and the sample on a
// MIDI track are left out and counted in the facts instead.
TEST(PolyendReader, WalksStepsIntoNotes) {
    Proj project;
    project.playlist = {1};
    project.tempo = 120;
    Pat pattern{.length = 16, .tracks = std::vector(16, emptyTrack())};
    pattern.tracks[0][0] = {.note = 60, .inst = 0, .at = 20, .av = 100};  // a gate of 47 ticks
    pattern.tracks[0][2] = {.note = 62, .inst = 0, .mm = 100};            // a step late
    pattern.tracks[0][6] = {.note = 64, .inst = 70};                      // no such instrument
    pattern.tracks[8][0] = {.note = 60, .inst = 0};                       // a sample on a MIDI track
    const Patterns patterns{{1, pattern}};
    const Time time = timeline(project, patterns);
    Facts facts;
    // The 48 slots are empty, so the walk needs no sample to make a note. The notes refer to
    // instruments by number alone.
    const WalkResult walked = walk(project, patterns, Slots(48), time, facts);
    ASSERT_THAT(walked.notes, SizeIs(2));
    // The gate ends the first note at tick 47 of its step's 48, well before the next note would
    // cut it off. The second was written on step 2 and is one step late, so it starts at 3 * 0.25
    // = 0.75.
    EXPECT_DOUBLE_EQ(walked.notes[0].end, 0.25 * 47 / 48);
    EXPECT_DOUBLE_EQ(walked.notes[1].start, 0.75);
    EXPECT_EQ(walked.notes[1].end, time.end);  // open until the song ends
    EXPECT_EQ(walked.notes[0].level, levelOf(50));
    EXPECT_EQ(facts.badInstIndex, 1);
    // Tracks are named from 0 in this key, so "8" is the ninth, the first of the MIDI tracks.
    EXPECT_EQ(facts.keyed.at({"8", "sample on MIDI track"}), 1);
    EXPECT_EQ(imapClamped(0, 0, 100, 0, 47), 0);
}

TEST(PolyendReader, StopsRollsAtTheirCap) {
    Proj project;
    // The pattern plays 100 times, which is 100 * 128 * 48 = 614400 ticks. A roll every 3 ticks
    // would strike some 204800 times.
    project.playlist = std::vector<int>(100, 1);
    Pat pattern{.length = 128, .tracks = std::vector(16, emptyTrack())};
    pattern.tracks[0][0] = {.note = 60, .inst = 0, .at = 3, .av = 8};  // a roll every 3 ticks
    const Patterns patterns{{1, pattern}};
    const Time time = timeline(project, patterns);
    Facts facts;
    const WalkResult walked = walk(project, patterns, Slots(48), time, facts);
    EXPECT_TRUE(facts.rollCapped);
    // The cap counts repeats and not the notes that start a roll. One such note per playing of the
    // pattern adds up to 100 more.
    EXPECT_LE(std::ssize(walked.notes), mostRollRepeats + 100);
}

TEST(PolyendReader, PlansSlicesOnKeys) {
    Slots slots(48);
    Slot sliced{.audio = Audio{}};
    sliced.inst.mode = 4;
    sliced.inst.sliceCount = 8;
    slots[0] = sliced;
    // Makes one note and one meta entry for each pair of slice and key; the two lists must stay in
    // step, as they are matched by position. planSamples changes the notes' keys in place, so the
    // keys are collected after it. The mode is set on each call because the slot is shared.
    const auto plan = [&](std::vector<std::pair<std::optional<int>, int>> played, int mode = 4) {
        slots[0]->inst.mode = mode;
        Tracker::PlayedNotes notes;
        std::vector<Meta> meta;
        for (const auto& [slice, key] : played) {
            notes.push_back({.start = 0, .key = key, .inst = 0, .level = 1, .track = 0});
            meta.push_back({slice, key, 0});
        }
        Facts facts;
        const SamplePlans plans = planSamples(slots, notes, meta, facts);
        std::vector<int> keys;
        for (const auto& note : notes) keys.push_back(note.key);
        return std::pair(plans.at(0), keys);
    };
    // When one slice alone is used, that slice becomes the sample, and the notes can keep their
    // different keys to play it at different pitches.
    EXPECT_EQ(std::get<Plan::OneSlice>(plan({{3, 60}, {3, 62}}).first).k, 3);
    const auto [twoSlices, keys] = plan({{0, 60}, {2, 60}});
    // Several slices, each at one pitch, go on keys from 24 by their number, so slices 0 and 2 are
    // on 24 and 26 and key 25 stays free.
    EXPECT_THAT(keys, ElementsAre(24, 26));
    EXPECT_THAT(std::get<Plan::SliceKeys>(twoSlices).entries, SizeIs(2));
    // If slices are also played at different pitches, each pair of slice and key needs a key to
    // itself, and four pairs fill 24 to 27 in order.
    EXPECT_THAT(plan({{0, 60}, {0, 62}, {1, 60}, {1, 62}}).second, ElementsAre(24, 25, 26, 27));
    // In mode 5 the key itself picks the slice. Eight slices take keys 24 to 31, so 20 is raised
    // to 24 and 60 lowered to 31.
    EXPECT_THAT(plan({{std::nullopt, 30}, {std::nullopt, 20}, {std::nullopt, 60}}, 5).second, ElementsAre(30, 24, 31));

    Inst inst;
    inst.sliceCount = 2;
    // Slice positions are parts of 65535, and with as many frames they are frame numbers. The end
    // of slice 0 would be 20000, before its start, so it is raised to 40000. The last slice has no
    // follower and runs to the end of the sample.
    inst.slices[0] = 40000;
    inst.slices[1] = 20000;
    EXPECT_EQ(sliceBounds(inst, 0, 65535).end, 40000);  // out of order: empty
    EXPECT_EQ(sliceBounds(inst, 1, 65535).end, 65535);
}

// A mono 16-bit WAV file at 44.1 kHz of so many frames, whose samples take no room on the disk.
void writeSparseWav(const Path& path, int64_t frames) {
    ByteWriter header;
    // The header is 44 bytes: the RIFF size is the file's length less 8, or 36 plus the data. Both
    // sizes have 32 bits, which the lengths used below fit.
    header.putText("RIFF").put<uint32_t>(static_cast<uint32_t>(36 + 2 * frames)).putText("WAVEfmt ");
    header.put<uint32_t>(16).put<uint16_t>(1).put<uint16_t>(1).put<uint32_t>(44100).put<uint32_t>(88200);
    header.put<uint16_t>(2).put<uint16_t>(16).putText("data").put<uint32_t>(static_cast<uint32_t>(2 * frames));
    writeNewFile(path, header.take());
    // Growing the file fills it with zeros, so it matches the sizes in its header though the
    // header alone was written.
    std::filesystem::resize_file(path, 44 + 2 * frames);
}

// Of a sample longer than is read of one, what is read plays and the song says what is left out; a file longer than
// the reading takes does not end before its stated length.
TEST(PolyendReader, SaysWhatIsLeftOutOfALongSample) {
    const Scratch folder;
    PolyendProject project(folder / "P");
    project.project(19, 120, {}).mti(0, {.fileName = "long.wav"}).mti(1, {.fileName = "longer.wav"});
    createFolders(project.folder() / "samples");
    // This sample is just 1000 frames over the limit, while the next is far over it. mti counts
    // from 0 and the file names from 1.
    writeSparseWav(project.folder() / "samples/instr01.wav", mostSampleFrames + 1000);
    writeSparseWav(project.folder() / "samples/instr02.wav", 150'000'000);

    Facts facts;
    const Slots slots = loadInstruments(project.folder(), facts);
    ASSERT_TRUE(slots[0] && slots[0]->audio && slots[1] && slots[1]->audio);
    EXPECT_EQ(slots[0]->audio->pcm.size(), 2 * mostSampleFrames);
    // Both files are as long as their headers say. Counting them as cut short would blame the file
    // for what the reader left out.
    EXPECT_THAT(facts.cutWav, IsEmpty());
    EXPECT_THAT(facts.longSamples, ElementsAre(std::pair("instr01.wav", int64_t{1000}),
                                               std::pair("instr02.wav", 150'000'000 - mostSampleFrames)));

    // A stereo .pti keeps all of its left samples before its right ones: each channel is read from its own start.
    const int64_t frames = mostSampleFrames + 8;
    Bytes wide = polyendInstrument({.audio = Bytes(4, 0)});
    // Takes off the four bytes of audio again, so what is left is the header alone and its length
    // is where the audio begins.
    wide.resize(wide.size() - 4);
    const auto header = static_cast<int64_t>(wide.size());
    // Bytes 60 to 63 hold the number of frames for one channel, low byte first.
    for (int i = 0; i < 4; ++i) wide[60 + i] = static_cast<uint8_t>(frames >> (8 * i));
    const Path pti = project.folder() / "instruments/03 Wide.pti";
    writeNewFile(pti, wide);
    // Two channels of two bytes take 4 bytes a frame. The file must have this length before the
    // marks are written into it.
    std::filesystem::resize_file(pti, header + 4 * frames);
    std::fstream file(pti, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(header) << "LL";
    // The right channel starts after 2 * frames bytes. A reader that stopped at the limit and then
    // read on from there would find zeros in place of "RR".
    file.seekp(header + 2 * frames) << "RR";
    file.close();
    const Slots again = loadInstruments(project.folder(), facts);
    ASSERT_TRUE(again[2] && again[2]->audio);
    EXPECT_EQ(again[2]->audio->ch, 2);
    // In memory the channels alternate, so the first frame is the left mark followed by the right
    // one.
    EXPECT_EQ(asText(ByteView(again[2]->audio->pcm).first(4)), "LLRR");
    EXPECT_EQ(again[2]->audio->framesLeftOut, 8);
}

TEST(PolyendReader, ReadsInstrumentFiles) {
    const Scratch folder;
    PolyendProject project(folder / "P");
    Bytes wav = sampleWav();
    project.project(19, 120, {})
        .pti("01 Kick.pti", {.pan = 300, .audio = tone(100)})
        .pti("1 Snare.pti", {.audio = tone(100)})
        .pti("49 Pad.pti", {.audio = tone(100)})
        .pti("2Bass.pti", {.audio = tone(100)})
        .mti(2, {.fileName = "lead.wav", .volume = 60}, wav)
        .mti(3, {.fileName = "cut.wav"}, Bytes(wav.begin(), wav.end() - 101));
    // Of the four names one remains: "1 Snare.pti" asks for the slot that "01 Kick.pti" has, 49
    // lies beyond the 48 slots, and "2Bass.pti" has no space after its number.
    const std::map<int, Path> ptis = ptiList(project.folder() / "instruments");
    ASSERT_THAT(ptis, SizeIs(1));
    EXPECT_EQ(ptis.at(0).filename(), "01 Kick.pti");

    Facts facts;
    const Slots slots = loadInstruments(project.folder(), facts);
    ASSERT_TRUE(slots[0] && slots[2]);
    // The pan of 300 is held to 100, and 100 frames of tone are 200 bytes.
    EXPECT_EQ(std::tuple(slots[0]->name, slots[0]->inst.pan, slots[0]->audio->pcm.size()),
              std::tuple("Kick", 100, 200u));
    // An .mti instrument is named after the file it was made from and not after instr03.wav.
    EXPECT_EQ(slots[2]->name, "lead");
    EXPECT_TRUE(slots[2]->audio);
    ASSERT_TRUE(slots[3] && slots[3]->audio);
    EXPECT_EQ(slots[3]->audio->pcm.size(), wav.size() - 44 - 102) << "whole frames of a file cut short";
    EXPECT_THAT(facts.cutWav, ElementsAre("instr04.wav"));

    PolyendInstrument shortBody{.version = 8};
    Bytes refused = polyendInstrument(shortBody);
    // The size field and the file's length agree on 368, yet version 8 refuses that size: agreeing
    // with each other is not enough.
    refused[12] = 368 & 0xFF;
    refused[13] = 368 >> 8;
    refused.resize(16 + 368);
    EXPECT_FALSE(parseInstrument(refused));
    Bytes mixed = polyendInstrument({});
    // One changed byte in a file that is otherwise good is enough to have it refused.
    mixed[9] = 8;
    EXPECT_FALSE(parseInstrument(mixed));
}

}  // namespace
}  // namespace trell
