// Ending a run on SIGINT or SIGTERM.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace trell::cli {

// While it lives, a signal runs the handler on a thread of its own and then ends the process as cancelled. The
// destructor does not return once that has begun; after it, the signals are held back, so a run has one ending only.
// Make it before any other thread.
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

}  // namespace trell::cli
