// Puts changed fields back: each change registers how to undo it, and the undoing runs, last change first, when the
// owner ends or calls `run`, whichever comes first.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace trell {

class [[nodiscard]] Restore {
public:
    Restore() = default;
    Restore(Restore&& other) noexcept : undo_(std::move(other.undo_)) { other.undo_.clear(); }
    Restore& operator=(Restore&& other) noexcept {
        if (this != &other) {
            run();
            undo_ = std::move(other.undo_);
            other.undo_.clear();
        }
        return *this;
    }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
    ~Restore() { run(); }

    // Remembers the value that a field of a shared object has now, for putting it back. Keeps the object alive.
    template <class Owner, class T>
    void keep(const std::shared_ptr<Owner>& owner, T& field) {
        undo_.push_back([owner, &field, old = field]() mutable { field = std::move(old); });
    }

    // Undoes every change so far, and nothing twice.
    void run() noexcept {
        while (!undo_.empty()) {
            const std::function<void()> undo = std::move(undo_.back());
            undo_.pop_back();
            undo();
        }
    }

    bool empty() const { return undo_.empty(); }

private:
    std::vector<std::function<void()>> undo_;
};

}  // namespace trell
