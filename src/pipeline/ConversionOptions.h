// What the user can choose about a conversion.
#pragma once

#include "base/RawValue.h"
#include "platform/Json.h"

namespace trell {

// The application that a DAWproject is meant for.
enum class ConversionTarget { bitwig, kestel };
constexpr auto rawValues(ConversionTarget) { return std::array{"bitwig", "kestel"}; }

struct ConversionOptions {
    // DAWproject output
    bool preferVST3 = true;
    bool samplerAudio = true;
    bool clipLanesOnTrack = true;

    // Logic output
    std::string logicSampler = "quick";  // or "exs"
    bool logicDrumTracks = false;

    // Live output
    bool liveDrumTracks = false;

    // The objects of the choice files. Empty for no choices.
    Json fxChoices;
    Json instChoices;

    bool sampleChords = false;
    bool chordsBySound = false;
    bool replaceMissing = true;  // a missing Audio Unit by an installed version of it

    // Whether the result holds the to-do list: its rows, its text and the warnings that it tells. A caller that shows
    // and saves none of them is spared making them; the song's own to-do entries are made either way.
    bool todoList = true;

    static ConversionOptions defaultsFor(ConversionTarget target) {
        const bool bitwig = target == ConversionTarget::bitwig;
        return {.preferVST3 = bitwig, .samplerAudio = bitwig, .clipLanesOnTrack = bitwig};
    }
};

}  // namespace trell
