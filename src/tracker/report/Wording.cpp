/*
 * Puts a length in beats into words: whole bars, a fraction of a whole note, or plain beats when
 * neither fits.
 */
#include "tracker/report/Wording.h"

#include <fmt/core.h>

#include "base/Numbers.h"
#include "base/Text.h"
#include "tracker/model/Curve.h"

namespace trell::Tracker {

std::string fmtBeats(double beats) {
    constexpr int shortestNote = 512;
    // Doubling finds the smallest denominator first, so 1.5 beats, 0.375 of a bar, stops at 8 as
    // 3/8 note.
    for (int denominator = 1; denominator <= shortestNote; denominator *= 2) {
        const double notes = beats / 4 * denominator;
        const auto whole = clampToInteger<int64_t>(roundHalfAway(notes));
        if (whole < 1 || !sameBeat(notes, static_cast<double>(whole))) continue;
        return denominator == 1 ? counted(whole, "bar") : fmt::format("{}/{} note", whole, denominator);
    }
    return fmt::format("{:g} beats", beats);
}

}  // namespace trell::Tracker
