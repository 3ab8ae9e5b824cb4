// A channel whose every mix field differs from a new channel's, for tests of the copies that play as it does.
#pragma once

#include <string_view>

#include "model/Project.h"

namespace trell {

enum class Heard { throughItsOutput, throughItsSendsAlone };

// Gives `track` a level, pan, mute, solo, width and a send to a new return track that no new channel has, and
// an output to a new group or, for one heard through its sends alone, none. The new tracks join `song`.
Channel& giveEveryMixField(Project& song, Track& track, Heard heard = Heard::throughItsOutput);

// A channel's mix as it stood, for a source that its copy's maker changes afterwards.
struct Mix {
    double volume, pan;
    bool mute, solo;
    int audioChannels;
    std::vector<Send> sends;
    TrackPtr output;
    bool sendsOnly;
};
Mix mixOf(const Channel& channel);

// Expects `copy` to hold each field of `source`, but those the caller names as set otherwise.
struct SetOtherwise {
    bool pan = false;
    bool audioChannels = false;
    bool output = false;
};
void expectMixLike(const Channel& copy, const Mix& source, std::string_view who, SetOtherwise otherwise = {});

}  // namespace trell
