// The built program, as a user meets it.

#include <fmt/core.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "base/Bytes.h"
#include "base/Limits.h"
#include "files/Safety.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"
#include "support/Bombs.h"
#include "support/ModuleFiles.h"
#include "support/Program.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

class Tool : public testing::Test {
protected:
    std::string at(const char* name) const { return Safety::resolve(folder / name); }
    Json report() const { return Json::parse(readText(at("r.json"))).value(); }

    const Scratch folder;
    const std::string song = writeMidiFile(songOfNotes(8), at("song.mid"));
};

TEST_F(Tool, ConvertsAndReports) {
    const auto run = runTrell({"--report", at("r.json"), song, "--todo", at("todo.txt"), at("out.MIDI")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "midi → midi: " + at("out.MIDI") +
                           "\n  model: audio_clips=0 automation_lanes=0 automation_points=0 markers=0 midi_clips=1 "
                           "notes=8 plugins=0 scenes=0 slot_clips=0 tempo_points=1 tracks=1"
                           "\n  written: audio_tracks_not_in_midi=0 notes=8 tracks=1\n");
    EXPECT_THAT(report().members(), SizeIs(16));
    EXPECT_THAT(report()["not_carried_over_by_writer"].elements(), IsEmpty());
    EXPECT_EQ(report()["written"]["notes"].integer(), 8);
    EXPECT_EQ(readText(at("todo.txt")), "To do after converting song.mid (MIDI file) to out.MIDI (MIDI file)\n\n"
                                        "Nothing to do by hand: everything the converter reads carried over.\n");
}

// A song with something to do by hand: the report asked for alone holds the to-do rows, and so the to-do file its text.
TEST_F(Tool, GivesTheToDoListToTheReportOrTheFileAskedForAlone) {
    // A track that sets a pitch-bend range of 12 semitones, which DAWproject keeps on no track.
    const std::string bent =
        folder.write("bend.mid", fromHex("4d546864 00000006 0000 0001 0060  4d54726b 0000001d  00 ff 03 04 4c656164"
                                         "00 b0 65 00  00 64 00  00 06 0c  00 90 3c 40  60 3c 00  00 ff 2f 00")
                                     .value());
    ASSERT_EQ(runTrell({bent, at("reported.dawproject"), "--report", at("r.json")}).exitCode, 0);
    EXPECT_THAT(report()["todo"].elements(), SizeIs(1));
    ASSERT_EQ(runTrell({bent, at("listed.dawproject"), "--todo", at("todo.txt")}).exitCode, 0);
    EXPECT_THAT(readText(at("todo.txt")), HasSubstr("Set the instrument's pitch-bend range to 12 semitones."));
}

TEST_F(Tool, RunsTheSampledChordsPassOnRequest) {
    for (const char* flag : {"--sample-chords", "--sample-chords-by-sound"}) {
        const std::string out = at(flag + 2) + ".mid";
        const auto run = runTrell({song, out, flag});
        EXPECT_EQ(run.exitCode, 0) << flag << run.err;
        EXPECT_TRUE(pathExists(out)) << flag;
    }
}

TEST_F(Tool, RefusesWithAReasonAndTouchesNothing) {
    const std::string taken = folder.write("taken.mid", "precious");
    const std::string out = at("out.mid");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "usage: trell INPUT OUTPUT"},
        {{song, out, "--unknown"}, "usage: "},
        {{song, out, "--report", "--inst-plan"}, "refused: --inst-plan needs a file\n"},
        {{song, out, "--todo", "-x.txt"}, "refused: --todo needs a file\n"},
        {{song, out, "--target", "other"}, "refused: --target must be one of bitwig, kestel\n"},
        {{song, out, "--report", taken}, "refused: --report: Refusing to overwrite existing file: "},
        {{song, out, "--todo", at("notes") + "/"}, "refused: --todo names a folder, not a file: " + at("notes") + "/"},
        {{song, out, "--fx-choices", taken}, "refused: --fx-choices: not a readable JSON object: " + taken},
        {{song, at("o.als"), "--report", at("o.als")}, "refused: --report names the output: " + at("o.als") + "\n"},
        {{song, out, "--todo", (folder / "./out.mid").string()}, "refused: --todo names the output: "},
        {{song, out, "--report", at("n.json"), "--todo", at("n.json")},
         "refused: --todo names the file of --report: " + at("n.json") + "\n"},
        {{at("a.txt"), at("b.txt")}, "refused: Unsupported file type: a.txt\n"},
        {{song, at("b.txt")}, "refused: Unsupported output type: b.txt\n"},
        {{song, at("x.mod")}, "refused: .mod is a read-only format: x.mod\n"},
        {{at("gone.mod"), out}, "refused: Input does not exist: " + at("gone.mod")},
        {{song, taken}, "refused: Refusing to overwrite existing file: " + taken},
        {{song, at("a.logicx/b.mid")}, "refused: Refusing to write inside a Logic project: "},
    };
    for (const auto& [arguments, message] : cases) {
        const auto run = runTrell(arguments);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_THAT(run.err, StartsWith(message));
    }
    EXPECT_THAT(folder.names(), ElementsAre("song.mid", "taken.mid"));
    EXPECT_EQ(readText(taken), "precious");
    // The modes that wait on standard input say so, as in a terminal they wait without a word.
    EXPECT_THAT(runTrell({}).err, HasSubstr("--chord-detect|--chord-tone|--colour-assign < input.json    read JSON "
                                            "from standard input"));
}

TEST_F(Tool, PrintsItsVersion) {
    const auto run = runTrell({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out, testing::MatchesRegex("trell [0-9]+\\.[0-9]+\\.[0-9]+\n"));
    EXPECT_EQ(run.err, "");
}

TEST_F(Tool, ADamagedSongFailsWithAReport) {
    const auto run = runTrell({folder.write("cut.mid", "MThd123456789"), at("out.mid"), "--report", at("r.json")});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "failed: not a Standard MIDI File\n");
    EXPECT_THAT(report().members(), SizeIs(7));
    EXPECT_EQ(report()["status"].text(), "failed");
    EXPECT_FALSE(pathExists(at("out.mid")));
}

TEST_F(Tool, SaysSoWhenASideFileCannotBeWritten) {
    const auto run = runTrell({song, at("out.mid"), "--todo", at("nowhere/todo.txt")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.err, HasSubstr("cannot create " + at("nowhere/todo.txt")));
}

// As `trell ... | head` once `head` has gone: what it prints is lost, and the run ends by what became of the song.
TEST_F(Tool, EndsByTheConversionWhenNobodyReadsWhatItPrints) {
    const auto done =
        runTrell({song, at("out.mid"), "--report", at("r.json"), "--todo", at("todo.txt")}, "", Streams::closedPipe);
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(report()["status"].text(), "done");
    EXPECT_TRUE(pathExists(at("todo.txt")));
    EXPECT_EQ(runTrell({at("out.mid"), at("again.mid")}).exitCode, 0);

    std::filesystem::remove(at("r.json"));
    const auto failed =
        runTrell({folder.write("cut.mid", "MThd123456789"), at("cut-out.mid"), "--report", at("r.json")}, "",
                 Streams::closedPipe);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(report()["status"].text(), "failed");
}

TEST_F(Tool, WritesIntoAMissingFolderOnlyWhereTheWriterMakesIt) {
    const std::string sampled = folder.write("sampled.xm", oneNoteXM());  // its sampler puts files beside the song
    const std::string missing = at("missing/deeper");
    for (const char* name : {"out.mid", "out.dawproject", "out.reason"}) {
        for (const std::string& input : {song, sampled}) {
            const auto run = runTrell({input, missing + "/" + name});
            EXPECT_EQ(run.exitCode, 3) << name;
            EXPECT_EQ(run.err, fmt::format("failed: cannot create {}/{}: the folder {} does not exist\n", missing, name,
                                           missing));
        }
    }
    EXPECT_FALSE(pathExists(at("missing")));
    for (const char* name : {"out.als", "out.logicx"}) {
        EXPECT_EQ(runTrell({song, missing + "/" + name}).exitCode, 0) << name;
        EXPECT_TRUE(pathExists(missing + "/" + name)) << name;
    }
}

// Each signal that asks a run to stop: an interrupt, a termination, a hang-up (a closed terminal) and a quit.
TEST_F(Tool, ASignalLeavesNoOutputAndNoWorkFolder) {
    const Path slow = writeMidiFile(songOfNotes(1'000'000), at("slow.mid"));
    for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        const Scratch temporary;
        RunningProgram program({"env", "TMPDIR=" + temporary.path().string(), trellProgram(), slow, at("out.mid"),
                                "--report", at("r.json")});
        while (temporary.names().empty() && !pathExists(at("r.json"))) std::this_thread::yield();
        program.signal(stop);

        const auto run = program.wait();
        EXPECT_EQ(run.exitCode, 4) << strsignal(stop);
        EXPECT_EQ(run.err, "cancelled: stopped by a signal\n") << strsignal(stop);
        EXPECT_EQ(report()["status"].text(), "cancelled") << strsignal(stop);
        EXPECT_THAT(folder.names(), ElementsAre("r.json", "slow.mid", "song.mid")) << strsignal(stop);
        EXPECT_THAT(temporary.names(), IsEmpty()) << strsignal(stop);
        std::filesystem::remove(at("r.json"));
    }
}

// As `trell ... | less` with the pager paused: once the song is whole, a signal ends the run as a finished one.
TEST_F(Tool, ASignalAfterTheWorkEndsTheRunAsFinishedWhilePrintingWaitsOnTheReader) {
    for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
        RunningProgram program({trellProgram(), song, at("out.mid"), "--report", at("r.json")}, "", Streams::fullPipe);
        for (int waited = 0; !pathExists(at("r.json")) && waited < 6000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(pathExists(at("r.json"))) << "the run wrote no report within a minute";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // and on to the summary, which waits
        program.signal(stop);

        std::optional<ProgramResult> run = program.waitFor(10);
        if (!run) {
            program.signal(SIGKILL);
            run = program.wait();
            ADD_FAILURE() << strsignal(stop) << " did not end the run";
        }
        EXPECT_EQ(run->exitCode, 0) << strsignal(stop);
        EXPECT_EQ(run->err, "") << strsignal(stop);
        EXPECT_EQ(report()["status"].text(), "done") << strsignal(stop);
        EXPECT_EQ(runTrell({at("out.mid"), at("again.mid")}).exitCode, 0) << "the song is whole";
        for (const char* name : {"out.mid", "again.mid", "r.json"}) std::filesystem::remove(at(name));
    }
}

// As `trell ... 2>&1 | less` with the pager paused: a signal ends the run at once, with its report, whatever it
// still has to print. A cancelled run leaves no output; a failed one ends as it failed.
TEST_F(Tool, ASignalEndsTheRunAtOnceWhileWhatItPrintsWaitsOnTheReader) {
    const Path slow = writeMidiFile(songOfNotes(1'000'000), at("slow.mid"));
    const std::string cut = folder.write("cut.mid", "MThd123456789");
    const std::tuple<std::string, int, const char*> cases[] = {{slow, 4, "cancelled"}, {cut, 3, "failed"}};
    for (const int stop : {SIGINT, SIGTERM}) {
        for (const auto& [input, exitCode, status] : cases) {
            const Scratch temporary;
            RunningProgram program({"env", "TMPDIR=" + temporary.path().string(), trellProgram(), input, at("out.mid"),
                                    "--report", at("r.json")},
                                   "", Streams::fullPipes);
            // Working, or failed and printing.
            const auto begun = [&] { return exitCode == 4 ? !temporary.names().empty() : pathExists(at("r.json")); };
            for (int waited = 0; !begun() && waited < 2000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            program.signal(stop);
            std::optional<ProgramResult> run = program.waitFor(1);
            if (!run) {
                program.signal(SIGKILL);
                run = program.wait();
                ADD_FAILURE() << strsignal(stop) << " did not end the run within a second: " << input;
            }
            EXPECT_EQ(run->exitCode, exitCode) << strsignal(stop);
            EXPECT_EQ(report()["status"].text(), status) << strsignal(stop);
            EXPECT_FALSE(pathExists(at("out.mid")));
            EXPECT_THAT(temporary.names(), IsEmpty()) << strsignal(stop);
            std::filesystem::remove(at("r.json"));
        }
    }
}

// A temporary folder that cannot serve is named, with what is wrong with it.
TEST_F(Tool, SaysWhatIsWrongWithTheTemporaryFolder) {
    const std::string file = folder.write("file", "");
    const std::pair<std::string, std::string> cases[] = {
        {at("missing"), "the temporary folder " + at("missing") + ", which TMPDIR names, does not exist"},
        {file, "the temporary folder " + file + ", which TMPDIR names, is not a folder"},
        {"/sys", "the temporary folder /sys, which TMPDIR names, cannot be written to: "},  // as a read-only one
    };
    for (const auto& [temporary, message] : cases) {
        const auto run = runProgram({"env", "TMPDIR=" + temporary, trellProgram(), song, at("out.mid")});
        EXPECT_EQ(run.exitCode, 3) << temporary;
        EXPECT_THAT(run.err, StartsWith("failed: " + message)) << temporary;
        EXPECT_FALSE(pathExists(at("out.mid")));
    }
}

// Started by `nohup`, a run is not to hear the hang-up: it goes on to the end.
TEST_F(Tool, AHangUpThatTheRunWasStartedToIgnoreLetsItFinish) {
    const Path slow = writeMidiFile(songOfNotes(1'000'000), at("slow.mid"));
    const Scratch temporary;
    RunningProgram program(
        {"env", "TMPDIR=" + temporary.path().string(), "nohup", trellProgram(), slow, at("out.mid")});
    while (temporary.names().empty()) std::this_thread::yield();
    program.signal(SIGHUP);

    const auto run = program.wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(pathExists(at("out.mid")));
}

// A song of a note and an audio clip whose file, audio/kick.wav, the archive holds as a stream of that many zeros.
Path songWithAMedium(const Path& path, int64_t bytes) {
    const std::string document =
        "<?xml version=\"1.0\"?><Project version=\"1.0\"><Transport><Tempo value=\"120\" id=\"t\"/></Transport>"
        "<Structure><Track id=\"a\" name=\"Drums\" contentType=\"audio\"><Channel id=\"ca\"/></Track>"
        "<Track id=\"b\" name=\"Keys\" contentType=\"notes\"><Channel id=\"cb\"/></Track></Structure>"
        "<Arrangement><Lanes timeUnit=\"beats\"><Lanes track=\"a\"><Clips><Clip time=\"0\" duration=\"4\" "
        "name=\"kick\"><Audio duration=\"2\"><File path=\"audio/kick.wav\"/></Audio></Clip></Clips></Lanes>"
        "<Lanes track=\"b\"><Clips><Clip time=\"0\" duration=\"4\"><Notes><Note time=\"0\" duration=\"1\" "
        "key=\"60\" vel=\"0.8\"/></Notes></Clip></Clips></Lanes></Lanes></Arrangement></Project>";
    return writeArchiveWithStream(path, {{"project.xml", document}}, "audio/kick.wav", deflatedZeros(bytes));
}

// Under a cap on its memory and on the size of its files, so that room made for the medium would show, a medium that
// cannot be unpacked costs its clip alone, and says why.
TEST_F(Tool, AMediumThatCannotBeUnpackedCostsItsClipOnly) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool memoryCapped = false;  // the address sanitizer's shadow alone takes more room than the cap
#else
    constexpr bool memoryCapped = true;
#endif
    const std::pair<int64_t, std::string> cases[] = {
        {Limits::inflatedMediaBytes + 1, "audio/kick.wav unpacks to more than 4096 MiB, the most that one file may"},
        {1024 * Limits::mebibyte, "audio/kick.wav unpacks to 1024 MiB, more than the memory that this run may map"},
    };
    for (const auto& [bytes, why] : cases) {
        const bool overTheBound = bytes > Limits::inflatedMediaBytes;
        if (!memoryCapped && !overTheBound) continue;
        const Scratch temporary;
        const Path song = songWithAMedium(temporary / "song.dawproject", bytes);
        const Path output = temporary / "out.dawproject";
        std::vector<std::string> command{
            "prlimit", "--fsize=67108864", "env", "TMPDIR=" + temporary.path().string(), trellProgram(), song, output};
        if (memoryCapped) command.insert(command.begin() + 1, "--as=536870912");
        const auto run = runProgram(command);
        EXPECT_EQ(run.exitCode, 0) << why << run.err;
        EXPECT_THAT(run.out, HasSubstr("  warning: audio file for clip 'kick' not unpacked: " + why + "\n"));
        EXPECT_THAT(run.out, HasSubstr(" notes=1 "));
        EXPECT_THAT(temporary.names(), ElementsAre("out.dawproject", "song.dawproject")) << why;
    }
}

// A killed run cannot clean up after itself: the next run does, and leaves the folders of runs still going alone.
TEST_F(Tool, TheNextRunRemovesTheWorkFolderOfAKilledOne) {
    const Path slow = writeMidiFile(songOfNotes(1'000'000), at("slow.mid"));
    const Scratch temporary;
    // Started once its work folder is there under its own name, which is given.
    const auto started = [&](const char* output, std::string& folder) {
        const std::vector<std::string> before = temporary.names();
        auto program = std::make_unique<RunningProgram>(
            std::vector<std::string>{"env", "TMPDIR=" + temporary.path().string(), trellProgram(), slow, at(output)});
        for (;; std::this_thread::yield()) {
            for (const std::string& name : temporary.names()) {
                if (!name.starts_with('.') && !std::ranges::count(before, name)) {
                    folder = name;
                    return program;
                }
            }
        }
    };
    std::string killedFolder, runningFolder, otherFolder;
    const auto killed = started("killed.mid", killedFolder);
    killed->signal(SIGKILL);
    EXPECT_EQ(killed->wait().exitCode, 128 + SIGKILL);
    EXPECT_THAT(temporary.names(), ElementsAre(killedFolder));

    const auto running = started("running.mid", runningFolder);
    const auto other = started("other.mid", otherFolder);
    EXPECT_THAT(temporary.names(), testing::UnorderedElementsAre(runningFolder, otherFolder));
    EXPECT_EQ(running->wait().exitCode, 0);
    EXPECT_EQ(other->wait().exitCode, 0);
    EXPECT_THAT(temporary.names(), IsEmpty());
}

}  // namespace
}  // namespace trell
