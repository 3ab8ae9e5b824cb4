// Ending a run on a signal that asks it to stop: an interrupt, a termination, a hang-up (a closed terminal, a
// dropped connection) or a quit.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "cli/Console.h"

namespace trell::cli {

// While it lives, such a signal runs the handler on a thread of its own and then ends the process as cancelled, saying
// so on standard error unless that keeps it waiting on a reader. The handler must not print: it cleans up and writes
// what goes to files. The destructor does not return once that has begun; after it, the signals are held back, so a
// run has one ending only.
// A hang-up or a quit that the process was started to ignore stays ignored. Make it before any other thread.
class Cancellation {
public:
    explicit Cancellation(std::function<void()> handler);
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;
    ~Cancellation();

private:
    std::atomic<bool> decided_ = false;
    std::thread watcher_;
};

// Call it first: a signal that comes before the run has settled how it ends is held until then, rather than ending
// the process by its default action. A mode that keeps that default lets the signals through again.
void holdStopSignals();
void releaseStopSignals();

// Once the song is whole: from now on such a signal ends the process at once as a finished run, with `exitCode`, so
// that what is left to print cannot keep it waiting on a reader that is paused or gone. Call it after a Cancellation
// has ended; a signal that came in between ends the process here.
void endOnStopSignals(ExitCode exitCode);

}  // namespace trell::cli
