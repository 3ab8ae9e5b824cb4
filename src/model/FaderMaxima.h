// How far each application's mixer faders go.
#pragma once

#include "model/DAWFormat.h"

namespace trell {

// A linear gain. None for a format without faders.
constexpr std::optional<double> faderMax(DAWFormat format) {
    switch (format) {
        case DAWFormat::logic: return 1.9952623149688795;  // +6 dB
        case DAWFormat::ableton: return 1.99526238;        // the same in single precision
        case DAWFormat::dawproject: return 2.0;
        case DAWFormat::reason: return 2.5287844964389956;  // +8.06 dB
        default: return std::nullopt;
    }
}

}  // namespace trell
