// Where the automation of a channel object lives: an automation root folder lists one entry per object, and each entry
// points at the object's "*Automation" sequence, whose events ("qSvE") hold every automated parameter of the object.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "formats/logic/write/AutomationEvents.h"
#include "formats/logic/write/StripSlots.h"

namespace trell::Logic::LogicAutomation {

inline constexpr std::string_view rootNames[] = {"Track Automation Root Folder", "Automation"};

// The event record that holds each object's automation, by the object's reference number; the first found wins.
std::map<int64_t, RecordPtr> holders(const LogicProjectData& data);
// The object's holder. An object without one gets it as Logic makes them, for the objects it automates: an
// "*Automation" sequence of a free number after the first root folder, and the folder's entry pointing at it. None
// when the project has no root folder or no free sequence number.
RecordPtr holderFor(LogicProjectData& data, int64_t object);
// Channel-strip objects by name; the first of a name wins.
std::map<std::string, int64_t> trackKeys(const LogicProjectData& data);
// Merges new events into a holder's events, in time order; a curve word stays behind its node.
void setHolderEvents(LXRecord& holder, std::vector<KeyedEvent> added);

// Sets the arrange row of every root folder entry whose object has a row in the folder's sequence.
void fixRowsImpl(LogicProjectData& data);
// The root folders' event records, which hold entries of objects and no regions.
std::vector<RecordPtr> rootQsves(const LogicProjectData& data);

}  // namespace trell::Logic::LogicAutomation
