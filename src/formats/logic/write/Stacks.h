// Return tracks and summing stacks: each main track moves onto a free Aux strip fed by a free Bus strip, and the
// members of a summing stack output to that bus.
#pragma once

#include <map>

#include "formats/logic/write/Sends.h"

namespace trell::Logic::LogicExtras {

struct StackSpec {
    std::string name;                  // of the main track
    std::vector<std::string> members;  // their written names
};

// Track name to bus number, for the stacks and returns that received an Aux strip.
std::map<std::string, int64_t> addSummingStacks(LogicProjectData& data, const std::vector<StackSpec>& stacks,
                                                const std::vector<std::string>& returns, const Warn& warn);

// Each folder's main track gets a new folder strip, and its members carry the folder's number. Track name to folder
// number.
std::map<std::string, int64_t> addFolderStacks(LogicProjectData& data, const std::vector<StackSpec>& folders,
                                               const Warn& warn);

}  // namespace trell::Logic::LogicExtras

namespace trell::Logic::LogicExtras {

// Points each event block of a sequence that names a row by a code + 1 in `moved` at the row's new code + 1. The
// sequences in `skip` keep theirs.
void moveEventRows(LogicProjectData& data, const std::map<int64_t, int64_t>& moved,
                   const std::vector<RecordPtr>& skip = {});

// Orders the arrange rows by `order` (names not in it keep their order after it), sets each row's indentation and
// stack flags, and points the events that name a row at the row that now holds its track.
void setStackRows(LogicProjectData& data, const std::vector<std::string>& order,
                  const std::map<std::string, uint8_t>& parents, const std::map<std::string, uint8_t>& depth);

}  // namespace trell::Logic::LogicExtras
