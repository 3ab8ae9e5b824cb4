#include "devices/sampler/Exs.h"
#include "devices/sampler/QuickSampler.h"
#include "formats/logic/read/Automation.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/read/RegionParams.h"
#include "model/Curves.h"
#include "model/Palettes.h"
#include "platform/FileSystem.h"
#include "support/LogicProjects.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LogicFixture;

Bytes uuid(uint8_t seed) {
    Bytes bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i);
    return bytes;
}

// An instrument track "Piano" and an audio track "Vox", on rows 1 and 2.
std::vector<Bytes> twoTracks() {
    return {
        strip({.kind = 0x43, .key = 0, .pan = 96, .uuid = uuid(1)}),
        strip({.kind = 0x40, .key = 1, .fader = 0x3FC78F3C, .channels = 1}),
        object({.number = 10, .name = "Piano", .stripRef = 9, .uuid = uuid(1), .colour = 5}),
        object({.number = 11, .name = "Vox", .stripRef = 2}),
        row(0, 10),
        row(1, 11),
    };
}

Project readSong(const Scratch& folder, std::vector<Bytes> records, PropertyList meta = PropertyList::Dictionary{}) {
    const Path path = writePackage(folder / "Demo.logicx", {projectData(records), std::move(meta)});
    return LogicReader::read(path);
}

TEST(LogicReader, ReadsTracksRegionsAndTheSongsTiming) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    records.insert(records.begin(), songRecord(9, 2));
    records.push_back(sequence(5, "Verse", 3840));
    records.push_back(events(5, join({note(0, 60, 100, 480), note(960, 64, 0, 0, 2), endEvent()})));
    records.push_back(events(1, join({placement({.row = 1, .tick = 1920, .content = 5}), endEvent()})));
    records.push_back(events(2, join({tempoEvent(0, 0), tempoEvent(0, 90), tempoEvent(3840, 120.5), endEvent()}), 0));
    records.push_back(events(3, signatureSequence(3, 2, {{2880, 6, 3}, {5760, 5, 0}, {6720, 7, 40}}), 0));
    records.push_back(events(4, join({markerEvent(0, 4), markerEvent(1920, 8), markerEvent(3840, 12), endEvent()}), 0));
    records.push_back(textRecord(4, " Intro \\'e9 \\{x\\} "));
    records.push_back(textRecord(8, "Caf\\u233?"));
    PropertyList meta = PropertyList::Dictionary{{"SampleRate", 44100}, {"SongKey", "D"}, {"SongGenderKey", "minor"}};
    const Project song = readSong(folder, records, meta);

    EXPECT_EQ(song.name + "|" + song.sourceFormat + "|" + song.sourceApp + "|" + song.key,
              "Demo|logic|Logic Pro|D minor");
    EXPECT_EQ(song.sampleRate, 44100);
    EXPECT_EQ(song.tempo, (std::vector<TempoPoint>{{0, 90}, {4, 120.5}}));
    EXPECT_EQ(song.meter, (std::vector<MeterPoint>{{0, 3, 4}, {3, 6, 8}, {6, 5, 1}}));
    EXPECT_EQ(song.markers, (std::vector<Marker>{{0, "Intro é {x}"}, {2, "Café"}, {4, ""}}));
    ASSERT_THAT(song.tracks, SizeIs(2));
    const Track& piano = *song.tracks[0];
    EXPECT_EQ(piano.name, "Piano");
    EXPECT_EQ(piano.kind, TrackKind::instrument);
    EXPECT_EQ(piano.color, std::string(Colours::logic[4]));
    EXPECT_EQ(piano.comment, "Logic track 1; channel Inst 1");
    EXPECT_DOUBLE_EQ(piano.channel->pan, 32.0 / 63);
    ASSERT_THAT(piano.midiClips, SizeIs(1));
    const MidiClip& clip = *piano.midiClips[0];
    EXPECT_EQ(clip.name, "Verse");
    EXPECT_EQ(clip.start, 2);
    EXPECT_EQ(clip.length, 4);
    EXPECT_EQ(clip.notes, (std::vector<Note>{{0, 0.5, 60, 100, 0, 64}, {1, 1.0 / 960, 64, 1, 2, 64}}));
    const Track& vox = *song.tracks[1];
    EXPECT_EQ(vox.kind, TrackKind::audio);
    EXPECT_DOUBLE_EQ(vox.channel->volume, 0.5011872336272722);
    EXPECT_EQ(vox.channel->audioChannels, 1);
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_THAT(song.todo[0]->problem, HasSubstr("Pan Law is unknown (9), with compensation on stereo balancers;"));
    EXPECT_THAT(song.lost, ElementsAre(StartsWith("Logic built-in plug-in settings (except Channel EQ")));
}

TEST(LogicReader, ReadsPlugInsAndLeavesOutLogicOnlyOnes) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    const std::string plist =
        R"(<?xml version="1.0"?><plist><dict><key>type</key><integer>1635085685</integer></dict></plist>)";
    records.push_back(pluginSlot({.key = 0,
                                  .code = 3,
                                  .family = "XfHU",
                                  .type = "umua",
                                  .subtype = "aViD",
                                  .shortName = "Diva",
                                  .preset = "Init",
                                  .state = toBytes(plist)}));
    records.push_back(pluginSlot({.key = 0, .code = 1, .family = "GAME", .shortName = "Chord Trigger"}));
    records.push_back(pluginSlot({.key = 0, .code = 2, .family = "GAME", .shortName = "Tuner"}));
    Bytes ultrabeat = builtInSlot(0, 5, "Ultrabeat", 238);
    putText(ultrabeat, 50, "Kit \x01 One");
    records.push_back(ultrabeat);
    records.push_back(builtInSlot(1, 5, "Ultrabeat", 238));
    records.push_back(pluginSlot({.key = 0, .code = 6, .family = "MELC", .subtype = "LMNA", .shortName = "Drum Kit"}));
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

TEST(LogicReader, FindsAudioFilesInsideThePackageAndReportsMissingOnesOnce) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    records.push_back(audioFile(0, u"../../take.wav"));
    records.push_back(audioRegion(0, 0, 4410, 22050, "Take 1"));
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
    EXPECT_EQ(std::ranges::count(song.warnings, std::string("audio file not found: gone.wav")), 1);
    ASSERT_THAT(song.todo, SizeIs(2));
    EXPECT_EQ(song.todo[0]->track + "|" + song.todo[1]->track + "|" + song.todo[0]->kind, "Vox|Piano|audio");
}

TEST(LogicReader, ReadsTrackAutomationAndCountsWhatItCannot) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    records.push_back(sequence(20, "Track Automation Root Folder"));
    records.push_back(events(20, join({placement({.row = 1, .tick = 0, .child = 21, .objectRef = 10}),
                                       placement({.row = 2, .tick = 0, .child = 22, .objectRef = 99})})));
    records.push_back(sequence(21, "*Automation"));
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
    EXPECT_TRUE(lanes[0]->points[0].hold);
    EXPECT_NEAR(lanes[0]->points[1].value, 0.5, 1e-9);
    EXPECT_EQ(lanes[1]->target.kind, AutoKind::pan);
    EXPECT_EQ(lanes[1]->points, (std::vector<AutoPoint>{{0, -1}, {1, 0, true}}));
    EXPECT_EQ(lanes[2]->target.kind, AutoKind::midiCC);
    EXPECT_EQ(lanes[2]->target.midiChannel, 1);
    EXPECT_EQ(lanes[2]->target.controller, 7);
    EXPECT_THAT(song.lost, Contains("automation on a channel without an arrange track: 1 lane"));
    EXPECT_THAT(song.lost, Contains("automation with unknown id (status 0x50 id 8): 1 lane"));
    EXPECT_THAT(song.lost, Contains("send-level automation on a send slot without a readable send: 1 lane"));
}

TEST(LogicReader, SendsReachTheAuxOfTheirBus) {
    const Scratch folder;
    for (const bool auxHasRow : {true, false}) {
        std::vector<Bytes> records = {
            strip({.kind = 0x40, .key = 0, .insertBase = 4, .output = 19}),
            strip({.kind = 0x42, .number = 2, .key = 1, .input = 18, .name = "Verb"}),
            sendSlot(0, 0, 36, 0x5A000000),
            sendSlot(0, 1, 39, 0x5A000000),
            object({.number = 10, .name = "Vox", .stripRef = 1}),
            object({.number = 11, .name = "", .stripRef = 2}),
            row(0, 10),
        };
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
        EXPECT_EQ(song.tracks[0]->channel->output.lock(), song.tracks[1]);
        EXPECT_THAT(song.lost, Contains("sends to buses without a visible Aux channel (6): 1"));
    }
}

TEST(LogicReader, RefusesLoopsThatUnrollBeyondTheLimit) {
    const Scratch folder;
    std::vector<Bytes> records = twoTracks();
    records.push_back(sequence(5, "Tiny", 1));
    records.push_back(events(
        1, join({placement({.row = 1, .tick = 0, .content = 5, .flags = 1 << 9, .loopEnd = 0x3FFFFFF0}), endEvent()})));
    EXPECT_THAT(errorOf([&] { readSong(folder, records); }), HasSubstr("too many repeats of a looped region"));
}

TEST(LogicReader, NestsStacksByDepthAndBoundsTheirLevels) {
    const Scratch folder;
    std::vector<Bytes> records = {object({.number = 10, .name = "Keys"})};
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
    for (const auto& [key, exsName] : {std::pair(0, "Piano.exs"), std::pair(1, "../../Piano.exs")}) {
        records.push_back(pluginSlot({.key = key,
                                      .code = 3,
                                      .family = "MELC",
                                      .subtype = "1MAS",
                                      .shortName = "Sampler",
                                      .state = Exs::pluginState(model, exsName)}));
    }
    records.push_back(pluginSlot({.key = 1,
                                  .code = 4,
                                  .family = "MELC",
                                  .subtype = "1MAS",
                                  .shortName = "Sampler",
                                  .state = Exs::pluginState(model, "Organ.exs")}));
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
    const auto node = [](double tick, double value, std::optional<int> curve = {}) {
        LaneEvent event{0x50, 7, tick, value, 0, std::nullopt};
        if (curve) event.curve = LogicRead::Curve{0, 0, *curve};
        return event;
    };
    const auto ramp = [](double tick, double value) { return LaneEvent{0x50, 7, tick, value, 0x40, std::nullopt}; };
    const double halfGain = 90 * std::sqrt(0.5);
    const double gainMiddle = 90 * std::sqrt(0.75);  // halfway from gain 1 to gain 0.5
    struct Case {
        std::vector<LaneEvent> events;
        bool step;
        bool gain;
        std::vector<std::tuple<double, double, bool, int>> expected;
        int64_t unread;
    };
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
        {{node(0, 1), ramp(480, 0), node(960, 1), node(1920, 1)}, true, false, {{0, 1, true, 0}}, 0},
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

TEST(LogicRegionParams, ApplyToTheNotesAsLogicPlaysThem) {
    using LogicRead::RegionNote;
    const std::vector<RegionNote> notes{{0, 120, 100, 480, 0}, {960, 3, 20, 0, 0}};
    struct Case {
        LogicRead::RegionParams params;
        std::vector<RegionNote> expected;
        std::set<std::string> used;
    };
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
    const auto looped = LogicRead::applyRegionParams({{0, 60, 100, 10, 0}, {3840, 62, 100, 10, 0}},
                                                     {.flags = 1 << 9, .loopEnd = 10000}, {.length = 3840});
    EXPECT_EQ(looped.length, 10000);
    EXPECT_EQ(looped.notes,
              (std::vector<RegionNote>{{0, 60, 100, 10, 0}, {3840, 60, 100, 10, 0}, {7680, 60, 100, 10, 0}}));
    const auto open = LogicRead::applyRegionParams(notes, {.flags = 1 << 9, .loopEnd = 0x3FFFFFFF}, {.length = 3840});
    EXPECT_EQ(open.used, (std::set<std::string>{"loop_unset"}));
    const auto early = LogicRead::applyRegionParams(notes, {}, {.delay = -960, .length = 3840, .position = 3840});
    EXPECT_EQ(early.shift, -960);
    EXPECT_EQ(early.length, 4800);
    EXPECT_EQ(early.notes, notes);
    const auto atStart = LogicRead::applyRegionParams(notes, {}, {.delay = -960, .length = 3840, .position = 480});
    EXPECT_EQ(atStart.shift, 0);
    EXPECT_EQ(atStart.notes, (std::vector<RegionNote>{{0, 3, 20, 0, 0}}));  // the first would sound before the song
}

}  // namespace
}  // namespace trell
