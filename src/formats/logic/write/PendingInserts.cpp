/*
 * Holds new records in side lists keyed by an anchor of the record list, then merges them with
 * that list in one walk. A record put beside one that is itself held joins the list of that
 * record's anchor, so each anchor of a list is a record of the final list. An anchor must
 * therefore be in the list given to place, which clears the lists afterwards whether their anchor
 * came up or not.
 */
#include "formats/logic/write/PendingInserts.h"

#include <algorithm>

namespace trell::Logic {

void PendingInserts::after(const LXRecord* anchor, RecordPtr record) { insert(anchor, std::move(record), true); }

void PendingInserts::before(const LXRecord* anchor, RecordPtr record) { insert(anchor, std::move(record), false); }

void PendingInserts::insert(const LXRecord* anchor, RecordPtr record, bool after) {
    const LXRecord* held = record.get();
    const auto pending = placeOf_.find(anchor);
    if (pending == placeOf_.end()) {
        // Directly after the anchor comes before what was put after it earlier; directly before it, after.
        Records& beside = (after ? after_ : before_)[anchor];
        beside.insert(after ? beside.begin() : beside.end(), std::move(record));
        placeOf_[held] = {anchor, after};
        return;
    }
    // With x held after A, putting z after x gives the list x, z of A; putting it before x gives
    // z, x.
    const Place place = pending->second;
    Records& beside = (place.after ? after_ : before_)[place.anchor];
    // The anchor is nearly always the last one held there.
    const auto at = std::find_if(beside.rbegin(), beside.rend(), [&](const RecordPtr& each) {
                        return each.get() == anchor;
                    }).base();
    beside.insert(after ? at : at - 1, std::move(record));
    placeOf_[held] = place;
}

void PendingInserts::place(Records& records) {
    if (placeOf_.empty()) return;
    Records placed;
    placed.reserve(records.size() + placeOf_.size());
    const auto add = [&](std::unordered_map<const LXRecord*, Records>& lists, const LXRecord* anchor) {
        const auto found = lists.find(anchor);
        if (found != lists.end()) std::ranges::move(found->second, std::back_inserter(placed));
    };
    for (RecordPtr& record : records) {
        // Read before the move below, which empties the pointer while the lists still need its
        // address as their key.
        const LXRecord* anchor = record.get();
        add(before_, anchor);
        placed.push_back(std::move(record));
        add(after_, anchor);
    }
    records = std::move(placed);
    after_.clear();
    before_.clear();
    placeOf_.clear();
}

}  // namespace trell::Logic
