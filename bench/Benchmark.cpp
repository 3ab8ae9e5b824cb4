/*
 * Runs the registered benchmarks and prints their figures as rows of one table. Static Benchmark
 * and Floor objects fill two maps before main starts, and main then either runs a single floor or
 * goes through the benchmarks. The measuring functions leave a peak memory behind, which the next
 * reported row prints and clears, so a measurement has to come before the row it belongs to. A
 * missed goal is remembered until the end and decides the exit code.
 */
#include "Benchmark.h"

#include <fmt/core.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

#include "base/Text.h"
#include "platform/FileSystem.h"

namespace trell {
namespace {

bool allGoalsMet = true;
std::string running;                  // the benchmark whose rows are printed
std::optional<double> peakMegabytes;  // of our work since the last row: in this process, or in the tool it ran
Path keptInputs;                      // where the inputs go, when they are kept

constexpr std::string_view rowLayout = "{:<12} {:<74} {:>8} {:>13} {:>8}{}\n";

// The map is a local static because objects in other files register during static initialisation,
// whose order across files is not fixed; it is built at the first call. Being sorted, it also
// makes the benchmarks run in order of name, and a second registration under one name replaces the
// first.
std::map<std::string, std::function<void()>>& benchmarks() {
    static std::map<std::string, std::function<void()>> registered;
    return registered;
}

// A measured value that is not a number fails both comparisons of the callers, so it is printed as
// missed. The peak column stays blank when nothing has been measured since the row before.
void report(const std::string& what, double measured, std::string_view relation, double goal, bool met) {
    fmt::print(fmt::runtime(rowLayout), running, what, fmt::format("{:.2f}", measured),
               fmt::format("{} {:g}", relation, goal), peakMegabytes ? fmt::format("{:.0f}", *peakMegabytes) : "",
               met ? "" : "  MISSED");
    std::fflush(stdout);
    allGoalsMet &= met;
    peakMegabytes.reset();
}

// The field is matched as a whole word, so it has to include its colon, as in "VmRSS:". If it is
// not found, the stream has already failed and the last read leaves NAN in place.
double statusMegabytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word && word != field) continue;
    double kilobytes = NAN;
    status >> kilobytes;
    return kilobytes / 1024;
}

// Makes this process's peak memory what it holds now. Memory freed earlier goes back to the system, so that work
// which uses it again counts it.
void forgetPeak() {
    // Trimming comes first, because the reset sets the peak to the resident size of that moment,
    // which would otherwise still include the freed memory.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << 5;
}

std::map<std::string, std::function<void(const Path&)>>& floors() {
    static std::map<std::string, std::function<void(const Path&)>> registered;
    return registered;
}

}  // namespace

Path benchProgram() { return trellProgram().parent_path() / "trell_bench"; }

Floor::Floor(std::string name, std::function<void(const Path&)> run) { floors()[std::move(name)] = std::move(run); }

Benchmark::Benchmark(std::string name, std::function<void()> run) { benchmarks()[std::move(name)] = std::move(run); }

void notePeak(double megabytes) { peakMegabytes = megabytes; }

void reportAtMost(const std::string& what, double measured, double goal) {
    report(what, measured, "at most", goal, measured <= goal);
}

void reportAtLeast(const std::string& what, double measured, double goal) {
    report(what, measured, "at least", goal, measured >= goal);
}

Path keepInput(const Path& file) {
    if (!keptInputs.empty()) {
        std::filesystem::create_directories(keptInputs);
        // The recursive option lets an input that is a folder be copied too, and a copy kept by an
        // earlier run is overwritten.
        std::filesystem::copy(
            file, keptInputs / file.filename(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    return file;
}

double peakMegabytesOf(const std::function<void()>& work) {
    forgetPeak();
    // Read after the peak is reset, so the difference is the work's own: with 40 MB held before
    // and a peak of 65 MB, the result is 25.
    const double before = statusMegabytes("VmRSS:");
    work();
    const double raised = statusMegabytes("VmHWM:") - before;
    // The larger value stays when several measurements precede one row.
    peakMegabytes = std::max(peakMegabytes.value_or(0), raised);
    return raised;
}

// The first run is also the one measured for memory, so 5 runs mean one inside peakMegabytesOf and
// four after it. The clock starts inside the timed lambda, which leaves out the trimming and the
// reading of the status file.
double bestSeconds(const std::function<void()>& work, int runs) {
    double best = std::numeric_limits<double>::infinity();
    const auto timed = [&] {
        const double start = secondsNow();
        work();
        best = std::min(best, secondsNow() - start);
    };
    // Measuring memory gives the freed memory back to the system, which the next run would pay for again.
    peakMegabytesOf(timed);
    for (int run = 1; run < runs; ++run) timed();
    return best;
}

// Needs at least one run, since the minimum of an empty list is undefined. The first failing run
// throws with the command and its error output, and no later run starts.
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
    // A program started from here inherits this process's peak as the start of its own.
    forgetPeak();
    ProgramResult best = bestRun({trellProgram(), input, output}, output, runs);
    // This is the peak of the fastest run, not the highest of all the runs.
    peakMegabytes = std::max(peakMegabytes.value_or(0), best.peakMegabytes);
    return best;
}

std::optional<double> instructionsOf(const std::vector<std::string>& command, const Path& output,
                                     const std::string& only) {
    if (!isRegularFile("/usr/bin/valgrind")) return std::nullopt;
    if (!output.empty()) std::filesystem::remove_all(output);
    std::vector<std::string> counted{"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
    // Collection is toggled thread by thread: the threads that pack a long text for the part count as its own.
    if (!only.empty()) {
        // Counting starts switched off, and entering or leaving a function that matches turns it
        // on or off.
        counted.insert(counted.end(), {"--collect-atstart=no", "--toggle-collect=" + only,
                                       "--toggle-collect=trell::DeflateWriter::Packer::work*"});
    }
    // The command goes last, because valgrind takes its own options only before the program's
    // name.
    counted.insert(counted.end(), command.begin(), command.end());
    const ProgramResult run = runProgram(counted);
    const auto at = run.err.find("Collected : ");
    if (run.exitCode != 0 || at == std::string::npos) throw std::runtime_error("callgrind: " + run.err);
    // "Collected : " is 12 characters long, so the text from there begins with the count, and stod
    // stops at the first character that is not part of the number.
    return std::stod(run.err.substr(at + 12));
}

// Not inlined, so that callgrind finds it by its name.
[[gnu::noinline]] double floorPart(const std::function<void()>& work) {
    const double start = secondsNow();
    work();
    return secondsNow() - start;
}

double bestFloorPart(const std::string& name, const Path& input, int runs) {
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run) {
        // Each run is a new process of this same program, which takes the --floor branch of main;
        // its output is parsed as the seconds.
        const ProgramResult done = runProgram({benchProgram(), "--floor", name, input});
        if (done.exitCode != 0) throw std::runtime_error("floor " + name + ": " + done.err);
        best = std::min(best, std::stod(done.out));
    }
    return best;
}

ProgramResult bestPlan(const Path& input, const Path& target, const Path& plan, int runs) {
    forgetPeak();
    // The plan is what gets removed before each run, as it is the file this command writes.
    ProgramResult best = bestRun({trellProgram(), input, target, "--fx-plan", plan}, plan, runs);
    peakMegabytes = std::max(peakMegabytes.value_or(0), best.peakMegabytes);
    return best;
}

}  // namespace trell

int main(int argc, char** argv) {
    using namespace trell;
    std::vector<std::string> words(argv + 1, argv + argc);
    // Handled before the table's heading is printed, since the caller reads the floor's standard
    // output as a number. An unknown floor name makes at() throw.
    if (words.size() == 3 && words[0] == "--floor") {
        floors().at(words[1])(words[2]);
        return 0;
    }
    if (const auto keep = std::ranges::find(words, "--keep"); keep != words.end() && keep + 1 != words.end()) {
        keptInputs = *(keep + 1);
        // Both words are taken out, so that the folder is not mistaken for the name of a
        // benchmark.
        words.erase(keep, keep + 2);
    }
    fmt::print(fmt::runtime(rowLayout), "benchmark", "figure", "measured", "goal", "peak MB", "");
    for (const auto& benchmark : benchmarks()) {
        const auto isNamed = [&](const std::string& word) { return containsText(benchmark.first, word); };
        // Without words every benchmark runs; with several, matching one of them is enough.
        if (!words.empty() && std::ranges::none_of(words, isNamed)) continue;
        running = benchmark.first;
        // Drops a peak that the benchmark before measured but did not report, which would
        // otherwise appear in this one's first row.
        peakMegabytes.reset();
        benchmark.second();
    }
    return allGoalsMet ? 0 : 1;
}
