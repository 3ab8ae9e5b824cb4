/*
 * Checks how the reader finds the file of an audio clip from what a set stores about it: an
 * absolute path, a relative one, a name or an alias record. The tests lay out real files in a
 * scratch folder, write a set that refers to them and compare the path that comes back. The last
 * one goes through whole conversions instead and looks at the to-do list, because it is about what
 * happens between two of them.
 */
#include <filesystem>

#include "base/Bytes.h"
#include "formats/live/LiveSetXml.h"
#include "pipeline/Converter.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LiveSetXml;

// The file of the audio clip that the set's one track plays from its first slot, or none.
std::optional<Path> clipFile(const Scratch& folder, const std::string& fileRefXml, const std::string& setName) {
    SetXml set;
    set.tracks = {{.element = "AudioTrack", .sequencer = slots({audioClip(fileRefXml, loop(0, 1, 0, true))})}};
    const Project song = readSet(folder, set, setName);
    // A reference that leads to no file can leave the track without a filled slot, and at(0) needs
    // one.
    if (song.tracks[0]->slots.empty()) return std::nullopt;
    return song.tracks[0]->slots.at(0).audio()->file;
}

TEST(LiveSampleResolution, TriesTheStoredPlacesInOrder) {
    const Scratch folder;
    const Path kick = writeSineWav(folder / "Set/Samples/Imported/kick.wav");
    const Path other = writeSineWav(folder / "Elsewhere/kick.wav");
    const Path take = writeSineWav(folder / "Set/Samples/Recorded/take.wav");
    const Path deep = writeSineWav(folder / "Set/Backup/deep/hat.wav");
    // A folder with the name of a sample: it exists, so a check for existence alone would take it.
    std::filesystem::create_directories(folder / "Set/Samples/Imported/folder.wav");

    // In the first case both stored places exist and the absolute path wins. In the second it is
    // gone, so the relative one is used. The fourth has only a dead path, and the file is found by
    // its name deeper in the set's folder.
    const std::pair<std::string, std::optional<Path>> cases[] = {
        {fileRef(other.string(), "Samples/Imported/kick.wav"), other},
        {fileRef("/moved/away/kick.wav", "Samples/Imported/kick.wav"), kick},
        {R"(<FileRef><RelativePath><RelativePathElement Dir="Samples"/><RelativePathElement Dir="Recorded"/>)"
         R"(</RelativePath><Name Value="take.wav"/></FileRef>)",
         take},
        {fileRef("/moved/away/hat.wav"), deep},
        // Only regular files are taken.
        {fileRef("", "Samples/Imported/folder.wav"), std::nullopt},
        {"<FileRef/>", std::nullopt},
    };
    // Each case writes a set of its own, from "Song 0.als" on, in the one folder that the relative
    // paths start from.
    int index = 0;
    for (const auto& [ref, expected] : cases)
        EXPECT_EQ(clipFile(folder, ref, fmt::format("Set/Song {}.als", index++)), expected) << ref;
}

TEST(LiveSampleResolution, MatchesNamesRegardlessOfCaseAndAccentComposition) {
    const Scratch folder;
    // The composed letter is two bytes in UTF-8 and the decomposed one three, so comparing bytes
    // would fail even in the same case. The expected path has the spelling on disk, not the set's.
    const Path file = writeSineWav(folder / "Set/Samples/Caf\u00e9 Kick.wav");  // composed
    // Decomposed, and in other cases, as a Mac may have stored it.
    EXPECT_EQ(clipFile(folder, fileRef("", "samples/Cafe\u0301 KICK.WAV"), "Set/Song.als"), file);
}

TEST(LiveSampleResolution, TakesPathsFromTheAliasRecord) {
    const Scratch folder;
    const Path file = writeSineWav(folder / "Library/snare.wav");
    // The lengths are given because a null byte would otherwise end the text early. The record
    // holds two paths: the first leads nowhere, so the reader has to go on to the second, which
    // ends at a control byte.
    const std::string record = std::string("\x01\x02Vol\x00", 6) + "/Volumes/Nowhere" + std::string(1, '\0') +
                               file.string() + std::string("\x05", 1) + "x";
    const std::string ref =
        fmt::format(R"(<FileRef><Path Value="/gone/snare.wav"/><Data>{}</Data></FileRef>)", toHex(asBytes(record)));
    EXPECT_EQ(clipFile(folder, ref, "Set/Song.als"), file);
}

TEST(LiveSampleResolution, FindsASamplePutBackBeforeTheNextConversion) {
    const Scratch folder;
    // The folder exists but is empty at first, so the stored path has a parent and no file.
    createFolders(folder / "Library");
    SetXml set;
    const std::string stored = (folder / "Library/hat.wav").string();
    set.tracks = {{.element = "AudioTrack", .sequencer = slots({audioClip(fileRef(stored), loop(0, 1, 0, true))})}};
    const Path song = folder.write("Set/Song.als", Gzip::compress(asBytes(set.xml())));
    // Converts the same set again at each call and tells whether the to-do list names the sample.
    const auto missesTheHat = [&](const char* output) {
        const ConversionResult result = Converter::convert(song, folder / output);
        return std::ranges::any_of(result.todo, [](const auto& row) { return row.at("what") == "hat.wav"; });
    };

    // This has to run before the file is written. Both conversions share one process, so a failed
    // search remembered from the first would make the second miss the file too.
    EXPECT_TRUE(missesTheHat("First.dawproject"));
    writeSineWav(folder / "Library/Drums/hat.wav");  // searched for near where the set says it was
    EXPECT_FALSE(missesTheHat("Second.dawproject"));
}

}  // namespace
}  // namespace trell
