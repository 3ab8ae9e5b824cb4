// Where a project keeps the automation of its channels: a root folder among the top sequences, with one entry for each
// environment object whose automation it holds, pointing at a child sequence (the holder) whose events are that
// object's automation. Logic names the folder and its holders in the language it runs in ("Automation" and
// "*Automation" in English), so they are known by what their records hold, the names being one sign of them.
#pragma once

#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "formats/logic/format/ProjectData.h"

namespace trell::LogicRead {

// The names that an English Logic gives the root folder.
inline constexpr std::string_view automationRootNames[] = {"Track Automation Root Folder", "Automation"};

struct AutomationFolders {
    std::set<int64_t> roots;                     // sequence numbers
    std::set<int64_t> holders;                   // sequence numbers
    std::map<int64_t, ByteView> holderByObject;  // the holder's events, by object number; the first found counts
};

// A root folder is a sequence that no region places, whose entries each place a child sequence on an object of its
// own, and whose children hold automation events and nothing else (no notes, no regions). Its name confirms it: an
// English root name, or holders named after it behind Logic's leading "*".
AutomationFolders automationFolders(const std::vector<Logic::LRecord>& records);

}  // namespace trell::LogicRead
