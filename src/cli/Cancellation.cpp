#include "cli/Cancellation.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>

#include "cli/Console.h"

namespace trell::cli {

Cancellation::Cancellation(std::function<void()> handler) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    watcher_ = std::thread([this, signals, handler = std::move(handler)] {
        int received = 0;
        sigwait(&signals, &received);
        if (decided_.exchange(true)) return;
        handler();
        // The conversion is still running, so nothing may be torn down under it.
        std::_Exit(static_cast<int>(ExitCode::cancelled));
    });
}

Cancellation::~Cancellation() {
    if (!decided_.exchange(true)) pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
}

}  // namespace trell::cli
