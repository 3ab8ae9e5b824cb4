// The strips that Logic builds into every project of the generation the writer writes, besides those of its tracks,
// stacks and the master, as the projects Logic saved hold them: the audio interface's first two mono inputs and
// outputs, its first stereo input, and the buses. The seed holds them in this order, and the numbering of buses
// depends on them: a send names its bus after the mono outputs, a strip's output after half of them (the stereo
// outputs), and an Aux's input after half the mono inputs (the stereo inputs).
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "formats/logic/format/Records.h"

namespace trell::Logic::BuiltStrips {

struct Strip {
    uint8_t kind;
    uint16_t number;        // from 0 within its kind
    std::string_view name;  // the bytes of the strip's name field, as Logic writes them
    uint8_t channels;
    uint8_t output, input;  // the strip's output and input selections
};

inline constexpr uint8_t stereoInput = 0x49;
inline constexpr uint8_t noOutput = 0xFF;

inline constexpr Strip inputs[] = {{StripKind::input, 0, " Input 1", 1, noOutput, 0},
                                   {StripKind::input, 1, " Input 2", 1, noOutput, 1}};
// The first two outputs' names begin with the byte A5.
inline constexpr Strip outputs[] = {{StripKind::output, 0, "\xA5Output 1", 1, 0, 0},
                                    {StripKind::output, 1, "\xA5Output 2", 1, 0, 0}};
inline constexpr Strip stereoInputs[] = {{stereoInput, 0, " Input 1-2", 2, noOutput, 0}};
inline constexpr int64_t buses = 256;

inline constexpr int64_t outputCount = std::ssize(outputs);
inline constexpr int64_t inputCount = std::ssize(inputs);

}  // namespace trell::Logic::BuiltStrips
