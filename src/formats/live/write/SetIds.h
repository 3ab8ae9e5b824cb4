// The ids that a set's elements take: those of targets, which the whole set shares, and those of tracks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/live/format/Values.h"
#include "formats/live/write/Parameters.h"

namespace trell::AbletonWriter {

// Whether an element of the name is a target, whose id the whole set numbers and envelopes and mappings point at.
// Every target's name ends in "Target" or "Pointee", or begins "ControllerTargets.": most names are passed by their
// last letter, inline, as walks over whole devices ask of every element.
inline bool isTarget(std::string_view name) {
    if (name.empty() || (name.back() != 't' && name.back() != 'e' && name.front() != 'C')) return false;
    return name == "AutomationTarget" || name == "ModulationTarget" || name == "Pointee" ||
           name.ends_with("ModulationTarget") || name.starts_with(LiveFormat::controllerTargetPrefix);
}

// Where the targets of a subtree that the set copies many times lie, and the references to them within it: a copy
// then takes its fresh ids in one pass that goes down only where they are, comparing no names.
class IdLayout {
public:
    // The subtree as every copy of it is made, before its ids are renewed.
    explicit IdLayout(XmlElement original);

private:
    friend class SetIds;
    struct Step {
        uint32_t element;  // by its place in a walk of the subtree, the subtree's top first
        uint32_t target;   // by its place among the subtree's targets: the target itself, or the one referred to
        bool reference;
    };
    std::vector<Step> steps_;      // by element
    std::vector<uint32_t> sizes_;  // of each element's subtree, itself included, by its place in the walk
    int64_t targets_ = 0;
};

class SetIds {
public:
    // From the first target id that the template leaves free.
    explicit SetIds(int64_t firstFreeTarget) : nextTarget_(firstFreeTarget) {}

    // Gives each target of the subtree a fresh id, and each reference to one of them within it the same.
    void renew(XmlElement subtree);
    // The same for a copy of the subtree that `layout` was made from, as it was then.
    void renew(XmlElement copy, const IdLayout& layout);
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
