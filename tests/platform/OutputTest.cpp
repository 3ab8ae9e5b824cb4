#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Testing.h"

namespace trell {
namespace {

namespace fs = std::filesystem;

void someoneElseWrites(const Path& path) { std::ofstream(path) << "theirs"; }

TEST(Output, NeverReplacesAFileOrWritesThroughALink) {
    const Scratch folder;
    const Path song = folder.write("song", "precious");
    fs::create_symlink(folder / "target", folder / "link");

    EXPECT_THROW(writeNewFile(song, asBytes("new")), std::system_error);
    EXPECT_THROW(writeNewFile(folder / "link", asBytes("new")), std::system_error);
    EXPECT_EQ(readText(song), "precious");
    EXPECT_THAT(folder.names(), ElementsAre("link", "song"));
}

TEST(CreationJournal, RemovesWhatItsRunMadeAndNothingElse) {
    const Scratch folder;
    folder.write("old/sample", "");
    {
        const CreationJournal journal;
        for (const char* name : {"old/ours", "new/deep/ours", "shared/ours", "replaced"}) folder.write(name, "");
        someoneElseWrites(folder / "shared/theirs");
        someoneElseWrites(folder / "theirs");
        fs::rename(folder / "theirs", folder / "replaced");
    }
    EXPECT_THAT(folder.names(), ElementsAre("old", "replaced", "shared"));
    EXPECT_THAT(listFolder(folder / "old"), ElementsAre(folder / "old/sample"));
    EXPECT_THAT(listFolder(folder / "shared"), ElementsAre(folder / "shared/theirs"));
}

TEST(CreationJournal, AbandoningEmptiesTheRunAndStopsIt) {
    const Scratch folder;
    CreationJournal journal;
    const WorkFolder work;
    someoneElseWrites(work.path() / "made by a child process");
    folder.write("song", "");
    EXPECT_EQ(fs::status(work.path()).permissions(), fs::perms::owner_all);

    std::thread([&] { journal.abandon(); }).join();
    EXPECT_THROW(createFolders(work.path() / "samples"), ConversionError);
    EXPECT_FALSE(pathExists(work.path()));
    EXPECT_THAT(folder.names(), IsEmpty());
}

TEST(MappedFile, OpensRegularFilesOnly) {
    const Scratch folder;
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    for (const Path& path : {folder / "pipe", folder.path(), Path("/dev/zero")}) {
        EXPECT_THAT(errorOf([&] { readFile(path); }), StartsWith("not a regular file")) << path;
    }
    EXPECT_THAT(readFile(folder.write("empty", "")), IsEmpty());
}

}  // namespace
}  // namespace trell
