/*
 * Checks the tables of built-in devices against the lookups that read them. The sets collect the
 * names seen so far, so a failed insert means that two rows share one, and each stored name or
 * device class must lead back to its own row.
 */
#include <set>

#include "model/BuiltInDevices.h"
#include "model/Todo.h"
#include "support/Testing.h"

namespace trell {
namespace {

// A name that two rows shared would always find the first of them.
TEST(BuiltInDevices, EveryNameFindsItsOwnRow) {
    std::set<std::string> todoNames;
    std::set<std::string_view> storedNames;
    for (const BuiltIn::LogicRow& row : BuiltIn::logicRows()) {
        EXPECT_TRUE(todoNames.insert(BuiltIn::todoName(row)).second) << row.name;
        for (const std::string_view stored : row.stored) {
            // An empty entry names nothing, and several rows may have one, so it must not count as
            // a duplicate.
            if (stored.empty()) continue;
            EXPECT_TRUE(storedNames.insert(stored).second) << stored;
            EXPECT_EQ(Todo::logicName(stored), BuiltIn::todoName(row)) << stored;
        }
    }
    std::set<std::string_view> liveNames;
    for (const BuiltIn::LiveRow& row : BuiltIn::liveRows()) {
        EXPECT_TRUE(liveNames.insert(row.name).second) << row.name;
        if (!row.deviceClass.empty()) {
            EXPECT_EQ(Todo::liveName(row.deviceClass), row.name) << row.deviceClass;
        }
    }
    EXPECT_EQ(Todo::logicName("HiPass"), "High Pass Filter (legacy)");
    EXPECT_EQ(Todo::liveName(""), "");
}

}  // namespace
}  // namespace trell
