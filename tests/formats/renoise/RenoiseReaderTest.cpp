/*
 * Writes small Renoise archives into scratch folders, runs RenoiseReader::read on them and checks
 * the resulting Project, the extracted samples and the list of things not carried over. Bad
 * entries and a false size in the zip directory show which faults only cost a sample and which
 * make the reading fail. The last test builds a Tracker::Song in memory and writes it out before
 * reading it back.
 */
#include "audio/AudioIO.h"
#include "base/ByteWriter.h"
#include "files/ZipLayout.h"
#include "files/ZipWriter.h"
#include "formats/renoise/RenoiseReader.h"
#include "platform/FileSystem.h"
#include "support/TrackerChecks.h"

namespace trell {
namespace {

using Kind = Tracker::SongTrack::Kind;

constexpr std::string_view threeSamples = R"(<RenoiseSong doc_version="63">
<Instruments><Instrument><Name> Bässe/..</Name><SampleGenerator><Samples><Sample/><Sample/><Sample/></Samples>
</SampleGenerator></Instrument></Instruments><Tracks><SequencerTrack/></Tracks>
<PatternPool><Patterns><Pattern><Tracks><PatternTrack><Lines><Line index="0"><NoteColumns><NoteColumn><Note>C-4</Note>
</NoteColumn></NoteColumns></Line></Lines></PatternTrack></Tracks></Pattern></Patterns></PatternPool>
<PatternSequence><SequenceEntries><SequenceEntry/></SequenceEntries></PatternSequence></RenoiseSong>)";

// Makes the archive's directory claim that the entry holds 3 GB.
Path withHugeEntry(const Scratch& folder, const Path& archive, std::string_view name) {
    // A zip names an entry in its local header and again in the directory at the end, so rfind
    // finds the directory's copy. The name follows the fixed part of its record, hence the
    // subtraction. The name must be in the archive, or the offset turns negative.
    Bytes bytes = readFile(archive);
    const auto record = static_cast<int64_t>(asText(bytes).rfind(name)) - Zip::DirectoryRecord::size;
    store(bytes, Zip::Facts::uncompressedSize + (record + Zip::DirectoryRecord::facts), 3'000'000'000);
    return folder.write("huge.xrns", bytes);
}

TEST(RenoiseReader, WritesTheSamplesItCanDecode) {
    const Scratch folder;
    const Scratch work;
    // The first entry matches sample 00 despite its backslashes, letter case and added names, and
    // wins over the flac for the same sample. The path with ../ must not be taken for sample 02,
    // although its audio is good.
    const Path path = writeRenoiseArchive(folder / "My Song.xrns", threeSamples,
                                          {{R"(sampledata\Instrument00 (B)\Sample00 (K).WAV)", sampleWav()},
                                           {"SampleData/Instrument00/Sample00.flac", toBytes("the first one counts")},
                                           {"SampleData/Instrument00/Sample01.flac", toBytes("damaged")},
                                           {"../SampleData/Instrument00/Sample02.wav", sampleWav()}});
    const Project song = RenoiseReader::read(path, work.path());
    EXPECT_EQ(song.name + ", " + song.sourceApp, "My Song, Renoise (song version 63)");
    const Sampler& sampler = *song.tracks[0]->channel->plugins.at(0)->sampler;
    // The instrument's name " Bässe/.." loses its leading blank, and ä and the slash each become
    // one underscore: "B_sse_..". The nameless sample is called Sample.
    EXPECT_EQ(sampler.file, work / "renoise_samples/00-00 B_sse_.. - Sample.wav");
    EXPECT_EQ(AudioIO::probe(sampler.file), (AudioInfo{8000, 8000, 1}));
    EXPECT_THAT(sampler.zones, IsEmpty());
    EXPECT_THAT(work.names(), ElementsAre("renoise_samples"));
    EXPECT_EQ(todoText(song), "|samples of instrument 00|1 sample not decodable; silent\n");
    // The text is compared whole, key order included. It also pins fallbacks for what the document
    // leaves out, such as 64 lines for a pattern without a length.
    EXPECT_EQ(
        song.ext.at("renoise").json(),
        R"({"artist":"","comments":[],"doc_version":63,"lines_per_beat":4,"patterns":[{"aliases":[-1],"lines":64,)"
        R"("name":""}],"schema":"tavrin.renoise/1","sequence":[{"muted":[],"pattern":0,"section":null}],)"
        R"("summary":{"instruments":1,"patterns":1,"slots":1},"ticks_per_line":12})");
}

TEST(RenoiseReader, ReportsAnOversizedSample) {
    const Scratch folder;
    const std::string name = "SampleData/Instrument00/Sample00.wav";
    // The audio itself is good, so only the declared size can make it fail. The two samples
    // without an entry are not counted.
    const Path path =
        withHugeEntry(folder, writeRenoiseArchive(folder / "a.xrns", threeSamples, {{name, sampleWav()}}), name);
    EXPECT_THAT(todoText(RenoiseReader::read(path, folder.path())), HasSubstr("1 sample not decodable"));
}

TEST(RenoiseReader, FailsWithoutAUsableDocument) {
    const Scratch folder;
    ZipWriter(folder / "none.xrns").finish();
    // The elements are evaluated in order, so cut.xrns exists by the time the last case copies it.
    // That copy must fail on its size, before its broken XML is looked at.
    const std::pair<Path, const char*> cases[] = {
        {folder / "none.xrns", "not a Renoise song: no Song.xml"},
        {writeRenoiseArchive(folder / "empty.xrns", " "), "not a Renoise song: empty Song.xml"},
        {writeRenoiseArchive(folder / "cut.xrns", "<RenoiseSong>"), "not valid XML"},
        {withHugeEntry(folder, folder / "cut.xrns", "Song.xml"), "Song.xml is too large"},
    };
    for (const auto& each : cases) {
        EXPECT_THAT(errorOf([&] { RenoiseReader::read(each.first, folder.path()); }), StartsWith(each.second));
    }
}

// A group plays the commands that act on notes on the notes of its members, where only its arpeggios are carried: the
// others are counted as a sequencer track's would be. The master and the send tracks have no notes for them to act on.
TEST(RenoiseReader, CountsTheNoteCommandsOfAGroupAndIgnoresThemWithoutNotes) {
    // Commands with value 00 are mostly counted too, so 0V44 and 0V00 make 2 uses of vibrato; 0Q00
    // is not, which leaves 0Q at 1.
    const LineTexts commands = {{0, "| 0U10 0D00"}, {2, "| 0V44 0V00"}, {4, "| 0T48"},       {6, "| 0I10 0O00"},
                                {8, "| 0M40"},      {10, "| 0Q03"},     {12, "| 0C02 0R14"}, {14, "| 0T00 0Q00"}};
    for (const Kind kind : {Kind::group, Kind::send, Kind::master}) {
        const Scratch folder;
        Tracker::Song song = trackerSong({{0, "C-4 00"}, {4, "D-4 00"}}, 16);
        // Level 1 makes this track a member of the group pushed after it. The new track and its
        // pattern track must both come second, since they belong together by position.
        song.tracks[0].level = 1;
        song.tracks.push_back({.kind = kind, .name = "Grp"});
        song.patterns[0].tracks.push_back({.lines = trackerLines(commands)});
        const Project project = RenoiseReader::read(writeRenoiseSong(song, folder / "song.xrns"), folder.path());
        const std::string todo = todoText(project);
        if (kind != Kind::group) {
            EXPECT_THAT(todo, Not(HasSubstr("used"))) << todo;
            continue;
        }
        const std::string ownPitch = "; not carried (the notes play at their own pitch)\n";
        // The type is spelled out because the list mixes std::string with plain literals, from
        // which none could be deduced.
        for (const std::string& line : std::initializer_list<std::string>{
                 "pitch slides up (0U)|used 1 time" + ownPitch, "pitch slides down (0D)|used 1 time" + ownPitch,
                 "vibrato (0V)|used 2 times" + ownPitch, "0M|used 1 time; not carried\n",
                 "volume fade-ins (0I)|used 1 time; not carried\n", "volume fade-outs (0O)|used 1 time; not carried\n",
                 "tremolo commands (0T) that are not an even gate|used 2 times; not carried\n",
                 "0Q|used 1 time; not carried\n", "0C|used 1 time; not carried\n", "0R|used 1 time; not carried\n"}) {
            EXPECT_THAT(todo, HasSubstr("Grp|" + line));
        }
        // The member's notes play as they are written.
        EXPECT_EQ(notesText(*project.tracks[0]->children.front()), "60 0-1 v127, 62 1-4 v127");
    }
}

}  // namespace
}  // namespace trell
