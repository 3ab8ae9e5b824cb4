/*
 * Starts a program with its input from a file and its output to files or to a pipe that nobody
 * reads, then collects its exit code, output, running time and peak memory. The constructor starts
 * it, and `wait` or `waitFor` ends the story. Collecting the result reaps the process, so take it
 * once and send signals before that.
 */
#include "support/Program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <utility>

#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell {

RunningProgram::RunningProgram(std::vector<std::string> command, std::string_view input, Streams streams) {
    std::vector<char*> words;
    // These pointers reach into `command`, which must stay unchanged until the spawn; the null
    // ends the list.
    for (std::string& word : command) words.push_back(word.data());
    words.push_back(nullptr);

    int unread[2] = {-1, -1};
    if (streams != Streams::kept) {
        // Close-on-exec keeps both ends out of the child, except for the copies that dup2 makes. A
        // stray read end there would keep the closed pipe from looking closed.
        if (pipe2(unread, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
        if (streams == Streams::closedPipe) {
            close(unread[0]);
        } else {
            unreadEnd_ = unread[0];
            // Non-blocking, so that the write which finds the pipe full fails and ends the loop.
            // The flag is shared with the child's copies, so it is cleared again to make the
            // child's writes block.
            fcntl(unread[1], F_SETFL, O_NONBLOCK);
            const std::string filler(4096, '.');
            while (write(unread[1], filler.data(), filler.size()) > 0) {
            }
            fcntl(unread[1], F_SETFL, 0);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams_.write("in", input).c_str(), O_RDONLY, 0);
    // Both files are made in every mode: the child opens them without O_CREAT, and `waitFor` reads
    // them both.
    const Path out = streams_.write("out", "");
    const Path err = streams_.write("err", "");
    if (streams == Streams::closedPipe || streams == Streams::fullPipes) {
        posix_spawn_file_actions_adddup2(&actions, unread[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, unread[1], STDERR_FILENO);
    } else if (streams == Streams::fullPipe) {
        posix_spawn_file_actions_adddup2(&actions, unread[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY, 0);
    }
    started_ = secondsNow();
    const int error = posix_spawnp(&process_, words.front(), &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (unread[1] >= 0) close(unread[1]);
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot run " + command.front());
}

void RunningProgram::signal(int number) const { kill(process_, number); }

// A negative time makes `wait4` block, so the timeout branch is not reached and there is a result
// to unwrap.
ProgramResult RunningProgram::wait() { return *waitFor(-1); }

std::optional<ProgramResult> RunningProgram::waitFor(double seconds) {
    int status = 0;
    rusage usage{};
    const double until = secondsNow() + seconds;
    while (wait4(process_, &status, seconds < 0 ? 0 : WNOHANG, &usage) == 0) {
        // The process runs on after a timeout, so the caller may signal it or wait again.
        if (secondsNow() > until) return std::nullopt;
        usleep(10'000);
    }
    // Held open until now, since closing it earlier would turn the child's blocked write into a
    // broken pipe.
    if (unreadEnd_ >= 0) close(std::exchange(unreadEnd_, -1));
    // A death by signal is reported as shells do: signal 9 gives 137. Linux counts `ru_maxrss` in
    // kilobytes.
    return ProgramResult{.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                         .out = readText(streams_ / "out"),
                         .err = readText(streams_ / "err"),
                         .seconds = secondsNow() - started_,
                         .peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024};
}

Path trellProgram() { return programFolder() / "trell"; }

ProgramResult runProgram(std::vector<std::string> command, std::string_view input) {
    return RunningProgram(std::move(command), input).wait();
}

ProgramResult runTrell(std::vector<std::string> arguments, std::string_view input, Streams streams) {
    arguments.insert(arguments.begin(), trellProgram());
    return RunningProgram(std::move(arguments), input, streams).wait();
}

double secondsNow() {
    // The steady clock ignores changes to the system time; only differences between two readings
    // mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace trell
