/*
 * Replaces the name Renoise, and the caller's words, in the finished to-dos and warnings of a
 * project, and sets the new source on its plugins. Texts added after this call keep the old name.
 */
#include "tracker/report/Rewording.h"

#include "base/Text.h"
#include "model/Plugin.h"

namespace trell::Tracker {
namespace {

std::string reworded(std::string text, const Words& words) {
    for (const auto& [from, to] : words) text = replaceAll(text, from, to);
    return text;
}

}  // namespace

void rewordForSource(Project& project, const Words& words, const std::string& app) {
    // These pairs run before the caller's, which therefore meet "the tracker" in the text: a
    // caller's pair that starts from "Renoise " finds nothing.
    Words all{{"Renoise's", "the tracker's"}, {"Renoise ", "the tracker "}};
    all.insert(all.end(), words.begin(), words.end());
    project.todo.rewrite([&](const TodoPtr& todo) {
        todo->what = reworded(todo->what, all);
        todo->problem = reworded(todo->problem, all);
        todo->action = reworded(todo->action, all);
    });
    for (std::string& warning : project.warnings) warning = replaceAll(warning, "Renoise", "the tracker");
    for (const TrackPtr& track : project.allTracks()) {
        for (const PluginPtr& plugin : track->channel->plugins) {
            if (plugin->sourceApp == "Renoise") plugin->sourceApp = app;
        }
    }
}

}  // namespace trell::Tracker
