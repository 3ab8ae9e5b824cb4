/*
 * Writes songs built in memory to DAWproject archives, reads them back and checks that nothing
 * that matters was lost or moved. Depending on the test, the comparison is on the text of the
 * whole song, on single notes or device settings, or on the project.xml of a first and a second
 * writing. Each test works in its own scratch folder and creates the work folder there before it
 * calls the reader.
 */
#include <gtest/gtest.h>

#include "base/ByteReader.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "files/ZipLayout.h"
#include "files/ZipReader.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "pipeline/ConversionOptions.h"
#include "platform/FileSystem.h"
#include "support/Program.h"
#include "support/RichSong.h"
#include "support/Scratch.h"
#include "support/Songs.h"

namespace trell {
namespace {

// Gives the writer the defaults of the target, so these tests run with the same three settings a
// conversion to it starts from. Tests that pass empty braces use the writer's own defaults
// instead.
DAWprojectWriter::Options writerOptions(ConversionTarget target) {
    const ConversionOptions options = ConversionOptions::defaultsFor(target);
    return {.preferVST3 = options.preferVST3,
            .samplerAudio = options.samplerAudio,
            .clipLanesOnTrack = options.clipLanesOnTrack};
}

TEST(DAWprojectRoundTrip, RichSongComesBackEqualForEveryTarget) {
    for (const ConversionTarget target : allCases<ConversionTarget>()) {
        SCOPED_TRACE(rawValue(target));
        // A new scratch folder for each target keeps the equal file names of one pass from meeting
        // those of the next.
        Scratch scratch;
        Project song = richSong(scratch / "media");
        // Taken before the write, so a change made to the song while writing could not slip into
        // the expected text.
        const std::string expected = songText(song);
        const Path file = scratch / "Rich.dawproject";
        const Counts written = DAWprojectWriter::write(song, file, scratch.path(), writerOptions(target));
        EXPECT_EQ(written.at("samplers"), 3);
        // The count must be absent for the other targets, not merely zero. Bitwig also gets one
        // extension more, 6 against 5.
        EXPECT_EQ(written.contains("sampler_audio_tracks"), target == ConversionTarget::bitwig);
        EXPECT_EQ(written.at("extensions"), target == ConversionTarget::bitwig ? 6 : 5);
        createFolders(scratch / "work");
        const Project back = DAWprojectReader::read(file, scratch / "work");
        EXPECT_EQ(songText(back), expected);
        // Equal song text is not enough: no extension data may be left over on the project once it
        // has been read.
        EXPECT_TRUE(back.ext.empty());
    }
}

// Archivers write zip64 records for large or many entries, or when asked to.
TEST(DAWprojectRoundTrip, RichSongComesBackEqualFromAnArchiveWithZip64Records) {
    Scratch scratch;
    Project song = richSong(scratch / "media");
    const std::string expected = songText(song);
    const Path ours = scratch / "Rich.dawproject";
    DAWprojectWriter::write(song, ours, scratch.path(), writerOptions(ConversionTarget::bitwig));
    const Path unpacked = scratch / "unpacked", file = scratch / "Zip64.dawproject";
    // Needs the unzip and zip programs on the machine. An assertion on each exit code keeps a
    // failed step from showing up later as a reader error.
    ASSERT_EQ(runProgram({"unzip", "-q", ours, "-d", unpacked}).exitCode, 0);
    // The shell receives the two paths as $0 and $1, so blanks or quotes in them do no harm.
    // Changing into the folder makes the entry names relative to the archive's root, -D leaves out
    // folder entries and -fz forces zip64 records.
    ASSERT_EQ(runProgram({"sh", "-c", "cd \"$0\" && zip -q -r -D -fz \"$1\" .", unpacked, file}).exitCode, 0);
    const Bytes archive = readFile(file);
    // Proves that the archive really holds a zip64 end record; without this the test could pass on
    // an ordinary archive.
    ASSERT_TRUE(ByteReader(archive).find(Zip::Zip64EndRecord::signature));

    createFolders(scratch / "work");
    EXPECT_EQ(songText(DAWprojectReader::read(file, scratch / "work")), expected);
}

// Rounded on its own, a length could carry a note's end past the start of the next note of its key, which a renderer
// then mixes into one sound.
TEST(DAWprojectRoundTrip, NotesThatTouchStillTouch) {
    Scratch scratch;
    Project song;
    // At six decimals the first note's time and length both become 0.123457, which add up to
    // 0.246914, while the second note starts at 0.246913. Rounding them separately would make the
    // two overlap by 0.000001.
    addMidiClip(*addTrack(song, "Keys"), 0, 4, {{0.1234566, 0.1234566, 60}, {0.2469132, 1, 60}});
    const Path file = scratch / "touch.dawproject";
    DAWprojectWriter::write(song, file, scratch.path(), {});
    createFolders(scratch / "work");
    const Project back = DAWprojectReader::read(file, scratch / "work");
    const std::vector<Note>& notes = back.tracks.at(0)->midiClips.at(0)->notes;
    ASSERT_EQ(notes.size(), 2u);
    // A tiny gap is allowed, an overlap is not, hence no test for equality.
    EXPECT_LE(notes[0].time + notes[0].duration, notes[1].time);
}

// Devices of one kind come back each with its own settings, whether the device before it held others or the same.
TEST(DAWprojectRoundTrip, BuiltInDevicesOfOneKindComeBackWithTheirOwnSettings) {
    Scratch scratch;
    Project song;
    const Stock loud = StockFX::newStock("compressor", "live.Compressor2", {{"ratio", 4}, {"threshold", -18}});
    const Stock soft = StockFX::newStock("compressor", "live.Compressor2", {{"ratio", 2}, {"threshold", -6}});
    // The third device repeats the first one's settings after a different one. Settings carried
    // over from the device before would give it a ratio of 2 instead of 4.
    for (const Stock& stock : {loud, soft, loud}) {
        const auto device = std::make_shared<Plugin>("Compressor");
        device->stock = stock;
        addTrack(song, "Drums", TrackKind::audio)->channel->plugins = {device};
    }
    const Path file = scratch / "Squeezed.dawproject";
    DAWprojectWriter::write(song, file, scratch.path(), {});
    createFolders(scratch / "work");
    const Project back = DAWprojectReader::read(file, scratch / "work");
    ASSERT_EQ(back.tracks.size(), 3u);
    for (size_t at = 0; at < back.tracks.size(); ++at) {
        const std::vector<PluginPtr>& plugins = back.tracks[at]->channel->plugins;
        ASSERT_EQ(plugins.size(), 1u) << at;
        // Compares by position, so the tracks must also come back in the order they were added.
        EXPECT_EQ(plugins.front()->stock, song.tracks[at]->channel->plugins.front()->stock) << at;
    }
}

// Times the document rounds, read back and written again, give the same document: lanes lifted onto the track as
// much as notes.
TEST(DAWprojectRoundTrip, ASongReadBackIsWrittenAsBefore) {
    Scratch scratch;
    Project song;
    const MidiClipPtr clip = addMidiClip(*addTrack(song, "Keys"), 1.1234567, 2.7654321, {{0.1111111, 0.3333333, 60}});
    // The seven decimals make the order of adding and rounding visible: 1.1234567 + 0.7142857
    // rounds to 1.837742, but the two rounded first add up to 1.837743. A second writing that
    // starts from rounded parts could therefore drift by one step.
    clip->automation = {makeLane(AutoKind::pitchBend, {{0.1428571, 0, true}, {0.7142857, 4000, true}, {1.3, -2000}})};
    const auto documentOf = [&](Project& written, const std::string& name) {
        const Path file = scratch / name;
        DAWprojectWriter::write(written, file, scratch.path(), writerOptions(ConversionTarget::bitwig));
        // Only the document inside is compared, not the archive's bytes, and it is copied to a
        // string that outlives the reader.
        return std::string(asText(ZipReader(file).read("project.xml", 1 << 24)));
    };
    const std::string first = documentOf(song, "first.dawproject");
    createFolders(scratch / "work");
    Project back = DAWprojectReader::read(scratch / "first.dawproject", scratch / "work");
    // The second writing starts from the song that was read, under another file name but with the
    // same options, so a difference can only come from the trip itself.
    EXPECT_EQ(documentOf(back, "second.dawproject"), first);
}

}  // namespace
}  // namespace trell
