// Logic's colour numbers.
#pragma once

#include "model/Clip.h"
#include "model/Palettes.h"

namespace trell::LogicRead {

// Logic numbers its 96 colours from 1; any other number is no colour.
inline Color paletteColour(int64_t index) {
    if (index < 1 || index > std::ssize(Colours::logic)) return std::nullopt;
    return std::string(Colours::logic[index - 1]);
}

}  // namespace trell::LogicRead
