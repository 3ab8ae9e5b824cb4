/*
 * Feeds small Renoise song documents, written as XML text, to parse and compares the structures
 * that come back with ones spelled out by hand. The helpers nest: parsed adds the RenoiseSong
 * root, parsedInstrument one instrument, modulatedBy one modulation set, so a test states just the
 * elements it is about. Two tests cover the plain reading of fields, the others what the reader
 * works out itself: summaries of modulation, and replacements with warnings for unusable numbers.
 */
#include <fmt/core.h>

#include "base/Text.h"
#include "formats/renoise/Document.h"
#include "support/Testing.h"

namespace trell::RenoiseReader {
namespace {

using namespace Tracker;

Song parsed(std::string_view body, int version = 63) {
    const std::string text = fmt::format("<RenoiseSong doc_version='{}'>{}</RenoiseSong>", version, body);
    return parse(DecodedBytes(text.begin(), text.end()));
}

// Returns a copy, because the Song that owns the instrument is a temporary. at(0) throws if the
// reader yields no instrument, so the test fails there instead of reading past the end.
Instrument parsedInstrument(std::string_view body, int version = 63) {
    return parsed(fmt::format("<Instruments><Instrument>{}</Instrument></Instruments>", body), version)
        .instruments.at(0);
}

// The reader is lenient, so a misspelt name would go unnoticed: in these documents no field has its default.
TEST(RenoiseDocument, ReadsEveryFieldOfTheSong) {
    const Song song = parsed(R"(
<GlobalSongData><BeatsPerMin>99.5</BeatsPerMin><LinesPerBeat>8</LinesPerBeat><TicksPerLine>6</TicksPerLine>
  <SignatureNumerator>7</SignatureNumerator><SignatureDenominator>8</SignatureDenominator><SongName> Song </SongName>
  <Artist>Me</Artist><SongComments><SongComment> a </SongComment><SongComment/></SongComments>
  <ShuffleIsActive>true</ShuffleIsActive><PitchEffectsCompatibilityMode>true</PitchEffectsCompatibilityMode>
  <GlobalTrackHeadroom>0.5</GlobalTrackHeadroom><PlaybackEngineVersion>1</PlaybackEngineVersion></GlobalSongData>
<Tracks><Other/><SequencerGroupTrack><Name>G</Name><Color>300,-5, 16</Color><State>Off</State><Soloed>true</Soloed>
  <NoteColumnStates><NoteColumnState/><NoteColumnState>Off</NoteColumnState></NoteColumnStates>
  <NumberOfVisibleNoteColumns>3</NumberOfVisibleNoteColumns><GroupNestingLevel>2</GroupNestingLevel>
  <TrackRouting>1</TrackRouting><TrackDelay>-4.5</TrackDelay><VolumeColumnIsVisible>false</VolumeColumnIsVisible>
  <PanningColumnIsVisible>false</PanningColumnIsVisible><DelayColumnIsVisible>True</DelayColumnIsVisible>
  <SampleEffectColumnIsVisible>false</SampleEffectColumnIsVisible><FilterDevices><Devices>
    <GroupTrackMixerDevice><Volume><Value>2</Value></Volume><Panning><Value>0</Value></Panning>
      <PostVolume><Value>3</Value></PostVolume><PostPanning><Value>1</Value></PostPanning>
      <Surround><Value>4</Value></Surround></GroupTrackMixerDevice>
    <SendDevice><SendAmount><Value>0</Value></SendAmount><SendPan><Value>1</Value></SendPan>
      <DestSendTrack><Value>2.0</Value></DestSendTrack><MuteSource>true</MuteSource></SendDevice>
    <AudioPluginDevice><IsActive><Value>0</Value></IsActive><CustomDeviceName>N</CustomDeviceName>
      <SelectedPresetName>P</SelectedPresetName><Model>M</Model><MonoMixMode>L</MonoMixMode>
      <PluginIdentifier>id</PluginIdentifier></AudioPluginDevice>
    <AudioPluginDevice><PluginDisplayName>shown</PluginDisplayName></AudioPluginDevice>
  </Devices></FilterDevices></SequencerGroupTrack><SequencerTrack/><SequencerMasterTrack/><SequencerSendTrack/></Tracks>
<PatternPool><Patterns><Pattern><NumberOfLines>4</NumberOfLines><Name>Intro</Name><Tracks><PatternTrack>
  <AliasPatternIndex>5</AliasPatternIndex><ColorEnabled>true</ColorEnabled><Color>1,2,3</Color>
  <Lines><Line index="4"/><Line/><Line index="3"><NoteColumns><NoteColumn/><NoteColumn><Note>C-4</Note>
    <Instrument>01</Instrument><Volume>02</Volume><Panning>03</Panning><Delay>04</Delay><EffectNumber>0S</EffectNumber>
    <EffectValue>05</EffectValue></NoteColumn></NoteColumns><EffectColumns><EffectColumn/>
    <EffectColumn><Number>0A</Number><Value>37</Value></EffectColumn></EffectColumns></Line></Lines>
  <Automations><Envelopes><Envelope><DeviceIndex>1</DeviceIndex><ParameterIndex>2</ParameterIndex>
    <Envelope><PlayMode>Lines</PlayMode><Points><Point> 2 , 0.25,1</Point><Point>3</Point><Point>4,inf</Point></Points>
    </Envelope></Envelope></Envelopes></Automations></PatternTrack></Tracks></Pattern></Patterns></PatternPool>
<PatternSequence><SequenceEntries><SequenceEntry><Pattern>3</Pattern><IsSectionStart>true</IsSectionStart>
  <SectionName>A</SectionName><MutedTracks><MutedTrack>3</MutedTrack><MutedTrack/><MutedTrack>3</MutedTrack>
  </MutedTracks></SequenceEntry></SequenceEntries></PatternSequence>)");

    using Kind = SongTrack::Kind;
    // A device's type is its element name. Children with a numeric Value land in values, even
    // where a field takes the number too: DestSendTrack 2.0 gives dest 2 and an entry in values.
    // The last device has no PluginIdentifier, so its display name stands in as plugin.
    const std::vector<Device> devices{
        {.type = "GroupTrackMixerDevice",
         .volume = 2,
         .pan = 0,
         .postVolume = 3,
         .postPan = 1,
         .surround = 4,
         .values = {{"Volume", 2}, {"Panning", 0}, {"PostVolume", 3}, {"PostPanning", 1}, {"Surround", 4}}},
        {.type = "SendDevice",
         .amount = 0,
         .sendPan = 1,
         .dest = 2,
         .muteSource = true,
         .values = {{"SendAmount", 0}, {"SendPan", 1}, {"DestSendTrack", 2}}},
        {.type = "AudioPluginDevice",
         .active = false,
         .name = "N",
         .preset = "P",
         .plugin = "id",
         .values = {{"IsActive", 0}},
         .text = {{"Model", "M"}, {"MonoMixMode", "L"}}},
        {.type = "AudioPluginDevice", .plugin = "shown"}};
    // A state without text counts as Active. The delay column's flag is false although the
    // document says True: with a capital letter the word is not taken as true.
    const ColumnView columns{3, {"Active", "Off"}, false, false, false, false};
    // Empty columns are kept so that the others hold their position: an empty note column becomes
    // nullopt, an empty effect column 00 with value 00.
    const Line line{{std::nullopt, NoteColumn{"C-4", "01", "02", "03", "04", "0S", "05"}},
                    {{"00", "00"}, {"0A", "37"}}};
    // The point " 2 , 0.25,1" becomes {2, 0.25}: blanks are skipped and the third number is
    // dropped. Device and parameter index come from the outer Envelope, play mode and points from
    // the one nested in it.
    const PatternTrack part{5, {{3, line}}, {Envelope{1, 2, "Lines", {{2, 0.25}}}}, "#010203"};

    EXPECT_EQ(std::tuple(song.doc, song.bpm, song.lpb, song.tpl, song.num, song.den, song.headroom),
              std::tuple(63, 99.5, 8, 6, 7, 8, 0.5));
    // Holds only if the blanks around Song are trimmed; the comments checked next keep theirs.
    EXPECT_EQ(song.name + song.artist, "SongMe");
    EXPECT_THAT(song.comments, ElementsAre(" a ", ""));
    EXPECT_TRUE(song.shuffle && song.pitchCompat && song.speed);
    // The colour 300,-5, 16 is clamped to 0 to 255 per channel, and 255, 0, 16 give #ff0010. The
    // bare tracks must equal a SongTrack with nothing but its kind set, which pins the defaults
    // for missing elements.
    EXPECT_THAT(song.tracks,
                ElementsAre(SongTrack{Kind::group, "G", "#ff0010", "Off", true, columns, 2, 1, -4.5, devices},
                            SongTrack{Kind::seq}, SongTrack{Kind::master}, SongTrack{Kind::send}));
    EXPECT_THAT(song.patterns, ElementsAre(Pattern{4, "Intro", {part}}));
    // The muted tracks 3, missing, 3 come out as {-1, 3}: sorted, without the duplicate, and with
    // -1 for the entry that has no number.
    EXPECT_THAT(song.sequence, ElementsAre(SequenceEntry{3, "A", {-1, 3}}));
}

TEST(RenoiseDocument, ReadsEveryFieldOfAnInstrument) {
    const char* body = R"(<Name>I</Name>
<GlobalProperties><Volume>2</Volume><Transpose>-3</Transpose><Monophonic>true</Monophonic></GlobalProperties>
<PluginGenerator><PluginDevice><PluginIdentifier>id</PluginIdentifier><PluginDisplayName>shown</PluginDisplayName>
</PluginDevice></PluginGenerator><MidiGenerator><DeviceName>port</DeviceName></MidiGenerator>
<SampleGenerator><KeyzoneOverlappingMode>Cycle</KeyzoneOverlappingMode><DeviceChains><DeviceChain/></DeviceChains>
  <Samples><Sample><Name>S</Name><Volume>3</Volume><Panning>1</Panning><Transpose>4</Transpose><Finetune>5</Finetune>
    <BeatSyncIsActive>true</BeatSyncIsActive><NewNoteAction>None</NewNoteAction><LoopMode>PingPong</LoopMode>
    <LoopStart>6</LoopStart><LoopEnd>7</LoopEnd><IsAlias>true</IsAlias><ModulationSetIndex>0</ModulationSetIndex>
    <SliceMarkers><SliceMarker><SamplePosition>8</SamplePosition></SliceMarker></SliceMarkers>
    <Mapping><Layer>Note-Off Layer</Layer><BaseNote>9</BaseNote><NoteStart>10</NoteStart><NoteEnd>11</NoteEnd>
      <MapKeyToPitch>false</MapKeyToPitch><VelocityStart>12</VelocityStart><VelocityEnd>13</VelocityEnd></Mapping>
  </Sample></Samples></SampleGenerator>
<PhraseGenerator><PlaybackMode>Keymap</PlaybackMode><SelectedPhraseIndex>0</SelectedPhraseIndex>
  <Phrases><Phrase><Name>P</Name><NumberOfLines>2</NumberOfLines><LinesPerBeat>3</LinesPerBeat>
    <Lines><Line index="1"/></Lines><VisibleNoteColumns>5</VisibleNoteColumns><ShuffleIsActive>true</ShuffleIsActive>
    <PanningColumnIsVisible>true</PanningColumnIsVisible><TriggerOptions><BaseNote>1</BaseNote>
    <KeyTracking>Offset</KeyTracking><Loop>false</Loop><LoopStart>2</LoopStart><LoopEnd>3</LoopEnd></TriggerOptions>
  </Phrase></Phrases>
  <PhraseMap><MappingsEnabled>true</MappingsEnabled><Mappings><Mapping><PhraseIndex>1</PhraseIndex>
    <NoteRangeStart>2</NoteRangeStart><NoteRangeEnd>3</NoteRangeEnd><BaseNote>4</BaseNote><TriggerOptions/></Mapping>
  </Mappings></PhraseMap></PhraseGenerator>)";
    // Filled by position, so the values must follow the order of SampleInfo's fields. The numbers
    // all differ, so two swapped fields would not compare equal.
    const SampleInfo sample{"S", 3,  1,  4,     5,  true, "None", "PingPong", 6, 7, true, {8}, "Note-Off Layer",
                            9,   10, 11, false, 12, 13,   0};
    const Phrase phrase{
        "P", 2, 3, {{1, Line{}}}, {.visible = 5, .dlyVis = false}, true, Trigger{1, "Offset", false, 2, 3}};
    Instrument expected{.name = "I",
                        .volume = 2,
                        .transpose = -3,
                        .mono = true,
                        .samples = {sample},
                        .phraseMode = "Keymap",
                        .plugin = "id",
                        .pluginName = "shown",
                        .midiDevice = "port",
                        .overlap = "Cycle",
                        .chains = 1,
                        .phraseList = {phrase},
                        .phraseSelected = 0,
                        .phraseMaps = {{1, 2, 3, Trigger{}}}};
    EXPECT_EQ(parsedInstrument(body), expected);
    // In version 63 the trigger comes from the mapping's TriggerOptions, empty here, so the
    // BaseNote 4 beside it is ignored. In version 62 the mapping itself is the source: base
    // becomes 4 and the absent loop end -1. The rest of the instrument must read the same in both.
    expected.phraseMaps[0].trigger = Trigger{.base = 4, .loopEnd = -1};
    EXPECT_EQ(parsedInstrument(body, 62), expected);
}

// The mixer device put in front must not count as modulation: the lists expected below do not name
// it.
Instrument modulatedBy(std::string_view devices) {
    return parsedInstrument(
        fmt::format("<SampleGenerator><ModulationSets><ModulationSet><Devices><SampleMixerModulationDevice/>{}"
                    "</Devices></ModulationSet></ModulationSets></SampleGenerator>",
                    devices));
}

// The envelope stays at 1 from 0 to 256 and falls to 0 at 768; settings adds elements to the same
// device.
std::string volumeEnvelope(std::string_view settings = "") {
    return fmt::format(
        "<SampleEnvelopeModulationDevice>{}<Target>Volume</Target><TempoSynced>true</TempoSynced><Nodes><Points>"
        "<Point>0,1</Point><Point>256,1</Point><Point>768,0</Point></Points></Nodes></SampleEnvelopeModulationDevice>",
        settings);
}

TEST(RenoiseDocument, SumsUpModulation) {
    // 256 units count as 1, so the hold is 256 / 256 = 1 and the fall (768 - 256) / 256 = 2. The
    // outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(modulatedBy(volumeEnvelope()).env, (HoldAndFall{1, 2}));
    // Each of these settings alone is enough to have the device listed by name in mods, and that
    // goes for a switched-off device too.
    for (const char* obstacle :
         {"<Bipolar>true</Bipolar>", "<SustainIsActive>true</SustainIsActive>", "<LoopMode>Forward</LoopMode>",
          "<Operator>+</Operator>", "<IsActive><Value>0</Value></IsActive>"}) {
        EXPECT_THAT(modulatedBy(volumeEnvelope(obstacle)).mods, ElementsAre("Envelope")) << obstacle;
    }
    const std::string fader =
        "<SampleFaderModulationDevice><Target>Volume</Target><To><Value>0</Value></To><Delay><Value>0.5</Value>"
        "</Delay><Duration><Value>0.5</Value></Duration></SampleFaderModulationDevice>";
    EXPECT_THAT(modulatedBy(fader + volumeEnvelope()).volEnds, ElementsAre(8));
    // With the + operator on the envelope the entry in volEnds remains but holds no value.
    EXPECT_THAT(modulatedBy(fader + volumeEnvelope("<Operator>+</Operator>")).volEnds, ElementsAre(std::nullopt));
}

// A tempo that time cannot run at is read as the song's default, and said.
TEST(RenoiseDocument, MendsNumbersThatMakeNoSense) {
    // The text is used for both the tempo and the lines per beat, expected in that order. Lines
    // per beat are whole and at least 1: 0 and -3 give 1, 2.9 gives 2. 9e17 fits in 64 bits and is
    // capped at INT32_MAX, while 1e30 does not fit and gives 4, just as "abc" does.
    const std::tuple<const char*, double, int, const char*> cases[] = {
        {"0", 80, 1, "the song's tempo is 0 bpm: read as 80 bpm"},
        {"-3", 80, 1, "the song's tempo is -3 bpm: read as 80 bpm"},
        {"2.9", 2.9, 2, ""},
        {"abc", 80, 4, "the song's tempo 'abc' is not a number: read as 80 bpm"},
        {"inf", 80, 4, "the song's tempo 'inf' is not a number: read as 80 bpm"},
        {"1e30", 80, 4, "the song's tempo is 1e+30 bpm: read as 80 bpm"},
        {"9e17", 80, INT32_MAX, "the song's tempo is 9e+17 bpm: read as 80 bpm"}};
    for (const auto& [text, bpm, lpb, warning] : cases) {
        const Song song = parsed(fmt::format(
            "<GlobalSongData><BeatsPerMin>{0}</BeatsPerMin><LinesPerBeat>{0}</LinesPerBeat></GlobalSongData>", text));
        EXPECT_EQ(std::pair(song.bpm, song.lpb), std::pair(bpm, lpb)) << text;
        // The joined list must match as a whole, so lines per beat are mended silently and only
        // the tempo is reported.
        EXPECT_EQ(join(song.warnings, "\n"), warning) << text;
    }
    // A tempo that is absent, unlike one that is unusable, brings no warning.
    EXPECT_THAT(parsed("<GlobalSongData/>").warnings, IsEmpty());
}

}  // namespace
}  // namespace trell::RenoiseReader
