/*
 * Holds the rules that sort effect kinds, fit sample rates into range and turn "S" parameters into
 * commands, as functions that keep no state between calls.
 */
#include "formats/module/Module.h"

#include <cmath>

#include "base/Numbers.h"

namespace trell::TrackerSong {

bool isRowKind(std::string_view kind) {
    return kind == "speed" || kind == "tempo" || kind == "tslide" || kind == "jump" || kind == "break" ||
           kind == "loop" || kind == "pdelay";
}

std::pair<int, int> rateTune(int64_t rate) {
    constexpr int64_t lowest = lowestRate;
    constexpr int64_t highest = highestRate;
    constexpr double tunePerOctave = 1536;
    if (rate <= 0) return {lowest, 0};
    const int64_t clamped = std::clamp(rate, lowest, highest);
    if (clamped == rate) return {static_cast<int>(rate), 0};
    // An octave is 12 semitones of 128 steps, hence 1536: a rate of 384000 becomes 192000 with a
    // finetune of 1536, and 500 becomes 1000 with -1536.
    const double tune = std::log2(static_cast<double>(rate) / static_cast<double>(clamped)) * tunePerOctave;
    return {static_cast<int>(clamped), clampToInteger<int>(roundHalfUp(tune))};
}

std::vector<Cmd> sEffect(int p, const SEffectTexts& texts) {
    const int x = (p >> 4) & 15;
    const int y = p & 15;
    switch (x) {
        // The highest digit gives 15 * 17 = 255, one short of the 256 that is full right.
        case 0x8: return {{"pan", y * 17, "", "S8x"}};
        case 0xB: return {{"loop", y, "", "SBx"}};
        case 0xC: return {{"cut", y, "", "SCx"}};
        case 0xD: return {{"delay", y, "", "SDx"}};
        case 0xE: return {{"pdelay", y, "", "SEx"}};
        default: break;
    }
    if (p == 0) return {};
    return {{"todo", p, "", texts[size_t(x)]}};
}

}  // namespace trell::TrackerSong
