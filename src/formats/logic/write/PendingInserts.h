// Records to insert beside others, held apart and placed in one pass: inserting each into the middle of the record
// list as it comes would move every record after it, for every one.
#pragma once

#include <unordered_map>

#include "formats/logic/format/ProjectData.h"

namespace trell::Logic {

class PendingInserts {
public:
    // Directly after, or directly before, the anchor, which may be a record held here.
    void after(const LXRecord* anchor, RecordPtr record);
    void before(const LXRecord* anchor, RecordPtr record);
    // Every record held goes to its place in the list, and none is held any more.
    void place(Records& records);

private:
    struct Place {
        const LXRecord* anchor;  // in the list
        bool after;
    };
    void insert(const LXRecord* anchor, RecordPtr record, bool after);

    std::unordered_map<const LXRecord*, Records> after_, before_;
    std::unordered_map<const LXRecord*, Place> placeOf_;
};

}  // namespace trell::Logic
