// Runs an action when its scope ends, however it ends.
#pragma once

#include <utility>

namespace trell {

template <class Action>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(Action action) : action_(std::move(action)) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard() { action_(); }

private:
    Action action_;
};

}  // namespace trell
