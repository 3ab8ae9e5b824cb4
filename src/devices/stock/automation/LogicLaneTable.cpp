/*
 * Holds the measured grids of Logic's built-in plug-ins, by device key and parameter index, and
 * looks them up. The grids are computed from short laws (even, piecewise straight, geometric,
 * quadratic) when the table is first asked for. `logicEntry` serves reading and passes over
 * copies, `logicCopyOf` leads from a copy to the parameter it repeats, and `logicEntries` gives
 * the rows of a device with copies included. LogicLane.cpp does the arithmetic on the grids and
 * relies on their values not decreasing.
 */
#include "devices/stock/automation/LogicLaneTable.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "devices/stock/effects/AutoFilter.h"
#include "devices/stock/effects/Bitcrusher.h"
#include "devices/stock/effects/Chorus.h"
#include "devices/stock/effects/ChromaGlow.h"
#include "devices/stock/effects/Compressor.h"
#include "devices/stock/effects/Delay.h"
#include "devices/stock/effects/Drive.h"
#include "devices/stock/effects/Gain.h"
#include "devices/stock/effects/Gate.h"
#include "devices/stock/effects/Limiter.h"
#include "devices/stock/effects/Phaser.h"
#include "devices/stock/effects/Reverb.h"
#include "devices/stock/effects/TapeDelay.h"
#include "devices/stock/effects/Tremolo.h"

namespace trell::StockAuto {
namespace {

using namespace StockFX;
using Use = LogicLane::Use;
using Grid = std::vector<double>;

// The states a row's condition can ask for. `LogicLane::appliesTo` counts a parameter of 0.5 or
// more as on.
constexpr bool on = true;
constexpr bool off = false;

// Rounds by writing the number in scientific notation and parsing it back, so the result is the
// double nearest to the short decimal. With two digits, 21.19 is written as 2.1e+01 and becomes
// 21. `significant` must be at least 1.
double toDigits(double value, int significant) {
    return parseDouble(fmt::format("{:.{}e}", value, significant - 1)).value();
}

// Gives `lastStep + 1` values, since both step 0 and the last step are included; `LogicLane::n`
// then returns `lastStep` again. The step is counted as a double, so laws can divide by whole
// numbers without losing the fraction.
template <class Law>
Grid gridOf(int lastStep, Law law) {
    Grid grid;
    for (double step = 0; step <= lastStep; ++step) grid.push_back(law(step));
    return grid;
}

// A step whose raw value is given outright. `straight` fills in the steps between.
struct Knot {
    int step;
    double raw;
};

// Evenly spaced between each two knots.
Grid straight(const std::vector<Knot>& knots) {
    // The search begins at the second knot, so `to[-1]` exists even for step 0. Knots must start
    // at step 0 and rise in step, and there must be at least two. With {0, 0}, {40, 20}, {120,
    // 100}, step 40 still belongs to the first stretch and gives 20, while step 60 gives 20 + 80 *
    // 20 / 80 = 40.
    return gridOf(knots.back().step, [&](double step) {
        const auto to = std::ranges::lower_bound(knots.begin() + 1, knots.end(), step, {}, &Knot::step);
        const Knot& from = to[-1];
        return from.raw + (to->raw - from.raw) * (step - from.step) / (to->step - from.step);
    });
}

// `lastStep` counts intervals, not values: `even(120, -40, 20)` has 121 values, 0.5 apart, and
// reaches 0 at step 80.
Grid even(int lastStep, double first, double last) { return straight({{0, first}, {lastStep, last}}); }

// Multiplies by the same factor from step to step, so `first` must be above zero.
Grid geometric(int lastStep, double first, double last) {
    return gridOf(lastStep, [&](double step) {
        const double exact = first * std::pow(last / first, step / lastStep);
        // From 10000 up a third digit is kept. From 20 to 20000 in 119 steps, step 1 is about 21.2
        // and becomes 21, and step 108 is about 10561 and becomes 10600, where two digits would
        // give 11000. Rounding can make neighbours equal: from 1 to 30 in 85 steps, steps 0 and 1
        // are both 1.0. The searches in LogicLane.cpp allow for that.
        return toDigits(exact, exact < 10000 ? 2 : 3);
    });
}

// Rises with the square of the step, so the low end is much finer: with 150 steps up to 200, step
// 1 is 0.00889 and step 75 is 50. Three digits are kept throughout.
Grid quadratic(int lastStep, double last) {
    return gridOf(lastStep, [&](double step) { return toDigits(last * std::pow(step / lastStep, 2), 3); });
}

// Fitted, not measured. It meets the values that were: up to 0.88, and from 82.
Grid chromaVerbDecays() {
    // The straight part rules the low steps, and the power takes over towards the top. Step 100
    // gives 0.25 + 1 + 0.32, rounded to 1.6, and step 200 gives 0.25 + 2 + 97.75 = 100. Changing
    // one of the constants moves the upper end as well.
    return gridOf(200,
                  [](double step) { return toDigits(0.25 + 0.01 * step + 97.75 * std::pow(step / 200, 8.25), 2); });
}

// Fitted, not measured, except for the values at its two ends.
Grid chromaGlowTones() {
    constexpr std::array lowest{20.0, 20.5, 20.5, 21.0};
    constexpr std::array highest{19400.0, 19800.0, 20000.0};
    // The curve runs from 20 at step 0 to 20000 at step 479, which makes 480 values.
    Grid grid = gridOf(479, [](double step) { return 20 * std::pow(1000, step / 479); });
    // The known values replace steps 0 to 3 and 477 to 479. Their neighbours on the curve, about
    // 21.19 at step 4 and 19153 at step 476, lie inside them, so the grid still does not decrease.
    // New end values have to keep to that.
    std::ranges::copy(lowest, grid.begin());
    std::ranges::copy_backward(highest, grid.end());
    return grid;
}

// Built at the first call and kept until the program ends, so callers may hold on to spans, row
// pointers and key names. The language makes the first call build it once, even with several
// threads.
const std::map<int64_t, std::vector<LogicLane>>& table() {
    // A row gives the index, keys, grid, conditions and use. Grids may have more than 127 steps:
    // in the gain row, lane value 96 is position 96 * 1200 / 127, about 907.09, so step 907 plays
    // -5.3. A continuous row needs just the two ends. Some slot names serve two devices,
    // `PhaserSlot` the phaser and the microphaser, `OverdriveSlot` distortion and overdrive, so a
    // changed slot touches both.
    static const std::map<int64_t, std::vector<LogicLane>> entries = {
        {LogicKey::chorus,
         {{ChorusSlot::mix, {"mix"}, even(100, 0, 100)},
          {ChorusSlot::intensity, {"depth"}, straight({{0, 0}, {40, 20}, {120, 100}})},
          {ChorusSlot::rate, {"rate"}, straight({{0, 0}, {60, 2}, {120, 20}})}}},
        {LogicKey::flanger,
         {{FlangerSlot::mix, {"mix"}, even(100, 0, 100)},
          {FlangerSlot::intensity, {"depth"}, straight({{0, 0}, {40, 20}, {120, 100}})},
          {FlangerSlot::rate, {"rate"}, straight({{0, 0}, {60, 2}, {120, 20}}), {{FlangerSlot::sync, off}}},
          {FlangerSlot::feedback, {"feedback"}, even(99, -99, 99)}}},
        {LogicKey::tapeDelay,
         {{TapeDelaySlot::highCut, {"high_cut"}, geometric(119, 20, 20000)},
          {TapeDelaySlot::lowCut, {"low_cut"}, geometric(119, 20, 20000)},
          {TapeDelaySlot::time,
           {"time_l", "time_r"},
           even(1, 0, 4999.9),
           {{TapeDelaySlot::sync, off}},
           Use::continuous}}},
        {LogicKey::stereoDelay,
         {{StereoDelaySlot::mixLeft, {"mix_l"}, even(100, 0, 100)},
          {StereoDelaySlot::mixRight, {"mix_r"}, even(100, 0, 100)},
          {StereoDelaySlot::timeLeft,
           {"time_l"},
           straight({{0, 5}, {245, 250}, {370, 500}, {470, 1000}, {570, 2000}}),
           {{StereoDelaySlot::sync, off}}},
          {StereoDelaySlot::timeRight,
           {"time_r"},
           straight({{0, 5}, {245, 250}, {370, 500}, {470, 1000}, {570, 2000}}),
           {{StereoDelaySlot::sync, off}}},
          {StereoDelaySlot::feedbackLeft, {"feedback_l"}, even(100, 0, 100)},
          {StereoDelaySlot::feedbackRight, {"feedback_r"}, even(100, 0, 100)},
          {StereoDelaySlot::crossfeedLeft, {"crossfeed_l"}, even(100, 0, 100)},
          {StereoDelaySlot::crossfeedRight, {"crossfeed_r"}, even(100, 0, 100)},
          {StereoDelaySlot::highCutLeft, {"high_cut"}, geometric(119, 20, 20000)},
          {StereoDelaySlot::lowCutLeft, {"low_cut"}, geometric(119, 20, 20000)},
          {StereoDelaySlot::highCutRight, {"high_cut"}, geometric(119, 20, 20000), {}, Use::copy},
          {StereoDelaySlot::lowCutRight, {"low_cut"}, geometric(119, 20, 20000), {}, Use::copy}}},
        {LogicKey::silverVerb,
         {{SilverVerbSlot::predelay, {"predelay"}, straight({{0, 0}, {50, 50}, {125, 200}})},
          {SilverVerbSlot::room, {"size"}, even(95, 10, 200)},
          {SilverVerbSlot::highCut, {"high_cut"}, geometric(119, 1200, 12000)},
          {SilverVerbSlot::lowCut, {"low_cut"}, geometric(119, 20, 6000)},
          {SilverVerbSlot::density, {"density"}, even(100, 0, 100)},
          {SilverVerbSlot::modRate, {"mod_rate"}, geometric(100, 0.1, 100)},
          {SilverVerbSlot::modDepth, {"mod_depth"}, even(100, 0, 1), {{SilverVerbSlot::modOn, on}}},
          {SilverVerbSlot::dry, {"dry"}, even(100, 0, 100)},
          {SilverVerbSlot::wet, {"wet"}, even(100, 0, 100)}}},
        {LogicKey::phaser,
         {{PhaserSlot::rate, {"rate"}, straight({{0, 0}, {50, 1}, {100, 10}}), {{PhaserSlot::sync, off}}},
          {PhaserSlot::feedback, {"feedback"}, even(100, 0, 100)},
          {PhaserSlot::sweepFloor, {"floor"}, geometric(100, 20, 20000)},
          {PhaserSlot::sweepCeiling, {"ceiling"}, geometric(100, 20, 20000)},
          {PhaserSlot::mix, {"mix"}, even(100, -100, 100)}}},
        {LogicKey::compressor,
         {{CompressorSlot::threshold, {"threshold"}, even(100, -50, 0)},
          {CompressorSlot::ratio, {"ratio"}, geometric(85, 1, 30)},
          {CompressorSlot::attack, {"attack"}, straight({{0, 0}, {40, 20}, {100, 200}})},
          {CompressorSlot::release, {"release"}, geometric(119, 5, 5000)},
          {CompressorSlot::makeup, {"makeup"}, straight({{0, -20}, {80, 20}, {110, 50}})},
          {CompressorSlot::knee, {"knee"}, even(10, 0, 1)},
          {CompressorSlot::limiterThreshold, {"limiter_threshold"}, even(100, -10, 0)},
          {CompressorSlot::mix, {"mix"}, even(200, 0, 100)},
          {CompressorSlot::inputGain, {"input_gain"}, even(120, -30, 30)},
          {CompressorSlot::outputGain, {"output_gain"}, even(120, -30, 30)}}},
        {LogicKey::ensemble,
         {{EnsembleSlot::mix, {"mix"}, even(100, 0, 100)},
          {EnsembleSlot::volume, {"level"}, even(100, -10, 10)},
          {EnsembleSlot::rate, {"rate"}, straight({{0, 0}, {60, 2}, {120, 20}})},
          {EnsembleSlot::intensity, {"depth"}, even(100, 0, 100)},
          {EnsembleSlot::spread, {"width"}, even(100, 0, 200)}}},
        {LogicKey::autoFilter,
         {{AutoFilterSlot::drive, {"drive"}, even(100, 0, 400)},
          {AutoFilterSlot::cutoff, {"cutoff"}, even(100, 0, 100)},
          {AutoFilterSlot::resonance, {"resonance"}, even(100, 0, 100)},
          {AutoFilterSlot::lfoAmount, {"lfo_amount"}, even(100, 0, 100), {{AutoFilterSlot::lfoOn, on}}},
          {AutoFilterSlot::attack, {"env_attack"}, straight({{0, 0}, {50, 200}, {100, 1000}})},
          {AutoFilterSlot::release, {"env_release"}, straight({{0, 0}, {50, 200}, {100, 1000}})},
          {AutoFilterSlot::envelopeAmount, {"env_amount"}, even(100, 0, 100), {{AutoFilterSlot::envelopeOn, on}}},
          {AutoFilterSlot::output, {"output"}, even(112, -50, 6)},
          {AutoFilterSlot::dry, {"mix"}, quadratic(150, 200)}}},
        {LogicKey::bitcrusher,
         {{BitcrusherSlot::drive, {"drive"}, even(100, 0, 50)},
          {BitcrusherSlot::clipLevel, {"clip_level"}, even(50, -10, 0)},
          {BitcrusherSlot::bits, {"bits"}, even(23, 1, 24)},
          {BitcrusherSlot::downsample, {"downsample"}, even(39, 1, 40)},
          {BitcrusherSlot::mix, {"mix"}, quadratic(100, 100)}}},
        {LogicKey::distortion,
         {{OverdriveSlot::drive, {"drive"}, even(100, 0, 50)},
          {OverdriveSlot::tone, {"tone"}, geometric(119, 20, 20000)},
          {OverdriveSlot::output, {"output"}, even(120, -40, 20)}}},
        {LogicKey::overdrive,
         {{OverdriveSlot::drive, {"drive"}, even(96, 0, 24)},
          {OverdriveSlot::tone, {"tone"}, geometric(119, 20, 20000)},
          {OverdriveSlot::output, {"output"}, even(120, -40, 20)}}},
        {LogicKey::noiseGate,
         {{GateSlot::threshold, {"threshold"}, even(100, -100, 0)},
          {GateSlot::hysteresis, {"hysteresis"}, even(40, -20, 0)},
          {GateSlot::reduction, {"reduction"}, even(100, -100, 0)},
          {GateSlot::attack, {"attack"}, even(100, 0, 100)},
          {GateSlot::hold, {"hold"}, even(100, 0, 1000)},
          {GateSlot::lookahead, {"lookahead"}, even(100, 0, 20)}}},
        {LogicKey::gain,
         {{GainSlot::gain, {"gain"}, even(1200, -96, 24)}, {GainSlot::balance, {"balance"}, even(400, -100, 100)}}},
        {LogicKey::tremolo,
         {{TremoloSlot::depth, {"depth"}, even(100, 0, 100)},
          {TremoloSlot::symmetry, {"symmetry"}, even(100, 0, 100)},
          {TremoloSlot::smoothing, {"smoothing"}, even(100, 0, 100)}}},
        {LogicKey::clipDistortion,
         {{ClipDistortionSlot::drive, {"drive"}, even(100, 0, 50), {}, Use::inverted},
          {ClipDistortionSlot::mix, {"mix"}, even(100, 0, 100)},
          {ClipDistortionSlot::lowPass, {"tone"}, geometric(119, 20, 20000)},
          {ClipDistortionSlot::output, {"output"}, even(120, -30, 30)}}},
        {LogicKey::adaptiveLimiter,
         {{AdaptiveLimiterSlot::gain, {"gain"}, even(120, 0, 12)},
          {AdaptiveLimiterSlot::ceiling, {"ceiling"}, even(20, -2, 0)},
          {AdaptiveLimiterSlot::lookahead, {"lookahead"}, even(180, 20, 200)}}},
        {LogicKey::limiter,
         {{LimiterSlot::gain, {"gain"}, even(400, -20, 20)},
          {LimiterSlot::lookahead, {"lookahead"}, even(100, 0, 10)},
          {LimiterSlot::release, {"release"}, geometric(119, 2, 2000)}}},
        {LogicKey::echo, {{TapeDelaySlot::echoFeedback, {"feedback_l", "feedback_r"}, even(100, 0, 100)}}},
        {LogicKey::microphaser,
         {{PhaserSlot::rate, {"rate"}, straight({{0, 0}, {50, 1}, {100, 10}}), {{PhaserSlot::sync, off}}},
          {PhaserSlot::feedback, {"feedback"}, even(100, 0, 100)},
          {PhaserSlot::intensity, {"depth"}, even(100, 0, 100)}}},
        {LogicKey::chromaVerb,
         {{ChromaVerbSlot::dry, {"dry"}, even(100, 0, 100)},
          {ChromaVerbSlot::wet, {"wet"}, even(100, 0, 100)},
          {ChromaVerbSlot::predelay, {"predelay"}, even(999, 0, 999), {{ChromaVerbSlot::predelaySync, off}}},
          {ChromaVerbSlot::decay, {"decay"}, chromaVerbDecays(), {{ChromaVerbSlot::decaySync, off}}},
          {ChromaVerbSlot::size, {"size"}, even(100, 0, 100)},
          {ChromaVerbSlot::density, {"density"}, even(100, 0, 100)},
          {ChromaVerbSlot::width, {"width"}, even(150, 0, 150)},
          {ChromaVerbSlot::modDepth, {"mod_depth"}, even(100, 0, 100)}}},
        {LogicKey::chromaGlow,
         {{ChromaGlowSlot::drive, {"drive"}, even(100, 0, 100), {}, Use::inverted},
          {ChromaGlowSlot::mix, {"mix"}, even(100, 0, 100)},
          {ChromaGlowSlot::output, {"output"}, even(780, -60, 18), {}, Use::inverted},
          {ChromaGlowSlot::highCut, {"tone"}, chromaGlowTones(), {{ChromaGlowSlot::highCutOn, on}}}}},
    };
    return entries;
}

}  // namespace

// Copies are included, so a caller that reads automation has to check `read()` itself or use
// `logicEntry`. A device key without rows gives an empty span.
std::span<const LogicLane> logicEntries(int64_t deviceKey) {
    const auto* entries = findValue(table(), deviceKey);
    return entries ? std::span(*entries) : std::span<const LogicLane>();
}

// Conditions are not checked here. `logicReader` does that itself, so that it can name the switch
// state in its refusal.
const LogicLane* logicEntry(int64_t deviceKey, size_t index) {
    for (const LogicLane& entry : logicEntries(deviceKey)) {
        if (entry.idx == index && entry.read()) return &entry;
    }
    return nullptr;
}

// Finds the parameter that a copy repeats. For the stereo delay's `highCutRight` this is the index
// of `highCutLeft`; for `highCutLeft` itself there is no result, because that row is read.
std::optional<size_t> logicCopyOf(int64_t deviceKey, size_t index) {
    const auto entries = logicEntries(deviceKey);
    const auto copy = std::ranges::find(entries, index, &LogicLane::idx);
    // An index without a row and a row that is no copy both end here.
    if (copy == entries.end() || copy->read()) return std::nullopt;
    for (const LogicLane& entry : entries) {
        // The pair is matched by its whole list of keys, in order. A copy whose keys are edited
        // without those of its partner would no longer find it.
        if (entry.read() && entry.keys == copy->keys) return entry.idx;
    }
    return std::nullopt;
}

// One word for each condition, in the row's order, for use in a message. A row without conditions
// gives an empty string, but `logicReader` asks only after a condition has failed. For the
// flanger's rate the result is "off".
std::string switchStates(const LogicLane& entry) {
    std::vector<std::string> states;
    for (const LogicLane::Condition& wanted : entry.cond) states.push_back(wanted.on ? "on" : "off");
    return join(states, ", ");
}

}  // namespace trell::StockAuto
