// Writes that fail part-way: the disk fills up, or the run is stopped in the middle of writing.

#include <sys/mount.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "formats/dawproject/write/DAWprojectWriter.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Program.h"
#include "support/Songs.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Each writer, with the name of its output. A writer that lands joins the table.
const char* const outputNames[] = {"out.mid", "out.dawproject", "out.als", "out.reason", "out.logicx"};

constexpr int notes = 400'000;  // enough for every writer to run past the size limit, and to take a while

class FailingOutput : public testing::Test {
protected:
    // What a failed or stopped run must leave: the song, the neighbour untouched, and no work folder.
    void expectNothingOfOursLeft() const {
        EXPECT_THAT(folder.names(), ElementsAre("neighbour.txt", "song.mid"));
        EXPECT_EQ(readText(folder / "neighbour.txt"), "theirs");
        EXPECT_THAT(temporary.names(), IsEmpty());
    }

    // Waits until the run has begun to write: something of its own has appeared beside the song.
    void waitForWriting() const {
        const double deadline = secondsNow() + 60;
        while (folder.names().size() <= 2 && secondsNow() < deadline) std::this_thread::yield();
    }

    std::vector<std::string> trellCommand(const char* output) const {
        return {"env", "TMPDIR=" + temporary.path().string(), trellProgram(), song, (folder / output).string()};
    }

    const Scratch folder;
    const Scratch temporary;
    const std::string song = writeMidiFile(songOfNotes(notes), folder / "song.mid");
    const Path neighbour = folder.write("neighbour.txt", "theirs");
};

TEST_F(FailingOutput, AFullDiskFailsTheRunAndLeavesNothing) {
    for (const char* output : outputNames) {
        std::vector<std::string> command = trellCommand(output);
        command.insert(command.begin(), {"prlimit", "--fsize=65536"});
        const auto run = runProgram(command);
        EXPECT_EQ(run.exitCode, 3) << output << run.err;
        EXPECT_THAT(run.err, StartsWith("failed: ")) << output;
        EXPECT_THAT(run.out, IsEmpty()) << output;
        expectNothingOfOursLeft();
    }
}

// A hang-up, as when the terminal is closed, ends the run as a termination does.
TEST_F(FailingOutput, ASignalInMidWriteLeavesNothing) {
    constexpr int mostTries = 5;
    for (const int stop : {SIGTERM, SIGHUP}) {
        for (const char* output : outputNames) {
            // Stopped as soon as it begins to write, the run meets the signal with its write unfinished. On a busy
            // machine the run can finish before this thread is scheduled again; then its whole output is taken away
            // and it is tried again.
            ProgramResult run;
            for (int tried = 1;; ++tried) {
                RunningProgram program(trellCommand(output));
                waitForWriting();
                program.signal(SIGSTOP);
                program.signal(stop);
                program.signal(SIGCONT);
                run = program.wait();
                if (run.exitCode != 0 || tried == mostTries) break;
                std::filesystem::remove_all(folder / output);
            }
            EXPECT_EQ(run.exitCode, 4) << output << " " << strsignal(stop) << run.err;
            EXPECT_EQ(run.err, "cancelled: stopped by a signal\n") << output;
            EXPECT_THAT(run.out, IsEmpty()) << output;
            expectNothingOfOursLeft();
        }
    }
}

TEST_F(FailingOutput, AKillInMidWriteLeavesNoBrokenSong) {
    for (const char* output : outputNames) {
        RunningProgram program(trellCommand(output));
        waitForWriting();
        program.signal(SIGKILL);
        EXPECT_EQ(program.wait().exitCode, 128 + SIGKILL) << output;
        // Killed, the run can clean nothing up: what it leaves beside the song is hidden, and under the output's own
        // name there is nothing or a whole song.
        for (const std::string& name : folder.names()) {
            if (name != "song.mid" && name != "neighbour.txt" && name != output) {
                EXPECT_EQ(name.front(), '.') << name;
                std::filesystem::remove_all(folder / name);
            }
        }
        if (pathExists(folder / output)) {
            const auto check = runTrell({(folder / output).string(), (temporary / "check.mid").string()});
            EXPECT_EQ(check.exitCode, 0) << output << check.err;
            std::filesystem::remove_all(folder / output);
            std::filesystem::remove(temporary / "check.mid");
        }
        for (const std::string& name : temporary.names()) std::filesystem::remove_all(temporary / name);
    }
}

// A file system of a quarter of a megabyte in memory, which only the superuser can make.
class SmallDisk {
public:
    SmallDisk() {
        if (geteuid() == 0 && mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=256k") == 0) mounted = true;
    }
    ~SmallDisk() {
        if (mounted) umount2(folder.path().c_str(), MNT_DETACH);
    }

    const Scratch folder;
    bool mounted = false;
};

// A song that holds more audio than the small disk does: four clips, or four samplers, of 100 KB each.
Path songOfAudio(const Scratch& folder, bool samplers) {
    Project song;
    for (int n = 1; n <= 4; ++n) {
        const Path sound = writeSineWav(
            folder / (samplers ? "samples" : "clips") / ("sound" + std::to_string(n) + ".wav"), 1.2, 220.0 * n);
        const TrackPtr track =
            addTrack(song, "Track " + std::to_string(n), samplers ? TrackKind::instrument : TrackKind::audio);
        if (samplers) {
            addMidiClip(*track, 0, 4, {{0, 1, 60}});
            auto plugin = std::make_shared<Plugin>("Sampler");
            plugin->role = PluginRole::instrument;
            plugin->sampler = std::make_shared<Sampler>(sound);
            track->channel->plugins.push_back(plugin);
        } else {
            track->audioClips.push_back(std::make_shared<AudioClip>(0, 2, sound));
        }
    }
    const Path file = folder / (samplers ? "samplers.dawproject" : "clips.dawproject");
    const WorkFolder work;
    DAWprojectWriter::write(song, file, work.path(), {});
    return file;
}

TEST(FullDisk, FailsTheRunWithItsCause) {
    const SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "making a small file system needs the superuser";
    const Scratch folder;
    const Path clips = songOfAudio(folder, false);
    const Path samplers = songOfAudio(folder, true);
    struct Case {
        Path song;
        Path output;
        bool workOnTheSmallDisk;
    };
    const Case cases[] = {
        {clips, folder / "out.als", true},
        {samplers, disk.folder / "out.als", false},
        {samplers, disk.folder / "out.logicx", false},
    };
    for (const auto& [song, output, workOnTheSmallDisk] : cases) {
        const std::string temporary = (workOnTheSmallDisk ? disk.folder : folder).path().string();
        const auto run = runProgram({"env", "TMPDIR=" + temporary, trellProgram(), song.string(), output.string()});
        EXPECT_EQ(run.exitCode, 3) << output << run.out;
        EXPECT_THAT(run.err, HasSubstr("No space left on device")) << output;
        EXPECT_FALSE(pathExists(output)) << output;
        EXPECT_THAT(disk.folder.names(), IsEmpty()) << output;
    }
    // A MIDI file holds no audio, so none is unpacked for it.
    const auto run = runProgram({"env", "TMPDIR=" + disk.folder.path().string(), trellProgram(), clips.string(),
                                 (folder / "out.mid").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
}  // namespace trell
