// Benchmarks state their goals as ratios measured in one run, so that they hold on any machine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/Program.h"

namespace trell {

// Registers a benchmark: `const Benchmark midi("midi", [] { ... });` in any file of this folder.
struct Benchmark {
    Benchmark(std::string name, std::function<void()> run);
};

// Print one figure beside its goal. A miss makes the program's exit code 1.
void reportAtMost(const std::string& what, double measured, double goal);
void reportAtLeast(const std::string& what, double measured, double goal);

// How far the work raises this process's memory at its peak, in megabytes.
double peakMegabytesOf(const std::function<void()>& work);

// The shortest time of several runs.
double bestSeconds(const std::function<void()>& work, int runs = 3);
// The fastest of several runs of a program, which must succeed. `output` is removed before each.
ProgramResult bestRun(const std::vector<std::string>& command, const Path& output = {}, int runs = 3);
// The same for the built tool.
ProgramResult bestConversion(const Path& input, const Path& output, int runs = 3);

}  // namespace trell
