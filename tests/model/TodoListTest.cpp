/*
 * Checks a list that holds each to-do entry once and finds it again by its wording. add() returns
 * the entry already held when an equal one comes, so callers share one object. The lookup has to
 * keep up with erasing, clearing and rewriting, and after a change made directly to a held entry
 * it needs a call of reindex().
 */
#include "model/TodoList.h"
#include "support/Testing.h"

namespace trell {
namespace {

Todo entry(const std::string& track, const std::string& what, const std::string& problem = "missing") {
    return {.track = track, .kind = "effect", .what = what, .problem = problem};
}

// Leaves out the kind, so two entries that differ just in that look the same in this text.
std::vector<std::string> whats(const TodoList& list) {
    std::vector<std::string> found;
    for (const TodoPtr& held : list) found.push_back(held->track + "/" + held->what + "/" + held->problem);
    return found;
}

TEST(TodoList, StoresEqualEntriesOnceInTheOrderAdded) {
    TodoList list;
    const TodoPtr first = list.add(entry("Bass", "Delay"));
    list.add(entry("Lead", "Delay"));
    list.add(entry("Bass", "Delay", "bypassed"));
    list.add({.track = "Bass", .kind = "instrument", .what = "Delay", .problem = "missing"});

    Todo again = entry("Bass", "Delay");
    again.action = "another action";
    again.note = "another note";
    // Action and note do not take part in the comparison, and the entry held keeps its own.
    EXPECT_EQ(list.add(again), first);
    EXPECT_EQ(first->action, "");
    EXPECT_THAT(whats(list),
                ElementsAre("Bass/Delay/missing", "Lead/Delay/missing", "Bass/Delay/bypassed", "Bass/Delay/missing"));
}

TEST(TodoList, FindsWhatIsLeftAfterErasing) {
    TodoList list;
    for (const char* what : {"A", "B", "C", "D"}) list.add(entry("T", what));
    const TodoPtr c = list[2];
    EXPECT_EQ(list.eraseIf([](const TodoPtr& held) { return held->what == "B" || held->what == "D"; }), 2u);
    list.erase(list.front());

    // C has moved from third place to first and must still be found there.
    EXPECT_EQ(list.add(entry("T", "C")), c);
    const TodoPtr b = list.add(entry("T", "B"));
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(list.add(entry("T", "B")), b);
    EXPECT_THAT(whats(list), ElementsAre("T/C/missing", "T/B/missing"));

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.add(entry("T", "C"))->what, "C");
    EXPECT_THAT(list, SizeIs(1));
}

TEST(TodoList, FindsEntriesByTheirNewWordingAfterARewrite) {
    TodoList list;
    const TodoPtr renoise = list.add(entry("T", "Renoise Filter"));
    const TodoPtr kept = list.add(entry("T", "Delay"));
    list.rewrite([](TodoPtr& held) {
        if (held->what != "Renoise Filter") return;
        // The entry is replaced by a copy, so whoever holds the old pointer still sees the old
        // wording.
        held = std::make_shared<Todo>(*held);
        held->what = "Filter";
    });

    EXPECT_EQ(list.add(entry("T", "Filter")), list[0]);
    EXPECT_NE(list[0], renoise);
    EXPECT_EQ(list.add(entry("T", "Delay")), kept);
    list.add(entry("T", "Renoise Filter"));
    EXPECT_THAT(whats(list), ElementsAre("T/Filter/missing", "T/Delay/missing", "T/Renoise Filter/missing"));
}

TEST(TodoList, KeepsTheFirstOfEntriesThatAChangeInPlaceMadeEqual) {
    TodoList list;
    const TodoPtr first = list.add(entry("T", "Gate", "played by a tremolo"));
    const TodoPtr second = list.add(entry("T", "Gate", "played by a gate"));
    second->problem = "played by a tremolo";
    // Both entries stay in the list though they are now equal, and the lookup leads to the first.
    list.reindex();

    EXPECT_EQ(list.add(entry("T", "Gate", "played by a tremolo")), first);
    list.erase(first);
    // With the first one gone, the lookup has to pass to the second and not add a third.
    EXPECT_EQ(list.add(entry("T", "Gate", "played by a tremolo")), second);
    // No entry has this wording since the change above, so it is added as new.
    EXPECT_EQ(list.add(entry("T", "Gate", "played by a gate"))->problem, "played by a gate");
    EXPECT_THAT(list, SizeIs(2));
}

}  // namespace
}  // namespace trell
