// What a built-in effect can become in Logic or Live, and how well each candidate matches it.
// A key is "live." and a device class, "logic." and a plug-in's identifier, or `drop`.
#pragma once

#include "passes/choices/Choices.h"
#include "passes/choices/FXDocument.h"

namespace trell::FXMap {

inline constexpr auto apps = choiceTargets;
inline constexpr const char* drop = dropChoice;

std::string label(std::string_view key);

bool isDeviceKey(std::string_view key);
// A Live Suite device where Live Suite is not installed.
bool needsMissingSuite(std::string_view key);
// Empty for an effect that is neither Live's nor Logic's.
std::string sourceKey(const Stock& stock);

// A function that two devices share.
struct Role {
    Tier tier = Tier::unknown;
    std::string function;
    std::string note;  // on the target device

    bool operator==(const Role&) const = default;
};

// The best one.
Role match(std::string_view source, std::string_view target);
// All of them, by tier and then by name.
std::vector<Role> shared(std::string_view source, std::string_view target);

// The device that the translation of the effect's kind writes.
std::string translatedKey(Stock stock, DAWFormat target);
// The device that is written when nothing is chosen: the translated one, unless that is not rated against the source
// and another device of the kind is.
std::string defaultKey(const Stock& stock, DAWFormat target);
// The default, then the other devices of the kind, best match first.
std::vector<std::string> targets(const Stock& stock, DAWFormat target);

struct Effect {
    std::optional<std::string> id;  // "2.3" or "master.1"; none on a track that the plan did not have
    std::string track;
    PluginPtr plugin;  // has a stock
};

// The built-in effects at the top level of each chain, the master's last.
std::vector<Effect> effects(const Project& song, const TrackNumbers& numbers);

// `choices` is {"effects": {id: key}, "devices": {source key: key}}. One that does not fit its effect gives a warning.
void apply(Project& song, DAWFormat target, const Json& choices, const TrackNumbers& numbers);

}  // namespace trell::FXMap
