// Running the built tool, and other programs, as a user would.
#pragma once

#include <sys/types.h>

#include <optional>

#include "support/Scratch.h"

namespace trell {

struct ProgramResult {
    int exitCode;  // 128 and the signal's number when one ended the program
    std::string out;
    std::string err;
    double seconds;
    double peakMegabytes;
};

// Where a program's standard output and error go: to files that the result holds, or into a pipe that nobody reads,
// as `trell ... | head` gives once `head` has gone. Or its standard output goes to a full pipe that nobody reads
// while it runs, as to a pager that the user has paused, and its standard error to the file; or both go to that pipe.
enum class Streams { kept, closedPipe, fullPipe, fullPipes };

// The first word of a command is looked up in PATH.
class RunningProgram {
public:
    explicit RunningProgram(std::vector<std::string> command, std::string_view input = "",
                            Streams streams = Streams::kept);

    void signal(int number) const;
    ProgramResult wait();
    // None when the program is still running after so long.
    std::optional<ProgramResult> waitFor(double seconds);

private:
    Scratch streams_;
    double started_;
    pid_t process_ = 0;
    int unreadEnd_ = -1;
};

Path trellProgram();

ProgramResult runProgram(std::vector<std::string> command, std::string_view input = "");
ProgramResult runTrell(std::vector<std::string> arguments, std::string_view input = "",
                       Streams streams = Streams::kept);

// A clock for measuring how long things take.
double secondsNow();

}  // namespace trell
