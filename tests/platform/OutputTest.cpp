/*
 * Exercises how files and folders are created, moved, taken back and read, with each test working
 * in a Scratch folder of its own. Many checks list what is left in that folder, since a stray
 * temporary file is as much a failure as wrong contents. The tests of long files run their work in
 * a forked child, so that the memory cap does not stay on the test process.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Sanitizers.h"
#include "support/Scratch.h"
#include "support/Testing.h"

namespace trell {
namespace {

namespace fs = std::filesystem;

// Writes with a plain stream, which the journal does not record, so the file counts as one that
// the run did not make.
void someoneElseWrites(const Path& path) { std::ofstream(path) << "theirs"; }

TEST(Output, NeverReplacesAFileOrWritesThroughALink) {
    const Scratch folder;
    const Path song = folder.write("song", "precious");
    // The link's target does not exist, so a write that followed the link would create it, and the
    // list of names below would show a third entry.
    fs::create_symlink(folder / "target", folder / "link");

    EXPECT_THROW(writeNewFile(song, asBytes("new")), std::system_error);
    EXPECT_THROW(writeNewFile(folder / "link", asBytes("new")), std::system_error);
    EXPECT_EQ(readText(song), "precious");
    EXPECT_THAT(folder.names(), ElementsAre("link", "song"));
}

TEST(Output, AFileShowsUnderItsNameOnlyWhenWhole) {
    const Scratch folder;
    const Path path = folder / "song.dawproject";
    {
        // Until close, the bytes lie under a temporary name that starts with a dot. Leaving the
        // scope without close removes that file.
        OutputFile unfinished(path);
        unfinished.write(asBytes("half"));
        EXPECT_FALSE(pathExists(path));
        ASSERT_THAT(folder.names(), SizeIs(1));
        EXPECT_EQ(folder.names()[0].front(), '.');
    }
    EXPECT_THAT(folder.names(), IsEmpty()) << "a file given up is taken away";

    OutputFile file(path);
    file.write(asBytes("whole"));
    file.writeAt(0, asBytes("W"));
    file.close();
    EXPECT_EQ(readText(path), "Whole");
    EXPECT_THAT(folder.names(), ElementsAre("song.dawproject"));
}

TEST(Output, NamesTheMissingFolderThatAFileCannotBeCreatedIn) {
    const Scratch folder;
    const Path file = folder / "gone/deeper/song.mid";
    const std::string expected =
        "cannot create " + file.string() + ": the folder " + (folder / "gone/deeper").string() + " does not exist";
    // Both calls must give the same message, which names the file's whole parent folder and not
    // just "gone", the first part that is missing.
    EXPECT_EQ(errorOf([&] { writeNewFile(file, asBytes("x")); }), expected);
    EXPECT_EQ(errorOf([&] { requireFolderOf(file); }), expected);
    EXPECT_EQ(errorOf([&] { requireFolderOf(folder / "song.mid"); }), "no error");
    EXPECT_THAT(folder.names(), IsEmpty());
}

// Moves within a file system and, where the machine has a second one in memory, across.
TEST(Output, MovesAFolderWithoutReplacingAndAcrossFileSystems) {
    const Scratch folder;
    std::vector<Path> sources{folder.path()};
    struct stat memory {
    }, scratch{};
    // Differing device numbers mean a separate file system, where a plain rename cannot work.
    // Without one, only the move inside the scratch folder is tested.
    if (stat("/dev/shm", &memory) == 0 && stat(folder.path().c_str(), &scratch) == 0 &&
        memory.st_dev != scratch.st_dev) {
        sources.emplace_back("/dev/shm");
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        // The process id keeps runs at the same time apart, as /dev/shm is shared by the whole
        // machine.
        const Path from = sources[i] / ("package-" + std::to_string(::getpid()) + "-" + std::to_string(i));
        fs::create_directories(from / "inner");
        std::ofstream(from / "inner/file") << "song";
        const Path to = folder / ("moved" + std::to_string(i));
        moveToNewPath(from, to);
        EXPECT_EQ(readText(to / "inner/file"), "song") << from;
        EXPECT_FALSE(fs::exists(from)) << from;
        // An empty folder takes the source's old place, so that the second move can fail only
        // because its target exists.
        fs::create_directories(from);
        EXPECT_NE(errorOf([&] { moveToNewPath(from, to); }), "no error") << "the target is taken";
        EXPECT_EQ(readText(to / "inner/file"), "song");
        fs::remove_all(from);
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            EXPECT_NE(entry.path().filename().string().front(), '.') << "no half copy is left beside the target";
        }
    }
}

TEST(CreationJournal, RemovesWhatItsRunMadeAndNothingElse) {
    const Scratch folder;
    folder.write("old/sample", "");
    {
        const CreationJournal journal;
        // Of the folders, "new/deep" goes with its file because the run made it and nothing else
        // is in it, while "shared" stays for the foreign file written next.
        for (const char* name : {"old/ours", "new/deep/ours", "shared/ours", "replaced"}) folder.write(name, "");
        someoneElseWrites(folder / "shared/theirs");
        someoneElseWrites(folder / "theirs");
        // Puts a foreign file under a name that the journal has recorded, so the path alone does
        // not show whose file it is. It must stay.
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
    // Unlike a foreign file in an ordinary folder, this one goes too, because the work folder is
    // removed with all its contents.
    someoneElseWrites(work.path() / "made by a child process");
    folder.write("song", "");
    EXPECT_EQ(fs::status(work.path()).permissions(), fs::perms::owner_all);

    // Abandoning on another thread shows that the stop holds for the whole run: afterwards this
    // thread can create nothing either.
    std::thread([&] { journal.abandon(); }).join();
    EXPECT_THROW(createFolders(work.path() / "samples"), ConversionError);
    EXPECT_FALSE(pathExists(work.path()));
    EXPECT_THAT(folder.names(), IsEmpty());
}

TEST(MappedFile, OpensRegularFilesOnly) {
    const Scratch folder;
    // Opening a pipe that has no writer would normally block, and /dev/zero has no end, so reading
    // either like a file could hang.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    for (const Path& path : {folder / "pipe", folder.path(), Path("/dev/zero")}) {
        EXPECT_THAT(errorOf([&] { readFile(path); }), StartsWith("not a regular file")) << path;
    }
    EXPECT_THAT(readFile(folder.write("empty", "")), IsEmpty());
}

// Runs `work` in a child process whose address space may grow by `spareBytes` alone; whether it returned.
bool succeedsWithSpareAddressSpace(int64_t spareBytes, const std::function<void()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        int64_t pages = 0;
        statm >> pages;
        // The first number in statm is the size of the address space in pages, so the cap is what
        // the child already uses plus the spare bytes.
        const auto limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + spareBytes);
        const rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(2);
        try {
            work();
        } catch (...) {
            // _exit ends the child without running the exit handlers or flushing the streams that
            // it copied from the test process.
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal counts as failed, as do exit codes 1 (the work threw) and 2 (the
    // cap could not be set).
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FilePieces, ALongFileIsCopiedAndReadWithoutRoomToHoldItWhole) {
    if (sanitized) GTEST_SKIP() << "a sanitized run keeps what it frees for a while, past the cap";
    const Scratch folder;
    const Path sparse = folder / "long.wav";
    constexpr int64_t size = int64_t{256} << 20;
    {
        std::ofstream(sparse) << "head";
        // Growing the file to size - 4 leaves room for the four bytes of "tail", so it ends at
        // exactly 256 MiB. Each stream closes at the end of its statement, so "head" is on file
        // before the resize.
        fs::resize_file(sparse, size - 4);
        std::ofstream(sparse, std::ios::app) << "tail";
    }
    const Path copy = folder / "copy.wav";
    // The child's copy stays on disk after it exits, so the parent can check it below.
    EXPECT_TRUE(succeedsWithSpareAddressSpace(64 << 20, [&] { copyToNewFile(sparse, copy); }));
    ASSERT_EQ(fileSize(copy), size);
    const FilePieces pieces(copy);
    EXPECT_EQ(asText(pieces.read(0, 4)), "head");
    EXPECT_EQ(asText(pieces.read(size - 4, 100)), "tail") << "a read past the end stops there";
    EXPECT_THAT(pieces.read(size, 4), IsEmpty());
    EXPECT_FALSE(succeedsWithSpareAddressSpace(64 << 20, [&] { readFile(sparse); })) << "the cap is real";
}

}  // namespace
}  // namespace trell
