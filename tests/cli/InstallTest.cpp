// What `cmake --install` puts in a prefix, used from there.

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "support/Program.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

// The files below a folder, relative to it and sorted; none for a folder that is not there.
std::vector<std::string> filesBelow(const Path& folder) {
    std::vector<std::string> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Stored relative to the folder, a file in the prefix and its twin elsewhere give the same
        // string, so two lists can be compared whole. Empty folders leave no trace in them.
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder));
    }
    // A directory iterator gives its entries in no set order, so unsorted lists of the same files
    // could differ.
    std::ranges::sort(files);
    return files;
}

TEST(Install, GivesTheProgramsTheirResourcesAndTheDesktopEntry) {
    const Scratch prefix;
    const Path build = programFolder().parent_path();
    const ProgramResult install = runProgram({"cmake", "--install", build, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.err;

    EXPECT_EQ(filesBelow(prefix / "share/trellan/Resources"), filesBelow(resourceFolder()));
    // The app may not have been built: its program, desktop entry and icon then have to be absent
    // from the prefix as well.
    const bool withApp = std::filesystem::exists(programFolder() / "Trellan");
    EXPECT_EQ(std::filesystem::exists(prefix / "bin/Trellan"), withApp);
    EXPECT_EQ(std::filesystem::exists(prefix / "share/applications/trellan.desktop"), withApp);
    EXPECT_EQ(std::filesystem::exists(prefix / "share/icons/hicolor/scalable/apps/trellan.svg"), withApp);

    const Scratch songs;
    const Path song = writeMidiFile(songOfNotes(8), songs / "song.mid");
    // Runs the installed copy, not the one in the build folder.
    const ProgramResult run = runProgram({prefix / "bin/trell", song, songs / "out.mid"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(songs / "out.mid"));
}

}  // namespace
}  // namespace trell
