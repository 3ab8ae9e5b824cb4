/*
 * Checks where output may be written and how lost samples are found again. Safety::newOutput
 * judges the resolved path, and freePath numbers a name until nothing holds it. Spotlight::find
 * looks for a file by name, and by size if known, below a folder and near given paths; it answers
 * with nothing when the choice is not clear. A SearchScope object shares folder listings and a
 * search budget among the searches made while it lives.
 */
#include <fmt/core.h>

#include "base/Limits.h"
#include "files/Safety.h"
#include "files/Spotlight.h"
#include "support/Testing.h"

namespace trell {
namespace {

namespace fs = std::filesystem;

TEST(NewOutput, RefusesPackagesAndTakenNames) {
    const Scratch scratch;
    // The scratch folder may itself lie behind a link, as temporary folders do on a Mac. The
    // expected paths must start from its resolved form, since the messages name resolved paths.
    const Path folder = Safety::resolve(scratch.path());
    scratch.write("Song.logicx/Media/a.wav", "");
    fs::create_directory_symlink("Song.logicx/Media", folder / "media");
    // A link to nothing still takes its name, though a plain test for existence, which follows
    // links, would call the name free.
    fs::create_symlink("gone", folder / "broken.mid");
    const struct {
        const char* path;
        std::string refusal;
        const char* named;
    } cases[] = {
        {"Song.logicx/x.mid", "Refusing to write inside a Logic project: ", "Song.logicx/x.mid"},
        {"media/x.mid", "Refusing to write inside a Logic project: ", "Song.logicx/Media/x.mid"},
        {"My.APP/x.mid", "Refusing to write inside an application bundle: ", "My.APP/x.mid"},
        {"broken.mid", "Refusing to overwrite existing file: ", "broken.mid"},
        {"Song.logicx/", "Refusing to overwrite existing file: ", "Song.logicx"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(errorOf([&] { Safety::newOutput(folder / row.path); }), row.refusal + (folder / row.named).string());
    }
    const ScopedVariable home("HOME", folder);
    // A new package may itself be the output; only paths inside one are refused. The slash at the
    // end is dropped.
    EXPECT_EQ(Safety::newOutput("~/New.logicx/"), folder / "New.logicx");
}

TEST(Resolve, FollowsLinksBeforeDotsAndSurvivesLoops) {
    const Scratch scratch;
    const Path folder = Safety::resolve(scratch.path());
    fs::create_directory_symlink("a/b", folder / "link");
    fs::create_symlink("pong", folder / "ping");
    fs::create_symlink("ping", folder / "pong");
    // The link leads to a/b, so the dots after it lead to a. Folding "link/.." as text first would
    // give c directly in the folder.
    EXPECT_EQ(Safety::resolve(folder / "link/../c"), folder / "a/c");
    EXPECT_EQ(Safety::resolve(folder / "ping"), folder / "ping");
    EXPECT_EQ(Safety::resolve("/nowhere/../.."), "/");
}

TEST(FreePath, NumbersUntilANameIsFree) {
    const Scratch folder;
    EXPECT_EQ(Safety::freePath(folder / "x.wav"), folder / "x.wav");
    folder.write("x.wav", "");
    folder.write("x 2.wav", "");
    EXPECT_EQ(Safety::freePath(folder / "x.wav"), folder / "x 3.wav");
    for (int number = 3; number <= 999; ++number) folder.write("x " + std::to_string(number) + ".wav", "");
    // Once the numbers up to 999 are used, six hexadecimal digits replace the count, so the test
    // can only match a pattern.
    EXPECT_THAT(fileName(Safety::freePath(folder / "x.wav")), testing::MatchesRegex("x [0-9A-F]{6}\\.wav"));
    folder.write("Caf\u00e9.als", "");  // one name with these on a Mac's disk
    EXPECT_EQ(Safety::freePath(folder / "CAFE\u0301.als"), folder / "CAFE\u0301 2.als");
}

TEST(Spotlight, PicksBySizeAndNearnessAndNeverGuesses) {
    const Scratch scratch;
    const Path folder = Safety::resolve(scratch.path());
    scratch.write("song/a/kick.wav", "1234");
    scratch.write("song/b/deep/kick.wav", "1234");
    scratch.write("song/b/kick.wav", "12");
    scratch.write("song/snare.wav", "");
    scratch.write("other/snare.wav", "");
    fs::create_directory_symlink("../other", folder / "song/link");
    const Path song = folder / "song";

    // Two files of 4 bytes fit. The one in b/deep shares the folder b with the path that is gone,
    // so it wins over the one in a. The third file is as near but has the wrong size.
    EXPECT_EQ(Spotlight::find("kick.wav", 4, {song / "b/gone/kick.wav"}, song), song / "b/deep/kick.wav");
    EXPECT_FALSE(Spotlight::find("kick.wav", 5, {}, song));
    EXPECT_FALSE(Spotlight::find("kick.wav", std::nullopt, {}, song));
    // Only one snare.wav counts because the link to the other folder is not followed; with it
    // there would be two and no clear choice.
    EXPECT_EQ(Spotlight::find("snare.wav", std::nullopt, {}, song), song / "snare.wav");
    EXPECT_EQ(Spotlight::find("snare.wav", std::nullopt, {}, folder / "other"), folder / "other/snare.wav");
}

TEST(Spotlight, SharesFolderListingsWithinAScopeOnly) {
    const Scratch scratch;
    const Path song = Safety::resolve(scratch.path());
    {
        const Spotlight::SearchScope conversion;
        EXPECT_FALSE(Spotlight::find("kick.wav", std::nullopt, {}, song));
        scratch.write("deep/kick.wav", "");
        EXPECT_FALSE(Spotlight::find("kick.wav", std::nullopt, {}, song));  // listed once for the conversion
    }
    // The first scope ended with its block, so this one lists the folders anew and sees the file
    // written meanwhile.
    const Spotlight::SearchScope next;
    EXPECT_EQ(Spotlight::find("kick.wav", std::nullopt, {}, song), song / "deep/kick.wav");
}

// A song can name many folders to search; the searches of one conversion walk only so many of them.
TEST(Spotlight, SearchesABoundedNumberOfFoldersInAConversion) {
    const Scratch scratch;
    const Path root = Safety::resolve(scratch.path());
    std::vector<Path> near;
    for (int n = 0; n < Limits::searchedTrees + 10; ++n) {
        near.push_back(root / fmt::format("folder {:04}", n) / "kick.wav");
        createFolders(near.back().parent_path());
    }
    // The file lies in a folder that comes after the first searchedTrees entries of near, so a
    // search that stops at the bound cannot reach it.
    scratch.write(fmt::format("folder {:04}/hat.wav", Limits::searchedTrees + 5), "");
    const Spotlight::SearchScope conversion;
    EXPECT_FALSE(Spotlight::find("hat.wav", std::nullopt, near, root / "folder 0000"));
    // Nor does a later search of the same conversion go on where the first stopped.
    EXPECT_FALSE(
        Spotlight::find("hat.wav", std::nullopt, {}, root / fmt::format("folder {:04}", Limits::searchedTrees + 5)));
}

}  // namespace
}  // namespace trell
