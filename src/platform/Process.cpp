#include "platform/Process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace trell {
namespace {

// Runs between fork and exec, where nothing may allocate or lock.
[[noreturn]] void becomeProgram(char* const* words, int output, pid_t parent) {
    // A front end may have blocked signals, and the mask is inherited.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    const bool endsWithParent = prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
    if (endsWithParent && dup2(output, STDOUT_FILENO) >= 0) {
        const int nothing = open("/dev/null", O_RDWR);
        if (dup2(nothing, STDIN_FILENO) >= 0 && dup2(nothing, STDERR_FILENO) >= 0) execvp(words[0], words);
    }
    _exit(EXIT_FAILURE);
}

}  // namespace

bool runToFile(std::vector<std::string> command, int output) {
    std::vector<char*> words;
    for (std::string& word : command) words.push_back(word.data());
    words.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) becomeProgram(words.data(), output, parent);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace trell
