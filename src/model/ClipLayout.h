// Clips on a track that plays one clip at a time, as Live's arrangement does: laid out in time, each ends where the
// next begins, and one that a later clip covers whole does not play at all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Clip.h"

namespace trell {

// An item as it is laid out, with the length it plays for.
template <class Item>
struct LaidOut {
    Item item;
    double length;
};

// The items in the order they play, each cut where the next starts and those left with no length left out. Of items
// that start together the higher rank plays, then the shorter, then the later in the list.
template <class Item, class Start, class Length, class Rank>
std::vector<LaidOut<Item>> trimmed(const std::vector<Item>& items, Start start, Length length, Rank rank) {
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](size_t a, size_t b) {
        if (start(items[a]) != start(items[b])) return start(items[a]) < start(items[b]);
        if (rank(items[a]) != rank(items[b])) return rank(items[a]) < rank(items[b]);
        return length(items[a]) > length(items[b]);
    });
    std::vector<LaidOut<Item>> kept;
    for (size_t k = 0; k < order.size(); ++k) {
        const Item& item = items[order[k]];
        double played = length(item);
        if (k + 1 < order.size()) {
            const double next = start(items[order[k + 1]]);
            if (next < start(item) + length(item) - 1e-6) played = next - start(item);
        }
        if (played > 1e-6) kept.push_back({item, played});
    }
    return kept;
}

// How many notes of a clip that plays for `played` beats of its length never sound: those that start where it stops
// or later, within its length.
inline int64_t notesCutOff(const MidiClip& clip, double played) {
    if (played >= clip.length - 1e-9) return 0;
    return std::ranges::count_if(
        clip.notes, [&](const Note& note) { return note.time >= played - 1e-9 && note.time < clip.length - 1e-9; });
}

}  // namespace trell
