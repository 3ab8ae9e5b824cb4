/*
 * Checks the Elektron reader on projects made in memory. An image is filled with patterns, sounds
 * and songs, packed with its samples into a project file in a scratch folder, and read back as a
 * song. One shared image serves the tests of layout, packing, damage and sample choice, so a
 * change to it moves the expected numbers in several of them. Other tests hand small values
 * straight to the steps inside the reader: payload decoding, pattern timing, sampler mapping and
 * sample extraction. One test runs the whole program on a project to see its report and the data
 * kept in the output.
 */
#include <fmt/core.h>

#include <set>

#include "base/Limits.h"
#include "files/ZipReader.h"
#include "formats/elektron/ElektronReader.h"
#include "formats/elektron/read/Container.h"
#include "formats/elektron/read/Samplers.h"
#include "formats/elektron/read/Timing.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"
#include "support/Bombs.h"
#include "support/Grooveboxes.h"
#include "support/Program.h"
#include "support/Testing.h"
#include "support/TrackerSongs.h"

namespace trell {
namespace {

using Device = ElektronImage::Device;
using namespace ElektronReader;

// Tempo is stored in 120ths of a BPM, so 120 BPM is 14400.
constexpr int tempo120 = 120 * 120;
constexpr int oneShot = 0;
// Parameter values are stored with eight fractional bits: 64 becomes 16384, or 0x4000. Digits
// finer than 1/256 are cut off.
constexpr int param(double value) { return static_cast<int>(value * 256); }

// Two patterns and a song that plays the first twice and the second once, faster.
ElektronImage digitaktSong() {
    ElektronImage image(Device::digitaktII);
    image.setProjectTempo(tempo120);
    image.setMeta(0, {.name = "INTRO", .masterLength = 16});
    image.setMeta(1, {.name = "DROP", .masterLength = 8, .swing = 60});
    for (int track = 0; track < 16; ++track) {
        image.setTrackDefaults(0, track, 60, 100, 14, 16);
        image.setTrackDefaults(1, track, 60, 100, 14, 16);
    }
    image.setTrig(0, 0, 0);
    image.setNote(0, 0, 0, 36, 110, 14, 0, 0);
    image.setTrig(0, 0, 8);
    image.setNote(0, 0, 8, 60, 90, 30, 0, 1);  // a chord: root 60, then a fifth
    // Later notes of a chord are offsets from the root with 64 as zero: 71 is 7 semitones up, so a
    // root of 60 gives 67. The velocity 0xFF means none of its own, and the track's 100 is used.
    image.setNote(0, 0, 8, 71, 0xFF, 30, 0, 2);
    image.setTrig(0, 8, 4);  // a MIDI track
    image.setTrig(1, 0, 0);
    // Two locked steps of one parameter: the reader reports 2 parameter locks but one lock lane.
    image.setLock(0, 0, 44, 0, {{0, 0x4000}, {8, 0x5000}});
    // The 7 is the hash by which the sample is found in the manifest, and slot 1 is the one that
    // both sounds name. Without this link track 1 would have no kick.
    image.setSampleSlot(1, 0x100, 7, 1016);
    image.setSound(0, 0,
                   {.name = "SOUND 1",
                    .machine = oneShot,
                    .params = {{33, param(64)}, {34, param(3)}, {40, param(120)}, {58, param(127)}, {65, param(64)}},
                    .slot = 1});
    image.setSound(1, 0,
                   {.name = "SOUND 1",
                    .machine = oneShot,
                    .params = {{33, param(64)}, {34, param(3)}, {40, param(120)}, {58, param(127)}, {65, param(64)}},
                    .slot = 1});
    image.setLevel(0, 0, 100);
    image.setLevel(1, 0, 80);
    image.setMidiMask(0, 1 << 8);
    image.setMidiMask(1, 1 << 8);
    // The first row plays pattern 0 twice. The second brings its own tempo of 130 BPM, which is
    // where the tempo change at beat 8 comes from.
    image.setSong(1, "MAIN",
                  {{.pattern = 0, .repeats = 2, .label = 2}, {.pattern = 1, .tempoRaw = 130 * 120, .swing = 60}});
    return image;
}

ElektronFile withKick() {
    return {.samples = {{"Samples/kick.wav", sampleWav()}},
            .samplesManifest = R"([{"Hash":"7","FileSize":1000,"FileName":"Samples/kick.wav"}])"};
}

// A project can bundle far more than its tracks play.
TEST(ElektronReader, UnpacksOnlyTheSamplesThatATrackPlays) {
    const Scratch folder;
    ElektronFile file = withKick();
    // Listed in the manifest under hash 8, which no sample slot of the image refers to, so it must
    // stay in the archive.
    file.samples.emplace_back("Samples/unused.wav", sampleWav());
    file.samplesManifest = R"([{"Hash":"7","FileSize":1000,"FileName":"Samples/kick.wav"},)"
                           R"({"Hash":"8","FileSize":1000,"FileName":"Samples/unused.wav"}])";
    const Path project = writeElektronProject(folder / "Beat.dt2prj", digitaktSong().bytes(), file);
    const Project song = ElektronReader::read(project, folder.path());
    EXPECT_THAT(listFolder(folder / "elektron_samples"), ElementsAre(folder / "elektron_samples/kick.wav"));
    EXPECT_EQ(song.tracks[0]->channel->plugins.at(0)->sampler->file, folder / "elektron_samples/kick.wav");
}

// Follows one song through the reader. Both passes of the first pattern share one clip of 8 beats,
// with the notes of the second pass 4 beats later. Step 8 falls on beat 2, as four steps make a
// beat. Level 100 becomes a volume of 1.0 and level 80 becomes 0.8, held from the start of each
// section.
TEST(ElektronReader, LaysADigitaktSongOut) {
    const Scratch folder;
    ElektronImage image = digitaktSong();
    const Path file = writeElektronProject(folder / "Beat.dt2prj", image.bytes(), withKick());
    const Project song = ElektronReader::read(file, folder.path());

    EXPECT_EQ(song.name, "MY PROJECT");
    EXPECT_EQ(song.sourceApp, "Elektron Digitakt II (OS 1.10)");
    ASSERT_THAT(song.tracks, SizeIs(16));
    EXPECT_EQ(song.tracks[0]->name, "T1 kick");
    EXPECT_EQ(song.tracks[2]->name, "T3");
    EXPECT_EQ(song.tracks[8]->name, "T9 MIDI");
    EXPECT_EQ(song.tracks[8]->kind, TrackKind::midi);
    EXPECT_EQ(song.tracks[0]->comment, "Digitakt II track 1, ONESHOT, sample kick.wav");

    // Pattern A01 twice (16 steps, 4 beats each pass), then A02 once: 8 steps.
    const auto& clips = song.tracks[0]->midiClips;
    ASSERT_THAT(clips, SizeIs(2));
    EXPECT_EQ(clips[0]->name, "A01 INTRO");
    EXPECT_EQ(std::pair(clips[0]->start, clips[0]->length), std::pair(0.0, 8.0));
    EXPECT_EQ(std::pair(clips[1]->start, clips[1]->length), std::pair(8.0, 2.0));
    std::vector<std::pair<double, int>> notes;
    for (const Note& note : clips[0]->notes) notes.emplace_back(note.time, note.key);
    EXPECT_THAT(notes, ElementsAre(std::pair(0.0, 36), std::pair(2.0, 60), std::pair(2.0, 67), std::pair(4.0, 36),
                                   std::pair(6.0, 60), std::pair(6.0, 67)));
    EXPECT_EQ(clips[0]->notes[1].duration, 0.5);  // length code 30 is two steps
    EXPECT_EQ(clips[0]->notes[2].velocity, 100);  // the track's default

    EXPECT_EQ(song.tempo, (std::vector<TempoPoint>{{0, 120}, {8, 130}}));
    EXPECT_EQ(song.markers, (std::vector<Marker>{{0, "A01 INTRO (INTRO)"}, {8, "A02 DROP"}}));
    const auto& lanes = song.tracks[0]->channel->automation;
    ASSERT_THAT(lanes, SizeIs(1));
    EXPECT_EQ(lanes[0]->points, (std::vector<AutoPoint>{{0, 1.0, true}, {8, 0.8, true}}));

    const Sampler& sampler = *song.tracks[0]->channel->plugins.at(0)->sampler;
    EXPECT_EQ(sampler.file, folder / "elektron_samples/kick.wav");
    EXPECT_EQ(std::tuple(sampler.start, sampler.end, sampler.loop, sampler.reverse),
              std::tuple(0.0, 1.0, false, false));
    EXPECT_TRUE(sampler.gated);  // hold at its top keeps the note
    EXPECT_THAT(song.lost, Contains("2 parameter locks (not applied to the samplers): FLTR FREQ 2"));
    EXPECT_THAT(song.lost, Contains("swing (notes stay on the straight grid): A02 60 %"));
    EXPECT_THAT(song.warnings, Contains(StartsWith("tempo: the pattern and song row tempos are used (130 BPM)")));
    EXPECT_THAT(song.warnings, Contains(StartsWith("Digitakt II samplers on 1 tracks (T1)")));

    const ExtValue& ext = song.ext.at("elektron");
    EXPECT_EQ(ext["schema"].stringValue(), "tavrin.elektron/1");
    EXPECT_EQ(ext["summary"].json(),
              R"({"kits":2,"patterns":2,"plock_lanes":1,"sample_pool":1,"songs":1,"sound_pool":0,"trigs":4})");
    // A step at normal speed is 144 ticks, so two passes of 16 steps put the second section at
    // tick 4608.
    EXPECT_EQ(ext["arrangement"]["sections"].elements().at(1)["start_tick"].intValue(), 2 * 16 * 144);
}

TEST(ElektronReader, ReadsAChainWithMatchesAsOneOfLiterals) {
    const Scratch folder;
    ElektronImage image = digitaktSong();
    ElektronFile packed = withKick();
    packed.packed = true;
    const Path literal = writeElektronProject(folder / "a.dt2prj", image.bytes(), withKick());
    const Path matched = writeElektronProject(folder / "b.dt2prj", image.bytes(), packed);
    // Makes sure that the packed payload really uses matches: it must be under a quarter of the
    // literal one. Otherwise both files could take the same path through the decoder and the
    // comparison below would show nothing.
    ASSERT_LT(elektronPayload(image.bytes(), 16, true, 1 << 20, true).size() * 4,
              elektronPayload(image.bytes(), 16, true).size());
    const Project expected = ElektronReader::read(literal, folder / "a");
    const Project song = ElektronReader::read(matched, folder / "b");
    EXPECT_EQ(song.stats(), expected.stats());
    EXPECT_EQ(song.lost, expected.lost);
    EXPECT_EQ(song.ext.at("elektron")["summary"].json(), expected.ext.at("elektron")["summary"].json());
}

TEST(ElektronReader, WarnsOfADamagedChecksumAndConvertsThroughTheProgram) {
    const Scratch folder;
    ElektronImage image = digitaktSong();
    ElektronFile file = withKick();
    // Leaves the checksum trailer out. That is worth a warning in the report but not a failure, so
    // the program still exits with 0.
    file.checksum = false;
    const Path input = writeElektronProject(folder / "Beat.dt2prj", image.bytes(), file);
    const auto run =
        runTrell({input.string(), (folder / "out.mid").string(), "--report", (folder / "r.json").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Json report = Json::parse(readText(folder / "r.json")).value();
    EXPECT_THAT(report["warnings"].elements(), Contains(Json("Elektron project: no checksum trailer; read anyway")));

    const Path project = folder / "out.dawproject";
    EXPECT_EQ(runTrell({input.string(), project.string()}).exitCode, 0);
    const ExtValue kept = ExtValue::parse(asText(ZipReader(project).read("extensions/elektron.json", 1 << 26)));
    EXPECT_EQ(kept["summary"]["trigs"].intValue(), 4);
}

TEST(ElektronReader, RefusesWhatItCannotRead) {
    const Scratch folder;
    ElektronImage digitakt = digitaktSong();
    const Bytes image = digitakt.bytes();
    const Bytes shortImage(image.begin(), image.begin() + 5000);
    const Bytes unknown(5000, 0);
    ElektronImage first(Device::digitakt);
    const Bytes shortFirst(first.bytes().begin(), first.bytes().begin() + FirstGeneration::extent - 1);
    // Columns: image, device kind, expected message. The good image with kind 17 shows that the
    // kind alone is enough to refuse a project. The zeroed images match no layout at either
    // length, and the last image ends one byte before the first generation's extent. The views
    // point into the buffers above, which must outlive the loop.
    const std::tuple<ByteView, int, const char*> cases[] = {
        {image, 17, "Elektron project: unsupported device (kind 17)"},
        {shortImage, 16, "Elektron project: image too short"},
        {unknown, 16, "Elektron project: unknown image layout"},
        {ByteView(unknown).first(10), 16, "Elektron project: unknown image layout"},
        {shortFirst, 16, "Elektron project: image too short"},
    };
    int n = 0;
    for (const auto& [bytes, kind, message] : cases) {
        const Path file = writeElektronProject(folder / fmt::format("{}.dt2prj", n++), bytes, {.kind = kind});
        EXPECT_EQ(errorOf([&] { ElektronReader::read(file, folder.path()); }), message);
    }
    std::vector<std::string> warnings;
    EXPECT_EQ(errorOf([&] { decodePayload(Bytes(40, 0), warnings); }), "not an Elektron project (payload magic)");
    Bytes cut = elektronPayload(unknown, 16, false);
    cut.resize(cut.size() - 4);  // no zero length closes the chain
    EXPECT_EQ(errorOf([&] { decodePayload(cut, warnings); }), "Elektron project: LZ4 block chain is cut off");
}

// The same four records mean different things on the two devices. On the Digitakt the first is the
// root 60, and the others are offsets around 64: 67 gives 63, 60 gives 56, and 0xFF adds no note.
// On the Digitone they are plain keys, and 0xFF takes the track's default, 48.
TEST(ElektronReader, ReadsChordsOnTheDigitaktAndNotesOnTheDigitone) {
    const Scratch folder;
    for (const Device device : {Device::digitaktII, Device::digitoneII}) {
        ElektronImage image(device);
        image.setMeta(0, {.masterLength = 16});
        image.setTrackDefaults(0, 0, 48, 100, 14, 16);
        image.setTrig(0, 0, 0);
        const int records[][2] = {{60, 100}, {67, 0xFF}, {0xFF, 0xFF}, {60, 0xFF}};
        for (int r = 0; r < 4; ++r) image.setNote(0, 0, 0, records[r][0], records[r][1], 14, r == 0 ? -12 : 0, r);
        const bool digitakt = device == Device::digitaktII;
        const Path file = writeElektronProject(folder / (digitakt ? "a.dt2prj" : "a.dn2prj"), image.bytes(),
                                               {.kind = digitakt ? 16 : 15});
        const Project song = ElektronReader::read(file, folder.path());
        std::vector<int> keys;
        for (const Note& note : song.tracks[0]->midiClips.at(0)->notes) keys.push_back(note.key);
        const std::vector<int> expected = digitakt ? std::vector{56, 60, 63} : std::vector{48, 60, 60, 67};
        EXPECT_EQ(keys, expected) << digitakt;
        EXPECT_EQ(song.ext.at("elektron")["device"].stringValue(), digitakt ? "DT2" : "DN2");
    }
}

TEST(ElektronReader, TimesPatternsAndNotes) {
    const auto pattern = [](int ml, std::vector<std::pair<int, int>> tracks, bool perTrack = false) {
        Pattern made{.label = "A01", .ml = ml, .perTrack = perTrack, .speed = 2};
        for (const auto& [length, speed] : tracks) {
            made.tracks.push_back({.note = 60,
                                   .vel = 100,
                                   .lcode = 14,
                                   .length = length,
                                   .speed = speed,
                                   .trigs = {{.step = 0, .notes = {NoteRec{}}}}});
        }
        made.tracks.resize(16);
        return made;
    };
    std::vector<std::string> labels;
    // A master length of 64 gives 64 * 144 = 9216 ticks, whatever the track's own length. With 0
    // the pattern runs until its loops meet again: 16 and 12 steps meet after 48, which is 6912
    // ticks.
    EXPECT_EQ(patternTicks(pattern(64, {{16, 2}}), labels), 9216);
    EXPECT_EQ(patternTicks(pattern(0, {{16, 2}, {12, 2}}), labels), 6912);
    EXPECT_THAT(labels, IsEmpty());
    // A master length of 1 is not one step: the expected length is that of the nine-step track,
    // and the pattern's label is noted. The repeated call must not add the label a second time.
    EXPECT_EQ(patternTicks(pattern(1, {{7, 2}, {9, 2}, {5, 1}}), labels), 9 * 144);
    EXPECT_EQ(patternTicks(pattern(1, {{7, 2}, {9, 2}, {5, 1}}), labels), 9 * 144);
    EXPECT_THAT(labels, ElementsAre("A01"));
    EXPECT_EQ(patternTicks(pattern(0, {}), labels), 16 * 144);
    // Loops whose common length would not fit in 64 bits.
    std::vector<std::pair<int, int>> longLoops;
    // Sixteen long loops of different lengths. In place of their common length the longest loop is
    // used, 65521 steps of 1152 ticks at this speed.
    for (int i = 0; i < 16; ++i) longLoops.emplace_back(65521 - 2 * i, 6);
    EXPECT_EQ(patternTicks(pattern(0, longLoops), labels), int64_t{65521} * 1152);

    // A 12-step track in a 16-step pattern of its own timing plays its loop again, but only steps 0 to 3 of it.
    Pattern perTrack = pattern(16, {{12, 2}}, true);
    // The fields are key, velocity, length code and shift. The first trig has no key, velocity 0,
    // a length that holds until the next note, and a shift of -23 units of 6 ticks, or -138. The
    // second has a key above the MIDI range and the shortest length. The third takes the track's
    // defaults.
    perTrack.tracks[0].trigs = {{.step = 0, .notes = {{std::nullopt, 0, 127, -23}}},
                                {.step = 2, .notes = {{200, std::nullopt, 0, 0}}},
                                {.step = 5, .notes = {NoteRec{}}}};
    int64_t held = 0;
    Budget budget(1000, "notes");
    const auto notes = trackNotes(perTrack, 0, 2304, 2, held, budget);
    std::vector<std::tuple<int64_t, int, int, double>> seen;
    for (const auto& note : notes) seen.emplace_back(note.tick, note.key, note.vel, note.dur);
    const double gap = 426.0 / 576;  // from a held note to the next one
    // The first note would start at -138 and is moved to 0; it ends at the next note, 288 / 576 =
    // 0.5 beats later. The loop's repeat begins at 1728, so the same trig sounds at 1590 and lasts
    // 426 ticks, up to 2016. Step 5 of the repeat would fall at 2448, past the pattern's 2304. The
    // second pass adds 2304 throughout. Velocity 0 becomes 1 and key 200 becomes 127.
    EXPECT_THAT(seen, ElementsAre(std::tuple(0, 60, 1, 0.5), std::tuple(288, 127, 100, 0.03125),
                                  std::tuple(720, 60, 100, 0.25), std::tuple(1590, 60, 1, gap),
                                  std::tuple(2016, 127, 100, 0.03125), std::tuple(2166, 60, 1, gap),
                                  std::tuple(2592, 127, 100, 0.03125), std::tuple(3024, 60, 100, 0.25),
                                  std::tuple(3894, 60, 1, gap), std::tuple(4320, 127, 100, 0.03125)));
    EXPECT_EQ(held, 4);
}

TEST(ElektronReader, MakesSamplersFromSounds) {
    const auto sampler = [](std::map<int, double> values, int machine = oneShot) {
        // Parameters that a case does not name stay at 0, so each case sets the ones its result
        // depends on.
        Sound sound{.machineID = machine};
        sound.params.resize(91);
        for (const auto& [id, value] : values) sound.params[id] = param(value);
        return samplerForSound("DT2", sound, "s.wav");
    };
    const SoundSampler plain = sampler({{33, 64}, {34, 3}, {39, 0}, {40, 120}, {41, 0}});
    EXPECT_TRUE(plain.mapped);
    EXPECT_EQ(std::tuple(plain.sampler->start, plain.sampler->end, plain.sampler->loop), std::tuple(0.0, 1.0, false));
    // A range of length 0 would leave nothing to play, so the end stays 0.001 after the start. In
    // the next case the start is at the very end of the file and is moved back by the same amount.
    EXPECT_EQ(sampler({{40, 0}}).sampler->end, 0.001);
    const SoundSampler atEnd = sampler({{39, 120}, {40, 120}});
    EXPECT_NEAR(atEnd.sampler->start, 0.999, 1e-12);
    EXPECT_EQ(atEnd.sampler->end, 1.0);
    EXPECT_EQ(sampler({{57, 127}}).sampler->attack, 10);
    // Times do not grow linearly with the value: about half the range gives roughly an eighth of
    // the 10 at the top.
    EXPECT_NEAR(sampler({{57, 64}}).sampler->attack, 1.28, 0.01);
    // Parameter 58 decides the shape. At 0 the note dies away by itself, so 59 becomes the decay
    // and sustain is 0. At its top the sampler is gated, sustain is 1 and 59 becomes the release.
    const SoundSampler decaying = sampler({{58, 0}, {59, 127}});
    EXPECT_EQ(std::tuple(decaying.sampler->gated, decaying.sampler->decay, decaying.sampler->sustain),
              std::tuple(false, 60.0, 0.0));
    const SoundSampler held = sampler({{58, 127}, {59, 127}});
    EXPECT_EQ(std::tuple(held.sampler->gated, held.sampler->release, held.sampler->sustain),
              std::tuple(true, 60.0, 1.0));
    const SoundSampler adsr = sampler({{67, 1}, {60, 127}, {61, 127}});
    EXPECT_EQ(std::pair(adsr.sampler->sustain, adsr.sampler->release), std::pair(1.0, 60.0));
    // A machine other than one shot still gets a sampler, but is marked as not mapped. Tune is
    // centred on 64, so 76 is 12 semitones up, and pan 0 is hard left.
    const SoundSampler werp = sampler({{33, 76}, {65, 0}}, 1);
    EXPECT_FALSE(werp.mapped);
    EXPECT_EQ(std::pair(werp.sampler->tune, werp.sampler->pan), std::pair(12.0, -1.0));
}

TEST(ElektronReader, KeepsSamplesOfOneNameApart) {
    const Scratch folder;
    ElektronImage image(Device::digitaktII);
    // Two samples share a file name in different folders, and the third already has the kind of
    // name that a numbered copy would get. All three must end up under names of their own, or one
    // would replace another.
    const Path file = writeElektronProject(folder / "a.dt2prj", image.bytes(),
                                           {.samples = {{"Samples/a/kick.wav", sampleWav()},
                                                        {"Samples/b/kick.wav", sampleWav()},
                                                        {"Samples/kick 2.wav", sampleWav()}}});
    const Scratch work;
    std::vector<std::string> warnings;
    const SampleFiles files =
        extractSamples(file, {"Samples/a/kick.wav", "Samples/b/kick.wav", "Samples/kick 2.wav"}, work.path(), warnings);
    std::set<std::string> names;
    for (const auto& [entry, written] : files) names.insert(written.filename().string());
    EXPECT_THAT(names, SizeIs(3));
    EXPECT_THAT(warnings, IsEmpty());
    EXPECT_NO_THROW(ElektronReader::read(file, folder.path()));
}

// A sample that cannot be unpacked, here one that would hold more than any sample may, costs its own tracks alone.
TEST(ElektronReader, LeavesOutASampleThatCannotBeUnpacked) {
    const Scratch folder;
    ElektronImage image(Device::digitaktII);
    Bytes archive = readFile(
        writeElektronProject(folder / "bomb.zip", image.bytes(),
                             {.samples = {{"Samples/kick.wav", sampleWav()},
                                          {"Samples/bomb.wav", deflatedZeros(Limits::decodedSampleBytes + 1)}}}));
    // The zeros go into the archive already deflated, and the entry has to say so for them to be
    // unpacked. They hold one byte more than the limit, the smallest size that must be refused.
    markDeflated(archive, "Samples/bomb.wav");
    const Path file = folder.write("a.dt2prj", archive);
    const Scratch work;
    std::vector<std::string> warnings;
    const SampleFiles files = extractSamples(file, {"Samples/kick.wav", "Samples/bomb.wav"}, work.path(), warnings);
    EXPECT_THAT(files, ElementsAre(testing::Key("Samples/kick.wav")));
    EXPECT_THAT(warnings, ElementsAre("a sample not unpacked, so the tracks that play it have no sampler: "
                                      "Samples/bomb.wav unpacks to more than 1024 MiB, the most that one file may"));
}

// The older device differs in its image and has kind 3, though the file carries the newer ending,
// which earns a warning. Step 4 is beat 1, the key 0xFF falls back on the track's 60, and the
// track is named after its sound because no sample is attached.
TEST(ElektronReader, ReadsAFirstGenerationImage) {
    const Scratch folder;
    ElektronImage image(Device::digitakt, "OLD ONE");
    image.setProjectTempo(100 * 120);
    image.setMeta(0, {.name = "A", .masterLength = 16});
    image.setTrackDefaults(0, 0, 60, 100, 14, 16);
    image.setTrig(0, 0, 4);
    image.setNote(0, 0, 4, 0xFF, 80, 14);
    image.setKitName(0, "KIT");
    image.setSound(0, 0, {.name = "BD", .params = {{17, param(64)}}, .location = 0});
    const Path file = writeElektronProject(folder / "old.dt2prj", image.bytes(), {.kind = 3});
    const Project song = ElektronReader::read(file, folder.path());
    EXPECT_EQ(song.sourceApp, "Elektron Digitakt (OS 1.10)");
    EXPECT_EQ(song.bpm(), 100);
    EXPECT_EQ(song.tracks[0]->name, "T1 BD");
    EXPECT_EQ(song.tracks[9]->kind, TrackKind::midi);
    const Note& note = song.tracks[0]->midiClips.at(0)->notes.at(0);
    EXPECT_EQ(std::tuple(note.time, note.key, note.velocity), std::tuple(1.0, 60, 80));
    EXPECT_THAT(song.warnings, Contains(StartsWith("Digitakt (mk1) project inside a .dt2prj")));
    const ExtValue& kit = song.ext.at("elektron")["kits"].elements().at(0);
    // No level was set in this image, so 100 is what an untouched track reads as.
    EXPECT_EQ(kit["levels"].elements().at(12).intValue(), 100);
    EXPECT_EQ(kit["tracks"].elements().at(0)["sound"]["sample"].json(),
              R"({"file":null,"hash":0,"library":false,"location":0,"size":0})");
}

}  // namespace
}  // namespace trell
