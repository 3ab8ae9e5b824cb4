// The ids that a set's elements take: those of targets, which the whole set shares, and those of tracks.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/live/write/Parameters.h"

namespace trell::AbletonWriter {

// Whether an element of the name is a target, whose id the whole set numbers and envelopes and mappings point at.
bool isTarget(std::string_view elementName);

class SetIds {
public:
    // From the first target id that the template leaves free.
    explicit SetIds(int64_t firstFreeTarget) : nextTarget_(firstFreeTarget) {}

    // Gives each target of the subtree a fresh id, and each reference to one of them within it the same.
    void renew(XmlElement subtree);
    // A maker of parameters that take the next free target ids.
    ParameterMaker maker() { return {nextTarget_}; }
    int64_t nextTarget() const { return nextTarget_; }

    // The next track's id: tracks are numbered from 1 in the order they are written.
    int newTrack() { return ++lastTrack_; }

private:
    int64_t nextTarget_;
    int lastTrack_ = 0;
};

}  // namespace trell::AbletonWriter
