/*
 * Converts a transposition and its window of keys between the neutral parameters and Live, Logic
 * and Reason. The window is a lowest key and a range above it, so its top is their sum. Live
 * stores all three values. Logic's Transposer gets the pitch alone, with a note if the window cuts
 * off keys, and Reason's Note Tool gets the pitch split in two and the window as a filter.
 */
#include "devices/stock/notes/Pitch.h"

#include <fmt/format.h>

namespace trell::StockFX {
namespace {

constexpr int highestKey = 127, octave = 12;

namespace Slot {
constexpr size_t transpose = 0, scale = 4, firstScaleKey = 5;
}
constexpr int chromaticScale = 3;

// Each is stored with its reach added.
constexpr int noteToolSemitones = 24, noteToolOctaves = 3;

// The scale is plain when all twelve key slots are 1 and the scale number is the chromatic one.
// Either alone is not enough.
bool hasPlainScale(const LogicSource& logic) {
    for (size_t key = 0; key < octave; ++key) {
        if (whole(logic[Slot::firstScaleKey + key]) != 1) return false;
    }
    return whole(logic[Slot::scale]) == chromaticScale;
}

}  // namespace

Readings pitchFromLive(const LiveSource& live) {
    const double lowest = live.value("Lowest", 0);
    const double range = live.value("Range", highestKey);
    if (whole(live.value("UseCurrentScale", 0)) != 0 || live.differs("PitchScaleDegrees", 0, 1e-9)) {
        live.warn("Pitch in scale degrees (Use Current Scale) not converted: read as semitones");
    }
    // The mode matters only when the window leaves keys out, so a full window from 0 with range
    // 127 gives no warning.
    if (whole(live.value("RangeMode", 0)) != 0 && (lowest > 0 || range < highestKey)) {
        live.warn("Pitch range mode other than dropping the notes outside not converted");
    }
    return {{"pitch", live.value("Pitch", 0)}, {"lowest", lowest}, {"range", range}};
}

LiveValues pitchLiveValues(const ParamView& p, LiveTarget& live) {
    return {
        {"Pitch", whole(live.clamp(p["pitch"], -128, 128, "pitch"))},
        {"PitchScaleDegrees", 0},
        {"Lowest", whole(live.clamp(p["lowest"], 0, highestKey, "lowest key"))},
        {"Range", whole(live.clamp(p["range"], 0, highestKey, "key range"))},
        {"RangeMode", 0},
        {"UseCurrentScale", false},
    };
}

Params transposerFromLogic(const LogicSource& logic) {
    if (!hasPlainScale(logic)) logic.warn("Transposer scale not converted: read as the transpose only");
    return {{"pitch", whole(logic[Slot::transpose])}, {"lowest", 0}, {"range", highestKey}};
}

void transposerLogicParams(const ParamView& p, LogicTarget& logic) {
    logic[Slot::transpose] = whole(logic.clamp(p["pitch"], -24, 24, "transpose"));
    const double lowest = finiteOr(p["lowest"], 0);
    // A window from 0 with range 127 reaches the highest key and passes. One from 0 with range 60
    // leaves keys out and is noted.
    if (lowest > 0 || lowest + finiteOr(p["range"], 0) < highestKey) {
        logic.approximated("the key range (Transposer transposes every key)");
    }
}

ReasonValues reasonNoteToolProps(const Stock& stock, const Warn& warn) {
    // The lookup below throws on a missing key, so newStock has to supply all three settings.
    const Params params = newStock("pitch", {}, stock.params).params;
    const auto setting = [&](const char* key) {
        return clampToInteger(roundHalfUp(params.at(key)), -largestWhole, largestWhole);
    };

    const int wanted = setting("pitch");
    // Division drops the fraction towards 0, so both parts share a sign: 30 becomes 2 octaves and
    // 6 semitones. Octaves stop at 3 and the semitones take up the rest: 50 becomes 3 octaves and
    // 14, while 70 reaches only 36 + 24 = 60 and gives a warning.
    const int octaves = std::clamp(wanted / octave, -noteToolOctaves, noteToolOctaves);
    const int semitones = std::clamp(wanted - octave * octaves, -noteToolSemitones, noteToolSemitones);
    if (const int written = octave * octaves + semitones; written != wanted) {
        warn(fmt::format("transpose {:+} semitones is beyond the Note Tool's ±60: written as {:+}", wanted, written));
    }

    const int low = setting("lowest");
    const int high = low + setting("range");
    // Judged before the keys are clamped for writing, so a top above 127 doesn't turn the filter
    // on by itself.
    const bool filters = low > 0 || high < highestKey;
    if (filters)
        warn("key range written as the Note Tool's pitch filter on the incoming notes (not checked against Live)");
    // Both offsets are stored from 0 upwards: a transpose of 30 is written as 6 + 24 = 30 and 2 +
    // 3 = 5, and no transpose as 24 and 3.
    return {
        {"Pitch Adjust On", 1},
        {"Pitch Offset", semitones + noteToolSemitones},
        {"Octave Adjust On", 1},
        {"Octave Offset", octaves + noteToolOctaves},
        {"Filter by Pitch", flag(filters)},
        {"Low Key", std::clamp(low, 0, highestKey)},
        {"High Key", std::clamp(high, 0, highestKey)},
    };
}

}  // namespace trell::StockFX
