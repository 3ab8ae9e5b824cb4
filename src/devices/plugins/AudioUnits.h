// The Audio Units of this computer: those that the component bundles in the plug-in folders declare.
#pragma once

#include <vector>

#include "base/Bytes.h"
#include "devices/plugins/AUIdentifier.h"

namespace trell::PluginCheck {

struct AU : AUIdentifier {
    std::string name;    // without the maker
    std::string vendor;  // may be empty
    bool v3 = false;

    bool operator==(const AU&) const = default;
};

struct AUNames {
    std::string name;
    std::string vendor;
};

// One maker's units of a type.
std::vector<AU> installed(std::string_view type, std::string_view manufacturer);
// Every maker's, without those of version 3.
std::vector<AU> installedAll(std::string_view type);

// The full name and the maker of a third-party unit whose name starts with `shortName`.
std::optional<AUNames> auNames(const AUIdentifier& id, std::string_view shortName);

// A property list that loads the unit at its default settings.
Bytes freshState(const AU& unit);

}  // namespace trell::PluginCheck
