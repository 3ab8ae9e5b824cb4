#include "model/SongKey.h"

#include <fmt/core.h>

#include <array>
#include <cctype>

#include "base/Text.h"

namespace trell {
namespace {

constexpr int widest = 7;
// The tonics from seven flats to seven sharps.
constexpr std::array<std::string_view, 2 * widest + 1> majors{"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                                              "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
constexpr std::array<std::string_view, 2 * widest + 1> minors{"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                                              "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
// A minor key has three flats more than the major key of its tonic.
constexpr int minorFromMajor = -3;

}  // namespace

std::optional<KeySignature> keySignature(std::string_view key) {
    // A tonic's place on the circle of fifths from C: its letter's, 7 more for each sharp, 7 fewer for each flat.
    constexpr std::string_view letters = "FCGDAEB";
    const std::string text = trimmed(std::string(key), " \t");
    const size_t space = text.find(' ');
    if (text.empty() || space == std::string::npos) return std::nullopt;
    const std::string tonic = text.substr(0, space), mode = lowerASCII(trimmed(text.substr(space), " \t"));
    const size_t letter = letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(tonic[0]))));
    if (letter == std::string_view::npos || (mode != "major" && mode != "minor")) return std::nullopt;
    int64_t fifths = static_cast<int64_t>(letter) - 1;
    for (const char accidental : tonic.substr(1)) {
        if (accidental != '#' && accidental != 'b') return std::nullopt;
        fifths += accidental == '#' ? 7 : -7;
    }
    const bool minor = mode == "minor";
    if (minor) fifths += minorFromMajor;
    if (fifths < -widest || fifths > widest) return std::nullopt;
    return KeySignature{static_cast<int>(fifths), minor};
}

std::optional<std::string> keyName(KeySignature signature) {
    if (signature.fifths < -widest || signature.fifths > widest) return std::nullopt;
    const auto index = static_cast<size_t>(signature.fifths + widest);
    return fmt::format("{} {}", signature.minor ? minors[index] : majors[index], signature.minor ? "minor" : "major");
}

}  // namespace trell
