#include "devices/sampler/Exs.h"
#include "devices/sampler/QuickSampler.h"
#include "devices/stock/PluginSettings.h"
#include "devices/stock/eq/LogicEQ.h"
#include "formats/logic/read/AudioRegions.h"
#include "formats/logic/read/Automation.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/read/RegionParams.h"
#include "formats/logic/read/SongTiming.h"
#include "formats/logic/read/Tracks.h"
#include "model/Curves.h"
#include "model/Palettes.h"
#include "platform/FileSystem.h"
#include "support/LogicProjects.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LogicFixture;

// Gives sixteen consecutive byte values starting at the seed, so the same seed makes the same
// identifier. twoTracks() relies on this to tie the Piano object to its strip.
Bytes uuid(uint8_t seed) {
    Bytes bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i);
    return bytes;
}

// An instrument track "Piano" and an audio track "Vox", on rows 1 and 2.
std::vector<Bytes> twoTracks() {
    // Strip references count from 1 while strip keys count from 0, so Vox's `stripRef` 2 means key
    // 1. Piano's `stripRef` 9 fits no strip here; it reaches the strip with key 0 through the
    // identifier uuid(1) that both records carry. A test that replaces the first strip has to keep
    // that identifier.
    return {
        strip({.kind = 0x43, .key = 0, .pan = 96, .uuid = uuid(1)}),
        strip({.kind = 0x40, .key = 1, .fader = 0x3FC78F3C, .channels = 1}),
        object({.number = 10, .name = "Piano", .stripRef = 9, .uuid = uuid(1), .colour = 5}),
        object({.number = 11, .name = "Vox", .stripRef = 2}),
        row(0, 10),
        row(1, 11),
    };
}

// Writes the records as Demo.logicx inside the folder and reads it back, so the song is named
// "Demo" throughout. The list is taken by value, which lets a caller go on using its own. Without
// `meta` the package gets an empty metadata dictionary.
Project readSong(const Scratch& folder, std::vector<Bytes> records, PropertyList meta = PropertyList::Dictionary{}) {
    const Path path = writePackage(folder / "Demo.logicx", {projectData(records), std::move(meta)});
    return LogicReader::read(path);
}

TEST(LogicReader, ReadsTracksRegionsAndTheSongsTiming) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    records.insert(records.begin(), songRecord(9, 2));
    records.push_back(sequence(5, "Verse", 3840));
    // The second note tests the lower limits: velocity 0 is read as 1 and length 0 as one tick,
    // 1/960 of a beat. Its last argument, 2, comes back as the note's channel.
    records.push_back(events(5, join({note(0, 60, 100, 480), note(960, 64, 0, 0, 2), endEvent()})));
    // A placement's row counts from 1, so row 1 is the Piano track that row(0, 10) made. Tick 1920
    // / 960 puts the clip at beat 2, and the 3840 ticks of sequence 5 make it 4 beats long.
    records.push_back(events(1, join({placement({.row = 1, .tick = 1920, .content = 5}), endEvent()})));
    // Two tempo events share tick 0, and the one of 0 BPM must leave no point behind. The result
    // starts with 90 BPM at beat 0 and goes to 120.5 at 3840 / 960 = beat 4.
    records.push_back(events(2, join({tempoEvent(0, 0), tempoEvent(0, 90), tempoEvent(3840, 120.5), endEvent()}), 0));
    // The denominator is stored as a power of two: 2 gives 4, 3 gives 8 and 0 gives 1. The song
    // thus starts in 3/4, takes 6/8 at tick 2880 (beat 3) and 5/1 at tick 5760 (beat 6). The
    // exponent 40 yields no usable denominator, so the change at tick 6720 is dropped.
    records.push_back(events(3, signatureSequence(3, 2, {{2880, 6, 3}, {5760, 5, 0}, {6720, 7, 40}}), 0));
    // The second argument is the number of the text record that holds the marker's name. No text
    // record 12 is added, so the third marker is expected with an empty name rather than left out.
    records.push_back(events(4, join({markerEvent(0, 4), markerEvent(1920, 8), markerEvent(3840, 12), endEvent()}), 0));
    // Marker names are RTF text. The escapes are undone, while the blanks at both ends of the name
    // belong to it and stay.
    records.push_back(textRecord(4, " Intro \\'e9 \\{x\\} "));
    records.push_back(textRecord(8, "Caf\\u233?"));
    PropertyList meta = PropertyList::Dictionary{{"SampleRate", 44100}, {"SongKey", "D"}, {"SongGenderKey", "minor"}};
    const Project song = readSong(folder, records, meta);

    EXPECT_EQ(song.name + "|" + rawValue(*song.sourceFormat) + "|" + song.sourceApp + "|" + song.key,
              "Demo|logic|Logic Pro|D minor");
    EXPECT_EQ(song.sampleRate, 44100);
    EXPECT_EQ(song.tempo, (std::vector<TempoPoint>{{0, 90}, {4, 120.5}}));
    EXPECT_EQ(song.meter, (std::vector<MeterPoint>{{0, 3, 4}, {3, 6, 8}, {6, 5, 1}}));
    EXPECT_EQ(song.markers, (std::vector<Marker>{{0, " Intro é {x} "}, {2, "Café"}, {4, ""}}));
    ASSERT_THAT(song.tracks, SizeIs(2));
    const Track& piano = *song.tracks[0];
    EXPECT_EQ(piano.name, "Piano");
    EXPECT_EQ(piano.kind, TrackKind::instrument);
    // The stored colour counts from 1, so 5 picks palette entry 4.
    EXPECT_EQ(piano.color, std::string(Colours::logic[4]));
    EXPECT_EQ(piano.comment, "Logic track 1; channel Inst 1");
    // Pan is stored around a centre of 64 with 63 steps to the right: (96 - 64) / 63 = 32 / 63.
    // The highest value, 127, gives exactly 1.
    EXPECT_DOUBLE_EQ(piano.channel->pan, 32.0 / 63);
    ASSERT_THAT(piano.midiClips, SizeIs(1));
    const MidiClip& clip = *piano.midiClips[0];
    EXPECT_EQ(clip.name, "Verse");
    EXPECT_EQ(clip.start, 2);
    EXPECT_EQ(clip.length, 4);
    EXPECT_EQ(clip.notes, (std::vector<Note>{{0, 0.5, 60, 100, 0, 64}, {1, 1.0 / 960, 64, 1, 2, 64}}));
    const Track& vox = *song.tracks[1];
    EXPECT_EQ(vox.kind, TrackKind::audio);
    // This gain is -6 dB: 10^(-6 / 20) = 0.50118...
    EXPECT_DOUBLE_EQ(vox.channel->volume, 0.5011872336272722);
    EXPECT_EQ(vox.channel->audioChannels, 1);
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_THAT(song.todo[0]->problem, HasSubstr("Pan Law is unknown (9), with compensation on stereo balancers;"));
    EXPECT_THAT(song.lost, ElementsAre(StartsWith("Logic built-in plug-in settings (except Channel EQ")));
}

// The song's opening signature has the exponent 40 and falls back to 4/4, and the later change
// with 0 beats is dropped. The valid change between them, 6/8 at beat 3, must survive both.
TEST(LogicReader, PassesOverASignatureThatCannotBe) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    records.push_back(events(3, signatureSequence(4, 40, {{2880, 6, 3}, {3840, 0, 2}}), 0));
    EXPECT_EQ(readSong(folder, records).meter, (std::vector<MeterPoint>{{0, 4, 4}, {3, 6, 8}}));
}

TEST(LogicRtfText, UndoesTheEscapesOfMarkerNames) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Caf\\'e9 \\\\ \\{x\\}", "Café \\ {x}"},
        {"Caf\\u233?s", "Cafés"},
        {"\\uc0\\u233 s", "és"},
        {"\\uc2\\u233 a\\'e9c", "éc"},
        {"\\u-10179 ?\\u-8694 ?!", "\U0001F60A!"},
        {"\\uc0\\u55357 \\u56842 ", "\U0001F60A"},
        {"a\\u55357 ?b\\u56842 ?c", "abc"},
        {"\\ucx \\q \\'zz", "\\ucx \\q \\'zz"},
    };
    for (const auto& [rtf, text] : cases) EXPECT_EQ(LogicRead::rtfText(rtf), text) << rtf;
}

TEST(LogicReader, ReadsPlugInsAndLeavesOutLogicOnlyOnes) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    const std::string plist =
        R"(<?xml version="1.0"?><plist><dict><key>type</key><integer>1635085685</integer></dict></plist>)";
    // The four-letter codes are stored with their bytes reversed: "umua", "aViD" and "XfHU" come
    // out as "aumu:DiVa:UHfX". The property list becomes the plug-in's state, with a line break
    // added at its end.
    records.push_back(pluginSlot({.key = 0,
                                  .code = 3,
                                  .family = "XfHU",
                                  .type = "umua",
                                  .subtype = "aViD",
                                  .shortName = "Diva",
                                  .preset = "Init",
                                  .state = toBytes(plist)}));
    // This slot is appended after the instrument but has the lower code, 1 against 3, and is
    // expected first in the chain: the order follows the codes, not the records. Its
    // thirteen-letter name ends up in the ID without the blank and without the last letter.
    records.push_back(pluginSlot({.key = 0, .code = 1, .family = "GAME", .shortName = "Chord Trigger"}));
    records.push_back(pluginSlot({.key = 0, .code = 2, .family = "GAME", .shortName = "Tuner"}));
    Bytes ultrabeat = builtInSlot(0, 5, "Ultrabeat", 238);
    putText(ultrabeat, 50, "Kit \x01 One");
    records.push_back(ultrabeat);
    records.push_back(builtInSlot(1, 5, "Ultrabeat", 238));
    records.push_back(pluginSlot({.key = 0, .code = 6, .family = "MELC", .subtype = "LMNA", .shortName = "Drum Kit"}));
    // No strip has key 2, so this slot belongs to no channel. It must not end up on another track
    // or add to the warnings.
    records.push_back(pluginSlot({.key = 2, .code = 3, .family = "GAME", .shortName = "Stray"}));
    const Project song = readSong(folder, records);

    const auto& plugins = song.tracks[0]->channel->plugins;
    ASSERT_THAT(plugins, SizeIs(2));
    EXPECT_EQ(plugins[0]->pluginID, "logic.ChordTrigge");
    EXPECT_EQ(plugins[0]->role, PluginRole::noteFX);
    EXPECT_EQ(plugins[1]->pluginID, "aumu:DiVa:UHfX");
    EXPECT_EQ(plugins[1]->format, PluginFormat::au);
    EXPECT_EQ(plugins[1]->role, PluginRole::instrument);
    EXPECT_EQ(plugins[1]->presetName, "Init");
    EXPECT_EQ(plugins[1]->stateExt, ".aupreset");
    EXPECT_EQ(asText(*plugins[1]->state), plist + "\n");
    EXPECT_THAT(song.warnings,
                ElementsAre("Ultrabeat: no counterpart outside Logic, left out (2 on the channels)",
                            "Drum Kit Designer: no counterpart outside Logic, left out (1 on the channels)"));
    ASSERT_THAT(song.todo, SizeIs(3));
    EXPECT_EQ(song.todo[0]->track + "|" + song.todo[0]->kind + "|" + song.todo[0]->preset,
              "Piano|instrument|Kit \x01 One");
    EXPECT_EQ(song.todo[1]->what + "|" + song.todo[2]->track + "|" + song.todo[2]->what,
              "Drum Kit Designer|Vox|Ultrabeat");
}

// A slot without a settings block is known by the short name in its header alone.
TEST(LogicReader, LeavesOutLogicOnlyDevicesByTheirShortName) {
    // The short names can be abbreviations. The report has to give the full device name and the
    // kind of device, which decides what sort of replacement the user looks for.
    const std::pair<const char*, const char*> cases[] = {
        {"Space D", "Space Designer|effect"},
        {"S-Alchemy", "Alchemy|instrument"},
        {"Scripter", "Scripter|midi_fx"},
        {"Sculpture", "Sculpture|instrument"},
    };
    for (const auto& [shortName, expected] : cases) {
        // A fresh folder in each round keeps the package of the round before out of the way.
        const Scratch folder;
        std::vector<Bytes> records = twoTracks();
        records.push_back(pluginSlot({.key = 0, .code = 1, .family = "GAME", .shortName = shortName}));
        const Project song = readSong(folder, records);
        EXPECT_THAT(song.tracks[0]->channel->plugins, IsEmpty()) << shortName;
        ASSERT_THAT(song.todo, SizeIs(1)) << shortName;
        EXPECT_EQ(song.todo[0]->what + "|" + song.todo[0]->kind, expected);
        EXPECT_THAT(song.warnings, Contains(HasSubstr("no counterpart outside Logic"))) << shortName;
    }
}

// The events of a chord sequence: the chord's tones above the root, its bass (above 11 for none) and root.
Bytes chordEvent(int mask, int bass, int root) {
    Bytes bytes(32, 0);
    // The view is given its length because the bytes contain zeros; built from the bare literal it
    // would stop after the first byte.
    putText(bytes, 8, std::string_view("\x67\x00\x00\x01", 4));
    // Bit n of the mask stands for the tone n semitones above the root. 0x091 sets bits 0, 4 and
    // 7, a major triad, so root 2 reads as plain "D". 0x0C1 sets bits 0, 6 and 7, which has no
    // chord name and is spelled out as "D(6,7)".
    put16(bytes, 12, mask);
    // The bass is a pitch class counted from C, not an interval from the root: 7 is G also under a
    // D chord. The 14 used below is above 11 and therefore adds no "/" part.
    put8(bytes, 15, bass);
    put8(bytes, 16, 2);
    put8(bytes, 17, root);
    return bytes;
}

TEST(LogicReader, ReadsTakeFoldersAndTheChordTrackOnlyToReportThem) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    // Sequence 5 is placed twice, once inside the take folder and once directly on the Piano row
    // at tick 3840. Only the direct one may become a clip, which the start at beat 4 proves.
    records.push_back(sequence(5, "Verse", 3840));
    records.push_back(events(5, join({note(0, 60, 100, 480), endEvent()})));
    records.push_back(sequence(30, "Takes"));
    records.push_back(events(30, join({placement({.row = 1, .tick = 0, .content = 5}), endEvent()})));
    // This record carries 30, the number of the "Takes" sequence, shifted up by 18 bits. That ties
    // it to the folder which the arrange places as a child further down.
    Bytes takeRow = record("karT", 93, 30 << 18, 23);
    put8(takeRow, 36, 1);
    records.push_back(takeRow);
    records.push_back(sequence(40, "Global Harmonies"));
    // The two chord regions are stored in reverse order of time. The warning lists the chords as
    // they sound, so the one from sequence 42 at tick 0 comes first.
    records.push_back(events(40, join({placement({.row = 1, .tick = 1920, .child = 41}),
                                       placement({.row = 1, .tick = 0, .child = 42}), endEvent()})));
    records.push_back(events(41, join({chordEvent(0x091, 14, 2), endEvent()})));
    records.push_back(events(42, join({chordEvent(0x0C1, 7, 2), endEvent()})));
    records.push_back(events(1, join({placement({.row = 1, .tick = 0, .child = 30}),
                                      placement({.row = 1, .tick = 3840, .content = 5}), endEvent()})));
    const Project song = readSong(folder, records);

    ASSERT_THAT(song.tracks[0]->midiClips, SizeIs(1));
    EXPECT_EQ(song.tracks[0]->midiClips[0]->start, 4);
    EXPECT_THAT(song.warnings, ElementsAre("1 take folders: only regions outside take folders are converted in this "
                                           "version",
                                           "Logic Chord Track: 2 chords not converted (D(6,7)/G, D)"));
}

TEST(LogicRegionParams, ReportWhatWasAppliedOncePerKind) {
    // Each set stands for one region and names what was applied to it. The counts are of regions:
    // "dynamics" occurs in two sets and gives 2, the others occur once. The last, empty set adds
    // nothing. The three numbers passed below are the muted, Session Player and key-following
    // regions, in that order.
    const std::vector<std::set<std::string>> used{
        {"dynamics", "velocity", "loop"}, {"dynamics", "track_delay"}, {"loop_unset"}, {}};
    EXPECT_THAT(
        LogicRead::regionParamWarnings(used, 2, 1, 3),
        ElementsAre("2 MIDI regions had Dynamics ≠ 100 %; applied to velocities",
                    "MIDI region parameters applied to the notes: Velocity 1, Loop 1, Track Delay 1",
                    "1 looped MIDI regions loop to the project end; not expanded (played once)",
                    "2 muted MIDI regions read as muted clips",
                    "1 Session Player regions follow the Chord Track: their stored notes are read (what Logic plays); "
                    "the player itself is not converted",
                    "3 MIDI regions follow the Key Signature (Pitch Source); read with their stored pitches "
                    "(unchanged in Logic under one key; key changes not applied)"));
    // Counts of zero must produce no line at all, so a song without such regions stays free of
    // warnings.
    EXPECT_THAT(LogicRead::regionParamWarnings({{}, {}}, 0, 0, 0), IsEmpty());
}

// A built-in device's slot holding the settings data `pst` at the start of its state area.
Bytes deviceSlot(int key, int code, std::string shortName, uint32_t id, const Bytes& pst) {
    // The type is four zero bytes, which needs the counted string constructor, as a literal would
    // end at its first zero.
    Bytes slot = pluginSlot({.key = key,
                             .code = code,
                             .family = "GAME",
                             .type = std::string(4, '\0'),
                             .shortName = std::move(shortName),
                             .state = pst});
    // The device's number is at byte 176. The word before it, at 172, holds the variant and is
    // left alone here.
    put32(slot, 176, id);
    return slot;
}

TEST(LogicReader, SaysWhatTheDeviceTranslatorsApproximateUnderTheTracksName) {
    const Scratch folder;
    std::vector<double> eq = StockEQ::channelEQParams(Eq{{{EqBandType::bell, 100}}}, {});
    // The 3 put into entry 42 is the strength that the expected warning quotes.
    std::tie(eq[10], eq[11], eq[41], eq[42]) = std::tuple(6, 1, 1, 3);  // a Q coupling not measured
    const StockFX::LogicDevice& gain = StockFX::logicDevices().at(StockFX::LogicKey::gain);
    std::vector<double> louder = gain.defaults;
    louder[0] = 6;
    // A Dual Mono state is a marker followed by two complete settings blocks, the left side first.
    // The left is kept at the defaults here, so only the block passed in can make the sides
    // differ.
    const auto dualMono = [&](const std::vector<double>& right) {
        return join({toBytes("GAMEOMUM"), StockFX::logicPst(gain, gain.defaults), StockFX::logicPst(gain, right)});
    };
    std::vector<Bytes> records = twoTracks();
    // Gain is added before the Channel EQ but has the higher code, so the EQ is expected as the
    // first plug-in and its warning as the first line.
    records.push_back(deviceSlot(0, 5, "Gain", StockFX::LogicKey::gain, dualMono(louder)));
    records.push_back(deviceSlot(0, 4, "Channel EQ", StockEQ::channelEQID, StockEQ::channelEQPst(eq)));
    // The control case: Dual Mono with equal sides loses nothing when the left is read, so Vox
    // gets no warning.
    records.push_back(deviceSlot(1, 4, "Gain", StockFX::LogicKey::gain, dualMono(gain.defaults)));
    const Project song = readSong(folder, records);

    EXPECT_EQ(song.tracks[0]->channel->plugins.at(0)->name, "Channel EQ");
    EXPECT_EQ(song.tracks[1]->channel->plugins.at(0)->stateExt, ".pst");
    EXPECT_THAT(
        song.warnings,
        ElementsAre("'Piano': Channel EQ Q-Couple strength 3 not measured: bell Q approximated",
                    "'Piano': Gain is Dual Mono with other settings on its right side: the left side's are read"));
}

// The master is Stereo Out, the first output pair, also where the master row's object names a mono output.
TEST(LogicReader, ReadsTheMasterFromStereoOut) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    // The master row's object points at this strip through `stripRef` 3, key 2. It is mono and
    // turned down by 6 dB, so following the reference would give 1 channel and a volume of about
    // 0.5 instead of the 2 and 1 expected below.
    records.push_back(
        strip({.kind = 0x44, .number = 5, .key = 2, .fader = 0x3FC78F3C, .channels = 1, .name = "Output 6"}));
    records.push_back(strip({.kind = 0x4C, .number = 0, .key = 3, .pan = 127, .name = "Output 1-2"}));
    records.push_back(object({.number = 80, .name = "Stereo Out", .stripRef = 3}));
    records.push_back(row(2, 80, 3));
    const Project song = readSong(folder, records);
    EXPECT_EQ(song.master->audioChannels, 2);
    EXPECT_DOUBLE_EQ(song.master->volume, 1);
    EXPECT_DOUBLE_EQ(song.master->pan, 1);
}

TEST(LogicReader, TakesTheInstrumentFromTheStripsFirstInsertSlot) {
    const Scratch folder;
    // Logic 10.4 has two send codes below the inserts, later versions three; older strips state no insert base.
    for (const auto& [insertBase, code, instrument] :
         {std::tuple(2, 2, true), std::tuple(2, 3, false), std::tuple(0, 3, true), std::tuple(3, 3, true)}) {
        std::vector<Bytes> records = twoTracks();
        // The replacement keeps uuid(1), by which the Piano object finds its strip.
        records[0] = strip({.kind = 0x43, .key = 0, .uuid = uuid(1), .insertBase = insertBase});
        // "fmua" is the type "aumf", an Audio Unit music effect. Such a unit can be an instrument
        // or an effect, so the role has to come from the slot's position.
        records.push_back(pluginSlot(
            {.key = 0, .code = code, .family = "XfHU", .type = "fmua", .subtype = "aViD", .shortName = "Diva"}));
        const Project song = readSong(folder, records);
        std::filesystem::remove_all(folder / "Demo.logicx");
        ASSERT_THAT(song.tracks[0]->channel->plugins, SizeIs(1));
        EXPECT_EQ(song.tracks[0]->channel->plugins[0]->role == PluginRole::instrument, instrument)
            << insertBase << " " << code;
    }
}

TEST(LogicNativeState, FindsTheSettingsBlockInItsWindowOrEndingTheRecord) {
    // The block starts with its own size, 40, and has its marker at byte 12. The reader needs both
    // the size and the place of the marker to cut the block out of the data around it.
    Bytes block(40, 0);
    put32(block, 0, 40);
    putText(block, 12, "GAMETSPP");
    // Puts `before` zero bytes ahead of the block and `after` zero bytes behind it. With `after`
    // at 0 the block ends the record, which is what lets it be found far from the start.
    const auto slotWith = [&](int64_t before, int64_t after, uint32_t device) {
        Bytes state(before, 0);
        state.insert(state.end(), block.begin(), block.end());
        state.resize(state.size() + after, 0);
        Bytes slot = pluginSlot({.family = "GAME", .type = std::string(4, '\0'), .state = state});
        put32(slot, 172, 2);  // the variant
        put32(slot, 176, device);
        return slot;
    };
    // The expected ID joins two fields, the variant above the lower 16 bits and the device number
    // in them: 100 + 2 * 65536 = 131172. In the last two cases the block is neither near the start
    // nor at the end of the record. It is then not found for device 100, yet found for device 279.
    const std::tuple<Bytes, std::optional<int64_t>> cases[] = {
        {slotWith(0, 0, 100), 100 + 2 * 65536},
        {slotWith(12000, 0, 100), 100 + 2 * 65536},  // since Logic 10.8, after other data
        {slotWith(12000, 8, 100), std::nullopt},
        {slotWith(12000, 8, 279), 279 + 2 * 65536},
    };
    for (const auto& [slot, id] : cases) {
        const auto state = LogicRead::nativeState(Logic::SlotView(slot));
        ASSERT_EQ(state.has_value(), id.has_value());
        // The absence itself was checked on the line above, so there is no block to compare.
        if (!state) continue;
        EXPECT_EQ(state->id, *id);
        EXPECT_THAT(state->pst, ElementsAreArray(block));
    }
}

TEST(LogicReader, TakesOnlyTheMetadatasAbsolutePathsOfAudioFiles) {
    const Scratch folder;
    const Path package = folder / "song/Demo.logicx";
    std::filesystem::create_directories(package);
    const Path elsewhere = writeSineWav(folder / "elsewhere/take.wav", 0.1);
    // A relative path would count from wherever the program runs.
    const std::string relative = std::filesystem::relative(elsewhere).string();
    // The file does exist under this relative path while the test runs, so a reader that accepted
    // relative paths would find it and fail here.
    EXPECT_EQ(LogicRead::findAudio("take.wav", package, {relative}), std::nullopt);
    // The name is matched by its last part: "../take.wav" leads to the listed absolute path ending
    // in take.wav, although no such file lies beside the package.
    EXPECT_EQ(LogicRead::findAudio("../take.wav", package, {relative, elsewhere.string()}), elsewhere);
}

TEST(LogicReader, FindsAudioFilesInsideThePackageAndReportsMissingOnesOnce) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    // The stored name climbs out of the package, but the clip must come from the package's own
    // Audio Files folder under the bare name take.wav.
    records.push_back(audioFile(0, u"../../take.wav"));
    // The region begins at sample 4410 and is 22050 samples long. At 44100 samples a second that
    // is 0.1 s to 0.6 s of the file.
    Bytes take = audioRegion(0, 0, 4410, 22050, "Take 1");
    // Byte 39 is the region's colour, counted from 1: 7 gives palette entry 6.
    put8(take, 39, 7);
    putText(take, 118, "EDAF");  // after the name
    // The fades are in samples: 441 / 44100 = 0.01 s in and 882 / 44100 = 0.02 s out.
    put32(take, 134, 441);
    put32(take, 138, 882);
    records.push_back(take);
    records.push_back(audioFile(1, u"gone.wav"));
    records.push_back(audioRegion(1, 0, 0, 100, "Gone"));
    records.push_back(events(1, join({placement({.marker = 0x24, .row = 2, .tick = 960, .content = 0}),
                                      placement({.marker = 0x24, .row = 2, .tick = 0, .content = 1}),
                                      placement({.marker = 0x24, .row = 2, .tick = 3840, .content = 1}),
                                      placement({.marker = 0x24, .row = 1, .tick = 0, .content = 1}), endEvent()})));
    writeSineWav(folder / "Demo.logicx/Media/Audio Files/take.wav", 1);
    const Project song = readSong(folder, records);

    const Track& vox = *song.tracks[1];
    ASSERT_THAT(vox.audioClips, SizeIs(1));
    const AudioClip& clip = *vox.audioClips[0];
    EXPECT_EQ(clip.file, folder / "Demo.logicx/Media/Audio Files/take.wav");
    EXPECT_EQ(clip.name, "Take 1");
    EXPECT_EQ(clip.start, 1);
    EXPECT_DOUBLE_EQ(clip.srcStart, 0.1);
    EXPECT_DOUBLE_EQ(*clip.srcEnd, 0.6);
    EXPECT_DOUBLE_EQ(clip.length, 1);  // half a second at 120 BPM
    EXPECT_DOUBLE_EQ(clip.fadeIn, 0.01);
    EXPECT_DOUBLE_EQ(clip.fadeOut, 0.02);
    EXPECT_EQ(clip.color, std::string(Colours::logic[6]));
    EXPECT_EQ(std::ranges::count(song.warnings, std::string("audio file not found: gone.wav")), 1);
    ASSERT_THAT(song.todo, SizeIs(2));
    EXPECT_EQ(song.todo[0]->track + "|" + song.todo[1]->track + "|" + song.todo[0]->kind, "Vox|Piano|audio");
}

TEST(LogicReader, ReadsTrackAutomationAndCountsWhatItCannot) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    records.push_back(sequence(20, "Track Automation Root Folder"));
    // The first holder belongs to object 10, the Piano. The second names object 99, which no
    // record defines, so its lane is counted in `lost` and not read.
    records.push_back(events(20, join({placement({.row = 1, .tick = 0, .child = 21, .objectRef = 10}),
                                       placement({.row = 2, .tick = 0, .child = 22, .objectRef = 99})})));
    records.push_back(sequence(21, "*Automation"));
    // With status 0x50 the second number selects what is automated: 7 is volume and 10 is pan.
    // Status 0xB1 is an ordinary MIDI control change on channel 1, so its 7 is a controller
    // number. Id 8 is unknown, and id 30 belongs to a send the strip does not have; both are
    // counted as lost.
    records.push_back(
        events(21, join({automationEvent(0x50, 7, 0, 90), automationEvent(0x50, 7, 960, 90 * std::sqrt(0.5)),
                         automationEvent(0x50, 10, 0, 0), automationEvent(0x50, 10, 480, 32, true),
                         automationEvent(0x50, 10, 960, 64), automationEvent(0xB1, 7, 0, 100),
                         automationEvent(0x50, 8, 0, 1), automationEvent(0x50, 30, 0, 1), endEvent()})));
    records.push_back(sequence(22, "*Automation"));
    records.push_back(events(22, join({automationEvent(0x50, 7, 0, 90), endEvent()})));
    const Project song = readSong(folder, records);

    const auto& lanes = song.tracks[0]->channel->automation;
    ASSERT_THAT(lanes, SizeIs(3));
    EXPECT_EQ(lanes[0]->target.kind, AutoKind::volume);
    ASSERT_THAT(lanes[0]->points, SizeIs(2));
    // No ramp event lies between the two volume points, so the first value holds until the second.
    EXPECT_TRUE(lanes[0]->points[0].hold);
    // A fader value of 90 is gain 1, and the gain goes with the square of the value: (90 * √0.5 /
    // 90)² = 0.5.
    EXPECT_NEAR(lanes[0]->points[1].value, 0.5, 1e-9);
    EXPECT_EQ(lanes[1]->target.kind, AutoKind::pan);
    // Pan 0 becomes -1 and 64 becomes 0. The ramp event of 32 at tick 480 lies on the straight
    // line between them, so it adds no point and only makes the first one slope instead of hold.
    EXPECT_EQ(lanes[1]->points, (std::vector<AutoPoint>{{0, -1}, {1, 0, true}}));
    EXPECT_EQ(lanes[2]->target.kind, AutoKind::midiCC);
    EXPECT_EQ(lanes[2]->target.midiChannel, 1);
    EXPECT_EQ(lanes[2]->target.controller, 7);
    EXPECT_THAT(song.lost, Contains("automation on a channel without an arrange track: 1 lane"));
    EXPECT_THAT(song.lost, Contains("automation with unknown id (status 0x50 id 8): 1 lane"));
    EXPECT_THAT(song.lost, Contains("send-level automation on a send slot without a readable send: 1 lane"));
}

// Logic names the automation folder and its holders in the language it runs in. What the records hold tells them
// from the folders and regions of a song: a folder that no region places, one entry for each object, and children
// that hold automation and nothing else, named after the folder behind a "*" (or an English name for the folder).
TEST(LogicReader, KnowsTheAutomationFolderInAnyLanguage) {
    struct Case {
        const char* what;
        std::string folder, firstHolder, secondHolder;
        // Whether the folder should be recognised as automation. If not, its two entries must come
        // out as regions of the song.
        bool automation;
        // These two break one condition each: a holder with notes in it, and a folder that the
        // arrange places. Both cases use the English folder name, so the name alone must not
        // decide.
        bool notesInHolder = false;
        bool placedInArrange = false;
    };
    const std::string japanese = "\u30aa\u30fc\u30c8\u30e1\u30fc\u30b7\u30e7\u30f3";
    const Case cases[] = {
        {"Japanese", japanese, "*" + japanese, "*" + japanese, true},
        {"English folder, holders under any name", "Automation", "Lane", "Other", true},
        {"German", "Automatisierung", "*Automatisierung", "*Automatisierung", true},
        {"holders not named after the folder", "Automatisierung", "*Automatisierung", "*Spur", false},
        {"a folder of regions with notes", "Automation", "Verse", "Chorus", false, true},
        {"a folder placed in the arrange", "Automation", "Verse", "Chorus", false, false, true},
    };
    for (const Case& c : cases) {
        const Scratch folder;
        std::vector<Bytes> records = twoTracks();
        records.push_back(sequence(20, c.folder));
        records.push_back(events(20, join({placement({.row = 1, .tick = 0, .child = 21, .objectRef = 10}),
                                           placement({.row = 2, .tick = 0, .child = 22, .objectRef = 11})})));
        records.push_back(sequence(21, c.firstHolder));
        records.push_back(events(21, c.notesInHolder ? join({note(0, 60, 100, 480), endEvent()})
                                                     : join({automationEvent(0x50, 7, 0, 90),
                                                             automationEvent(0x50, 7, 960, 64), endEvent()})));
        records.push_back(sequence(22, c.secondHolder));
        // The second holder is empty. That still counts as holding nothing but automation, so it
        // must not spoil the recognition in the cases that expect it.
        records.push_back(events(22, endEvent()));
        if (c.placedInArrange)
            records.push_back(events(1, join({placement({.row = 1, .tick = 0, .child = 20}), endEvent()})));
        const Project song = readSong(folder, records);

        ASSERT_THAT(song.tracks, SizeIs(2)) << c.what;
        const auto& lanes = song.tracks[0]->channel->automation;
        int64_t clips = 0;
        for (const TrackPtr& track : song.tracks) clips += std::ssize(track->midiClips);
        if (c.automation) {
            ASSERT_THAT(lanes, SizeIs(1)) << c.what;
            EXPECT_EQ(lanes[0]->target.kind, AutoKind::volume) << c.what;
            EXPECT_EQ(clips, 0) << c.what << ": no holder is a region";
        } else {
            EXPECT_THAT(lanes, IsEmpty()) << c.what;
            // Two is the lower bound, one for each holder; a folder that is placed in the arrange
            // as well may bring in more.
            EXPECT_GE(clips, 2) << c.what << ": the entries are the song's regions";
        }
    }
}

// Cuts the slot to 60 bytes and corrects the size stated at byte 28, which leaves out the 36-byte
// header: 60 - 36 = 24. The record stays well formed and is merely too short to hold a level.
Bytes shortSendSlot(int key, int code, uint32_t destination) {
    Bytes slot = sendSlot(key, code, destination, 0);
    slot.resize(60);
    put32(slot, 28, 60 - 36);
    return slot;
}

// Without output strips the buses start after 34 outputs; without input strips an Aux's input is its bus.
TEST(LogicReader, SendsReachTheAuxOfTheirBus) {
    const Scratch folder;
    for (const bool auxHasRow : {true, false}) {
        // Send destinations count the outputs first: 36 - 34 = 2 is the input the Aux states,
        // while 39 - 34 = 5 is reported as bus 6, counted from 1. The level 0x5A000000 is 90 in
        // fixed point with 24 fractional bits, hence gain 1. The send from key 1 goes to the bus
        // that feeds its own Aux and is reported as a self-send.
        std::vector<Bytes> records = {
            strip({.kind = 0x40, .key = 0, .insertBase = 4, .output = 19}),
            strip({.kind = 0x42, .number = 2, .key = 1, .input = 2, .name = "Verb"}),
            sendSlot(0, 0, 36, 0x5A000000),
            sendSlot(0, 1, 39, 0x5A000000),
            sendSlot(1, 0, 36, 0x5A000000),
            sendSlot(0, 3, 36, 0x5A000000),  // among the inserts
            shortSendSlot(0, 1, 36),         // cut before its level
            sendSlot(7, 0, 36, 0x5A000000),  // of a strip the list lacks
            object({.number = 10, .name = "Vox", .stripRef = 1}),
            object({.number = 11, .name = "", .stripRef = 2}),
            row(0, 10),
        };
        // With a row the Aux is an arrange track; its object has an empty name, so it is called
        // "Track 2". Without one it must still appear, because sends point to it, and it takes the
        // strip's name.
        if (auxHasRow) records.push_back(row(1, 11));
        const Project song = readSong(folder, records);
        std::filesystem::remove_all(folder / "Demo.logicx");
        ASSERT_THAT(song.tracks, SizeIs(2));
        const Track& aux = *song.tracks[1];
        EXPECT_EQ(aux.kind, TrackKind::returnTrack);
        EXPECT_EQ(aux.name, auxHasRow ? "Track 2" : "Verb");
        EXPECT_EQ(aux.comment, auxHasRow ? "Logic track 2; channel Aux 3" : "Logic channel Aux 3 (no arrange track)");
        const auto& sends = song.tracks[0]->channel->sends;
        ASSERT_THAT(sends, SizeIs(1));
        EXPECT_EQ(sends[0].target.lock(), song.tracks[1]);
        EXPECT_EQ(sends[0].gain, 1);
        EXPECT_EQ(sends[0].mode, SendMode::post);
        // The strip's output 19 leads to the same Aux as its send, so both links must end at the
        // same track.
        EXPECT_EQ(song.tracks[0]->channel->output.lock(), song.tracks[1]);
        EXPECT_THAT(song.lost, Contains("sends to buses without a visible Aux channel (6): 1"));
        EXPECT_THAT(song.lost, Contains("self-sends: 1"));
        EXPECT_THAT(song.lost, Contains("sends in slots past their strip's send slots, not read: 1"));
        EXPECT_THAT(song.lost, Contains("send slots too short to read: 1"));
        EXPECT_THAT(song.lost, Contains("send slots of strips the project does not hold, not read: 1"));
    }
}

// Packages that earlier versions of this writer made hold 112-byte send slots that name their bus by its identifier.
TEST(LogicReader, EarlierSendSlotsFindTheirBusByItsIdentifier) {
    const Scratch folder;
    const Bytes busId(16, 0x42);
    // The send's word 40 means 40 - 34 = 6, a bus without an Aux. The identifier matches the bus
    // strip with number 2, the input of the Aux, and has to win; otherwise the send would be lost.
    const Project song = readSong(folder, {
                                              strip({.kind = 0x40, .key = 0, .insertBase = 4}),
                                              strip({.kind = 0x42, .number = 2, .key = 1, .input = 2}),
                                              strip({.kind = 0x45, .number = 2, .key = 2, .uuid = busId}),
                                              sendSlot(0, 0, 40, 0x5A000000, busId),  // its word names bus 6
                                              object({.number = 10, .name = "Vox", .stripRef = 1}),
                                              object({.number = 11, .name = "Verb", .stripRef = 2}),
                                              row(0, 10),
                                              row(1, 11),
                                          });
    ASSERT_THAT(song.tracks, SizeIs(2));
    ASSERT_THAT(song.tracks[0]->channel->sends, SizeIs(1));
    EXPECT_EQ(song.tracks[0]->channel->sends[0].target.lock(), song.tracks[1]);
}

// Logic 10.1 to 10.3 (layout version 1) give a send slot a code among the inserts', number the send at byte 42 and
// keep other bits in the word above its bus; an Aux's input counts every input strip before the buses.
TEST(LogicReader, ReadsTheSendsOfLogic10Point1To10Point3) {
    const Scratch folder;
    // Byte 4 holds the layout version. The record is taken by value, so the changed copy can be
    // returned.
    const auto early = [](Bytes record) {
        put8(record, 4, 1);
        return record;
    };
    const auto send = [&](int number, int bus, double fader) {
        // The two output strips come before the buses, so bus 0 is destination 2. 0x20000 stands
        // for the unrelated upper bits, which must be masked off. Both sends share code 2 and
        // differ only in the number at byte 42. The fader is scaled by 2^24.
        Bytes slot = early(sendSlot(0, 2, 0x20000 + 2 + bus, static_cast<uint32_t>(fader * 16777216)));
        put16(slot, 42, number);
        return slot;
    };
    // The two input strips come before the buses in an Aux's input: 2 - 2 = bus 0 for Verb and 3 -
    // 2 = bus 1 for Delay. The sends are stored with number 1 ahead of number 0, so reading them
    // in record order would swap the targets.
    const Project song = readSong(folder, {
                                              early(strip({.kind = 0x40, .key = 0, .insertBase = 2})),
                                              early(strip({.kind = 0x41, .key = 1})),
                                              early(strip({.kind = 0x41, .number = 1, .key = 2})),
                                              early(strip({.kind = 0x44, .key = 3})),
                                              early(strip({.kind = 0x44, .number = 1, .key = 4})),
                                              early(strip({.kind = 0x42, .key = 5, .input = 2})),
                                              early(strip({.kind = 0x42, .number = 1, .key = 6, .input = 3})),
                                              send(1, 1, 64),
                                              send(0, 0, 90),
                                              object({.number = 10, .name = "Vox", .stripRef = 1}),
                                              object({.number = 11, .name = "Verb", .stripRef = 6}),
                                              object({.number = 12, .name = "Delay", .stripRef = 7}),
                                              row(0, 10),
                                              row(1, 11),
                                              row(2, 12),
                                          });
    ASSERT_THAT(song.tracks, SizeIs(3));
    const auto& sends = song.tracks[0]->channel->sends;
    ASSERT_THAT(sends, SizeIs(2));
    EXPECT_EQ(sends[0].target.lock(), song.tracks[1]) << "in the order of their numbers";
    EXPECT_EQ(sends[0].gain, 1);
    EXPECT_EQ(sends[1].target.lock(), song.tracks[2]);
    EXPECT_THAT(song.lost, Not(Contains(HasSubstr("send"))));
}

TEST(LogicRouting, SendModeFollowsThePreAndPostPanBytes) {
    // The byte for pre wins: with both bytes set the mode is `pre`, and the post-pan byte matters
    // only while the other is 0.
    for (const auto& [postPan, pre, mode] : {std::tuple(0, 0, SendMode::post), std::tuple(1, 0, SendMode::postPan),
                                             std::tuple(0, 1, SendMode::pre), std::tuple(1, 1, SendMode::pre)}) {
        Bytes slot = sendSlot(0, 0, 36, 0);
        put8(slot, 52, postPan);
        put8(slot, 54, pre);
        EXPECT_EQ(LogicRead::sendMode(Logic::SlotView(slot)), mode);
    }
}

TEST(LogicReader, RefusesLoopsThatUnrollBeyondTheLimit) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    // A sequence of one tick, looped to 0x3FFFFFF0, would unroll to over a billion copies. That
    // end lies just below 0x3FFFFFFF, the value for a loop without an end, which would be played
    // once and never reach the limit.
    records.push_back(sequence(5, "Tiny", 1));
    records.push_back(events(
        1, join({placement({.row = 1, .tick = 0, .content = 5, .flags = 1 << 9, .loopEnd = 0x3FFFFFF0}), endEvent()})));
    EXPECT_THAT(errorOf([&] { readSong(folder, records); }), HasSubstr("too many repeats of a looped region"));
}

TEST(LogicReader, NestsStacksByDepthAndBoundsTheirLevels) {
    const Scratch folder;
    std::vector<Bytes> records = {object({.number = 10, .name = "Keys"})};
    // The depths 0, 1, 2, 1, 0 describe a tree without parent links: a row belongs to the nearest
    // row above it with a smaller depth. The first track thus gets two children, the first of
    // which has one child, and the last row starts a second track. The row number is the list's
    // size less one, as the object comes first.
    for (const int depth : {0, 1, 2, 1, 0})
        records.push_back(row(static_cast<int>(records.size()) - 1, 10, 0, depth, 0x40));
    const Project song = readSong(folder, records);
    std::filesystem::remove_all(folder / "Demo.logicx");
    ASSERT_THAT(song.tracks, SizeIs(2));
    EXPECT_EQ(song.tracks[0]->kind, TrackKind::group);
    EXPECT_EQ(song.tracks[0]->stack, StackKind::summing);
    ASSERT_THAT(song.tracks[0]->children, SizeIs(2));
    EXPECT_THAT(song.tracks[0]->children[0]->children, SizeIs(1));
    EXPECT_EQ(song.tracks[1]->kind, TrackKind::audio);  // the flag alone makes no stack
    EXPECT_EQ(song.tracks[1]->stack, StackKind::none);
    EXPECT_THAT(song.warnings, Contains("nested track stacks (a stack inside a stack) read as nested groups"));

    // Each of the 300 rows is one level deeper than the row before. The reader must stop with an
    // error instead of building a tree of that depth.
    std::vector<Bytes> deep = {object({.number = 10, .kind = 3, .name = "Keys"})};
    for (int depth = 0; depth < 300; ++depth) deep.push_back(row(depth, 10, 0, depth));
    EXPECT_THAT(errorOf([&] { readSong(folder, deep); }), HasSubstr("too many levels of nested track stacks"));
}

TEST(LogicReader, FindsTheSamplersInstrumentAndSamplesInsideThePackage) {
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Demo.logicx/Media/Samples/Piano/C3.wav", 0.2);
    Sampler model(wav);
    model.rootKey = 48;
    const Exs::WavInfo info = Exs::wavInfo(readFile(wav));
    folder.write("Demo.logicx/Media/Sampler Instruments/Piano.exs",
                 Exs::exsBytes(model, "Piano", "C3.wav", info, "", {}));
    std::vector<Bytes> records = twoTracks();
    // The second name climbs out of the package, yet both must resolve to the Piano.exs inside it,
    // since the Vox sampler is expected with the same sample and root key.
    for (const auto& [key, exsName] : {std::pair(0, "Piano.exs"), std::pair(1, "../../Piano.exs")}) {
        records.push_back(pluginSlot({.key = key,
                                      .code = 3,
                                      .family = "MELC",
                                      .subtype = "1MAS",
                                      .shortName = "Sampler",
                                      .state = Exs::pluginState(model, exsName)}));
    }
    // No Organ.exs is written, so this sampler is read without settings and accounts for the
    // single warning.
    records.push_back(pluginSlot({.key = 1,
                                  .code = 4,
                                  .family = "MELC",
                                  .subtype = "1MAS",
                                  .shortName = "Sampler",
                                  .state = Exs::pluginState(model, "Organ.exs")}));
    // A second C3.wav now exists in another folder. Each device must keep its own: the samplers
    // the one under Piano, Quick Sampler this copy.
    folder.write("Demo.logicx/Media/Samples/Quick Sampler/C3.wav", readFile(wav));
    records.push_back(pluginSlot({.key = 0,
                                  .code = 4,
                                  .family = "MELC",
                                  .subtype = "TRRP",
                                  .shortName = "Quick Sampler",
                                  .state = QuickSampler::stateBytes(model, "C3.wav", info)}));
    const Project song = readSong(folder, records);
    for (const TrackPtr& track : song.tracks) {
        const Plugin& sampler = *track->channel->plugins.at(0);
        EXPECT_EQ(sampler.pluginID, "logic.Sampler");
        // Once the settings are read into the sampler model, the raw state is not kept beside it.
        EXPECT_FALSE(sampler.state);
        ASSERT_TRUE(sampler.sampler) << track->name;
        EXPECT_EQ(sampler.sampler->file, wav);
        EXPECT_EQ(sampler.sampler->rootKey, 48);
    }
    EXPECT_THAT(song.warnings,
                ElementsAre("Sampler on 'Vox' read without its settings: instrument 'Organ.exs' not found"));
    const Plugin& quick = *song.tracks[0]->channel->plugins.at(1);
    EXPECT_EQ(quick.pluginID, "logic.QuickSampler");
    ASSERT_TRUE(quick.sampler);
    EXPECT_EQ(quick.sampler->file, folder / "Demo.logicx/Media/Samples/Quick Sampler/C3.wav");
}

TEST(LogicLanePoints, ReadRampsAsLogicDrawsThem) {
    using LogicRead::LaneEvent;
    // A node is a point the user set; flag 0x40, as in `ramp` below, marks an event that lies on
    // the way between two nodes. A node may carry a curve, whose third number gives the bend.
    const auto node = [](double tick, double value, std::optional<int> curve = {}) {
        LaneEvent event{.tick = tick, .value = value, .id = 7, .status = 0x50, .flags = 0, .curve = std::nullopt};
        if (curve) event.curve = LogicRead::Curve{0, 0, static_cast<int8_t>(*curve)};
        return event;
    };
    const auto ramp = [](double tick, double value) {
        return LaneEvent{.tick = tick, .value = value, .id = 7, .status = 0x50, .flags = 0x40, .curve = std::nullopt};
    };
    const double halfGain = 90 * std::sqrt(0.5);
    // The middle is taken in gain, not in fader values: (√0.75)² = 0.75 lies halfway between 1 and
    // 0.5.
    const double gainMiddle = 90 * std::sqrt(0.75);  // halfway from gain 1 to gain 0.5
    struct Case {
        std::vector<LaneEvent> events;
        // In a stepped lane ramp events are passed over and the points hold. A node that repeats
        // the old value just before a change adds nothing: of 1 at 0, 1 at 959 and 0 at 960, the
        // middle one goes, as does the second node at 960.
        bool step;
        // Makes straightness count in gain. The ramp event at `gainMiddle` is then on the line and
        // is dropped.
        bool gain;
        std::vector<std::tuple<double, double, bool, int>> expected;
        // Counts curves that the ramp events contradict. With a bend of 40 and a ramp event of 32
        // halfway from 0 to 64, the event lies on the straight line, so the curve is given up and
        // counted. An event at `logicCurveY(0.5, 40)` agrees, and the 40 is kept.
        int64_t unread;
    };
    // Expected points are tick, value, hold and curve. A ramp event off the line becomes a point
    // itself: 50 at tick 480, where the line from 0 to 64 has 32. Nodes before tick 0 leave one
    // point at 0 with the last value before it, here 0.6 from tick -480.
    const Case cases[] = {
        {{node(0, 90), node(960, halfGain)}, false, true, {{0, 90, true, 0}, {960, halfGain, true, 0}}, 0},
        {{node(0, 90), ramp(480, gainMiddle), node(960, halfGain)},
         false,
         true,
         {{0, 90, false, 0}, {960, halfGain, true, 0}},
         0},
        {{node(0, 0), ramp(480, 32), node(960, 64)}, false, false, {{0, 0, false, 0}, {960, 64, true, 0}}, 0},
        {{node(0, 0), ramp(480, 50), node(960, 64)},
         false,
         false,
         {{0, 0, false, 0}, {480, 50, false, 0}, {960, 64, true, 0}},
         0},
        {{node(0, 0, 40), ramp(480, 64 * logicCurveY(0.5, 40)), node(960, 64)},
         false,
         false,
         {{0, 0, false, 40}, {960, 64, true, 0}},
         0},
        {{node(0, 0, 40), ramp(480, 32), node(960, 64)}, false, false, {{0, 0, false, 0}, {960, 64, true, 0}}, 1},
        {{node(0, 1), ramp(480, 0), node(960, 1), node(1920, 1)},
         true,
         false,
         {{0, 1, true, 0}, {960, 1, true, 0}, {1920, 1, true, 0}},
         0},
        {{node(0, 1), node(959, 1), node(960, 0), node(960, 0)}, true, false, {{0, 1, true, 0}, {960, 0, true, 0}}, 0},
        {{node(-960, 0.3), node(-480, 0.6), node(960, 1)}, false, false, {{0, 0.6, true, 0}, {960, 1, true, 0}}, 0},
    };
    for (const Case& each : cases) {
        int64_t unread = 0;
        std::vector<std::tuple<double, double, bool, int>> points;
        for (const auto& p : LogicRead::lanePoints(each.events, each.step, each.gain, unread)) {
            points.emplace_back(p.tick, p.value, p.hold, p.curve);
        }
        EXPECT_EQ(points, each.expected);
        EXPECT_EQ(unread, each.unread);
    }
}

TEST(LogicLanePoints, SimplifyingARampCountsItsWorkAgainstTheLanesBudget) {
    std::vector<std::pair<double, double>> ramp;
    for (int tick = 0; tick < 40; ++tick) ramp.emplace_back(tick, 90);
    // The ramp is flat at 90 up to tick 38 and falls to 0 at 39. A line from first to last point
    // would be at about 2.3 at tick 38, far off the real 90, so index 38 must be kept; the flat
    // points before it can go.
    ramp.back().second = 0;
    EXPECT_EQ(LogicRead::simplify(ramp, 1.0 / 32), (std::vector<size_t>{0, 38, 39}));
    // The same ramp that passes without a budget has to fail with 100 units of work. The budget's
    // text becomes part of the error message.
    Budget work(100, "ramp points of one automation lane");
    EXPECT_THAT(errorOf([&] { LogicRead::simplify(ramp, 1.0 / 32, &work); }),
                HasSubstr("too many ramp points of one automation lane"));
}

TEST(LogicRegionParams, ApplyToTheNotesAsLogicPlaysThem) {
    using LogicRead::RegionNote;
    // The fields are tick, pitch, velocity, length and channel. The notes lie near the limits on
    // purpose: pitches 120 and 3 leave the MIDI range when transposed, and the second note has no
    // length.
    const std::vector<RegionNote> notes{{0, 120, 100, 480, 0}, {960, 3, 20, 0, 0}};
    struct Case {
        LogicRead::RegionParams params;
        std::vector<RegionNote> expected;
        std::set<std::string> used;
    };
    // Dynamics 0 sets every velocity to 64; results are kept within 1 to 127. A pitch out of range
    // moves back by an octave: 120 + 12 stays 120, and 3 - 5 = -2 becomes 10. Gate 0 gives a fixed
    // 60 ticks, gate 2 halves the length but leaves at least 1. Gate 15 plays legato: up to one
    // tick before the next note (959), and for the last note to the region's end, 3840 - 960 =
    // 2880.
    const Case cases[] = {
        {{.dynamics = 0}, {{0, 120, 64, 480, 0}, {960, 3, 64, 0, 0}}, {"dynamics"}},
        {{.dynamics = 12, .velocityOffset = 5}, {{0, 120, 127, 480, 0}, {960, 3, 1, 0, 0}}, {"dynamics", "velocity"}},
        {{.transpose = 12}, {{0, 120, 100, 480, 0}, {960, 15, 20, 0, 0}}, {"transpose"}},
        {{.transpose = -5}, {{0, 115, 100, 480, 0}, {960, 10, 20, 0, 0}}, {"transpose"}},
        {{.gate = 0}, {{0, 120, 100, 60, 0}, {960, 3, 20, 60, 0}}, {"gate"}},
        {{.gate = 2}, {{0, 120, 100, 240, 0}, {960, 3, 20, 1, 0}}, {"gate"}},
        {{.gate = 15}, {{0, 120, 100, 959, 0}, {960, 3, 20, 2880, 0}}, {"legato"}},
        {{}, notes, {}},
    };
    for (const Case& each : cases) {
        const auto applied = LogicRead::applyRegionParams(notes, each.params, {.length = 3840});
        EXPECT_EQ(applied.notes, each.expected);
        EXPECT_EQ(applied.used, each.used);
    }
    // The region repeats every 3840 ticks until 10000, so copies start at 0, 3840 and 7680. The
    // note stored at 3840 lies outside the region's length and must not sound in a looped region.
    const auto looped = LogicRead::applyRegionParams({{0, 60, 100, 10, 0}, {3840, 62, 100, 10, 0}},
                                                     {.flags = 1 << 9, .loopEnd = 10000}, {.length = 3840});
    EXPECT_EQ(looped.length, 10000);
    EXPECT_EQ(looped.notes,
              (std::vector<RegionNote>{{0, 60, 100, 10, 0}, {3840, 60, 100, 10, 0}, {7680, 60, 100, 10, 0}}));
    const auto open = LogicRead::applyRegionParams(notes, {.flags = 1 << 9, .loopEnd = 0x3FFFFFFF}, {.length = 3840});
    EXPECT_EQ(open.used, (std::set<std::string>{"loop_unset"}));
    // The region moves 960 ticks earlier while its end stays: 3840 - 960 + 4800 = 7680, the same
    // as 3840 + 3840.
    const auto early = LogicRead::applyRegionParams(notes, {}, {.delay = -960, .length = 3840, .position = 3840});
    EXPECT_EQ(early.shift, -960);
    EXPECT_EQ(early.length, 4800);
    EXPECT_EQ(early.notes, notes);
    // Here the delay would reach before the song: the notes fall at 480 - 960 = -480 and 480 + 960
    // - 960 = 480. The first is dropped, the second is at 0 within the region, and the region
    // itself does not move.
    const auto atStart = LogicRead::applyRegionParams(notes, {}, {.delay = -960, .length = 3840, .position = 480});
    EXPECT_EQ(atStart.shift, 0);
    EXPECT_EQ(atStart.notes, (std::vector<RegionNote>{{0, 3, 20, 0, 0}}));  // the first would sound before the song
    // A plain region plays a note stored before its start, as a drummer's early kick, and one past its end.
    const std::vector<RegionNote> kicks{{-5, 36, 100, 120, 0}, {3835, 36, 100, 120, 0}, {3900, 38, 90, 60, 0}};
    const auto kicked = LogicRead::applyRegionParams(kicks, {}, {.length = 3840, .position = 7680});
    EXPECT_EQ(kicked.shift, -5);
    EXPECT_EQ(kicked.length, 3845);
    EXPECT_EQ(kicked.notes,
              (std::vector<RegionNote>{{0, 36, 100, 120, 0}, {3840, 36, 100, 120, 0}, {3905, 38, 90, 60, 0}}));
    EXPECT_TRUE(kicked.used.empty());
    // At the song's start the notes must come out the same, including the kick stored before the
    // region.
    EXPECT_EQ(LogicRead::applyRegionParams(kicks, {}, {.length = 3840, .position = 0}).notes, kicked.notes);
}

TEST(LogicTrackParams, MoveTheNotesAndStartWhatFallsBeforeTheSongAtIt) {
    using LogicRead::RegionNote;
    const std::vector<RegionNote> notes{{0, 60, 100, 480, 0}, {960, 62, 120, 480, 0}};
    // The tempo changes at beat 2, so a delay in milliseconds turns into different ticks depending
    // on the region's position.
    const std::vector<TempoPoint> tempo{{0, 120}, {2, 60}};
    struct Case {
        LogicRead::TrackParams params;
        int64_t position;
        std::vector<RegionNote> expected;
        // `shift` moves the region as a whole; `cut` is the part of an early delay that found no
        // room before the song and was taken from the notes instead.
        int64_t shift, cut;
        std::set<std::string> used;
    };
    // A delay of -240 at position 0 shortens the first note to the 240 ticks left of it. At -480
    // that note would end exactly at the start, and it is kept there with its full length. 250 ms
    // is half a beat at 120 BPM, 480 ticks, and a quarter of a beat at 60 BPM, 240 ticks. Velocity
    // 120 + 10 stops at 127.
    const Case cases[] = {
        {{.transpose = 12, .velocity = 10},
         0,
         {{0, 72, 110, 480, 0}, {960, 74, 127, 480, 0}},
         0,
         0,
         {"track_transpose", "track_velocity"}},
        {{.delay = 96}, 0, notes, 96, 0, {"track_delay"}},
        {{.delay = -240}, 0, {{0, 60, 100, 240, 0}, {720, 62, 120, 480, 0}}, 0, 240, {"track_delay"}},
        {{.delay = -480}, 0, {{0, 60, 100, 480, 0}, {480, 62, 120, 480, 0}}, 0, 480, {"track_delay"}},
        {{.delayMs = 250}, 960, notes, 480, 0, {"track_delay"}},     // 120 BPM
        {{.delayMs = -250}, 3840, notes, -240, 0, {"track_delay"}},  // 60 BPM from beat 2
    };
    for (const Case& each : cases) {
        const auto moved = LogicRead::applyTrackParams(notes, each.position, each.params, tempo);
        EXPECT_EQ(moved.notes, each.expected);
        EXPECT_EQ(std::pair(moved.shift, moved.cut), std::pair(each.shift, each.cut));
        EXPECT_EQ(moved.used, each.used);
    }
}

}  // namespace
}  // namespace trell
