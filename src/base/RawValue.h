// Enumerations whose cases have a text value, as files and reports spell them.
//
// An enumeration takes part by declaring, beside itself, its texts in the order of its cases:
//     constexpr auto rawValues(SendMode) { return std::array{"pre", "post", "post_pan"}; }
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace trell {

template <class Enum>
concept HasRawValues = requires(Enum value) {
    rawValues(value);
};

template <HasRawValues Enum>
std::string rawValue(Enum value) {
    return rawValues(value).at(static_cast<size_t>(value));
}

template <HasRawValues Enum>
constexpr auto allCases() {
    std::array<Enum, rawValues(Enum{}).size()> cases{};
    for (size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<Enum>(i);
    return cases;
}

template <HasRawValues Enum>
constexpr std::optional<Enum> fromRawValue(std::string_view text) {
    for (const Enum value : allCases<Enum>()) {
        if (rawValues(value)[static_cast<size_t>(value)] == text) return value;
    }
    return std::nullopt;
}

}  // namespace trell
