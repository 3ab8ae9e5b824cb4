// Small algorithms over containers that the standard library leaves wordy.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>

namespace trell {

template <class Range, class Value>
constexpr bool contains(const Range& range, const Value& value) {
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

// The value for a key in a constant table of (key, value) pairs.
template <class Table, class Key>
constexpr auto lookUp(const Table& table, const Key& key) -> std::optional<decltype(std::begin(table)->second)> {
    for (const auto& row : table) {
        if (row.first == key) return row.second;
    }
    return std::nullopt;
}

// The value that a map holds for a key, or null.
template <class Map, class Key>
auto* findValue(Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

template <class Container, class Range>
void append(Container& container, const Range& more) {
    container.insert(container.end(), std::begin(more), std::end(more));
}

// Ascending by a member or a function of the element. Equal elements keep their order.
template <class Range, class Key>
void sortBy(Range& range, Key key) {
    std::stable_sort(std::begin(range), std::end(range),
                     [&](const auto& a, const auto& b) { return std::invoke(key, a) < std::invoke(key, b); });
}

}  // namespace trell
