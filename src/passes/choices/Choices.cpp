#include "passes/choices/Choices.h"

#include "base/Collections.h"

namespace trell {
namespace {

std::map<std::string, std::string> textsOf(const Json& object) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, member] : object.members()) {
        const auto text = member.text();
        if (!text) return {};
        texts[key] = *text;
    }
    return texts;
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
    : byID_(textsOf(object[rowsMember])), bySource_(textsOf(object["devices"])) {}

std::string Choices::choiceFor(const std::optional<std::string>& id, const std::optional<std::string>& source) const {
    const std::string* own = id ? findValue(byID_, *id) : nullptr;
    if (own && !own->empty()) return *own;
    const std::string* shared = source ? findValue(bySource_, *source) : nullptr;
    return shared ? *shared : "";
}

void removePlugin(Channel& channel, const PluginPtr& plugin) {
    std::erase_if(channel.automation, [&](const AutomationPtr& lane) { return lane->target.plugin.lock() == plugin; });
    std::erase_if(channel.plugins, [removed = plugin](const PluginPtr& each) { return each == removed; });
}

void reportDropped(Project& song, const std::string& track, const Plugin& plugin) {
    Todo::plugin(song, track, plugin, "left out by your choice when converting");
}

}  // namespace trell
