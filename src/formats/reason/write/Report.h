// What a Reason write says when it is done: the counts of what it wrote, what it left out, and the VST3 plug-ins that
// start at their default settings.
#pragma once

#include <string>
#include <vector>

#include "model/Project.h"
#include "model/Todo.h"

namespace trell::ReasonWriter {

struct Report {
    // The counts every write reports, also when they are 0.
    Report();

    // Into the song: what was left out as one not-carried item, each kind counted, and the note on VST3 states, which
    // their to-do entries share.
    void finish(Project& song) const;

    Counts counts;
    std::vector<std::string> lost;
    std::vector<std::string> vst3Notes;  // the plug-ins whose state is not carried
    std::vector<TodoPtr> vst3Todos;
};

}  // namespace trell::ReasonWriter
