// A song's key as text ("F# minor") and as a key signature, which MIDI files and Logic projects hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trell {

struct KeySignature {
    int fifths;  // sharps above 0, flats below, from -7 to 7
    bool minor;

    bool operator==(const KeySignature&) const = default;
};

// Of a major or minor key whose tonic is a letter and sharps or flats ("Bb major", "g# minor"); none for another mode,
// or a tonic further round the circle of fifths than seven sharps or flats.
std::optional<KeySignature> keySignature(std::string_view key);

// "F# minor"; none outside seven sharps or flats.
std::optional<std::string> keyName(KeySignature signature);

}  // namespace trell
