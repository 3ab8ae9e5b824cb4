#include "model/TodoList.h"

#include <functional>
#include <string_view>
#include <tuple>

namespace trell {
namespace {

auto identity(const Todo& entry) { return std::tie(entry.track, entry.kind, entry.what, entry.problem); }

}  // namespace

std::size_t TodoList::ByIdentity::operator()(const Todo& entry) const {
    std::size_t hash = 0;
    for (const std::string* field : {&entry.track, &entry.kind, &entry.what, &entry.problem}) {
        // The usual combining step: the golden-ratio constant spreads each field's bits over the whole.
        hash ^= std::hash<std::string_view>{}(*field) + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
    }
    return hash;
}

bool TodoList::ByIdentity::operator()(const Todo& a, const Todo& b) const { return identity(a) == identity(b); }

TodoPtr TodoList::add(Todo entry) {
    if (stale_) renewIndex();
    if (const auto held = index_.find(entry); held != index_.end()) return *held;
    const TodoPtr& added = entries_.emplace_back(std::make_shared<Todo>(std::move(entry)));
    index_.insert(added);
    return added;
}

void TodoList::erase(TodoPtr entry) {
    eraseIf([&](const TodoPtr& held) { return held == entry; });
}

void TodoList::clear() {
    entries_.clear();
    index_.clear();
    stale_ = repeats_ = false;
}

void TodoList::unindex(const_iterator first, const_iterator last) {
    // An entry that repeats another takes its place in the index once that one goes: only a new index finds it.
    if (repeats_) stale_ = true;
    if (stale_) return;
    for (; first != last; ++first) index_.erase(*first);
}

void TodoList::renewIndex() {
    index_.clear();
    repeats_ = false;
    for (const TodoPtr& entry : entries_) repeats_ |= !index_.insert(entry).second;
    stale_ = false;
}

}  // namespace trell
