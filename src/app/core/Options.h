// The user's conversion options, as the settings store keeps them and the converter takes them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/DAWFormat.h"
#include "pipeline/ConversionOptions.h"

namespace trellan {

using trell::DAWFormat;

struct Options {
    bool preferVST3 = true;
    bool samplerAudio = true;
    bool sampleChords = false;
    bool clipLanesOnTrack = true;
    bool logicExsSampler = false;
    bool logicDrumTracks = false;
    bool liveDrumTracks = false;
    bool chordsBySound = false;
    bool replaceMissing = true;
    bool liveSuiteDevices = false;
    bool writeTodoFile = false;
    bool notifyWhenDone = false;

    bool operator==(const Options&) const = default;

    // The labels of the options that differ from their defaults and matter for the target.
    std::vector<std::string> changed(DAWFormat target) const;

    // Choices are the caller's to add.
    trell::ConversionOptions forConverter() const;
};

// Each option is stored under its own name.
struct OptionKey {
    const char* name;
    bool Options::*member;
};

inline constexpr std::array<OptionKey, 12> optionKeys{{
    {"preferVST3", &Options::preferVST3},
    {"samplerAudio", &Options::samplerAudio},
    {"sampleChords", &Options::sampleChords},
    {"clipLanesOnTrack", &Options::clipLanesOnTrack},
    {"logicExsSampler", &Options::logicExsSampler},
    {"logicDrumTracks", &Options::logicDrumTracks},
    {"liveDrumTracks", &Options::liveDrumTracks},
    {"chordsBySound", &Options::chordsBySound},
    {"replaceMissing", &Options::replaceMissing},
    {"liveSuiteDevices", &Options::liveSuiteDevices},
    {"writeTodoFile", &Options::writeTodoFile},
    {"notifyWhenDone", &Options::notifyWhenDone},
}};

// Where converted songs go.
enum class SaveLocation { nextToOriginal, folder };
constexpr auto rawValues(SaveLocation) { return std::array{"Next to the original", "Chosen folder…"}; }

}  // namespace trellan
