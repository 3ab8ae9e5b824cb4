/*
 * Converts gains to fader values and back through one short table of exceptions, searched by
 * stored value on the way to a gain and by tenths of a decibel on the way back; other levels
 * follow the square law.
 */
#include "model/LogicTaper.h"

#include "base/Collections.h"
#include "base/Numbers.h"
#include "model/Curves.h"

namespace trell::LogicTaper {
namespace {

// By tenths of a decibel.
constexpr std::pair<int, uint32_t> fixedEntries[] = {
    {-1440, 0}, {-180, 0x1FEEE665}, {-60, 0x3FC78F3C}, {static_cast<int>(topDB * 10), fullScale}};

}  // namespace

double gain(double fader) {
    if (!(fader > 0)) return 0;
    const double stored = roundHalfEven(fader * fixedPointOne);
    for (const auto& [tenths, entry] : fixedEntries) {
        if (entry != 0 && entry == stored) return gainFromDB(tenths / 10.0);
    }
    return gainFromFader(fader);
}

uint32_t fixed(double gain) {
    const double decibels = dbFromGain(gain);
    if (decibels >= topDB) return fullScale;
    if (decibels <= silentDB) return 0;
    const auto bySquareLaw = clampToInteger<uint32_t>(roundHalfEven(std::sqrt(gain) * unity), 0, fullScale);

    // A level a hair below a tenth of a decibel is meant as that tenth.
    constexpr double hair = 0.0002;
    const int tenths = toInteger(roundHalfEven(decibels * 10));
    // A gain of 0.25 is about -6.02 dB, too far from -6 dB for its entry, and becomes half of
    // `unity`.
    if (std::abs(decibels * 10 - tenths) >= hair) return bySquareLaw;
    // The larger value lifts a level just below a tenth to that tenth's entry.
    return lookUp(fixedEntries, tenths).value_or(std::max(bySquareLaw, tableEntry(tenths)));
}

uint32_t tableEntry(int tenths) {
    if (const auto entry = lookUp(fixedEntries, tenths)) return *entry;
    return clampToInteger<uint32_t>(std::sqrt(gainFromDB(tenths * 0.1)) * unity);
}

}  // namespace trell::LogicTaper
