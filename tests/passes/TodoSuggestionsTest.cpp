#include "passes/TodoSuggestions.h"
#include "support/Plugins.h"
#include "support/Testing.h"

namespace trell {
namespace {

using enum DAWFormat;

// suggest runs twice on purpose: the expected texts hold the suggestion once, so a second pass
// must not append it again. held points to the song's own entry and shows the change.
std::string actionAfterSuggesting(const Todo& entry, DAWFormat target) {
    Project song;
    const TodoPtr held = Todo::add(song, entry);
    TodoSuggestions::suggest(song, target);
    TodoSuggestions::suggest(song, target);
    return held->action;
}

TEST(TodoSuggestions, NameTheClosestThingThatTheTargetCanLoad) {
    InstalledPlugins plugins;
    plugins.addAU({"aumf:Aaaa:ACME", "Acme: VERB"});
    plugins.addAU({"aufx:Zzzz:ACME", "Acme: Verb!"});
    // Pins the edition, so that the expected text does not depend on what the machine has
    // installed.
    const ScopedVariable standardEdition("TRELL_LIVE_SUITE", "0");
    // An action already there is kept and the suggestion follows it. For the VST3 cases vendor and
    // name match loosely ("Acme Inc" and "Verb" find "Acme: Verb!"), but another vendor or the
    // kind "instrument" finds nothing.
    const std::tuple<Todo, DAWFormat, const char*> cases[] = {
        {{.action = "Do.", .sourceApp = "Logic Pro", .device = "Space Designer"},
         ableton,
         "Do. Closest in Live: Reverb (or Hybrid Reverb with Live Suite)."},
        {{.sourceApp = "Logic Pro", .device = "Space Designer"}, reason, ""},
        {{.sourceApp = "Ableton Live 12", .device = "Eq8"}, logic, "Closest in Logic: Channel EQ."},
        {{.problem = "written as Logic's Compressor", .sourceApp = "Ableton Live", .device = "Compressor2"}, logic, ""},
        {{.kind = "effect", .sourceApp = "Reason", .device = "Combinator"},
         ableton,
         "Closest in Live: Audio Effect Rack."},
        {{.kind = "effect", .sourceApp = "Reason", .device = "Combinator"}, logic, ""},
        {{.kind = "effect", .sourceApp = "Reason", .device = "CF-101 chorus/Flanger"},
         logic,
         "Closest in Logic: Chorus."},
        {{.kind = "effect", .vst3Name = "Verb", .vst3Vendor = "Acme Inc"},
         logic,
         "Its Audio Unit is installed on this Mac: load Verb! instead."},
        {{.kind = "effect", .vst3Name = "Verb", .vst3Vendor = "Other"}, logic, ""},
        {{.kind = "instrument", .vst3Name = "Verb"}, logic, ""},
    };
    for (const auto& [entry, target, action] : cases) {
        EXPECT_EQ(actionAfterSuggesting(entry, target), action) << entry.device << entry.vst3Name;
    }
}

}  // namespace
}  // namespace trell
