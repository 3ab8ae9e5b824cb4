/*
 * Turns numbers from project files into names, gains, tick counts and volumes on a 0 to 100 scale
 * by looking them up in constant tables. Nothing changes between calls: the tables are built at
 * compile time or on first use and then only read. Input outside a table is clamped, wrapped or
 * given a fallback inside each lookup. The two instrument scales can be chained, since
 * earlyInstrumentVolume gives a value on the scale that instrumentVolume takes.
 */
#include "formats/polyend/format/Tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "base/Numbers.h"

namespace trell::PolyendReader {
namespace {

// The value that a staircase gives: the first output at the first threshold, one more at each later one.
int staircase(int value, int firstOutput, std::span<const int> thresholds) {
    if (value <= 0) return 0;
    // upper_bound counts the thresholds at or below the value, so a value equal to a threshold
    // already takes its step. With thresholds 1, 2, 4, 6 and a first output of 39, the value 5
    // passes three and gives 39 + 3 - 1 = 41. Both lists start at 1, so a positive value passes at
    // least one.
    const auto passed = std::upper_bound(thresholds.begin(), thresholds.end(), value) - thresholds.begin();
    return firstOutput + static_cast<int>(passed) - 1;
}

double roundedTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return roundHalfAway(value * scale) / scale;
}

}  // namespace

std::optional<std::string> effectName(int effect) {
    // The index is the effect number: 46 entries run from Effect::none to Effect::last, and a name
    // inserted in the middle would shift those after it.
    static constexpr std::array<const char*, 46> names{"none",
                                                       "off",
                                                       "micromove",
                                                       "roll",
                                                       "chance",
                                                       "random note",
                                                       "random instrument",
                                                       "random volume",
                                                       "MIDI CC A",
                                                       "MIDI CC B",
                                                       "MIDI CC C",
                                                       "MIDI CC D",
                                                       "MIDI CC E",
                                                       "break pattern",
                                                       "MIDI chord",
                                                       "tempo",
                                                       "random value",
                                                       "swing",
                                                       "volume",
                                                       "glide",
                                                       "gate length",
                                                       "arpeggio",
                                                       "position",
                                                       "volume LFO",
                                                       "panning LFO",
                                                       "sample slice",
                                                       "reverse",
                                                       "low-pass filter",
                                                       "high-pass filter",
                                                       "band-pass filter",
                                                       "delay send",
                                                       "panning",
                                                       "reverb send",
                                                       "finetune LFO",
                                                       "microtuning",
                                                       "filter LFO",
                                                       "position LFO",
                                                       "MIDI CC F",
                                                       "overdrive",
                                                       "bit depth",
                                                       "tune",
                                                       "slide up",
                                                       "slide down",
                                                       "amp envelope",
                                                       "filter envelope",
                                                       "granular length"};
    if (effect < 0 || effect >= std::ssize(names)) return std::nullopt;
    return names[effect];
}

const std::set<int>& ccFx() {
    // The numbers are not one run: CC A to E are 8 to 12, but F is 37, so a range test would miss
    // it.
    static const std::set<int> effects{8, 9, 10, 11, 12, 37};
    return effects;
}

const std::set<int>& midiQuiet() {
    // Differs from sampleQuiet only by 34, microtuning.
    static const std::set<int> effects{0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 20, 21, 34};
    return effects;
}

const std::set<int>& sampleQuiet() {
    static const std::set<int> effects{0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18, 20, 21};
    return effects;
}

const std::set<int>& synthOK() {
    // Unlike the two quiet sets, this one lacks 0, so an empty effect column is not a member.
    static const std::set<int> effects{1, 2, 3, 13, 14, 15, 17, 18, 20, 21};
    return effects;
}

const std::vector<std::pair<std::string_view, std::string_view>>& words() {
    // No replacement contains the search phrase of a later row, so the result of one row is not
    // taken up by the next. A new row has to keep to that.
    static const std::vector<std::pair<std::string_view, std::string_view>> table{
        {"(volume column, 0M, 0C, 0T)", "(the step volume and the volume effect)"},
        {"panning column", "panning effect"},
        {"panning value", "panned note"},
        {"bent by slides, glides or vibrato", "bent by microtuning"},
    };
    return table;
}

int projectVolume(int value) {
    if (value <= 0) return 0;
    // 1 to 43 all give 1, so a low setting does not turn into silence. Above that each step counts
    // two: 44 gives 2, 68 gives 50, and from 93 on the result stays at 100.
    if (value <= 43) return 1;
    return std::min(100, 2 * (value - 43));
}

int earlyProjectVolume(int value) {
    // 62 steps from 39 end at exactly 100, reached at 129: 39 + 62 - 1. Adding or dropping a
    // threshold would move the top of the scale.
    static constexpr int thresholds[] = {1,   2,   4,   6,   9,   11,  13,  15,  17,  19,  21,  23,  25,  28, 30, 32,
                                         34,  36,  38,  40,  42,  45,  47,  49,  51,  53,  55,  57,  59,  62, 64, 66,
                                         68,  70,  72,  74,  76,  79,  81,  83,  85,  87,  89,  91,  93,  95, 98, 100,
                                         102, 104, 106, 108, 110, 112, 115, 117, 119, 121, 123, 125, 127, 129};
    return staircase(value, 39, thresholds);
}

int instrumentVolume(int value) {
    // 48 entries for 27 to 74, the values that the checks below let through: 27 gives 4, 50 gives
    // 50 and 74 gives 98.
    static constexpr int from27[] = {4,  5,  8,  10, 12, 14, 16, 18, 19, 21, 24, 26, 27, 29, 32, 34,
                                     35, 37, 40, 42, 44, 45, 48, 50, 52, 53, 56, 58, 60, 61, 64, 66,
                                     68, 70, 72, 74, 76, 78, 80, 82, 84, 86, 88, 89, 91, 94, 96, 98};
    if (value <= 0) return 0;
    if (value <= 26) return 1;
    if (value >= 75) return 100;
    return from27[value - 27];
}

int earlyInstrumentVolume(int value) {
    // 91 steps from 10 end at 100, reached at 219.
    static constexpr int thresholds[] = {1,   4,   6,   8,   11,  13,  16,  18,  20,  23,  25,  28,  30,  33,  35,  37,
                                         40,  42,  45,  47,  50,  52,  54,  57,  59,  62,  64,  67,  69,  71,  74,  76,
                                         79,  81,  84,  86,  88,  91,  93,  96,  98,  100, 103, 105, 108, 110, 113, 115,
                                         117, 120, 122, 125, 127, 130, 132, 134, 137, 139, 142, 144, 147, 149, 151, 154,
                                         156, 159, 161, 164, 166, 168, 171, 173, 176, 178, 180, 183, 185, 188, 190, 193,
                                         195, 197, 200, 202, 205, 207, 210, 212, 214, 217, 219};
    return staircase(value, 10, thresholds);
}

double levelOf(int volume) {
    static const std::array<double, 101> table = [] {
        std::array<double, 101> made{};
        // Index 0 keeps a gain of zero, which is silence and not a low level in dB. 1 is set apart
        // because the formula below would give -23.52 dB.
        made[1] = roundedTo(gainFromDB(-24), 10);
        for (int v = 2; v <= 100; ++v) made[v] = roundedTo(gainFromDB((v - 50) * 0.48), 10);
        return made;
    }();
    return table[std::clamp(volume, 0, 100)];
}

double trackFader(int volume) {
    static const std::array<double, 101> table = [] {
        std::array<double, 101> made{};
        made[1] = roundedTo(gainFromDB(-36), 10);
        // The formula gives 0.12 dB at 86, so unity is set apart there. Its neighbours keep the
        // slope, -0.30 dB at 85 and 0.54 dB at 87.
        for (int v = 2; v <= 100; ++v) made[v] = v == 86 ? 1.0 : roundedTo(gainFromDB(0.12 + 0.42 * (v - 86)), 10);
        return made;
    }();
    return table[std::clamp(volume, 0, 100)];
}

int rollRate(int value) {
    static constexpr int rates[] = {0, 48, 24, 16, 12, 8, 6, 4, 3};
    // Wraps instead of clamping. The added 9 is for negative values, whose remainder is negative
    // in C++: -1 becomes 8 and gives 3 ticks, 10 becomes 1 and gives 48, and 9 is no roll again.
    return rates[((value % 9) + 9) % 9];
}

std::string modeName(int mode) {
    static constexpr const char* all[] = {"single shot", "forward loop", "backward loop", "ping-pong loop",
                                          "slice",       "beat slice",   "wavetable",     "granular"};
    // A mode without a name is shown as its number.
    return mode >= 0 && mode < std::ssize(all) ? all[mode] : std::to_string(mode);
}

std::string synthEngineName(int engine) {
    static constexpr const char* engines[] = {
        "MIDI out", "Simple Analog", "Fat Analog", "Wavetable",        "VA",       "FM",    "Drum",
        "Shaping",  "Chiptune",      "Modal",      "Phase Distortion", "Granular", "Sample"};
    return engine >= 0 && engine < std::ssize(engines) ? engines[engine] : "";
}

}  // namespace trell::PolyendReader
