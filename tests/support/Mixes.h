// A channel whose every mix field differs from a new channel's, for tests of the copies that play as it does.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "model/Project.h"

namespace trell {

// One field of `Channel`: where it lies, whether it is of the mix that `mixLike` takes, and how to copy and compare
// it. A test holds the list against the bytes that a new channel's construction sets, so a field added to `Channel`
// fails until it is listed here, in the mix or out of it.
struct ChannelField {
    std::string_view name;
    size_t offset;
    size_t size;
    bool mix;
    std::function<void(Channel& to, const Channel& from)> copy;
    std::function<bool(const Channel&, const Channel&)> same;
};
const std::vector<ChannelField>& channelFields();

enum class Heard { throughItsOutput, throughItsSendsAlone };

// Gives `track` a level, pan, mute, solo, width and a send to a new return track that no new channel has, and
// an output to a new group or, for one heard through its sends alone, none. The new tracks join `song`.
Channel& giveEveryMixField(Project& song, Track& track, Heard heard = Heard::throughItsOutput);

// A channel's mix as it stood, for a source that its copy's maker changes afterwards: each field of the mix copied
// field by field, not by `mixLike`.
struct Mix {
    std::shared_ptr<const Channel> channel;
};
Mix mixOf(const Channel& channel);

// Expects `copy` to hold each field of `source`'s mix, but those the caller names as set otherwise.
struct SetOtherwise {
    bool pan = false;
    bool audioChannels = false;
    bool output = false;  // and with it whether the channel is heard through its sends alone
};
void expectMixLike(const Channel& copy, const Mix& source, std::string_view who, SetOtherwise otherwise = {});

}  // namespace trell
