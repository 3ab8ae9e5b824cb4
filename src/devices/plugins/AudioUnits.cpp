/*
 * Turns the components that bundles declare into units with four-character codes, and filters them
 * by type, maker and version. The public lookups build on unitsOfType, which puts the list
 * together anew on each call. Types and makers are compared as numbers through fourCC, so that a
 * short code equals its padded form.
 */
#include "devices/plugins/AudioUnits.h"

#include "base/Text.h"
#include "devices/plugins/Bundles.h"
#include "files/PropertyListText.h"

namespace trell::PluginCheck {
namespace {

constexpr int64_t version3Flag = 4;

// A bundle may declare a code with more or fewer than four characters.
std::string registeredCode(const std::string& declared) {
    // Counts characters, not bytes, so a code with an accented letter is kept as it is. "ab" comes
    // back with two spaces added, and "abcde" as "abcd".
    return decodeUTF8(declared).size() == 4 ? declared : string(fourCC(declared));
}

std::vector<AU> unitsOfType(std::string_view type) {
    std::vector<AU> units;
    for (const VST3Twins::Component& component : VST3Twins::auComponents()) {
        const AUIdentifier& id = component.id;
        if (fourCC(id.type) != fourCC(type)) continue;
        units.push_back({{registeredCode(id.type), registeredCode(id.subtype), registeredCode(id.manufacturer)},
                         component.nameWithoutVendor(),
                         component.vendor,
                         (component.flags & version3Flag) != 0});
    }
    return units;
}

}  // namespace

std::vector<AU> installed(std::string_view type, std::string_view manufacturer) {
    std::vector<AU> units = unitsOfType(type);
    std::erase_if(units, [&](const AU& unit) { return fourCC(unit.manufacturer) != fourCC(manufacturer); });
    return units;
}

std::vector<AU> installedAll(std::string_view type) {
    std::vector<AU> units = unitsOfType(type);
    // Only this lookup drops version 3 units. installed leaves them in, with v3 set for the caller
    // to test.
    std::erase_if(units, [](const AU& unit) { return unit.v3; });
    return units;
}

std::optional<AUNames> auNames(const AUIdentifier& id, std::string_view shortName) {
    if (id.manufacturer == AUMaker::apple) return std::nullopt;
    for (const AU& unit : installed(id.type, id.manufacturer)) {
        // The first match wins, and an empty shortName fits any name.
        if (!unit.v3 && unit.subtype == id.subtype && unit.name.starts_with(shortName))
            return AUNames{unit.name, unit.vendor};
    }
    return std::nullopt;
}

Bytes freshState(const AU& unit) {
    // Holds only what identifies the unit, with the codes as numbers, and no parameter values.
    return toBytes(PropertyListText::document(PropertyList::Dictionary{
        {"manufacturer", fourCC(unit.manufacturer)},
        {"name", unit.name},
        {"subtype", fourCC(unit.subtype)},
        {"type", fourCC(unit.type)},
        {"version", 0},
    }));
}

}  // namespace trell::PluginCheck
