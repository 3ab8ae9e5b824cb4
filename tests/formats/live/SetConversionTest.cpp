// Live sets through whole conversions: what a set holds comes back from Live to Live, and another target keeps it or
// says that it does not.
#include <fmt/format.h>

#include <cmath>

#include "audio/PcmFile.h"
#include "files/Gzip.h"
#include "formats/live/LiveSetXml.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/reason/read/ReasonReader.h"
#include "model/SceneLayout.h"
#include "pipeline/Converter.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;

// Keys plays one note that varies as it plays, into Bus; Voice, heard through its sends only, a transposed and faded
// clip beside three takes.
SetXml variedSet(const Path& wav) {
    TrackXml keys{.id = "1", .name = "Keys"};
    keys.sequencer = arrangement(midiClip(
        loop(0, 4, 0, false),
        R"(<MidiNoteEvent Time="0" Duration="1" Velocity="22.9999886" VelocityDeviation="48" Probability="0.5"/>)",
        setting("CurrentStart", "0") + setting("CurrentEnd", "4")));
    keys.mixer +=
        R"(</Mixer><AudioOutputRouting><Target Value="AudioOut/Track.3/TrackIn"/></AudioOutputRouting><Mixer>)";
    TrackXml voice{.element = "AudioTrack", .id = "2", .name = "Voice"};
    voice.mixer += R"(</Mixer><AudioOutputRouting><Target Value="AudioOut/None"/></AudioOutputRouting><Mixer>)";
    const std::string sound = setting("IsWarped", "true") + setting("CurrentStart", "4") + setting("CurrentEnd", "12") +
                              setting("PitchCoarse", "3") + setting("PitchFine", "20") +
                              R"(<Fades><FadeInLength Value="2"/><FadeOutLength Value="1"/></Fades>)";
    const std::string clip = audioClip(fileRef(wav.string()), loop(0, 8, 0, false), sound);
    voice.sequencer = arrangementAudio(clip);
    voice.extra = "<TakeLanes><TakeLanes><TakeLane><ClipAutomation><Events>" + clip + clip + clip +
                  "</Events></ClipAutomation></TakeLane></TakeLanes></TakeLanes>";
    SetXml set;
    set.tracks = {keys, voice, {.element = "AudioTrack", .id = "3", .name = "Bus"}};
    return set;
}

std::vector<double> noteTimes(const MidiClip& clip) {
    std::vector<double> times;
    for (const Note& note : clip.notes) times.push_back(note.time);
    return times;
}

const std::string takes = "3 clips of take lanes (the clips on the arrangement are read)";

TEST(LiveSetConversion, KeepsHowASetPlaysOrSaysWhatIsNot) {
    const StandInHome home;
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Samples/voice.wav", 8);
    const Path source = folder.write("Varied.als", asBytes(variedSet(wav).xml()));

    const ConversionResult live = Converter::convert(source, folder / "out/Live.als");
    EXPECT_THAT(live.notCarried, ElementsAre(takes));
    const Project back = AbletonReader::read(folder / "out/Live.als");
    ASSERT_THAT(back.tracks, SizeIs(3));
    EXPECT_EQ(back.tracks[0]->channel->output.lock(), back.tracks[2]);
    const Note& note = back.tracks[0]->midiClips.at(0)->notes.at(0);
    EXPECT_EQ(std::tuple(note.velocity, note.velocityRange, note.chance), std::tuple(23, 48, 0.5));
    EXPECT_TRUE(back.tracks[1]->channel->sendsOnly);
    const AudioClip& clip = *back.tracks[1]->audioClips.at(0);
    EXPECT_NEAR(clip.transpose, 3.2, 1e-9);
    EXPECT_NEAR(clip.fadeIn, 1, 1e-9);  // seconds, at 120 bpm
    EXPECT_NEAR(clip.fadeOut, 0.5, 1e-9);

    const ConversionResult dawproject = Converter::convert(source, folder / "out/Varied.dawproject");
    EXPECT_THAT(dawproject.notCarried,
                testing::UnorderedElementsAre(
                    takes, "1 transposed audio clips (they play untransposed: DAWproject has no clip transposition)",
                    "1 tracks heard through their sends only (they play through the main output too: DAWproject has "
                    "no Sends Only)",
                    "1 notes with a velocity range or a chance below 1 (DAWproject has neither: they play as written, "
                    "every time)"));
    // Each other target says the same of what it cannot hold; a MIDI file holds no audio to speak of.
    const std::pair<const char*, std::vector<std::string>> others[] = {
        {"Varied.mid", {"1 notes with a velocity range or a chance below 1 (MIDI file has neither"}},
        {"Varied.reason", {"Reason song has no Sends Only", "(Reason song has neither"}},
        {"Varied.logicx", {"not write Logic Pro's No Output yet", "(Logic Pro has neither"}},
    };
    for (const auto& [output, expected] : others) {
        const ConversionResult result = Converter::convert(source, folder / "out" / output);
        EXPECT_THAT(result.notCarried, Contains(takes)) << output;
        for (const std::string& text : expected) EXPECT_THAT(result.notCarried, Contains(HasSubstr(text))) << output;
        // Logic and Reason carry the transposition (TransposedAudioPlaysInKey), and a MIDI file has no audio.
        EXPECT_THAT(result.notCarried, Not(Contains(HasSubstr("transpos")))) << output;
    }

    // The fades are kept, and reach a Live set from there.
    Converter::convert(folder / "out/Varied.dawproject", folder / "out/Faded.als");
    const Project faded = AbletonReader::read(folder / "out/Faded.als");
    const AudioClip& fadedClip = *faded.tracks.at(1)->audioClips.at(0);
    EXPECT_NEAR(fadedClip.fadeIn, 1, 1e-9);
    EXPECT_NEAR(fadedClip.fadeOut, 0.5, 1e-9);
}

// Three tracks delayed by -10, +10 and -10 ms, each with a chord at the song's start and a note after it.
SetXml delayedSet() {
    SetXml set;
    int id = 0;
    for (const char* delay : {"-10", "10", "-10"}) {
        TrackXml track{.id = std::to_string(++id), .name = fmt::format("Keys {}", id)};
        const std::string chord = R"(<KeyTrack><MidiKey Value="64"/><Notes>)" + midiNote(0, 1) +
                                  R"(</Notes></KeyTrack><KeyTrack><MidiKey Value="67"/><Notes>)" + midiNote(0, 1) +
                                  "</Notes></KeyTrack>";
        std::string clip = midiClip(loop(0, 4, 0, false), midiNote(0, 1) + midiNote(2, 1),
                                    setting("CurrentStart", "0") + setting("CurrentEnd", "4"));
        clip.insert(clip.find("</KeyTracks>"), chord);
        track.sequencer = arrangement(clip);
        track.extra =
            fmt::format(R"(<TrackDelay><Value Value="{}"/><IsValueSampleBased Value="false"/></TrackDelay>)", delay);
        set.tracks.push_back(track);
    }
    return set;
}

TEST(LiveSetConversion, KeepsTrackDelaysOrPlaysThemWithEveryNote) {
    const StandInHome home;
    const Scratch folder;
    const Path source = folder.write("Delayed.als", asBytes(delayedSet().xml()));

    Converter::convert(source, folder / "out/Delayed.als");
    const Project live = AbletonReader::read(folder / "out/Delayed.als");
    ASSERT_THAT(live.tracks, SizeIs(3));
    for (const TrackPtr& track : live.tracks) {
        EXPECT_EQ(track->midiClips.at(0)->start, 0) << track->name;
        EXPECT_EQ(track->midiClips.at(0)->notes.size(), 4u) << track->name;
    }
    EXPECT_EQ(live.tracks[0]->delay, -10);
    EXPECT_EQ(live.tracks[1]->delay, 10);

    for (const char* output : {"Delayed.mid", "Delayed.dawproject", "Delayed.reason"}) {
        const ConversionResult result = Converter::convert(source, folder / "out" / output);
        EXPECT_THAT(result.warnings, Contains(StartsWith("3 track delays played by moving their tracks' clips and "
                                                         "automation by as much")))
            << output;
        EXPECT_THAT(result.warnings, Contains(HasSubstr("; 6 notes that would start before the song's start start "
                                                        "at it")))
            << output;
        EXPECT_EQ(Converter::read(folder / "out" / output, folder / "read").stats().at("notes"), 12) << output;
    }
    // Logic Pro keeps an instrument track's delay.
    const ConversionResult logic = Converter::convert(source, folder / "out/Delayed.logicx");
    EXPECT_THAT(logic.warnings, Not(Contains(HasSubstr("track delay"))));
    EXPECT_THAT(logic.warnings, Not(Contains(HasSubstr("Track delay"))));
    EXPECT_EQ(LogicReader::read(folder / "out/Delayed.logicx").stats().at("notes"), 12);
}

// Echo plays Keys's MIDI and its own clip, on Auto and not armed: Live plays its clip. Pad plays what comes in.
TEST(LiveSetConversion, KeepsTheMonitoringOfTracksThatTakeMIDIFromAnother) {
    const StandInHome home;
    const Scratch folder;
    const std::string clip = arrangement(
        midiClip(loop(0, 4, 0, false), midiNote(0, 1), setting("CurrentStart", "0") + setting("CurrentEnd", "4")));
    const auto taking = [&](std::string id, std::string name, int monitoring, bool armed) {
        TrackXml track{.id = std::move(id), .name = std::move(name)};
        track.mixer +=
            R"(</Mixer><MidiInputRouting><Target Value="MidiIn/Track.1/PostFxOut"/></MidiInputRouting><Mixer>)";
        track.sequencer = fmt::format(R"(<MonitoringEnum Value="{}"/><Recorder><IsArmed Value="{}"/></Recorder>)",
                                      monitoring, armed) +
                          clip;
        return track;
    };
    SetXml set;
    set.tracks = {TrackXml{.id = "1", .name = "Keys", .sequencer = clip}, taking("2", "Echo", 1, false),
                  taking("3", "Pad", 0, true)};
    const Path source = folder.write("Taking.als", asBytes(set.xml()));
    Converter::convert(source, folder / "out/Taking.als");

    const XmlDocument written = XmlDocument::parse(Gzip::decompress(readFile(folder / "out/Taking.als"), 1 << 30));
    std::map<std::string, std::string> states;
    for (const XmlElement track : written.root().child("LiveSet/Tracks").kids()) {
        const XmlElement sequencer = track.child("DeviceChain/MainSequencer");
        states[std::string(*track.value("Name/EffectiveName"))] = fmt::format(
            "{} {} {}", track.value("DeviceChain/MidiInputRouting/Target").value_or(""),
            sequencer.value("MonitoringEnum").value_or(""), sequencer.value("Recorder/IsArmed").value_or(""));
    }
    EXPECT_EQ(states.at("Echo"), "MidiIn/Track.1/PostFxOut 1 false");
    EXPECT_EQ(states.at("Pad"), "MidiIn/Track.1/PostFxOut 0 true");
    const Project back = AbletonReader::read(folder / "out/Taking.als");
    EXPECT_EQ(std::tuple(back.tracks.at(1)->monitoring, back.tracks.at(1)->armed),
              std::tuple(Monitoring::automatic, false));
    EXPECT_EQ(std::tuple(back.tracks.at(2)->monitoring, back.tracks.at(2)->armed), std::tuple(Monitoring::in, true));
}

// A delay that the set holds in samples goes back in samples; elsewhere it plays in milliseconds at the song's rate.
TEST(LiveSetConversion, KeepsTrackDelaysInSamplesAsSamples) {
    const StandInHome home;
    const Scratch folder;
    SetXml set;
    for (const auto& [id, delay, samples] : {std::tuple("1", "2205", "true"), std::tuple("2", "12.5", "false")}) {
        TrackXml track{.id = id, .name = fmt::format("Keys {}", id)};
        track.extra = fmt::format(R"(<TrackDelay><Value Value="{}"/><IsValueSampleBased Value="{}"/></TrackDelay>)",
                                  delay, samples);
        set.tracks.push_back(track);
    }
    const Path source = folder.write("Samples.als", asBytes(set.xml()));
    const Project read = AbletonReader::read(source);
    EXPECT_DOUBLE_EQ(read.tracks.at(0)->delay, 2205.0 * 1000 / read.sampleRate);
    Converter::convert(source, folder / "out/Samples.als");
    const XmlDocument written = XmlDocument::parse(Gzip::decompress(readFile(folder / "out/Samples.als"), 1 << 30));
    std::vector<std::string> delays;
    for (const XmlElement track : written.root().child("LiveSet/Tracks").kids())
        delays.push_back(fmt::format("{} {}", track.value("TrackDelay/Value").value_or(""),
                                     track.value("TrackDelay/IsValueSampleBased").value_or("")));
    EXPECT_THAT(delays, ElementsAre("2205 true", "12.5 false"));
}

// What Live plays that few targets hold: Keys plays to a groove and holds a deactivated note, Echo plays Keys's MIDI,
// Voice stretches in Complex mode, and the launcher clips quantise their launch; the scene sets tempo and meter.
SetXml livesOwnSet(const Path& wav) {
    TrackXml keys{.id = "1", .name = "Keys"};
    const std::string arranged = setting("CurrentStart", "0") + setting("CurrentEnd", "4");
    const std::string notes = midiNote(0, 1) + R"(<MidiNoteEvent Time="2" Duration="1" IsEnabled="false"/>)";
    keys.sequencer = slots({midiClip(loop(0, 4, 0, true), midiNote(0, 1), setting("LaunchQuantisation", "5"))}) +
                     arrangement(midiClip(loop(0, 4, 0, false), notes,
                                          arranged + "<GrooveSettings><GrooveId Value=\"4\"/></GrooveSettings>"));
    TrackXml echo{.id = "2", .name = "Echo"};
    echo.mixer += R"(</Mixer><MidiInputRouting><Target Value="MidiIn/Track.1/PostFxOut"/></MidiInputRouting><Mixer>)";
    TrackXml voice{.element = "AudioTrack", .id = "3", .name = "Voice"};
    const std::string warped = setting("IsWarped", "true") + setting("WarpMode", "4");
    voice.sequencer = slots({audioClip(fileRef(wav.string()), loop(0, 4, 0, true),
                                       warped + setting("Fade", "true") + setting("LaunchQuantisation", "8"))}) +
                      arrangementAudio(audioClip(fileRef(wav.string()), loop(0, 4, 0, false), warped + arranged));
    SetXml set;
    set.tracks = {keys, echo, voice};
    set.rest = R"(<Scenes><Scene Id="0"><Name Value="A"/><Tempo Value="130"/><IsTempoEnabled Value="true"/>)"
               R"(<TimeSignatureId Value="302"/><IsTimeSignatureEnabled Value="true"/></Scene></Scenes>)"
               R"(<GroovePool><Grooves><Groove Id="4"><Name Value="Swing 16ths 66"/><Clip><Value>)" +
               midiClip(loop(0, 4, 0, true), midiNote(0, 0.25) + midiNote(0.3, 0.25, 60)) +
               R"(</Value></Clip><Grid Value="3"/><TimingAmount Value="80"/></Groove></Grooves></GroovePool>)";
    return set;
}

TEST(LiveSetConversion, KeepsWhatOnlyLivePlaysOrSaysIt) {
    const StandInHome home;
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Samples/voice.wav", 4);
    const Path source = folder.write("Own.als", asBytes(livesOwnSet(wav).xml()));

    const ConversionResult live = Converter::convert(source, folder / "out/Own.als");
    EXPECT_THAT(live.notCarried, IsEmpty());
    const Project back = AbletonReader::read(folder / "out/Own.als");
    ASSERT_THAT(back.tracks, SizeIs(3));
    ASSERT_THAT(back.grooves, SizeIs(1));
    const Groove& groove = *back.grooves[0];
    EXPECT_EQ(std::tuple(groove.name, groove.base, groove.timing), std::tuple("Swing 16ths 66", 3, 80.0));
    EXPECT_THAT(groove.pattern->notes, SizeIs(2));
    const MidiClip& keys = *back.tracks[0]->midiClips.at(0);
    EXPECT_EQ(keys.groove, back.grooves[0]);
    EXPECT_THAT(keys.notes, ElementsAre(testing::Field(&Note::muted, false), testing::Field(&Note::muted, true)));
    EXPECT_EQ(back.tracks[0]->slots.at(0).midi()->launchQuantisation, LaunchQuantisation::bar);
    EXPECT_EQ(back.tracks[1]->midiFrom.lock(), back.tracks[0]);
    EXPECT_FALSE(back.tracks[1]->midiFromBeforeEffects);
    EXPECT_EQ(back.tracks[2]->audioClips.at(0)->warpMode, WarpMode::complex);
    const AudioClip& launched = *back.tracks[2]->slots.at(0).audio();
    EXPECT_EQ(std::tuple(launched.warpMode, launched.edgeFades, launched.launchQuantisation),
              std::tuple(WarpMode::complex, true, LaunchQuantisation::quarter));
    EXPECT_EQ(back.scenes.at(0).bpm, 130);
    EXPECT_EQ(back.scenes.at(0).meter, std::pair(6, 8));

    const std::vector<std::string> said = {
        "1 note (deactivated in Live) left out: DAWproject has no deactivated notes",
        "1 scene with a tempo or time signature of its own (launching it sets it: DAWproject has no scene tempo)",
        "1 track that takes its MIDI from another track (it plays only its own clips: DAWproject has no MIDI from one "
        "track to another)",
        "1 clip played to grooves of Live's pool ('Swing 16ths 66': 1 on 'Keys'; DAWproject has no grooves: it plays "
        "on the grid "
        "as written)",
        "2 audio clips stretched in Live's warp modes ('Complex': 2; DAWproject stretches them its own way)",
        "2 launcher clips with a launch quantisation or a Fade switch of their own (DAWproject has neither: they "
        "start as the song's setting says, without the fades)"};
    const ConversionResult dawproject = Converter::convert(source, folder / "out/Own.dawproject");
    EXPECT_THAT(dawproject.notCarried, testing::IsSupersetOf(said));
    // The arrangement keeps its note that plays.
    EXPECT_EQ(Converter::read(folder / "out/Own.dawproject", folder / "read").stats().at("notes"), 1);
    // The other targets keep no launcher clips, and a MIDI file no audio.
    for (const char* output : {"Own.mid", "Own.reason", "Own.logicx"}) {
        const ConversionResult result = Converter::convert(source, folder / "out" / output);
        for (const char* text : {"deactivated in Live", "a tempo or time signature of its own", "from another track",
                                 "grooves of Live's pool"})
            EXPECT_THAT(result.notCarried, Contains(HasSubstr(text))) << output << ": " << text;
        EXPECT_THAT(result.notCarried, Not(Contains(HasSubstr("launch quantisation")))) << output;
    }
}

// A set of one scene whose launcher clips are a MIDI clip 'Keys' with the notes and loop given, and an 8-second sine
// in 'Warped', warped in beats, and in 'Unwarped', played at its own speed in seconds at 120 bpm, each with its loop.
Path launcherClipsSet(const Scratch& folder, std::string_view name, std::string_view midiLoop, std::string_view notes,
                      std::string_view warpedLoop, std::string_view unwarpedLoop) {
    TrackXml keys{.id = "1", .name = "Keys"};
    keys.sequencer = slots({midiClip(midiLoop, notes)});
    const Path wav = writeSineWav(folder / "Samples/loop.wav", 8);
    TrackXml warped{.element = "AudioTrack", .id = "2", .name = "Warped"};
    warped.sequencer = slots({audioClip(fileRef(wav.string()), warpedLoop, setting("IsWarped", "true"))});
    TrackXml unwarped{.element = "AudioTrack", .id = "3", .name = "Unwarped"};
    unwarped.sequencer = slots({audioClip(fileRef(wav.string()), unwarpedLoop, setting("IsWarped", "false"))});
    SetXml set;
    set.tracks = {keys, warped, unwarped};
    set.rest = R"(<Scenes><Scene Id="0"><Name Value="A"/></Scene></Scenes>)";
    return folder.write(name, asBytes(set.xml()));
}

// A launcher clip looped over 0-8 with its start marker at 4 launches from 4 and then loops, in every target that
// holds launcher clips; laid out on a timeline, it plays the same from the start of its scene.
TEST(LiveSetConversion, LaunchesALoopedClipFromItsStartMarker) {
    const StandInHome home;
    const Scratch folder;
    const Path source =
        launcherClipsSet(folder, "Start.als", loop(0, 8, 4, true),
                         midiNote(0, 1) + midiNote(2, 1) + midiNote(4, 1) + midiNote(6, 1) + midiNote(7, 0.5),
                         loop(0, 8, 4, true), loop(0, 4, 2, true));
    const auto expectLaunchedFromFour = [](const Project& song, const std::string& target) {
        ASSERT_THAT(song.tracks, SizeIs(3)) << target;
        const MidiClip& clip = *song.tracks[0]->slots.at(0).midi();
        EXPECT_EQ(std::tuple(clip.length, clip.launchStart, clip.loop), std::tuple(8.0, 4.0, true)) << target;
        EXPECT_THAT(noteTimes(clip), ElementsAre(0, 2, 4, 6, 7)) << target;
        for (const TrackPtr& track : {song.tracks[1], song.tracks[2]}) {
            const AudioClip& audio = *track->slots.at(0).audio();
            EXPECT_NEAR(audio.length, 8, 1e-9) << target << ": " << track->name;
            EXPECT_NEAR(audio.launchStart, 4, 1e-9) << target << ": " << track->name;
            EXPECT_NEAR(audio.srcStart, 0, 1e-9) << target << ": " << track->name;
        }
    };

    const Project read = AbletonReader::read(source);
    expectLaunchedFromFour(read, "read");
    // On the timeline the scene plays from the marker: 4, 6 and 7 first, then the loop from its start.
    Project laidOut = AbletonReader::read(source);
    ASSERT_TRUE(scenesToTimeline(laidOut, 4));
    EXPECT_THAT(noteTimes(*laidOut.tracks[0]->midiClips.at(0)), ElementsAre(0, 2, 3, 4, 6));

    Converter::convert(source, folder / "out/Start.als");
    const XmlDocument written = XmlDocument::parse(Gzip::decompress(readFile(folder / "out/Start.als"), 1 << 30));
    const XmlElement loopWritten =
        written.root().descendants("ClipSlotList").at(0).descendants("MidiClip").at(0).child("Loop");
    for (const auto& [name, value] : {std::pair("LoopStart", "0"), {"LoopEnd", "8"}, {"StartRelative", "4"}})
        EXPECT_EQ(loopWritten.value(name).value_or("-"), value) << name;
    // Played at its own speed, the clip counts its start in seconds.
    std::vector<std::string> audioStarts;
    for (const XmlElement& clip : written.root().descendants("AudioClip")) {
        if (clip.parent().name() == "Value")
            audioStarts.push_back(std::string(clip.child("Loop").value("StartRelative").value_or("-")));
    }
    EXPECT_THAT(audioStarts, ElementsAre("4", "2"));
    expectLaunchedFromFour(AbletonReader::read(folder / "out/Start.als"), "Live");

    Converter::convert(source, folder / "out/Start.dawproject");
    expectLaunchedFromFour(Converter::read(folder / "out/Start.dawproject", folder / "read"), "DAWproject");
}

// A launcher clip that plays at its own speed from a second of its file past the start is held in DAWproject by a clip
// around its part of the file, which counts the loop and the start marker in its own times: back in Live the clip
// loops over the same seconds and starts at the same one, wherever the marker lies.
TEST(LiveSetConversion, KeepsTheSecondsALauncherClipLoopsThroughDAWproject) {
    const StandInHome home;
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Samples/loop.wav", 8);
    const struct { double loopStart, loopEnd, startRelative; } cases[] = {{1, 3, 0}, {1, 3, 0.5}, {2, 4, -1}};
    std::vector<TrackXml> tracks;
    for (const auto& each : cases) {
        TrackXml& track = tracks.emplace_back(TrackXml{.element = "AudioTrack",
                                                       .id = std::to_string(tracks.size() + 1),
                                                       .name = fmt::format("From {}", each.startRelative)});
        track.sequencer =
            slots({audioClip(fileRef(wav.string()), loop(each.loopStart, each.loopEnd, each.startRelative, true),
                             setting("IsWarped", "false"))});
    }
    SetXml set;
    set.tracks = tracks;
    set.rest = R"(<Scenes><Scene Id="0"><Name Value="A"/></Scene></Scenes>)";
    const Path source = folder.write("Seconds.als", asBytes(set.xml()));
    Converter::convert(source, folder / "Seconds.dawproject");
    Converter::convert(folder / "Seconds.dawproject", folder / "out/Seconds.als");
    const XmlDocument written = XmlDocument::parse(Gzip::decompress(readFile(folder / "out/Seconds.als"), 1 << 30));
    std::vector<std::string> loops;
    for (const XmlElement& clip : written.root().descendants("AudioClip")) {
        if (clip.parent().name() != "Value") continue;
        const XmlElement looped = clip.child("Loop");
        loops.push_back(fmt::format("{} {} {}", looped.value("LoopStart").value_or("-"),
                                    looped.value("LoopEnd").value_or("-"),
                                    looped.value("StartRelative").value_or("-")));
    }
    EXPECT_THAT(loops, ElementsAre("1 3 0", "1 3 0.5", "2 4 -1"));
}

// A launcher clip whose start marker lies before its loop, as Live freezes clips, plays from the marker once and then
// loops: 0 2 4 6, then 4 6 again and again. It is kept so in every target that holds launcher clips, and on a timeline
// it plays so from the start of its scene.
TEST(LiveSetConversion, PlaysALoopedClipFromAStartMarkerBeforeItsLoop) {
    const StandInHome home;
    const Scratch folder;
    const Path source = launcherClipsSet(folder, "Lead-in.als", loop(4, 8, -4, true),
                                         midiNote(0, 1) + midiNote(2, 1) + midiNote(4, 1) + midiNote(6, 1),
                                         loop(4, 8, -4, true), loop(2, 4, -2, true));
    const auto expectLeadIn = [](const Project& song, const std::string& target) {
        ASSERT_THAT(song.tracks, SizeIs(3)) << target;
        const MidiClip& clip = *song.tracks[0]->slots.at(0).midi();
        EXPECT_EQ(std::tuple(clip.length, clip.loopStart, clip.launchStart, clip.loop), std::tuple(8.0, 4.0, 0.0, true))
            << target;
        EXPECT_THAT(noteTimes(clip), ElementsAre(0, 2, 4, 6)) << target;
        for (const TrackPtr& track : {song.tracks[1], song.tracks[2]}) {
            const AudioClip& audio = *track->slots.at(0).audio();
            EXPECT_NEAR(audio.length, 8, 1e-9) << target << ": " << track->name;
            EXPECT_NEAR(audio.srcStart, 0, 1e-9) << target << ": " << track->name;
            EXPECT_NEAR(audio.loopStart.value_or(-1), 2, 1e-9) << target << ": " << track->name;
            EXPECT_NEAR(audio.launchStart, 0, 1e-9) << target << ": " << track->name;
        }
    };
    expectLeadIn(AbletonReader::read(source), "read");

    // A scene of 16 beats plays the clip whole, then its loop twice.
    Project laidOut = AbletonReader::read(source);
    ASSERT_TRUE(scenesToTimeline(laidOut, 16));
    const auto& passes = laidOut.tracks[0]->midiClips;
    ASSERT_THAT(passes, SizeIs(3));
    std::vector<double> heard;
    for (const MidiClipPtr& pass : passes) {
        for (const Note& note : pass->notes) heard.push_back(pass->start + note.time);
    }
    EXPECT_THAT(heard, ElementsAre(0, 2, 4, 6, 8, 10, 12, 14));
    for (const TrackPtr& track : {laidOut.tracks[1], laidOut.tracks[2]}) {
        std::vector<std::tuple<double, double, double>> pieces;
        for (const AudioClipPtr& piece : track->audioClips) {
            pieces.emplace_back(piece->start, piece->length, std::round(piece->srcStart * 1000) / 1000);
        }
        EXPECT_THAT(pieces,
                    ElementsAre(std::tuple(0.0, 8.0, 0.0), std::tuple(8.0, 4.0, 2.0), std::tuple(12.0, 4.0, 2.0)))
            << track->name;
    }
    // By itself the scene is as long as the clip.
    Project alone = AbletonReader::read(source);
    ASSERT_TRUE(scenesToTimeline(alone, 4));
    EXPECT_THAT(alone.warnings, Contains("Session view laid out on the timeline: 1 scene, 8 beats"));

    Converter::convert(source, folder / "out/Lead-in.als");
    const XmlDocument written = XmlDocument::parse(Gzip::decompress(readFile(folder / "out/Lead-in.als"), 1 << 30));
    const XmlElement loopWritten =
        written.root().descendants("ClipSlotList").at(0).descendants("MidiClip").at(0).child("Loop");
    for (const auto& [name, value] : {std::pair("LoopStart", "4"), {"LoopEnd", "8"}, {"StartRelative", "-4"}})
        EXPECT_EQ(loopWritten.value(name).value_or("-"), value) << name;
    expectLeadIn(AbletonReader::read(folder / "out/Lead-in.als"), "Live");

    Converter::convert(source, folder / "out/Lead-in.dawproject");
    expectLeadIn(Converter::read(folder / "out/Lead-in.dawproject", folder / "read"), "DAWproject");
    // And back to Live from the document.
    Converter::convert(folder / "out/Lead-in.dawproject", folder / "out/Back.als");
    expectLeadIn(AbletonReader::read(folder / "out/Back.als"), "DAWproject to Live");
}

// Live plays the given share of every clip's groove: none of it at 0, where the clips play straight as another
// target plays them.
TEST(LiveSetConversion, KeepsTheGlobalGrooveAmountAndSaysGroovesOnlyWhereTheyPlay) {
    const StandInHome home;
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Samples/voice.wav", 4);
    for (const auto& [amount, said] : {std::pair(0.0, false), std::pair(60.0, true)}) {
        SetXml set = livesOwnSet(wav);
        set.mainMixer += param("GlobalGrooveAmount", fmt::format("{}", amount), 93);
        const std::string name = fmt::format("Amount {}", amount);
        const Path source = folder.write(name + ".als", asBytes(set.xml()));
        Converter::convert(source, folder / "out" / (name + ".als"));
        const Project back = AbletonReader::read(folder / "out" / (name + ".als"));
        EXPECT_EQ(back.grooveAmount, amount);
        EXPECT_EQ(back.tracks.at(0)->midiClips.at(0)->groove, back.grooves.at(0)) << amount;
        const ConversionResult other = Converter::convert(source, folder / "out" / (name + ".dawproject"));
        EXPECT_EQ(std::ranges::any_of(
                      other.notCarried,
                      [](const std::string& line) { return line.find("grooves of Live's pool") != std::string::npos; }),
                  said)
            << amount;
    }
}

const AudioClip& voiceClip(const Project& song) {
    const auto voice = std::ranges::find(song.tracks, "Voice", [](const TrackPtr& track) { return track->name; });
    if (voice == song.tracks.end() || (*voice)->audioClips.empty()) throw std::runtime_error("no Voice clip");
    return *(*voice)->audioClips.front();
}

// The pitch of the middle of a clip's file, away from its fades.
double middlePitch(const Path& file) {
    const std::optional<SamplerAudio::Wav> wav = SamplerAudio::readWAV(file);
    if (!wav) throw std::runtime_error("no audio in " + file.string());
    const std::span<const double> sound = wav->data.at(0);
    return pitchOf(sound.subspan(sound.size() * 2 / 5, sound.size() / 5), wav->rate);
}

// The Voice clip of 440 Hz plays 3 semitones and 20 cents up: a Logic region holds the semitones and its file the
// cents; Reason's recording holds it all. Both say that they rendered it.
TEST(LiveSetConversion, TransposedAudioPlaysInKey) {
    const StandInHome home;
    const Scratch folder;
    const Path source =
        folder.write("Varied.als", asBytes(variedSet(writeSineWav(folder / "Samples/voice.wav", 8)).xml()));
    const double cents20 = 440 * std::exp2(0.2 / 12), up = 440 * std::exp2(3.2 / 12);

    const ConversionResult logic = Converter::convert(source, folder / "out/Varied.logicx");
    EXPECT_THAT(logic.warnings, Contains(HasSubstr("the cents of the transposition of 1 audio clip rendered")));
    const Project logicBack = LogicReader::read(folder / "out/Varied.logicx");
    const AudioClip& region = voiceClip(logicBack);
    EXPECT_EQ(region.transpose, 3);
    EXPECT_NEAR(middlePitch(region.file), cents20, 0.5);

    const ConversionResult reason = Converter::convert(source, folder / "out/Varied.reason");
    EXPECT_THAT(reason.warnings, Contains(HasSubstr("the transposition of 1 audio clip is rendered into the audio")));
    const Project reasonBack = ReasonReader::read(folder / "out/Varied.reason", folder / "read");
    EXPECT_NEAR(middlePitch(voiceClip(reasonBack).file), up, 0.5);

    // What a Logic project holds comes back: its regions' semitones, and the cents its files play.
    Converter::convert(folder / "out/Varied.logicx", folder / "out/Again.logicx");
    const Project againBack = LogicReader::read(folder / "out/Again.logicx");
    const AudioClip& again = voiceClip(againBack);
    EXPECT_EQ(again.transpose, 3);
    EXPECT_NEAR(middlePitch(again.file), cents20, 0.5);
}

// Audio at a rate the pitch shifter cannot work with plays as it was, and Reason says so.
TEST(LiveSetConversion, SaysWhatTransposedAudioItCannotPitch) {
    const StandInHome home;
    const Scratch folder;
    const Path wav = writeSineWav(folder / "Samples/low.wav", 8, 200, 2000);
    const Path source = folder.write("Low.als", asBytes(variedSet(wav).xml()));
    const ConversionResult reason = Converter::convert(source, folder / "Low out.reason");
    EXPECT_THAT(reason.notCarriedByWriter,
                Contains(HasSubstr("the transposition of 1 audio clip on 'Voice' (it plays untransposed: the audio "
                                   "could not be pitched)")))
        << "the writer's own loss";
    EXPECT_THAT(reason.notCarried, Not(Contains(HasSubstr("transposition"))));
    EXPECT_THAT(reason.warnings, Not(Contains(HasSubstr("transposition"))));
    const Project back = ReasonReader::read(folder / "Low out.reason", folder / "read");
    EXPECT_NEAR(middlePitch(voiceClip(back).file), 200, 0.5);
}

}  // namespace
}  // namespace trell
