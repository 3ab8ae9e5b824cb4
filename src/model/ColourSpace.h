// Colours as text and as numbers, and how different two of them look.
#pragma once

#include <optional>
#include <string>

namespace trell::Colours {

struct RGB {
    int red, green, blue;  // 0 to 255
};

// CIELAB, with the D65 white point.
struct Lab {
    double lightness, a, b;

    double chroma() const;
    // Degrees, from 0 up to 360.
    double hue() const;
};

// Six or eight hexadecimal digits, with or without "#". The last two of eight are ignored.
std::optional<RGB> parseHex(const std::optional<std::string>& text);
// "#" and six lower-case digits.
std::optional<std::string> norm(const std::optional<std::string>& text);

Lab lab(RGB colour);
// Degrees, the short way round.
double hueDistance(const Lab& first, const Lab& second);
// CIEDE2000 with kL = 2: a palette should keep a colour's hue before its lightness.
double deltaE(const Lab& first, const Lab& second);

}  // namespace trell::Colours
