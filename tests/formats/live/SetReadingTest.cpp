/*
 * Builds small Live sets as XML text, reads them through AbletonReader and compares the resulting
 * Project with what the text should mean. Most tests fill a SetXml with tracks, a main mixer and
 * envelopes, write it into a scratch folder of their own and read it back, so no test depends on
 * another. Numbers tie the text together: an envelope belongs to the parameter whose target id it
 * names, and a track or group is found by its id. Losses and doubtful values are checked as well,
 * through the project's lists of lost things and warnings or through the text of the error. A few
 * tests call the decoders of meters, target ids and event times directly.
 */
#include "files/Gzip.h"
#include "formats/live/LiveSetXml.h"
#include "formats/live/format/Values.h"
#include "formats/live/read/AbletonReader.h"
#include "formats/live/read/Envelopes.h"
#include "formats/live/read/Values.h"
#include "model/Palettes.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;

TEST(LiveSetReading, ReadsPlainXMLAndRefusesWhatIsNoSet) {
    const Scratch folder;
    SetXml set;
    set.tracks.push_back({.name = "Keys"});
    // The set is written as plain text although its extension is that of a compressed set, so the
    // reader has to go by the content. The project's name is the file's name without the
    // extension.
    const Project plain = AbletonReader::read(folder.write("Plain.als", set.xml()));
    EXPECT_EQ(plain.name, "Plain");
    EXPECT_EQ(plain.sourceApp, "Ableton Live 12.1");
    EXPECT_EQ(plain.tracks.at(0)->name, "Keys");

    // The root element is the right one, but it holds no LiveSet, and that is what makes the file
    // no set.
    const Path noSet = folder.write("NoSet.als", "<Ableton><Other/></Ableton>");
    EXPECT_EQ(errorOf([&] { AbletonReader::read(noSet); }), "not an Ableton Live set");
    try {
        AbletonReader::read(noSet);
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.code(), "AbletonReader-64");  // failure reports are grouped by it, wherever the line moves
    }
    // The MainTrack element is there but empty, and an empty one is refused as if it were missing.
    const Path noMain = folder.write("NoMain.als", "<Ableton><LiveSet><MainTrack/></LiveSet></Ableton>");
    EXPECT_EQ(errorOf([&] { AbletonReader::read(noMain); }), "Live set has no main track");
}

TEST(LiveSetReading, SaysThatASetWithDamagedCompressedDataCannotBeRead) {
    const Scratch folder;
    const std::string packed(asText(Gzip::compress(asBytes(SetXml().xml()))));
    // A gzip file opens with a header of at least 10 bytes and closes with 8 bytes of checksum and
    // length. Twelve bytes are therefore too few for any gzip file, while 40 keep the header and
    // break off inside the deflate stream, so the two cuts fail at different checks.
    const std::pair<size_t, const char*> cuts[] = {{40, "deflate stream error"}, {12, "not gzip data"}};
    for (const auto& [kept, why] : cuts) {
        // The number of bytes kept goes into the file name, so each cut has a file of its own.
        const Path damaged = folder.write("Damaged " + std::to_string(kept) + ".als", packed.substr(0, kept));
        EXPECT_EQ(errorOf([&] { AbletonReader::read(damaged); }),
                  std::string("not a readable Live set: its compressed data is damaged (") + why + ")");
    }
}

// Live 9 and 10 keep colours as `ColorIndex`, a track's a fixed step above the palette's.
TEST(LiveSetReading, ReadsTheColoursOfEveryVersion) {
    const Scratch folder;
    const std::string placed = setting("CurrentStart", "0") + setting("CurrentEnd", "4");
    // The place on the arrangement is the same for each clip, and only the colour setting differs
    // from call to call.
    const auto clip = [&](std::string_view colour) {
        return midiClip(loop(0, 4, 0, true), midiNote(0, 1), placed + std::string(colour));
    };
    SetXml set;
    set.tracks = {
        {.id = "1",
         .name = "Live 12",
         .sequencer = arrangement(clip(setting("Color", "3"))),
         .extra = setting("Color", "14")},
        {.id = "2",
         .name = "Live 10",
         .sequencer = arrangement(clip(setting("ColorIndex", "16"))),
         .extra = setting("ColorIndex", "154")},
        {.id = "3",
         .name = "Live 9",
         .sequencer = arrangement(clip(setting("ColorIndex", "14"))),
         .extra = setting("ColorIndex", "69")},
        {.id = "4", .name = "None", .extra = setting("ColorIndex", "70")},
    };
    const Project song = readSet(folder, set);
    ASSERT_THAT(song.tracks, SizeIs(4));
    const auto palette = [](int index) { return Color(std::string(Colours::live[index])); };
    // A track's ColorIndex of 154 lies 140 above palette entry 14. An index of 69 is below that
    // step and is taken as it stands, and 70 fits neither range, so the track has no colour. Clips
    // have no step: 16 and 14 are palette entries directly.
    const std::pair<Color, Color> expected[] = {{palette(14), palette(3)},
                                                {palette(14), palette(16)},
                                                {palette(69), palette(14)},
                                                {std::nullopt, std::nullopt}};
    for (size_t i = 0; i < 4; ++i) {
        const Track& track = *song.tracks[i];
        EXPECT_EQ(track.color, expected[i].first) << track.name;
        // The last track has no clip, so there is no clip colour to look up, and at(0) would
        // throw.
        if (expected[i].second) {
            EXPECT_EQ(track.midiClips.at(0)->color, expected[i].second) << track.name;
        }
    }
}

// A code is the numerator less one, plus 99 for each doubling of the denominator. So 201 is 2 * 99
// + 3, which gives 4/4, and 302 is 3 * 99 + 5, which gives 6/8. A negative code and one with 40
// doublings name no usable meter and are read as 4/4.
TEST(LiveSetReading, DecodesTimeSignatures) {
    const std::pair<int64_t, LiveFormat::Meter> cases[] = {
        {201, {4, 4}}, {200, {3, 4}}, {302, {6, 8}}, {99, {1, 2}}, {-5, {4, 4}}, {99 * 40, {4, 4}},
    };
    for (const auto& [code, meter] : cases) {
        EXPECT_EQ(LiveFormat::meterOf(code), meter) << code;
        // Encoding is checked on two codes only. The codes that fall back to 4/4 could not come
        // back as themselves, since 4/4 is written as 201.
        if (code == 201 || code == 302) {
            EXPECT_EQ(LiveFormat::meterCode(meter), code);
        }
    }
}

TEST(LiveSetReading, ReadsTempoMeterAndLocators) {
    const Scratch folder;
    SetXml set;
    // Two events at one time make a step: at beat 4 the tempo goes from 100 to 130 and at beat 8
    // from 130 to 140. Values are equal between the steps, so nothing ramps, and three tempo
    // points say all that the lane holds.
    set.mainEnvelopes = envelope(90, floatEvent(-63072000, 100) + floatEvent(4, 100) + floatEvent(4, 130) +
                                         floatEvent(8, 130) + floatEvent(8, 140)) +
                        envelope(91, R"(<EnumEvent Time="-63072000" Value="201"/><EnumEvent Time="0" Value="200"/>)"
                                     R"(<EnumEvent Time="16" Value="302"/>)");
    // The locators stand out of order, the one at 8 before the one at 2, and the project must list
    // them by time. The one with an empty name is given the name "Marker".
    set.rest = R"(<Locators><Locators><Locator><Time Value="8"/><Name Value=""/></Locator>)"
               R"(<Locator><Time Value="2"/><Name Value="Verse"/></Locator></Locators></Locators>)";
    // The target ids 90 and 91 are those that the two envelopes above name. Without the match, the
    // lanes would not reach the tempo and the meter.
    set.mainMixer = param("Tempo", "100", 90) + param("TimeSignature", "201", 91);
    const Project song = readSet(folder, set);
    // A lane of steps is read as tempo points; its value before the song is the tempo at 0.
    EXPECT_EQ(song.tempo, (std::vector<TempoPoint>{{0, 100}, {4, 130}, {8, 140}}));
    // Steps need no automation lane beside the tempo points, so none is made.
    EXPECT_EQ(song.tempoAutomation, nullptr);
    // The event at 0 wins over the value from before the song, so the song opens in 3/4 and not in
    // the 4/4 of code 201.
    EXPECT_EQ(song.meter, (std::vector<MeterPoint>{{0, 4, 4}, {16, 6, 8}}));
    EXPECT_EQ(song.markers, (std::vector<Marker>{{2, "Verse"}, {8, "Marker"}}));
}

TEST(LiveSetReading, PassesOverTempiThatWouldStopTime) {
    const Scratch folder;
    SetXml set;
    set.mainEnvelopes = envelope(90, floatEvent(4, 0) + floatEvent(8, -30) + floatEvent(12, 90));
    // The tempo's own value is 0 too, so neither the parameter nor the first points of its lane
    // give a tempo to start from.
    set.mainMixer = param("Tempo", "0", 90) + param("TimeSignature", "201", 91);
    const Project song = readSet(folder, set);
    // The start falls back to 120 bpm. The points at 4 and 8, with 0 and -30 bpm, are dropped, and
    // the point at 12 stays where it was, since time is counted in beats.
    EXPECT_EQ(song.tempo, (std::vector<TempoPoint>{{0, 120}, {12, 90}}));
    // A superset is enough here, so other warnings about this sparse set do not break the test.
    EXPECT_THAT(song.warnings,
                testing::IsSupersetOf(
                    {"the song's tempo is 0 bpm: read as 120 bpm",
                     "the tempo lane holds 2 points at 0 bpm or below or above 60000000 bpm, which are passed over"}));
}

TEST(LiveSetReading, NestsGroupsAndKeepsCyclesAtTheTop) {
    const Scratch folder;
    SetXml set;
    // Guitar names its group properly. A and B name each other as their group, and Lost names a
    // group that the set does not hold.
    set.tracks = {{.element = "GroupTrack", .id = "10", .name = "Band"},
                  {.element = "AudioTrack", .id = "11", .name = "Guitar", .group = "10"},
                  {.element = "GroupTrack", .id = "12", .name = "A", .group = "13"},
                  {.element = "GroupTrack", .id = "13", .name = "B", .group = "12"},
                  {.element = "MidiTrack", .id = "14", .name = "Inside B", .group = "13"},
                  {.element = "MidiTrack", .id = "15", .name = "Lost", .group = "99"}};
    const Project song = readSet(folder, set);
    std::vector<std::string> top;
    for (const TrackPtr& track : song.tracks) top.push_back(track->name);
    // Both groups of the cycle end at the top, in the order of the set, and so does the track
    // whose group is unknown. If a cycle were followed, its tracks would hang from each other and
    // from no list of the song.
    EXPECT_THAT(top, ElementsAre("Band", "A", "B", "Lost"));
    EXPECT_EQ(song.tracks[0]->children.at(0)->name, "Guitar");
    EXPECT_EQ(song.tracks[0]->children.at(0)->kind, TrackKind::audio);
    // Breaking the cycle frees only the groups in it: a track inside B still belongs to B.
    EXPECT_EQ(song.tracks[2]->children.at(0)->name, "Inside B");
    // A stays empty, since B was taken out of it when the cycle was broken.
    EXPECT_THAT(song.tracks[1]->children, IsEmpty());

    // A chain of groups deeper than any song would outrun every writer.
    for (const int depth : {256, 257}) {
        SetXml chain;
        // The first group names "-1", which stands for no group, and each later one names the
        // group before it. The result is one straight chain in which the last id equals the depth.
        for (int id = 1; id <= depth; ++id)
            chain.tracks.push_back(
                {.element = "GroupTrack", .id = std::to_string(id), .group = id == 1 ? "-1" : std::to_string(id - 1)});
        const Path file = folder.write(fmt::format("Deep{}.als", depth), chain.xml());
        if (depth == 256) {
            // One track at the top means that the other 255 are nested below it.
            EXPECT_THAT(AbletonReader::read(file).tracks, SizeIs(1));
        } else {
            EXPECT_THAT(errorOf([&] { AbletonReader::read(file); }), StartsWith("too many levels of groups"));
        }
    }
}

TEST(LiveSetReading, ReadsMixersAndSendsAboveTheFaderBottom) {
    const Scratch folder;
    SetXml set;
    // A send does not name its return track. It belongs to the return at the same position, so the
    // first goes to A and the second to B.
    const auto sends = [](std::string_view first, std::string_view second) {
        return fmt::format("<Sends><TrackSendHolder>{}</TrackSendHolder><TrackSendHolder>{}</TrackSendHolder></Sends>",
                           param("Send", first, 50), param("Send", second, 51));
    };
    // Target id 51 is that of the second send, the one that is kept. The first point, 0.0003, is
    // just below the fader's lowest gain.
    TrackXml keys{.name = "Keys", .envelopes = envelope(51, floatEvent(0, 0.0003) + floatEvent(4, 0.5))};
    // The Speaker switch says whether the track sounds, so false here has to become mute being
    // true. The first send rests at 0.000316, about -70 dB, which is the bottom of the fader.
    keys.mixer = param("Volume", "0.5") + param("Pan", "-0.25") + param("Speaker", "false") + sends("0.000316", "0.2");
    set.tracks = {
        keys, {.element = "ReturnTrack", .id = "2", .name = "A"}, {.element = "ReturnTrack", .id = "3", .name = "B"}};
    const Project song = readSet(folder, set);
    const Channel& channel = *song.tracks[0]->channel;
    EXPECT_EQ(channel.volume, 0.5);
    EXPECT_EQ(channel.pan, -0.25);
    EXPECT_TRUE(channel.mute);
    // A send at the bottom of the fader passes no sound and is left out. The one that remains has
    // index 0 in the channel although it was second in the set, so sends have to be matched by
    // their target and not by position.
    ASSERT_THAT(channel.sends, SizeIs(1));
    EXPECT_EQ(channel.sends[0].target.lock()->name, "B");
    EXPECT_EQ(channel.sends[0].gain, 0.2);
    const Automation& lane = *channel.automation.back();
    EXPECT_EQ(lane.target.kind, AutoKind::send);
    EXPECT_EQ(lane.points.front().value, 0);  // the bottom of the fader is silence
    EXPECT_EQ(song.tracks[1]->kind, TrackKind::returnTrack);
}

TEST(LiveSetReading, NamesScenesForTheSlotsInUseAndReadsThemWithoutClips) {
    const Scratch folder;
    SetXml set;
    TrackXml keys{.name = "Keys"};
    // The clip sits in the third slot while the set below lists two scenes, so the slots in use
    // decide that there are three.
    keys.sequencer = slots({"", "", midiClip(loop(0, 4, 0, true), midiNote(0, 1))});
    set.tracks = {keys};
    set.rest = R"(<Scenes><Scene><Name Value="Intro"/></Scene><Scene><Name Value=""/></Scene></Scenes>)";
    const Project song = readSet(folder, set);
    ASSERT_THAT(song.scenes, SizeIs(3));
    EXPECT_EQ(song.scenes[0].name, "Intro");
    // A scene without a name is called by its number, counted from 1, whether the set lists it
    // with an empty name or not at all.
    EXPECT_EQ(song.scenes[1].name, "Scene 2");
    EXPECT_EQ(song.scenes[2].name, "Scene 3");

    // Launching a scene sets its tempo and meter whether or not a clip sits in it.
    set.tracks[0].sequencer = "";
    set.rest = R"(<Scenes><Scene><Name Value="Intro"/><Tempo Value="130"/><IsTempoEnabled Value="true"/>)"
               R"(<TimeSignatureId Value="200"/><IsTimeSignatureEnabled Value="true"/></Scene>)"
               R"(<Scene><Name Value=""/><Tempo Value="90"/><IsTempoEnabled Value="false"/></Scene></Scenes>)";
    const Project empty = readSet(folder, set, "Empty.als");
    ASSERT_THAT(empty.scenes, SizeIs(2));
    // Code 200 is 2 * 99 + 2, a meter of 3/4.
    EXPECT_EQ(std::tuple(empty.scenes[0].name, empty.scenes[0].bpm, empty.scenes[0].meter),
              std::tuple("Intro", std::optional(130.0), std::optional(std::pair(3, 4))));
    // The second scene holds a tempo of 90 that is not switched on, so the scene must not carry
    // it.
    EXPECT_EQ(std::tuple(empty.scenes[1].name, empty.scenes[1].bpm), std::tuple("Scene 2", std::optional<double>()));

    // A track inside a group counts its slots as one at the top level does.
    TrackXml bass{.id = "11", .name = "Bass", .group = "10"};
    // The clip is in the fifth slot, and the two scenes of the set still stand in its text. Five
    // scenes come out only if the reader looks into the group for the clip.
    bass.sequencer = slots({"", "", "", "", midiClip(loop(0, 4, 0, true), midiNote(0, 1))});
    set.tracks = {{.element = "GroupTrack", .id = "10", .name = "Band"}, bass};
    EXPECT_THAT(readSet(folder, set, "Grouped.als").scenes, SizeIs(5));
}

TEST(LiveSetReading, CountsWhatNoLaneTakes) {
    const Scratch folder;
    SetXml set;
    TrackXml keys{.name = "Keys"};
    keys.mixer = param("Volume", "1", 5) + param("Pan", "0", 6) + param("Speaker", "true", 7);
    // These four envelopes cover each way that counting can go: a lane that is taken, one that is
    // lost, one with nothing to lose, and a switch whose meaning is turned round.
    keys.envelopes = envelope(5, floatEvent(0, 0.5) + floatEvent(4, 1)) +
                     envelope(77, floatEvent(0, 0.5)) +                      // a target that no lane takes
                     envelope(78, floatEvent(-63072000, 0.5)) +              // only the value before the song
                     envelope(7, R"(<BoolEvent Time="2" Value="false"/>)");  // the speaker
    set.tracks = {keys};
    const Project song = readSet(folder, set);
    // Only the envelope on target 77 is counted. The one on 78 has no event inside the song, so
    // leaving it out changes nothing that could be heard there.
    EXPECT_THAT(song.lost, ElementsAre(StartsWith("1 automation lanes on unsupported targets")));
    const auto& lanes = song.tracks[0]->channel->automation;
    ASSERT_THAT(lanes, SizeIs(2));
    EXPECT_EQ(lanes[0]->target.kind, AutoKind::volume);
    EXPECT_EQ(lanes[1]->target.kind, AutoKind::mute);
    // The speaker going off at beat 2 becomes mute going on, so false is read as 1. The point
    // holds its value, because a switch jumps and does not glide.
    EXPECT_EQ(lanes[1]->points, (std::vector<AutoPoint>{{.time = 2, .value = 1, .hold = true}}));
}

TEST(LiveSetReading, ReportsTheLossesAndScenesOfASetWithoutTracks) {
    const Scratch folder;
    SetXml set;
    set.mainEnvelopes = envelope(77, floatEvent(0, 0.5));  // a target that no lane takes
    set.rest = R"(<Scenes><Scene><Name Value="Intro"/><Tempo Value="130"/><IsTempoEnabled Value="true"/></Scene>)"
               R"(</Scenes>)";
    std::string xml = set.xml();
    // The whole Tracks element is removed, which is different from an empty one. If the text built
    // by SetXml changed and the search found nothing, erase would throw, and the test would not
    // pass by accident.
    xml.erase(xml.find("<Tracks></Tracks>"), std::string_view("<Tracks></Tracks>").size());
    const Project song = AbletonReader::read(folder.write("NoTracks.als", xml));
    EXPECT_THAT(song.tracks, IsEmpty());
    // Losses on the main track and the scenes have to be gathered even when there is no track to
    // walk through.
    EXPECT_THAT(song.lost, ElementsAre(StartsWith("1 automation lanes on unsupported targets")));
    ASSERT_THAT(song.scenes, SizeIs(1));
    EXPECT_EQ(std::tuple(song.scenes[0].name, song.scenes[0].bpm), std::tuple("Intro", std::optional(130.0)));
}

// Ids are compared as text and not as numbers: "07" and "+7" are not "7", although a number parser
// could read them all as 7. "1234567" must not match "12345678", nor "ab" match "abc", so the
// beginning of an id is not enough.
TEST(LiveSetReading, KnowsATargetByItsWholeId) {
    AbletonReader::TargetIds looked;
    for (const char* id : {"7", "0", "abc", "12345678"}) looked.insert(AbletonReader::TargetId(id));
    const std::pair<const char*, bool> cases[] = {{"7", true},   {"07", false},      {"+7", false},
                                                  {"0", true},   {"", false},        {"abc", true},
                                                  {"ab", false}, {"12345678", true}, {"1234567", false}};
    for (auto [id, held] : cases) EXPECT_EQ(looked.contains(AbletonReader::TargetId(id)), held) << id;
}

// Live's own time of the value before the song is told by its text; any other time is read as the general way reads
// it, near texts too.
TEST(LiveSetReading, ReadsEventTimesAsNumbersAreRead) {
    // These texts lie close to the known one in different ways: a longer or shorter number, an
    // exponent, a fraction, the other sign, a space at the end. A shortcut that looked at only
    // part of the text would give a wrong time for one of them. The equality treats -0 and 0 as
    // the same number.
    for (const char* text : {"-63072000", "-63072000.5", "-630720000", "-6307200", "-63072000e0", "63072000", "-0",
                             "-63072000 ", "-x", "4.25", ""}) {
        EXPECT_EQ(AbletonReader::eventTimeOf(text), parseTerminatedDouble(text)) << text;
    }
    // An event without a time attribute gives a null pointer, and the answer is that there is no
    // time.
    EXPECT_EQ(AbletonReader::eventTimeOf(nullptr), std::nullopt);
}

std::string output(std::string_view target) {
    return fmt::format(R"(<AudioOutputRouting><Target Value="{}"/></AudioOutputRouting>)", target);
}

TEST(LiveSetReading, ReadsWhereTracksPlayTheirTakesAndTheirDelay) {
    const Scratch folder;
    SetXml set;
    // Routings sit in the chain, beside the mixer.
    const auto routed = [](TrackXml track, std::string_view target) {
        // The mixer's text is placed between Mixer tags. Closing the element, adding the routing
        // and opening another puts the routing beside the mixer and keeps the XML well formed.
        track.mixer += "</Mixer>" + output(target) + "<Mixer>";
        return track;
    };
    TrackXml kick = routed({.id = "1", .name = "Kick"}, "AudioOut/None");
    kick.sequencer = arrangement(midiClip(loop(0, 4, 0, false), midiNote(0, 1) + midiNote(2, 1),
                                          setting("CurrentStart", "0") + setting("CurrentEnd", "4")));
    // The take lanes hold two clips in the first and one in the second, three in all, and none of
    // them is on the arrangement.
    kick.extra =
        R"(<TrackDelay><Value Value="-250"/><IsValueSampleBased Value="false"/></TrackDelay>)"
        R"(<TakeLanes><TakeLanes><TakeLane Id="0"><ClipAutomation><Events><MidiClip Id="1"/><MidiClip Id="2"/>)"
        R"(</Events></ClipAutomation></TakeLane><TakeLane Id="1"><ClipAutomation><Events><AudioClip Id="3"/>)"
        R"(</Events></ClipAutomation></TakeLane></TakeLanes></TakeLanes>)";
    // Bass names Bus, which comes later in the set, and Bus names Loud, later still. Outputs can
    // therefore be resolved only once the tracks are known.
    TrackXml bass = routed({.id = "2", .name = "Bass"}, "AudioOut/Track.3/TrackIn");
    bass.sequencer = arrangement(
        midiClip(loop(0, 4, 0, false), midiNote(0, 1), setting("CurrentStart", "8") + setting("CurrentEnd", "12")));
    bass.extra = R"(<TrackDelay><Value Value="24000"/><IsValueSampleBased Value="true"/></TrackDelay>)";
    const TrackXml bus = routed({.element = "AudioTrack", .id = "3", .name = "Bus"}, "AudioOut/Track.4/TrackIn");
    const TrackXml loud = routed({.element = "AudioTrack", .id = "4", .name = "Loud"}, "AudioOut/External/S0");
    // This track names itself as its output.
    const TrackXml back = routed({.element = "AudioTrack", .id = "5", .name = "Back"}, "AudioOut/Track.5/TrackIn");
    set.tracks = {kick, bass, bus, loud, back};
    const Project song = readSet(folder, set);

    ASSERT_THAT(song.tracks, SizeIs(5));
    // A target of None does not mean that the track is silent: its sends still play, and only its
    // direct output is gone.
    EXPECT_TRUE(song.tracks[0]->channel->sendsOnly);
    EXPECT_FALSE(song.tracks[1]->channel->sendsOnly);
    EXPECT_EQ(song.tracks[1]->channel->output.lock(), song.tracks[2]);
    EXPECT_EQ(song.tracks[2]->channel->output.lock(), song.tracks[3]);
    // An output to the interface has no track behind it, so the channel has no output track and
    // the loss is reported below.
    EXPECT_EQ(song.tracks[3]->channel->output.lock(), nullptr);
    // A route from a track to itself would be a loop, so it is dropped. The list of losses below
    // does not mention it.
    EXPECT_EQ(song.tracks[4]->channel->output.lock(), nullptr);
    EXPECT_THAT(song.lost, ElementsAre("3 clips of take lanes (the clips on the arrangement are read)",
                                       "1 track outputs to the audio interface's outputs (they play through the "
                                       "main output)"));
    // The delays stay on the tracks, and the clips on the grid; 24000 samples are half a second at 48 kHz.
    EXPECT_EQ(song.tracks[0]->delay, -250);
    EXPECT_EQ(song.tracks[0]->midiClips.at(0)->start, 0);
    EXPECT_THAT(song.tracks[0]->midiClips.at(0)->notes, SizeIs(2));
    EXPECT_EQ(song.tracks[1]->delay, 500);
    EXPECT_EQ(song.tracks[1]->midiClips.at(0)->start, 8);
}

// A parameter as Live 9 writes it, with its events on itself.
std::string onParameter(std::string_view name, int target, std::string_view events) {
    return fmt::format(R"(<{0}><ArrangerAutomation><Events>{1}</Events></ArrangerAutomation><Manual Value="0.5"/>)"
                       R"(<AutomationTarget Id="{2}"/></{0}>)",
                       name, events, target);
}

// Live 9 keeps a parameter's events on the parameter, Live 10 on the track: the same lanes count alike.
TEST(LiveSetReading, CountsWhatNoLaneTakesInEitherForm) {
    const Scratch folder;
    // The second event lies inside the song, which makes this a lane worth counting and not just a
    // starting value.
    const std::string events = floatEvent(-63072000, 0.5) + floatEvent(4, 1);
    // The two tracks say the same in the two forms: events on targets 5 and 8, none on 6 and 7.
    // Target 8 is the one that no lane takes.
    TrackXml live9{.name = "Keys"};
    live9.mixer = onParameter("Volume", 5, events) + param("Pan", "0", 6) + param("Speaker", "true", 7) +
                  onParameter("SplitStereoPanL", 8, events);
    TrackXml live10{.name = "Keys"};
    live10.mixer = param("Volume", "0.5", 5) + param("Pan", "0", 6) + param("Speaker", "true", 7) +
                   param("SplitStereoPanL", "0.5", 8);
    live10.envelopes = envelope(5, events) + envelope(8, events);
    for (const auto& [file, track] : {std::pair("Live 9.als", live9), std::pair("Live 10.als", live10)}) {
        SetXml set;
        set.tracks = {track};
        const Project song = readSet(folder, set, file);
        // The count must be the same for both files, or moving a song between versions of Live
        // would seem to change what is lost.
        EXPECT_THAT(song.lost, ElementsAre(StartsWith("1 automation lanes on unsupported targets"))) << file;
        ASSERT_THAT(song.tracks[0]->channel->automation, SizeIs(1));
        EXPECT_EQ(song.tracks[0]->channel->automation[0]->target.kind, AutoKind::volume);
    }
}

// Each track counts the events on its own parameters, the main track too, and a parameter in the song's clips is
// none: their envelopes name their targets from outside.
TEST(LiveSetReading, CountsTheEventsOnEachTracksOwnParameters) {
    const Scratch folder;
    const std::string events = floatEvent(-63072000, 0.5) + floatEvent(4, 1);
    TrackXml keys{.id = "1", .name = "Keys"};
    // The parameters are added to the mixer that TrackXml starts with, not put in place of it.
    keys.mixer += onParameter("SplitStereoPanL", 8, events) + onParameter("SplitStereoPanR", 9, events) +
                  onParameter("CrossFadeState", 10, floatEvent(-63072000, 0.5));  // only the value before the song
    TrackXml bass{.id = "2", .name = "Bass"};
    bass.mixer += onParameter("SplitStereoPanL", 11, events);
    // The parameter named Inner has real events but stands inside a clip on the arrangement, so a
    // search through everything below the track would wrongly count it.
    bass.sequencer = arrangement(midiClip(loop(0, 4, 0, false), midiNote(0, 1),
                                          setting("CurrentStart", "0") + setting("CurrentEnd", "4") +
                                              "<ArrangerAutomation><Events>" + onParameter("Inner", 12, events) +
                                              "</Events></ArrangerAutomation>"));
    SetXml set;
    set.tracks = {keys, bass};
    set.mainMixer += onParameter("SplitStereoPanL", 13, events);
    const Project song = readSet(folder, set);
    // The four are targets 8 and 9 on Keys, 11 on Bass and 13 on the main track. Target 10 has no
    // event inside the song and 12 belongs to the clip.
    EXPECT_THAT(song.lost, ElementsAre(StartsWith("4 automation lanes on unsupported targets")));
}

}  // namespace
}  // namespace trell
