// Ending a run on a signal that asks it to stop: an interrupt, a termination, a hang-up (a closed terminal, a
// dropped connection) or a quit.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace trell::cli {

// While it lives, such a signal runs the handler on a thread of its own and then ends the process as cancelled. The
// destructor does not return once that has begun; after it, the signals are held back, so a run has one ending only.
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

}  // namespace trell::cli
