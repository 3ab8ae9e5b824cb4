// The song's to-do list: its entries in the order added, with an index by identity so that adding one costs the same
// however long the list is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "model/Todo.h"

namespace trell {

// Reads as a vector of entries. It changes only through its members, which keep the index right; code that changes
// the track, kind, what or problem of a held entry in place says so with `reindex`.
class TodoList {
public:
    using value_type = TodoPtr;
    using size_type = std::size_t;
    using const_iterator = std::vector<TodoPtr>::const_iterator;
    using iterator = const_iterator;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_type size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const TodoPtr& operator[](size_type i) const { return entries_[i]; }
    const TodoPtr& at(size_type i) const { return entries_.at(i); }
    const TodoPtr& front() const { return entries_.front(); }
    const TodoPtr& back() const { return entries_.back(); }

    // The first held entry equal to `entry` in track, kind, what and problem; else `entry`, appended.
    TodoPtr add(Todo entry);

    // Removes the entries that `drop` picks. Returns how many.
    template <class Predicate>
    size_type eraseIf(Predicate drop) {
        const auto dropped =
            std::stable_partition(entries_.begin(), entries_.end(), [&](const TodoPtr& entry) { return !drop(entry); });
        const auto count = static_cast<size_type>(entries_.end() - dropped);
        unindex(dropped, entries_.end());
        entries_.erase(dropped, entries_.end());
        return count;
    }
    void erase(TodoPtr entry);
    void clear();

    // Hands each entry's pointer to `change`, which may change the entry or put another in its place.
    template <class Change>
    void rewrite(Change change) {
        for (TodoPtr& entry : entries_) change(entry);
        reindex();
    }
    // After the track, kind, what or problem of held entries changed in place: the next `add` looks them up anew.
    void reindex() { stale_ = true; }

private:
    // Hashes and compares entries by their identity. Transparent, so that an entry not held can be looked up.
    struct ByIdentity {
        using is_transparent = void;
        std::size_t operator()(const Todo& entry) const;
        std::size_t operator()(const TodoPtr& entry) const { return (*this)(*entry); }
        bool operator()(const Todo& a, const Todo& b) const;
        bool operator()(const TodoPtr& a, const TodoPtr& b) const { return (*this)(*a, *b); }
        bool operator()(const Todo& a, const TodoPtr& b) const { return (*this)(a, *b); }
        bool operator()(const TodoPtr& a, const Todo& b) const { return (*this)(*a, b); }
    };

    void unindex(const_iterator first, const_iterator last);
    void renewIndex();

    std::vector<TodoPtr> entries_;
    // The first entry of each identity.
    std::unordered_set<TodoPtr, ByIdentity, ByIdentity> index_;
    bool stale_ = false;    // entries changed in place since the index was made
    bool repeats_ = false;  // some entry equals an earlier one, which only a change in place can cause
};

}  // namespace trell
