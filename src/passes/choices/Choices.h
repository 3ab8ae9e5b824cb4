// What effect choices and instrument choices have in common.
#pragma once

#include <set>

#include "model/DAWFormat.h"
#include "model/Project.h"
#include "platform/Json.h"

namespace trell {

// The targets that have plans and take choices.
inline constexpr std::array choiceTargets{DAWFormat::logic, DAWFormat::ableton};

// The choice that leaves a device out.
inline constexpr const char* dropChoice = "drop";

// Plans and choices name tracks by position, counted from 1 and depth first. Taken before a pass inserts tracks, the
// numbers stay those of the plan.
class TrackNumbers {
public:
    explicit TrackNumbers(const Project& song);

    // None for a track that was added since.
    std::optional<std::string> idOf(const Track& track) const;

private:
    std::map<Serial, std::string> ids_;
};

// The user's choices. A member of their object that is not an object of texts counts as empty.
class Choices {
public:
    // `rowsMember` names the member that is keyed by the ids of a plan; "devices" is keyed by source. The member may
    // also be the rows of a plan passed back, each naming its "id" and its "chosen" key.
    Choices(const Json& object, std::string_view rowsMember);

    // The choice for the row, else the one for all devices of its source. Empty for no choice.
    std::string choiceFor(const std::optional<std::string>& id, const std::optional<std::string>& source) const;
    bool empty() const { return byID_.empty() && bySource_.empty(); }
    // The ids that are given a choice and are not among `known`, in order.
    std::vector<std::string> idsNotIn(const std::set<std::string>& known) const;

private:
    std::map<std::string, std::string> byID_;
    std::map<std::string, std::string> bySource_;
};

// Tells the user that choices were given of which nothing is applied: to a target that takes none, or in a form that
// names none. `kind` is "effect" or "instrument".
void noteUnreadChoices(Project& song, DAWFormat target, const Json& object, const Choices& chosen,
                       std::string_view kind, std::string_view rowsMember);

// Tells the user that choices were given for rows that the song does not have, such as an effect id of another
// song's plan. `row` names such a row: "effect" or "track".
void noteUnknownRows(Project& song, const Choices& chosen, const std::set<std::string>& known, std::string_view kind,
                     std::string_view row);

// Takes the plug-in out of the chain, and the channel's lanes that drive it.
void removePlugin(Channel& channel, const PluginPtr& plugin);

// Puts a device that the user dropped on the to-do list.
void reportDropped(Project& song, const std::string& track, const Plugin& plugin);

}  // namespace trell
