#include "cli/Cancellation.h"

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <semaphore>

#include "cli/Console.h"

namespace trell::cli {

namespace {

bool startedIgnoring(int signal) {
    struct sigaction action {};
    return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A blocked signal is delivered even when it is ignored, so these two are left out where the process was started
    // not to hear them: `nohup` ignores hang-ups, and a shell without job control starts its background jobs
    // ignoring quits.
    for (const int stop : {SIGHUP, SIGQUIT}) {
        if (!startedIgnoring(stop)) sigaddset(&signals, stop);
    }
    return signals;
}

// A reader that is paused or gone may keep the line waiting: the run ends without it after a while.
void announceBriefly(const Failure& failure) {
    static std::binary_semaphore announced(0);
    std::thread([failure] {
        failure.announce();
        announced.release();
    }).detach();
    (void)announced.try_acquire_for(std::chrono::milliseconds(200));
}

}  // namespace

void holdStopSignals() {
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void releaseStopSignals() {
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

void endOnStopSignals(ExitCode exitCode) {
    const sigset_t signals = stopSignals();
    std::thread([signals, exitCode] {
        int received = 0;
        sigwait(&signals, &received);
        std::_Exit(static_cast<int>(exitCode));
    }).detach();
}

Cancellation::Cancellation(std::function<void()> handler) {
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    watcher_ = std::thread([this, signals, handler = std::move(handler)] {
        int received = 0;
        sigwait(&signals, &received);
        if (decided_.exchange(true)) return;
        handler();
        announceBriefly({ExitCode::cancelled, "stopped by a signal"});
        // The conversion is still running, so nothing may be torn down under it.
        std::_Exit(static_cast<int>(ExitCode::cancelled));
    });
}

Cancellation::~Cancellation() {
    if (!decided_.exchange(true)) pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
}

}  // namespace trell::cli
