#include "support/Program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace trell {

RunningProgram::RunningProgram(std::vector<std::string> command, std::string_view input, Streams streams) {
    std::vector<char*> words;
    for (std::string& word : command) words.push_back(word.data());
    words.push_back(nullptr);

    int unread[2] = {-1, -1};
    if (streams == Streams::closedPipe) {
        if (pipe2(unread, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
        close(unread[0]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams_.write("in", input).c_str(), O_RDONLY, 0);
    const Path out = streams_.write("out", "");
    const Path err = streams_.write("err", "");
    if (streams == Streams::closedPipe) {
        posix_spawn_file_actions_adddup2(&actions, unread[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, unread[1], STDERR_FILENO);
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

ProgramResult RunningProgram::wait() {
    int status = 0;
    rusage usage{};
    wait4(process_, &status, 0, &usage);
    const double seconds = secondsNow() - started_;
    return {.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            .out = readText(streams_ / "out"),
            .err = readText(streams_ / "err"),
            .seconds = seconds,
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace trell
