/*
 * Checks the DAWproject writer by building small songs in memory, writing them to a scratch folder
 * and looking at what came out. Most tests go through one fixture whose constructor writes the
 * song, opens the archive again and parses project.xml. A test therefore sets its song up first,
 * and afterwards reads the element tree, the archive's names, the counts, and the warnings and
 * losses that the write left in the song itself. Several run the reader on the same file and
 * compare the song that comes back. The helpers for parameter IDs, automation points and lifted
 * clip lanes are called directly, without a file.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/ConversionError.h"
#include "files/ZipReader.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/dawproject/write/Devices.h"
#include "formats/dawproject/write/Lifting.h"
#include "formats/dawproject/write/Points.h"
#include "platform/Output.h"
#include "platform/Xml.h"
#include "support/Plugins.h"
#include "support/Scratch.h"
#include "support/Songs.h"
#include "support/Sounds.h"

namespace trell {
namespace {

using namespace DAWprojectWriter;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// A song written once, and its document.
struct Written {
    // Takes the song by non-const reference because the write leaves its warnings, losses and
    // to-do entries there. The song must be complete before this runs; a later change to it does
    // not reach the file or the parsed document.
    Written(Project& song, const Options& options = {}) : file(scratch / "out.dawproject") {
        counts = write(song, file, scratch.path(), options);
        const ZipReader zip(file);
        names = zip.names();
        document = XmlDocument::parse(zip.read("project.xml", 1 << 24));
    }
    XmlElement root() const { return document.root(); }
    XmlElement byID(std::string_view id) const {
        for (const XmlElement& element : root().iterAll()) {
            if (element.attr("id") == id) return element;
        }
        return {};
    }
    // Gives "-" for a missing attribute, so that a comparison can tell it from one that is there
    // with an empty value.
    std::string attr(std::string_view path, std::string_view name) const {
        return std::string(root().child(path).attr(name).value_or("-"));
    }

    // Declared before the file because members are initialised in this order, and the file's path
    // is built from the scratch folder.
    Scratch scratch;
    Path file;
    Counts counts;
    std::vector<std::string> names;
    XmlDocument document{"none"};
};

// A program that keeps to the declared range would play another tempo than the song's.
TEST(DAWprojectWriter, DeclaresATempoRangeThatHoldsTheSongsTempi) {
    // Columns: tempo points, tempo lane, then the expected min, max and last written point. The
    // usual 20 to 999 widens just as far as a value outside it: 5 moves the lower end, 60'000'000
    // the upper. In the third row the lane's 12 and 1200 set the range. One constant tempo gives
    // no points, hence the empty text.
    const std::tuple<std::vector<TempoPoint>, std::vector<AutoPoint>, std::string, std::string, std::string> cases[] = {
        {{{0, 120}}, {}, "20", "999", ""},
        {{{0, 5}, {4, 1500}, {8, 60'000'000}}, {}, "5", "60000000", "60000000"},
        {{{0, 120}}, {{0, 12}, {8, 1200}}, "12", "1200", "1200"},
    };
    for (const auto& [tempo, lane, slowest, fastest, lastValue] : cases) {
        Project song;
        song.tempo = tempo;
        if (!lane.empty()) song.tempoAutomation = makeLane(AutoKind::tempo, lane);
        const Written out(song);
        EXPECT_EQ(out.attr("Transport/Tempo", "min"), slowest);
        EXPECT_EQ(out.attr("Transport/Tempo", "max"), fastest);
        const std::vector<XmlElement> points =
            out.root().child("Arrangement").child("TempoAutomation").all("RealPoint");
        EXPECT_EQ(points.empty() ? "" : std::string(points.back().attr("value").value_or("")), lastValue);
    }
}

std::vector<std::string> childNames(XmlElement element) {
    std::vector<std::string> names;
    for (const XmlElement& kid : element.kids()) names.emplace_back(kid.name());
    return names;
}

// With tempo and meter cleared the writer falls back on 120 and 4. The IDs show the order of
// numbering: tempo 1, time signature 2, then the master track and its channel with 3 and 4,
// although the master is the last child of Structure.
TEST(DAWprojectWriter, DocumentHeadAndStructure) {
    Project song;
    song.tempo.clear();
    song.meter.clear();
    const TrackPtr group = addTrack(song, "Empty", TrackKind::group);
    const TrackPtr back = addTrack(song, "Back", TrackKind::returnTrack);
    addMidiClip(*back, 0, 1);
    back->audioClips.push_back(std::make_shared<AudioClip>(1, 1, Path()));
    back->audioClips.clear();
    const TrackPtr parent = addTrack(song, "Parent", TrackKind::group);
    const TrackPtr child = parent->children.emplace_back(std::make_shared<Track>("Child", TrackKind::audio));
    const TrackPtr lead = addTrack(song, "Lead");
    lead->channel->sends = {{back, 1, SendMode::post}};
    addPlugin(*lead->channel, "Rack")->chains = {{std::make_shared<Plugin>("Inner")}};
    const Written out(song);
    EXPECT_THAT(song.warnings, Contains("rack 'Rack' on 'Lead' written without the 1 chain inside it"));
    EXPECT_EQ(out.attr("Transport/Tempo", "value"), "120");
    EXPECT_EQ(out.attr("Transport/Tempo", "id"), "id1");
    EXPECT_EQ(out.attr("Transport/TimeSignature", "numerator"), "4");
    EXPECT_EQ(out.attr("Transport/TimeSignature", "id"), "id2");
    const std::vector<XmlElement> tracks = out.root().child("Structure").kids();
    // Empty, Back, Parent, Lead and the master. Child is nested in its parent's Track element, so
    // it does not count here and is reached through tracks[2].
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_EQ(tracks.back().attr("name"), "Master");
    EXPECT_EQ(tracks.back().attr("id"), "id3");
    EXPECT_EQ(tracks.back().child("Channel").attr("id"), "id4");
    EXPECT_EQ(tracks[0].attr("contentType"), "tracks");
    EXPECT_EQ(tracks[0].child("Channel").attr("role"), "submix");
    EXPECT_EQ(tracks[1].attr("contentType"), "notes");
    EXPECT_EQ(tracks[1].child("Channel").attr("role"), "effect");
    EXPECT_EQ(tracks[2].child("Track/Channel").attr("destination"), tracks[2].child("Channel").attr("id"));
    EXPECT_THAT(childNames(tracks[3].child("Channel")), ElementsAre("Devices", "Mute", "Pan", "Sends", "Volume"));
    EXPECT_THAT(out.names, ElementsAre("project.xml", "metadata.xml"));
}

// What a second pass through a file would change, it changes on the first already.
TEST(DAWprojectWriter, WritesWhatReadsBackAsItWas) {
    Project song;
    // Built by count because the literal "\0" would end at once and give an empty name. XML cannot
    // hold a NUL, and the name expected instead is "Marker", in the file and again after reading.
    song.markers = {{1, std::string(1, '\0')}};
    addTrack(song, "Empty", TrackKind::group);
    // This lane names no plug-in, so it cannot be written and is counted in the warning. Neither
    // group gets a Lanes element, which leaves Lead's as the single one below.
    addTrack(song, "Bus", TrackKind::group)->channel->automation = {makeLane(AutoKind::pluginParam, {{0, 0.5}})};
    addMidiClip(*addTrack(song, "Lead"), 40.0 / 3, 4, {{2.5 / 3, 1, 60}});
    const Written out(song);
    EXPECT_EQ(out.root().child("Arrangement/Markers/Marker").attr("name"), "Marker");
    EXPECT_EQ(out.root().child("Arrangement/Lanes").all("Lanes").size(), 1u);
    EXPECT_THAT(song.warnings, Contains(StartsWith("1 automation lane not written")));
    const XmlElement clip = out.root().descendants("Clip").at(0);
    EXPECT_EQ(clip.attr("time"), "13.333333");
    // The clip's start is rounded to 13.333333, so a note at 0.833333 would land at 14.166666. Its
    // true position is 14.1666667, or 14.166667 in six places, and 14.166667 - 13.333333 gives the
    // 0.833334 expected here.
    EXPECT_EQ(clip.child("Notes/Note").attr("time"), "0.833334");

    createFolders(out.scratch / "work");
    const Project back = DAWprojectReader::read(out.file, out.scratch / "work");
    EXPECT_EQ(back.tracks.at(0)->kind, TrackKind::group);
    EXPECT_EQ(back.markers.at(0).name, "Marker");
    const MidiClip& lead = *back.tracks.at(2)->midiClips.at(0);
    EXPECT_EQ(DAWproject::fmtNum(lead.start + lead.notes.at(0).time), "14.166667");
}

// Numbers of every size, those a note nearly always holds and those it may: each attribute is its number's text.
TEST(DAWprojectWriter, WritesEachNoteAsItsNumbers) {
    struct Case {
        Note note;
        const char* time;
        const char* duration;
    };
    // Doubles near 3e12 lie about 0.0005 apart, so 3e12 + 0.1 is held as 3000000000000.10009765625
    // and printed as .100098. Near 1e17 they lie 16 apart: adding a sixty-fourth of a beat to the
    // start changes nothing, the note ends where it starts, and the expected length is 0. Keys,
    // velocities, channels and releases outside MIDI's range have to come out unclamped.
    const Case cases[] = {
        {{.time = 0.25, .duration = 0.5, .key = 60, .velocity = 127, .channel = 0, .release = 0}, "0.25", "0.5"},
        {{.time = 1.0 / 3, .duration = 1, .key = 0, .velocity = 1, .channel = 15, .release = 64}, "0.333333", "1"},
        {{.time = 3e12 + 0.1, .duration = 2, .key = 200, .velocity = 300, .channel = -1, .release = -5},
         "3000000000000.100098",
         "2"},
        {{.time = 1e17, .duration = 0.015625, .key = 127, .velocity = 128, .channel = 16, .release = 127},
         "100000000000000000",
         "0"},
        // On the grid of sixty-fourths and off it at either end, and lengths beyond where the grid is written exactly.
        {{.time = -0.5, .duration = 0.046875, .key = 1}, "-0.5", "0.046875"},
        {{.time = 0.5, .duration = 1.0 / 3, .key = 2}, "0.5", "0.333333"},
        {{.time = 4e8, .duration = 1e8, .key = 3}, "400000000", "100000000"},
        {{.time = -4e8, .duration = 8e8, .key = 4}, "-400000000", "800000000"},
    };
    Project song;
    std::vector<Note> notes;
    for (const Case& row : cases) notes.push_back(row.note);
    addMidiClip(*addTrack(song, "Lead"), 0, 1e18, notes);
    const Written out(song);
    const std::vector<XmlElement> written = out.root().descendants("Note");
    // The rows are not sorted by time, so matching them by index relies on the notes being written
    // in the order given. The count has to agree first, or the loop could index past the table.
    ASSERT_EQ(written.size(), std::size(cases));
    for (size_t i = 0; i < written.size(); ++i) {
        const Note& note = cases[i].note;
        const XmlElement element = written[i];
        EXPECT_EQ(element.attr("time"), cases[i].time) << i;
        EXPECT_EQ(element.attr("duration"), cases[i].duration) << i;
        EXPECT_EQ(element.attr("channel"), std::to_string(note.channel)) << i;
        EXPECT_EQ(element.attr("key"), std::to_string(note.key)) << i;
        // Velocity and release are written as fractions of 127: 127 becomes 1 and the out-of-range
        // 300 becomes 2.362205. Dividing by 127.0 avoids integer division, which would drop the
        // fraction.
        EXPECT_EQ(element.attr("vel"), DAWproject::fmtNum(note.velocity / 127.0)) << i;
        EXPECT_EQ(element.attr("rel"), DAWproject::fmtNum(note.release / 127.0)) << i;
    }
}

TEST(DAWprojectWriter, PreFaderSendsOnAStaticFaderBecomePostFader) {
    // Columns: fader, send gain, number of pre-fader sends, expected type and value. A number of 0
    // means one post-fader send, as in the last row, where a gain of 3 is expected to be cut to 2.
    const std::tuple<double, double, int, const char*, const char*> cases[] = {
        {1, 0.5, 1, "post", "0.5"},                                // the same sound
        {0.25, 0.5, 1, "pre", "0.5"},                              // would be above 0 dB
        {0.5, 0.25, 1, "post", "0.5"}, {1, 0.5, 2, "pre", "0.5"},  // the second send to one target
        {1, 3, 0, "post", "2"},
    };
    for (const auto& [volume, gain, sends, type, value] : cases) {
        Project song;
        const TrackPtr back = addTrack(song, "Back", TrackKind::returnTrack);
        const TrackPtr lead = addTrack(song, "Lead");
        lead->channel->volume = volume;
        for (int i = 0; i < std::max(sends, 1); ++i)
            lead->channel->sends.push_back({back, gain, sends == 0 ? SendMode::post : SendMode::pre});
        const Written out(song);
        const XmlElement send = out.root().child("Structure").kids()[1].child("Channel/Sends").kids().back();
        EXPECT_EQ(send.attr("type"), type) << volume << " " << gain;
        EXPECT_EQ(send.child("Volume").attr("value"), value) << volume << " " << gain;
    }
}

// The writer adds one return named after the group, points both sends at it and routes its output
// into the group. The tracks come out as Bus, One, Two, the added return and the master. The
// warning counts targets, not sends, so two sends to one bus make 1.
TEST(DAWprojectWriter, SendsToAGroupGoThroughAnAddedReturn) {
    Project song;
    const TrackPtr bus = addTrack(song, "Bus", TrackKind::group);
    bus->color = "#123456";
    for (const char* name : {"One", "Two"}) addTrack(song, name)->channel->sends = {{bus, 0.5, SendMode::post}};
    const Written out(song);
    const std::vector<XmlElement> tracks = out.root().child("Structure").kids();
    ASSERT_EQ(tracks.size(), 5u);
    const XmlElement helper = tracks[3];
    EXPECT_EQ(helper.attr("name"), "Bus (send)");
    EXPECT_EQ(helper.attr("color"), "#123456");
    EXPECT_EQ(helper.child("Channel").attr("destination"), tracks[0].child("Channel").attr("id"));
    for (int i : {1, 2})
        EXPECT_EQ(tracks[i].child("Channel/Sends/Send").attr("destination"), helper.child("Channel").attr("id"));
    EXPECT_THAT(song.warnings, Contains(HasSubstr("1 send target that is not a return")));
    EXPECT_THAT(out.names, Contains("extensions/send_routes.json"));
}

// An ID must be a whole number that fits 32 bits, in decimal or, after 0x, in hexadecimal. The
// upper half of the unsigned range wraps to negative: 4294967295 is 2^32 - 1 and gives -1, while
// 4294967296 no longer fits and gives nothing.
TEST(DAWprojectWriter, ParameterIDsAndArchiveNames) {
    const std::pair<const char*, std::optional<int64_t>> ids[] = {{"0x10", 16},
                                                                  {"0XfF", 255},
                                                                  {"42", 42},
                                                                  {"+7", 7},
                                                                  {"4294967295", -1},
                                                                  {"-2147483648", -2147483648LL},
                                                                  {"4294967296", std::nullopt},
                                                                  {"12a", std::nullopt},
                                                                  {"", std::nullopt},
                                                                  {"0x", std::nullopt}};
    for (auto [text, value] : ids) EXPECT_EQ(paramIDInt(text), value) << text;
}

TEST(DAWprojectWriter, PointsMakeHeldValuesExplicit) {
    // Turns a default value that applies before the first point into a held point at 0, then lets
    // withZeroPoint and stepPairs make pairs of time and value. A lane with a default must have a
    // point, since front() is undefined on an empty vector.
    const auto pairs = [](const Automation& lane) {
        std::vector<std::pair<double, double>> result;
        std::vector<AutoPoint> points = lane.points;
        if (lane.defaultValue && points.front().time > 0 && points.front().value != *lane.defaultValue)
            points.insert(points.begin(), {.time = 0, .value = *lane.defaultValue, .hold = true});
        return stepPairs(withZeroPoint(points, isFader(lane.target.kind)));
    };
    // The default 0.5 holds until the point at 4. Pairs carry no hold flag, so the step is spelled
    // out with two pairs at time 4, first the old value and then the new one.
    Automation held(AutoTarget{AutoKind::volume}, {{.time = 4, .value = 1}}, 0.5);
    EXPECT_THAT(pairs(held), ElementsAre(std::pair(0.0, 0.5), std::pair(4.0, 0.5), std::pair(4.0, 1.0)));
    // A ramp that starts before the song gets a point at 0 with the value reached there: from 0 at
    // -2 to 1 at 2 that is half way, 0.5. The point at -2 stays.
    Automation early(AutoTarget{AutoKind::volume}, {{.time = -2, .value = 0}, {.time = 2, .value = 1}});
    EXPECT_THAT(pairs(early), ElementsAre(std::pair(-2.0, 0.0), std::pair(0.0, 0.5), std::pair(2.0, 1.0)));
}

// Pan goes from -1..1 to 0..1, so 0 gives 0.5. Mute is true from 0.5 up. A controller value is
// divided by 127, so 64 gives 0.503937. Pitch bend has 8192 added and is divided by 16384, so 8191
// gives 16383 / 16384 = 0.999939. The tempo lane has no place on a track and is the one that the
// warning counts.
TEST(DAWprojectWriter, LaneValuesAreEncodedForTheirTarget) {
    Project song;
    const TrackPtr lead = addTrack(song, "Lead");
    lead->channel->automation = {makeLane(AutoKind::pan, {{0, -1}, {1, 0}}),
                                 makeLane(AutoKind::mute, {{0, 0.49}, {1, 0.5}})};
    AutoTarget wheel{.kind = AutoKind::midiCC, .controller = 1};
    lead->channel->automation.push_back(std::make_shared<Automation>(wheel, std::vector<AutoPoint>{{0, 64}}));
    lead->channel->automation.push_back(makeLane(AutoKind::pitchBend, {{0, 8191}, {1, -8192}}));
    lead->channel->automation.push_back(makeLane(AutoKind::tempo, {{0, 120}}));
    const MidiClipPtr clip = addMidiClip(*lead, 0, 1, {{0, 1, 60, 100, 0, 64}});
    // The song has no scenes, so slot 0 has no row to go to and the launcher clip is warned of
    // instead. The same clip stays on the timeline, where its note is checked.
    lead->slots.emplace(0, Clip(clip));
    const Written out(song);
    std::vector<std::string> values;
    for (const XmlElement& point : out.root().descendants("Points")) {
        for (const XmlElement& kid : point.all("RealPoint")) values.emplace_back(kid.attr("value").value_or(""));
        for (const XmlElement& kid : point.all("BoolPoint")) values.emplace_back(kid.attr("value").value_or(""));
    }
    EXPECT_THAT(values, ElementsAre("0", "0.5", "false", "true", "0.503937", "0.999939", "0"));
    const XmlElement note = out.root().descendants("Note").at(0);
    EXPECT_EQ(note.attr("vel"), "0.787402");
    EXPECT_EQ(note.attr("rel"), "0.503937");
    EXPECT_THAT(song.warnings, Contains(HasSubstr("1 automation lane not written")));
    EXPECT_THAT(song.warnings, Contains("1 launcher clip not written: its slot belongs to no scene"));
}

TEST(DAWprojectWriter, LanesLostInLauncherClipsAreTold) {
    Project song;
    song.scenes = {Scene{"Verse"}};
    const TrackPtr lead = addTrack(song, "Lead");
    const MidiClipPtr clip = addMidiClip(*lead, 0, 1, {{0, 1, 60, 100, 0, 64}});
    clip->automation.push_back(makeLane(AutoKind::volume, {{0, 1}}));
    // Takes the clip off the timeline and leaves the launcher slot as its one place, so the
    // warning must come from the lane in the launcher clip. The shared pointer keeps the clip
    // alive in between.
    lead->midiClips.clear();
    lead->slots.emplace(0, Clip(clip));
    const Written out(song);
    EXPECT_EQ(out.root().descendants("ClipSlot").size(), 1u);
    EXPECT_THAT(song.warnings, Contains(HasSubstr("1 automation lane not written")));
}

// A launcher clip's loop start is a second of its file; a clip that follows the tempo counts its loop in beats.
TEST(DAWprojectWriter, WritesALauncherLoopStartInTheUnitOfItsContent) {
    Scratch media;
    const Path hit = writeSineWav(media / "Hit.wav", 4);
    // Columns: whether the clip follows the tempo, then the expected loop start and end. At 120
    // bpm a second holds two beats, so a loop from 1 to 2 seconds becomes 2 to 4 in beats. The
    // clip is given no loop end of its own; the expected one is where its source range ends.
    const std::tuple<bool, std::string, std::string> cases[] = {{false, "1", "2"}, {true, "2", "4"}};
    for (const auto& [follows, loopStart, loopEnd] : cases) {
        Project song;
        song.scenes = {Scene{"Verse"}};
        const TrackPtr beat = addTrack(song, "Beat", TrackKind::audio);
        const auto clip = std::make_shared<AudioClip>(0, 4, hit);
        clip->srcEnd = 2;  // four beats at 120 bpm
        clip->loop = true;
        clip->loopStart = 1;
        clip->followsTempo = follows;
        beat->slots.emplace(0, Clip(clip));
        const Written out(song);
        const XmlElement written = out.root().descendants("ClipSlot").at(0).child("Clip");
        EXPECT_EQ(written.attr("loopStart").value_or("-"), loopStart) << follows;
        EXPECT_EQ(written.attr("loopEnd").value_or("-"), loopEnd) << follows;
    }
}

// The form of a clip depends on its content. The first holds its Audio directly. The second starts
// 0.5 into its file and gets an inner Clip with that offset, while the outer one keeps playStart
// 0. The third follows the tempo, so its Audio sits inside Warps with a stretch algorithm.
TEST(DAWprojectWriter, AudioClipsArePlainBoxedOrWarped) {
    Scratch media;
    const Path hit = writeSineWav(media / "Hit.wav", 1);
    Project song;
    const TrackPtr beat = addTrack(song, "Beat", TrackKind::audio);
    beat->audioClips.push_back(std::make_shared<AudioClip>(0, 1, hit));
    beat->audioClips.push_back(std::make_shared<AudioClip>(1, 1, hit));
    beat->audioClips.back()->srcStart = 0.5;
    beat->audioClips.push_back(std::make_shared<AudioClip>(2, 1, hit));
    beat->audioClips.back()->followsTempo = true;
    beat->audioClips.back()->gain = 0.5;
    beat->audioClips.back()->automation.push_back(makeLane(AutoKind::volume, {{0, 1}}));
    // The frequency differs from Hit.wav's because equal bytes would be stored once, and the
    // renaming could not be seen. Of two dots in a row the first becomes an underscore, as do the
    // backslash and the control character.
    beat->audioClips.push_back(std::make_shared<AudioClip>(3, 1, writeSineWav(media / "x..y\\z\x01.wav", 1, 330)));
    beat->audioClips.push_back(std::make_shared<AudioClip>(4, 1, writeSineWav(media / "01 piano..wav", 1, 220)));
    // Equal bytes under another name are stored once.
    createFolders(media / "copy");
    copyToNewFile(hit, media / "copy" / "Again.wav");
    beat->audioClips.push_back(std::make_shared<AudioClip>(5, 1, media / "copy" / "Again.wav"));
    const Written out(song);
    const std::vector<XmlElement> clips = out.root().descendants("Clips").at(0).all("Clip");
    ASSERT_EQ(clips.size(), 6u);
    EXPECT_EQ(clips[5].child("Audio/File").attr("path"), "audio/Hit.wav");
    EXPECT_THAT(childNames(clips[0]), ElementsAre("Audio"));
    EXPECT_EQ(clips[0].attr("playStart"), "0");
    EXPECT_EQ(clips[1].attr("playStart"), "0");
    EXPECT_EQ(clips[1].child("Clips/Clip").attr("playStart"), "0.5");
    EXPECT_EQ(clips[2].child("Warps/Audio").attr("algorithm"), "stretch");
    EXPECT_THAT(out.names, Contains("audio/Hit.wav"));
    EXPECT_THAT(out.names, Contains("audio/x_.y_z_.wav"));
    EXPECT_THAT(out.names, Contains("audio/01 piano_.wav"));
    EXPECT_EQ(out.counts.at("audio_files"), 3);
    EXPECT_THAT(song.warnings, Contains(HasSubstr("1 automation lane inside audio clips not written")));
    EXPECT_THAT(song.warnings, Contains(HasSubstr("1 audio clip with a clip gain other than 0 dB")));

    // A source that is not on the disk does not stop the write: the clip is dropped, its count
    // stays at 0 and the loss is recorded in the song. The quotes in the message are empty because
    // the clip has no name.
    Project missing;
    addTrack(missing, "Beat", TrackKind::audio)
        ->audioClips.push_back(std::make_shared<AudioClip>(0, 1, media / "no.wav"));
    Scratch scratch;
    const auto written = write(missing, scratch / "out.dawproject", scratch.path(), {});
    EXPECT_EQ(written.at("audio_clips"), 0);
    EXPECT_THAT(missing.lost, Contains("audio clip '' left out: cannot read audio no.wav"));
}

// One name on a Mac's disk, where the archive may be unpacked.
TEST(DAWprojectWriter, MediaNamesDifferWhereCaseAndCompositionDoNotCount) {
    Scratch media;
    Project song;
    const TrackPtr tones = addTrack(song, "Tones", TrackKind::audio);
    // A composed accent, the same name in capitals, and an e followed by a combining accent. The
    // first keeps its name and the others get 2 and 3 appended. Capitals are kept in the archive,
    // but the third name comes out composed.
    const char* names[] = {"Caf\u00e9", "CAF\u00c9", "Cafe\u0301"};
    for (int i = 0; i < 3; ++i) {
        // A folder per tone keeps the sources from overwriting one another on a disk that ignores
        // case. A pitch of its own gives each file different bytes; equal files would be stored
        // once and need no second name.
        const Path tone =
            writeSineWav(media / std::to_string(i) / (std::string(names[i]) + ".wav"), 1, 220.0 * (i + 1));
        tones->audioClips.push_back(std::make_shared<AudioClip>(i, 1, tone));
    }
    const Written out(song);
    EXPECT_THAT(out.names,
                testing::IsSupersetOf({"audio/Caf\u00e9.wav", "audio/CAF\u00c9 2.wav", "audio/Caf\u00e9 3.wav"}));
}

// No device is written for a sampler whose file is missing, though the channel still gets an empty
// Devices element. The loss is told twice: as a warning, and as a to-do entry with the track and
// the file's name.
TEST(DAWprojectWriter, SamplerWithoutItsSampleIsLeftOutAndTold) {
    Scratch media;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    const PluginPtr sampler = addPlugin(*keys->channel, "Sampler", PluginRole::instrument);
    sampler->sampler = std::make_shared<Sampler>(media / "gone.wav");
    const Written out(song);
    const XmlElement devices = out.root().child("Structure/Track/Channel/Devices");
    ASSERT_TRUE(devices);
    EXPECT_TRUE(devices.kids().empty());
    EXPECT_THAT(song.warnings, Contains(HasSubstr("gone.wav could not be put into the archive")));
    ASSERT_EQ(song.todo.size(), 1u);
    EXPECT_EQ(song.todo[0]->track, "Keys");
    EXPECT_EQ(song.todo[0]->what, "gone.wav");
}

// The second device is marked as part of the one before it. Both are written to the channel, but
// the to-do list names the first alone.
TEST(DAWprojectWriter, TellsOfADelayButNotOfTheDeviceThatCompletesIt) {
    Project song;
    const TrackPtr lead = addTrack(song, "Lead");
    for (const auto& [name, kind, source] :
         {std::tuple("Delay", "delay", "renoise.DelayDevice"), std::tuple("Gain", "gain", "renoise.DelayDry")}) {
        const PluginPtr device = addPlugin(*lead->channel, name);
        device->sourceApp = "Renoise";
        device->stock = Stock{.kind = kind, .source = source};
        device->partOfPrevious = name == std::string_view("Gain");
    }
    const Written out(song);
    ASSERT_EQ(song.todo.size(), 1u);
    EXPECT_EQ(song.todo[0]->what, "Delay");
    EXPECT_EQ(song.todo[0]->problem, "Renoise's own device, no counterpart in DAWproject");
    EXPECT_EQ(out.root().child("Structure/Track/Channel/Devices").kids().size(), 2u);
}

// Devices of nothing but numbers and plain words are printed, the others made as elements: the document reads as one,
// and is laid out as a tree of it would be.
TEST(DAWprojectWriter, DevicesPrintedAndMadeKeepTheirOrderAndLayout) {
    Project song;
    const TrackPtr lead = addTrack(song, "Lead");
    const auto builtIn = [&](const std::string& name, const char* kind) {
        const PluginPtr device = addPlugin(*lead->channel, name);
        device->sourceApp = "Live";
        device->stock = Stock{.kind = kind, .source = "live.Device"};
        return device;
    };
    builtIn("Glue's", "compressor");
    builtIn("Tape \"?>\" & <Echo>", "compressor");
    const PluginPtr withState = addPlugin(*lead->channel, "Saved");
    withState->format = PluginFormat::vst3;
    withState->state = Bytes{1, 2, 3};
    withState->stateExt = ".vstpreset";
    builtIn("Gate", "gate")->enabled = false;
    const Written out(song);

    const std::vector<XmlElement> devices = out.root().child("Structure/Track/Channel/Devices").kids();
    ASSERT_EQ(devices.size(), 4u);
    std::vector<std::string> names, ids;
    for (const XmlElement& device : devices) {
        names.emplace_back(device.name());
        names.emplace_back(device.attr("name").value_or("-"));
        ids.emplace_back(device.attr("id").value_or("-"));
        ids.emplace_back(device.child("Enabled").attr("id").value_or("-"));
    }
    EXPECT_THAT(names, ElementsAre("Compressor", "Glue's", "Compressor", "Tape \"?>\" & <Echo>", "Vst3Plugin", "Saved",
                                   "NoiseGate", "Gate"));
    // IDs run on in document order across both ways of writing. A compressor takes nine, for
    // itself, Enabled and seven parameters, so the second begins at id19 and the VST3 at id28.
    // State takes none, which is why the gate follows at id30.
    EXPECT_THAT(ids, ElementsAre("id10", "id11", "id19", "id20", "id28", "id29", "id30", "id31"));
    EXPECT_EQ(devices[3].child("Enabled").attr("value"), "false");
    EXPECT_THAT(childNames(devices[0]), ElementsAre("Enabled", "Attack", "AutoMakeup", "InputGain", "OutputGain",
                                                    "Ratio", "Release", "Threshold"));
    EXPECT_EQ(devices[0].child("Ratio").attr("unit"), "percent");
    EXPECT_THAT(childNames(devices[2]), ElementsAre("Enabled", "State"));

    const DecodedBytes text = ZipReader(out.file).read("project.xml", 1 << 24);
    // Parsing the document and printing the tree again must give the same bytes, so a device
    // printed with other indentation or escapes than the serialiser's would fail here.
    EXPECT_EQ(XmlDocument::parse(ByteView(text)).serialise("  ", true),
              std::string(reinterpret_cast<const char*>(text.data()), text.size()));
}

TEST(DAWprojectWriter, StoresIdenticalStatesOnce) {
    Project song;
    for (const Bytes& state : {Bytes{1, 2, 3}, Bytes{1, 2, 3}, Bytes{4}}) {
        const PluginPtr compressor = addPlugin(*addTrack(song, "T")->channel, "Compressor", PluginRole::audioFX);
        compressor->format = PluginFormat::vst3;
        compressor->state = state;
        compressor->stateExt = ".vstpreset";
    }
    const Written out(song);
    EXPECT_EQ(std::ranges::count_if(out.names, [](const std::string& name) { return name.starts_with("plugins/"); }),
              2);
    std::vector<std::string> paths;
    for (const XmlElement& element : out.root().iterAll()) {
        if (element.name() == "State") paths.emplace_back(element.attr("path").value_or(""));
    }
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], paths[1]);
    EXPECT_NE(paths[0], paths[2]);

    Scratch work;
    const Project back = DAWprojectReader::read(out.file, work.path());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(back.tracks.at(i)->channel->plugins.at(0)->state, song.tracks[i]->channel->plugins[0]->state);
}

// The song's Audio Unit has an installed VST3 of the same name and vendor, and preferVST3 has it
// written as that one. The Audio Unit's state goes to a file under extensions/au_twins, and the
// device gets no Parameters. Reading the file gives the Audio Unit back with its state and its
// lane.
TEST(DAWprojectWriter, AudioUnitsWithATwinAreWrittenAsItAndComeBack) {
    InstalledPlugins plugins;
    plugins.addAU({"aufx:Echo:Ecos", "Echoes: Space Echo"});
    plugins.addVST3("Space Echo", {{classID('E'), "Space Echo", "Echoes", "Fx"}});
    Project song;
    const TrackPtr lead = addTrack(song, "Lead");
    const PluginPtr unit = addAU(*lead->channel, "Space Echo", "aufx:Echo:Ecos", PluginRole::audioFX);
    unit->vendor = "Echoes";
    unit->state = Bytes{1, 2, 3};
    unit->stateExt = ".aupreset";
    AutoTarget mix{.kind = AutoKind::pluginParam, .plugin = unit, .paramID = "3", .paramName = "Mix"};
    lead->channel->automation.push_back(std::make_shared<Automation>(mix, std::vector<AutoPoint>{{0, 0.5}}));
    const Written out(song, {.preferVST3 = true});
    const XmlElement device = out.root().child("Structure/Track/Channel/Devices").kids().at(0);
    EXPECT_EQ(device.name(), "Vst3Plugin");
    EXPECT_EQ(device.attr("deviceID"), classID('E'));
    EXPECT_FALSE(device.child("Parameters"));
    EXPECT_THAT(out.names, Contains("extensions/au_twins/id10-Space_Echo.aupreset"));
    EXPECT_THAT(song.warnings, Contains(HasSubstr("plug-in 'Space Echo' on 'Lead' written as its VST3")));
    EXPECT_EQ(out.counts.at("vst3_twins"), 1);

    Scratch work;
    const Project back = DAWprojectReader::read(out.file, work.path());
    const Channel& channel = *back.tracks.at(0)->channel;
    const Plugin& restored = *channel.plugins.at(0);
    EXPECT_EQ(restored.format, PluginFormat::au);
    EXPECT_EQ(restored.pluginID, "aufx:Echo:Ecos");
    EXPECT_EQ(restored.state, unit->state);
    ASSERT_EQ(channel.automation.size(), 1u);
    EXPECT_EQ(channel.automation[0]->target.paramID, "3");
    // The target holds its plug-in weakly, hence the lock. It has to be the very object on the
    // channel, not another with equal fields.
    EXPECT_EQ(channel.automation[0]->target.plugin.lock(), channel.plugins.at(0));
}

// XML 1.0 allows tab and line feed but not \x01 or \x1f, so those two are dropped. The byte \xff
// is not valid UTF-8 and becomes the replacement character U+FFFD, the bytes ef bf bd.
TEST(DAWprojectWriter, NamesWithControlCharactersStayWellFormed) {
    Project song;
    addTrack(song, "Lead\x01\x1f\tline\none \xff end");
    const Written out(song);
    const Project back = DAWprojectReader::read(out.file, out.scratch.path());
    EXPECT_EQ(back.tracks.at(0)->name, "Lead\tline\none \xef\xbf\xbd end");
}

// Lanes inside clips become one lane where the clips follow one another. Clips from 0 to 4 and 4
// to 8 merely touch and are lifted; with the second starting at 3, two values would apply at once,
// and nothing is lifted. A muted clip alone yields no group.
TEST(DAWprojectWriter, ClipLanesAreLiftedWhereClipsDoNotOverlap) {
    const auto clip = [](double start, double length, bool muted, std::vector<AutoPoint> points) {
        auto made = std::make_shared<MidiClip>(start, length);
        made->muted = muted;
        made->automation.push_back(
            std::make_shared<Automation>(AutoTarget{.kind = AutoKind::midiCC, .controller = 1}, std::move(points)));
        return made;
    };
    const std::vector<AutoPoint> late{{.time = 2, .value = 64}};
    EXPECT_EQ(liftedLanes({clip(0, 4, false, late), clip(4, 4, false, late)}).size(), 1u);
    EXPECT_TRUE(liftedLanes({clip(0, 4, false, late), clip(3, 4, false, late)}).empty());
    EXPECT_TRUE(liftedLanes({clip(0, 4, true, late)}).empty());

    // Point times count from the clip's start, so the third clip's point at 2 lands at 8 + 2 = 10.
    // Its point at -1 lies before the clip and serves to find the value at the start, a third of
    // the way from 10 to 20. The muted clip adds no point.
    const std::vector<LaneGroup> groups =
        liftedLanes({clip(0, 4, false, late), clip(4, 4, true, late), clip(8, 2, false, {{-1, 10}, {2, 20, true}})});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].key, "midi_cc|0|1");
    const AutomationPtr merged = mergedLane(groups[0].members);
    ASSERT_EQ(merged->points.size(), 5u);
    EXPECT_NEAR(merged->points[3].value, 10 + 10.0 / 3, 1e-12);  // the lane's value at the clip's start
    // Puts a round number in place of the interpolated value, which has been checked within a
    // tolerance, so that the whole list can be compared exactly.
    merged->points[3].value = 15;
    // The first clip's lane begins at 2 with 64, and that value is also set from the clip's start.
    // At the clip's end, 4, it is held until the next unmuted clip at 8, so no ramp runs through
    // the gap.
    const std::vector<AutoPoint> expected{{.time = 0, .value = 64, .hold = true},
                                          {.time = 2, .value = 64},
                                          {.time = 4, .value = 64, .hold = true},
                                          {.time = 8, .value = 15},
                                          {.time = 10, .value = 20, .hold = true}};
    EXPECT_EQ(merged->points, expected);
}

}  // namespace
}  // namespace trell
