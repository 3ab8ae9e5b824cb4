// The three four-character codes that name an Audio Unit.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trell {

namespace AUType {
inline constexpr std::string_view instrument = "aumu";
inline constexpr std::string_view effect = "aufx";
inline constexpr std::string_view musicEffect = "aumf";
inline constexpr std::string_view midiEffect = "aumi";
}  // namespace AUType

namespace AUMaker {
inline constexpr std::string_view apple = "appl";
inline constexpr std::string_view waves = "ksWV";
}  // namespace AUMaker

struct AUIdentifier {
    std::string type;
    std::string subtype;
    std::string manufacturer;

    // From "aumu:samp:appl". There must be three pieces, of any length.
    static std::optional<AUIdentifier> parse(std::string_view text);
    std::string text() const;

    // Whether each code is four bytes long.
    bool isWellFormed() const;

    auto operator<=>(const AUIdentifier&) const = default;
};

namespace PluginCheck {

// The first four bytes of the text, padded with spaces, as a big-endian number.
uint32_t fourCC(std::string_view text);
// The four bytes of a code, read as Mac OS Roman.
std::string string(uint32_t code);

}  // namespace PluginCheck

}  // namespace trell
