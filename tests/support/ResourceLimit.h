// While it lives, this process may use no more of a resource than it is given: `RLIMIT_AS` caps its address space,
// `RLIMIT_FSIZE` the size any of its files may grow to (writing past it then fails, in place of a signal).
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace trell {

class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t most) : resource_(resource) {
        getrlimit(resource_, &old_);
        const rlimit limit{most, old_.rlim_max};
        setrlimit(resource_, &limit);
        if (resource_ == RLIMIT_FSIZE) oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ResourceLimit(const ResourceLimit&) = delete;
    ResourceLimit& operator=(const ResourceLimit&) = delete;
    ~ResourceLimit() {
        setrlimit(resource_, &old_);
        if (resource_ == RLIMIT_FSIZE) std::signal(SIGXFSZ, oldHandler_);
    }

private:
    int resource_;
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace trell
