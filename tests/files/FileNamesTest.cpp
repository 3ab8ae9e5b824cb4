/*
 * Checks how text becomes a file name that a folder can take, and how paths are matched to files
 * on disk. safeFileName, lastComponent and fittingFileName turn one string into another.
 * IdenticalFiles and UniqueNames remember earlier calls, so in their tests the order of the calls
 * decides the answers. Tests that touch the disk write what they need into a Scratch folder first
 * and compare against those paths.
 */
#include <filesystem>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "files/FileNames.h"
#include "files/FoldedPaths.h"
#include "files/IdenticalFiles.h"
#include "platform/Output.h"
#include "support/Scratch.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(IdenticalFiles, AFileOfEqualBytesStandsForTheFirst) {
    const Scratch scratch;
    const Path a = scratch.write("a.wav", "RIFF one"), copy = scratch.write("b/a.wav", "RIFF one");
    const Path other = scratch.write("c.wav", "RIFF two"), longer = scratch.write("d.wav", "RIFF one ");
    IdenticalFiles files;
    // The rows run in order against one object: copy is asked about first, so a, which holds the
    // same bytes, is answered with copy. The file other is as long as copy, and longer begins with
    // all of copy's bytes, so neither length nor a common start may count as a match. A file that
    // does not exist stands for itself.
    const std::pair<Path, Path> cases[] = {{copy, copy},   {a, copy},
                                           {other, other}, {longer, longer},
                                           {copy, copy},   {scratch / "none.wav", scratch / "none.wav"}};
    for (const auto& [file, original] : cases) EXPECT_EQ(files.original(file), original) << file;
}

TEST(SafeFileName, KeepsNamesInsideTheirFolder) {
    // Blanks at the ends go before the leading dots are looked at, which is why " .x. " still gets
    // its underscore. In "../../X" the two leading dots and both slashes become underscores and
    // the inner dots stay: three underscores, two dots, one underscore, X. A name of nothing but
    // blanks falls back to "clip".
    const std::pair<const char*, const char*> cases[] = {
        {" a/b:c? ", "a_b_c_"},
        {"..", "__"},
        {".", "_"},
        {"  ", "clip"},
        {"Café (2).wav", "Café (2).wav"},
        {"\xFF", "_"},
        // Never a hidden file.
        {"../../X", "___.._X"},
        {".hidden.wav", "_hidden.wav"},
        {" .x. ", "_x."},
    };
    for (auto [name, expected] : cases) EXPECT_EQ(safeFileName(name, 80), expected) << name;
}

TEST(SafeFileName, CutsBetweenCharacters) {
    // The limit counts an e and its combining accent as one character, so 4 keeps five code points
    // and drops only the s.
    EXPECT_EQ(safeFileName("Cafe\u0301s", 4), "Cafe\u0301");
    EXPECT_EQ(safeFileName("..hidden", 2), "__");

    // These 120 characters take 3 bytes each in UTF-8, 360 in all. They meet the limit of 120, so
    // only a second bound on the bytes can bring the result below 230.
    const std::string wide = safeFileName(encodeUTF8(std::u32string(120, U'音')), 120);
    EXPECT_LT(wide.size(), 230);
    EXPECT_TRUE(isValidUTF8(wide));
}

TEST(LastComponent, NeverLeavesTheFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"../../a.wav", "a.wav"}, {"/x/y/", "y"}, {"a/..", ""}, {"/", ""}};
    for (auto [path, expected] : cases) EXPECT_EQ(lastComponent(path), expected) << path;
}

TEST(FittingFileName, CutsTheStemOfANameNoFileSystemHolds) {
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += "\u00e9";
    // The stem is 300 bytes, two for each é. The extension's 4 bytes count towards the 220, which
    // leaves at most 216 for the stem, and the cut must not split an é.
    const std::string cut = fittingFileName(wide + ".wav");
    EXPECT_LE(cut.size(), 220u);
    EXPECT_TRUE(cut.ends_with(".wav"));
    EXPECT_TRUE(isValidUTF8(cut));
    EXPECT_EQ(fittingFileName("Kick.wav"), "Kick.wav");
    EXPECT_EQ(fittingFileName(std::string(300, 'x')), std::string(220, 'x'));
}

TEST(UniqueNames, CountsOnPastNamesThatLookNumbered) {
    UniqueNames names;
    EXPECT_EQ(names.claim("Kick", ".wav"), "Kick.wav");
    EXPECT_EQ(names.claim("kick", ".wav"), "kick 2.wav");
    // The number is added to the whole stem and "Kick 2" is not read as Kick with a count: it
    // clashes with "kick 2" above and gets a 2 of its own.
    EXPECT_EQ(names.claim("Kick 2", ".wav"), "Kick 2 2.wav");
}

// A Mac's disk holds one of "Café" composed, "CAFÉ" and "Café" with a combining accent.
TEST(UniqueNames, NamesDifferWhereCaseAndCompositionDoNotCount) {
    UniqueNames names;
    // The rows build on each other. The third finds both the plain name and number 2 taken by the
    // rows before it, so it gets 3. A name that only starts with a dot has no extension, so its
    // number goes to the end.
    const std::pair<const char*, const char*> cases[] = {{"Caf\u00e9.wav", "Caf\u00e9.wav"},
                                                         {"CAF\u00c9.wav", "CAF\u00c9 2.wav"},
                                                         {"Cafe\u0301.wav", "Cafe\u0301 3.wav"},
                                                         {"a.b.wav", "a.b.wav"},
                                                         {"A.B.WAV", "A.B 2.WAV"},
                                                         {".hidden", ".hidden"},
                                                         {".hidden", ".hidden 2"}};
    for (auto [name, expected] : cases) EXPECT_EQ(names.claimName(name), expected) << name;
}

TEST(UniqueNames, KeepClearOfWhatTheFolderHolds) {
    const Scratch folder;
    folder.write("Samples/KICK.wav", "");
    folder.write("Samples/Kick 2.wav", "");
    UniqueNames names;
    EXPECT_EQ(names.claimFile(folder / "Samples", "kick", ".wav"), folder / "Samples/kick 3.wav");
    EXPECT_EQ(names.claimFile(folder / "Other", "kick", ".wav"), folder / "Other/kick.wav");
    folder.write("Other/snare.wav", "");  // after the folder was first looked at
    EXPECT_EQ(names.claimFile(folder / "Other", "snare", ".wav"), folder / "Other/snare 2.wav");
    // KICK and Kick 2 lie in the folder and kick 3 was claimed above. With 3 as the last number to
    // try nothing is left, and the answer is nullopt instead of a fourth name.
    EXPECT_EQ(names.claimFile(folder / "Samples", "kick", ".wav", 3), std::nullopt);
}

TEST(UniqueNames, MakeAFileUnderTheNextNameWhenAnotherRunTookTheirs) {
    const Scratch folder;
    UniqueNames names;
    std::vector<Path> tried;
    const Path made = names.makeFile(folder.path(), "Kick", ".sxt", [&](const Path& at) {
        tried.push_back(at);
        // The first two calls find their name taken by the time "ours" is written; writeNewFile
        // fails on the existing file, and makeFile goes on to the next number. The third call has
        // the name to itself, so Kick 3 is the one made and the files before it keep "theirs".
        if (tried.size() < 3) writeNewFile(at, asBytes("theirs"));  // another run, between the look and the making
        writeNewFile(at, asBytes("ours"));
    });
    EXPECT_THAT(tried, ElementsAre(folder / "Kick.sxt", folder / "Kick 2.sxt", folder / "Kick 3.sxt"));
    EXPECT_EQ(made, folder / "Kick 3.sxt");
    EXPECT_EQ(readText(made), "ours");
    EXPECT_EQ(readText(folder / "Kick.sxt"), "theirs");

    // Other failures are not a taken name.
    EXPECT_THAT(
        errorOf([&] { names.makeFile(folder / "none", "Kick", ".sxt", [](const Path& at) { writeNewFile(at, {}); }); }),
        HasSubstr("none"));
    EXPECT_EQ(errorOf([&] {
                  names.makeFile(folder.path(), "Snare", ".sxt",
                                 [](const Path&) { throw ConversionError("bad sample"); });
              }),
              "bad sample");
}

TEST(FoldedPaths, FindsFilesWhoseNamesDifferInCaseOrComposition) {
    const Scratch folder;
    const Path file = folder.write("Samples/Caf\u00e9/kick.wav", "x");
    std::filesystem::create_directories(folder / "Samples/folder.wav");
    FoldedPaths paths;
    const std::pair<Path, std::optional<Path>> cases[] = {
        {file, file},
        {folder / "samples/CAFE\u0301/Kick.WAV", file},
        {folder / "Samples/Folder.WAV", std::nullopt},  // not a regular file
        {folder / "Samples/snare.wav", std::nullopt},
        {"relative/kick.wav", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(paths.find(path), expected) << path;
}

}  // namespace
}  // namespace trell
