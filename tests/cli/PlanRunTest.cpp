/*
 * Runs the program with `--fx-plan` or `--inst-plan`, which make it write a JSON plan in place of
 * the converted song. The tests look at the plan, at the exit code and, above all, at which files
 * are left in the folder after success, refusal, failure or a signal.
 */
#include <csignal>
#include <thread>

#include "platform/Json.h"
#include "support/Plugins.h"
#include "support/Program.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Members are initialised in the order declared, so `folder` has to stay above `song` and `plan`,
// which are built from it.
struct PlanRun : testing::Test {
    InstalledPlugins plugins;
    const Scratch folder;
    const std::string song = writeMidiFile(songOfNotes(4), folder / "song.mid");
    const std::string plan = folder / "plan.json";
};

TEST_F(PlanRun, WritesOnlyThePlanAndPrefersTheInstruments) {
    plugins.addAU({"aumu:Syn1:ACME", "Acme: Synth One"});
    const ProgramResult run =
        runTrell({song, folder / "out.als", "--fx-plan", folder / "fx.json", "--inst-plan", plan});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "plan: 1 instrument tracks -> " + plan + "\n");
    // Neither fx.json nor out.als is there: with both plans asked for, the instrument plan alone
    // is written.
    EXPECT_THAT(folder.names(), ElementsAre("plan.json", "song.mid"));
    EXPECT_THAT(readText(plan), HasSubstr(song));
    const Json written = Json::parse(readText(plan)).value();
    EXPECT_EQ(written["target"], "ableton");
    EXPECT_EQ(written["instruments"].elements().at(0)["status"], "empty");
    EXPECT_EQ(written["plugins"].elements().at(0)["label"], "Synth One");
}

TEST_F(PlanRun, LeavesNoFileWhenItIsRefusedOrFails) {
    // Exit code 2 is a refusal and 3 a failure: bad.mid has a supported type, so it is turned down
    // only once it is read.
    const std::tuple<std::vector<std::string>, int, const char*> cases[] = {
        {{"gone.mid", "out.als", "--fx-plan", plan}, 2, "refused: input does not exist: gone.mid"},
        {{song, "out.txt", "--fx-plan", plan}, 2, "refused: unsupported output type: out.txt"},
        {{folder.write("notes.txt", "x"), "out.als", "--fx-plan", plan},
         2,
         "refused: Unsupported file type: notes.txt"},
        {{song, "out.als", "--fx-plan", song}, 2, "refused: "},
        {{song, "out.als", "--fx-plan", folder / "plan.json/"}, 2, "refused: --fx-plan names a folder, not a file: "},
        {{song, "out.als", "--inst-plan", folder / "."}, 2, "refused: --inst-plan names a folder, not a file: "},
        {{folder.write("bad.mid", "x"), "out.als", "--fx-plan", plan}, 3, "failed: "},
    };
    for (const auto& [arguments, exitCode, message] : cases) {
        const ProgramResult run = runTrell(arguments);
        EXPECT_EQ(run.exitCode, exitCode) << message;
        EXPECT_THAT(run.err, StartsWith(message));
    }
    EXPECT_THAT(folder.names(), Not(Contains("plan.json")));
}

TEST_F(PlanRun, ASignalLeavesNoPlanAndNoWorkFolder) {
    // A million notes keep the run busy long enough for the signal to reach it at work.
    const Path slow = writeMidiFile(songOfNotes(1'000'000), folder / "slow.mid");
    const Scratch temporary;
    RunningProgram program(
        {"env", "TMPDIR=" + temporary.path().string(), trellProgram(), slow, folder / "out.als", "--fx-plan", plan});
    // The first entry in the run's own temporary folder shows that work has begun. The deadline
    // keeps a run that never gets there from hanging the test.
    const double deadline = secondsNow() + 60;
    while (temporary.names().empty() && secondsNow() < deadline) std::this_thread::yield();
    program.signal(SIGTERM);

    const ProgramResult run = program.wait();
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "cancelled: stopped by a signal\n");
    EXPECT_THAT(temporary.names(), IsEmpty());
    EXPECT_THAT(folder.names(), ElementsAre("slow.mid", "song.mid"));
}

}  // namespace
}  // namespace trell
