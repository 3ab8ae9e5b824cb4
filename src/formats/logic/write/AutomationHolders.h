// Where the automation of a channel object lives: an automation root folder lists one entry per object, and each entry
// points at the object's "*Automation" sequence, whose events ("qSvE") hold every automated parameter of the object.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/logic/write/AutomationEvents.h"
#include "formats/logic/write/StripSlots.h"

namespace trell::Logic::LogicAutomation {

inline constexpr std::string_view rootNames[] = {"Track Automation Root Folder", "Automation"};

// The event record that holds each object's automation, by the object's reference number; the first found wins.
std::map<int64_t, RecordPtr> holders(const LogicProjectData& data);
// The holders of a project and what making new ones takes, looked up once for a whole write.
class Holders {
public:
    explicit Holders(LogicProjectData& data);

    // The object's holder. An object without one gets it as Logic makes them, for the objects it automates: an
    // "*Automation" sequence of a free number after the first root folder, framed as the folder is (its record, a
    // closing row, its events), and the folder's entry pointing at it.
    // None when the project has no root folder or no free sequence number.
    RecordPtr of(int64_t object);
    // Puts the holders made into the records, in the order they were made, where one at a time they would have gone.
    void place();
    // Whether every sequence number is taken, so that no more holders can be made.
    bool full();

private:
    int64_t freeNumber();

    LogicProjectData& data_;
    std::map<int64_t, RecordPtr> existing_;  // by object
    int64_t folderNumber_ = 0;
    RecordPtr folder_, folderSequence_, closingRow_;
    std::set<int64_t> taken_;            // sequence numbers
    int64_t searchFrom_;                 // the first that may be free
    std::map<uint32_t, uint16_t> rows_;  // the folder's row of each object
    std::vector<RecordPtr> made_;
    Bytes entries_;  // of the folder, for the holders made
};
// The same for one object, placed at once.
RecordPtr holderFor(LogicProjectData& data, int64_t object);
// Channel-strip objects by name; the first of a name wins.
std::map<std::string, int64_t> trackKeys(const LogicProjectData& data);
// Merges new events into a holder's events, in time order; a curve word stays behind its node.
void setHolderEvents(LXRecord& holder, std::vector<KeyedEvent> added);

// Sets the arrange row of every root folder entry whose object has a row in the folder's sequence.
void fixRowsImpl(LogicProjectData& data);
// The root folders' event records, which hold entries of objects and no regions.
std::vector<RecordPtr> rootFolderEvents(const LogicProjectData& data);

}  // namespace trell::Logic::LogicAutomation
