/*
 * Reads the user's device choices from JSON and answers which one applies to a plan row or to a
 * device's source. Both supported forms, an object of texts and the rows of a plan, end up in the
 * same map by id, next to a second map by source. The other functions warn about choices that
 * cannot be applied and carry out a drop.
 */
#include "passes/choices/Choices.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"

namespace trell {
namespace {

std::map<std::string, std::string> textsOf(const Json& object) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, member] : object.members()) {
        const auto text = member.text();
        // One member that is no text discards those already read: {"1": "drop", "2": 5} gives an
        // empty map, not a choice for "1".
        if (!text) return {};
        texts[key] = *text;
    }
    return texts;
}

// The "chosen" key of each row of a plan.
std::map<std::string, std::string> chosenOf(const Json& rows) {
    std::map<std::string, std::string> texts;
    for (const Json& row : rows.elements()) {
        if (!row.isObject()) continue;
        const auto id = row["id"].text();
        const auto chosen = row["chosen"].text();
        // Unlike in textsOf, a row without both texts is passed over and the others still count.
        // When an id comes twice, the later row wins.
        if (id && chosen) texts[*id] = *chosen;
    }
    return texts;
}

std::map<std::string, std::string> rowsOf(const Json& member) {
    return member.isArray() ? chosenOf(member) : textsOf(member);
}

}  // namespace

TrackNumbers::TrackNumbers(const Project& song) {
    int64_t number = 0;
    for (const TrackPtr& track : song.allTracks()) ids_[track->serial()] = std::to_string(++number);
}

std::optional<std::string> TrackNumbers::idOf(const Track& track) const {
    const std::string* id = findValue(ids_, track.serial());
    return id ? std::optional(*id) : std::nullopt;
}

Choices::Choices(const Json& object, std::string_view rowsMember)
    : byID_(rowsOf(object[rowsMember])), bySource_(textsOf(object["devices"])) {}

std::string Choices::choiceFor(const std::optional<std::string>& id, const std::optional<std::string>& source) const {
    const std::string* own = id ? findValue(byID_, *id) : nullptr;
    // An empty choice for the row counts as none, so the one for its source applies: "" for id "3"
    // and "drop" for its source give "drop".
    if (own && !own->empty()) return *own;
    const std::string* shared = source ? findValue(bySource_, *source) : nullptr;
    return shared ? *shared : "";
}

std::vector<std::string> Choices::idsNotIn(const std::set<std::string>& known) const {
    std::vector<std::string> ids;
    for (const auto& [id, choice] : byID_) {
        // The ids come in text order, so "10" is listed before "2".
        if (!choice.empty() && !known.contains(id)) ids.push_back(id);
    }
    return ids;
}

void noteUnknownRows(Project& song, const Choices& chosen, const std::set<std::string>& known, std::string_view kind,
                     std::string_view row) {
    const std::vector<std::string> unknown = chosen.idsNotIn(known);
    if (unknown.empty()) return;
    const bool one = unknown.size() == 1;
    song.warnings.push_back(fmt::format("the {} choices name {} {}, which the song does not have: {} not applied", kind,
                                        one ? row : std::string(row) + "s", join(unknown, ", "),
                                        one ? "that choice is" : "those choices are"));
}

void noteUnreadChoices(Project& song, DAWFormat target, const Json& object, const Choices& chosen,
                       std::string_view kind, std::string_view rowsMember) {
    if (!object.isObject() || object.members().empty()) return;
    // Tested before emptiness, so a target without choices gets this one warning whether or not
    // the choices could be read.
    if (!contains(choiceTargets, target)) {
        song.warnings.push_back(
            fmt::format("{} choices are taken by Logic projects and Live sets only; none is applied to "
                        "a {}",
                        kind, displayName(target)));
    } else if (chosen.empty()) {
        song.warnings.push_back(fmt::format(
            "the {0} choices name no {0}, so none is applied: they are \"{1}\" (plan ids to choice keys) and "
            "\"devices\" (source keys to choice keys), or a plan's \"{1}\" with a \"chosen\" key in each",
            kind, rowsMember));
    }
}

void removePlugin(Channel& channel, const PluginPtr& plugin) {
    // The lanes go first: `plugin` may refer to an element of channel.plugins, and erasing that
    // element would change or end what the reference names.
    std::erase_if(channel.automation, [&](const AutomationPtr& lane) { return lane->target.plugin.lock() == plugin; });
    // The copy keeps the comparison steady, since erase_if moves later elements over the removed
    // one, which `plugin` itself may be.
    std::erase_if(channel.plugins, [removed = plugin](const PluginPtr& each) { return each == removed; });
}

void reportDropped(Project& song, const std::string& track, const Plugin& plugin) {
    Todo::plugin(song, track, plugin, "left out by your choice when converting");
}

}  // namespace trell
