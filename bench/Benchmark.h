// Benchmarks state their goals as ratios measured in one run, so that they hold on any machine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Program.h"

namespace trell {

// Registers a benchmark: `const Benchmark midi("midi", [] { ... });` in any file of this folder.
struct Benchmark {
    Benchmark(std::string name, std::function<void()> run);
};

// Registers a floor: the least work that reading or writing a kind of file takes, done with the libraries alone. The
// program runs it as a program of its own, `trell_bench --floor NAME FILE`, so that it is timed and counted as the
// tool is.
struct Floor {
    Floor(std::string name, std::function<void(const Path&)> run);
};

// Print one figure beside its goal, as a row of the one table, with the peak memory of our work measured since the
// row before. A miss makes the program's exit code 1.
void reportAtMost(const std::string& what, double measured, double goal);
void reportAtLeast(const std::string& what, double measured, double goal);

// Makes the peak memory of the next row that of a tool's run measured earlier, where several were run in turn.
void notePeak(double megabytes);

// How far the work raises this process's resident memory at its peak, in megabytes.
double peakMegabytesOf(const std::function<void()>& work);

// The shortest time of several runs.
double bestSeconds(const std::function<void()>& work, int runs = 3);
// With `--keep FOLDER` on the command line, a copy of the file goes there, so that other tools can time the same
// conversions; otherwise nothing happens. Returns the file's path.
Path keepInput(const Path& file);

// This benchmark program, which also runs the floors.
Path benchProgram();
// The fastest of several runs of a program, which must succeed. `output` is removed before each.
ProgramResult bestRun(const std::vector<std::string>& command, const Path& output = {}, int runs = 3);
// The same for the built tool, whose peak memory counts for the next row, as that of work measured here does.
ProgramResult bestConversion(const Path& input, const Path& output, int runs = 3);
// The instructions that a program takes, counted by callgrind, which the machine's load does not move; none without
// valgrind. With `only`, only those inside the functions whose names match it (callgrind's `--toggle-collect`), and
// those of the threads that pack for them.
// `output` is removed first.
std::optional<double> instructionsOf(const std::vector<std::string>& command, const Path& output = {},
                                     const std::string& only = {});
// The seconds that a floor's own part took, which it prints as its only output, and the fewest over several runs.
double bestFloorPart(const std::string& name, const Path& input, int runs = 3);
// Work that a floor counts apart from what it needs to get there: callgrind counts it alone when told to collect only
// inside `trell::floorPart`. Returns its seconds.
double floorPart(const std::function<void()>& work);

// The same for the tool's effect plan of a song for the format that `target` names, which is not written.
ProgramResult bestPlan(const Path& input, const Path& target, const Path& plan, int runs = 3);

}  // namespace trell
