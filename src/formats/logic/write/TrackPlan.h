// Which of the song's tracks the Logic writer writes, and as what: instrument and audio tracks, summing and folder
// stacks at most two levels deep, and returns, with the aliases that keep their names unique. Stacks nested deeper
// are dissolved into the stack above them, their faders and mutes moved onto their tracks until the write ends.
#pragma once

#include <map>
#include <set>

#include "base/Restore.h"
#include "formats/logic/write/Stacks.h"
#include "formats/logic/write/TrackNames.h"
#include "model/Project.h"

namespace trell::Logic {

struct TrackPlan {
    // Position in a list, from 1, is the track number of region specs. The audio list ends with the written stacks
    // and returns.
    NamedTracks instruments, audio;
    std::map<Serial, std::vector<std::string>> written;  // the tracks' written names, instrument name first
    std::set<Serial> midiStacks;                         // groups that play MIDI: instrument track and stack
    std::map<Serial, std::string> stackNames;            // of the stacks that are no MIDI stack, and of returns
    Aliases aliases;
    struct Stack {
        TrackPtr track;
        std::vector<std::string> members;  // written names
    };
    std::vector<Stack> stacks;                  // the stacks written, in the song's order
    std::vector<TrackPtr> returns;              // written as audio tracks that move onto Aux strips
    std::set<std::string> folders;              // the written names of folder stacks
    std::vector<LogicExtras::StackSpec> specs;  // one for each written stack
    size_t warningsBase = 0;                    // warnings after it may name aliases
    Restore dissolved;                          // faders and mutes of stacks nested too deep

    const std::vector<std::string>& namesOf(const Track& track) const;
    bool isStack(const Track& track) const;
    // The name a stack or a return is written under.
    std::string stackName(const Track& track) const;
};

TrackPlan planTracks(Project& song);

// Every alias in the warnings added since the plan was made becomes the name it stands for.
void unaliasWarnings(Project& song, const TrackPlan& plan);

}  // namespace trell::Logic
