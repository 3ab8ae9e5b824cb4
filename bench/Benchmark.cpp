#include "Benchmark.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>

#include "base/Text.h"

namespace trell {
namespace {

bool allGoalsMet = true;

std::map<std::string, std::function<void()>>& benchmarks() {
    static std::map<std::string, std::function<void()>> registered;
    return registered;
}

void report(const std::string& what, double measured, std::string_view relation, double goal, bool met) {
    fmt::print("  {:<72} {:>8.2f}  {} {:g}{}\n", what, measured, relation, goal, met ? "" : "  MISSED");
    std::fflush(stdout);
    allGoalsMet &= met;
}

double statusMegabytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word && word != field) continue;
    double kilobytes = NAN;
    status >> kilobytes;
    return kilobytes / 1024;
}

}  // namespace

double peakMegabytesOf(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << 5;  // forgets the peak so far
    const double before = statusMegabytes("VmRSS:");
    work();
    return statusMegabytes("VmHWM:") - before;
}

Benchmark::Benchmark(std::string name, std::function<void()> run) { benchmarks()[std::move(name)] = std::move(run); }

void reportAtMost(const std::string& what, double measured, double goal) {
    report(what, measured, "at most", goal, measured <= goal);
}

void reportAtLeast(const std::string& what, double measured, double goal) {
    report(what, measured, "at least", goal, measured >= goal);
}

double bestSeconds(const std::function<void()>& work, int runs) {
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run) {
        const double start = secondsNow();
        work();
        best = std::min(best, secondsNow() - start);
    }
    return best;
}

ProgramResult bestRun(const std::vector<std::string>& command, const Path& output, int runs) {
    std::vector<ProgramResult> results;
    for (int run = 0; run < runs; ++run) {
        if (!output.empty()) std::filesystem::remove_all(output);
        results.push_back(runProgram(command));
        if (results.back().exitCode != 0) throw std::runtime_error(join(command, " ") + ": " + results.back().err);
    }
    return std::ranges::min(results, {}, &ProgramResult::seconds);
}

ProgramResult bestConversion(const Path& input, const Path& output, int runs) {
    return bestRun({trellProgram(), input, output}, output, runs);
}

}  // namespace trell

int main(int argc, char** argv) {
    using namespace trell;
    const std::vector<std::string> words(argv + 1, argv + argc);
    for (const auto& benchmark : benchmarks()) {
        const auto isNamed = [&](const std::string& word) { return containsText(benchmark.first, word); };
        if (!words.empty() && std::ranges::none_of(words, isNamed)) continue;
        fmt::print("{}\n", benchmark.first);
        benchmark.second();
    }
    return allGoalsMet ? 0 : 1;
}
