/*
 * Picks the reader and writer of a Live device by its class name and runs them to turn stored
 * parameters into a `Stock`, or a `Stock` into parameters. An older class takes one more step: its
 * settings are restated under its successor's names, and the successor's reader is then run on
 * those. Reading a whole stock and reading a single value share these steps, so automation follows
 * the same conversion as the device itself. Writing knows the current classes alone.
 */
#include "devices/stock/LiveTranslation.h"

#include <fmt/format.h>

#include <utility>

#include "base/Collections.h"
#include "devices/stock/LiveLegacy.h"
#include "devices/stock/effects/AutoFilter.h"
#include "devices/stock/effects/Bitcrusher.h"
#include "devices/stock/effects/Chorus.h"
#include "devices/stock/effects/Compressor.h"
#include "devices/stock/effects/Delay.h"
#include "devices/stock/effects/Drive.h"
#include "devices/stock/effects/Gain.h"
#include "devices/stock/effects/Gate.h"
#include "devices/stock/effects/Limiter.h"
#include "devices/stock/effects/Phaser.h"
#include "devices/stock/effects/Reverb.h"
#include "devices/stock/effects/Tremolo.h"
#include "devices/stock/notes/Arpeggiator.h"
#include "devices/stock/notes/Chord.h"
#include "devices/stock/notes/Pitch.h"
#include "devices/stock/synth/Drift.h"

namespace trell::StockFX {
namespace {

struct LiveTranslator {
    FromLive* read;
    ToLive* write;
};

// Each class here also needs a row in `liveKind`, because the kind is fetched with `value()`,
// which fails when the row is missing. Older classes don't belong here: they get in through
// `liveLegacy`.
constexpr std::pair<std::string_view, LiveTranslator> translators[] = {
    {"Compressor2", {compressorFromLive, compressorLiveValues}},
    {"GlueCompressor", {glueFromLive, glueLiveValues}},
    {"Delay", {delayFromLive, delayLiveValues}},
    {"Echo", {echoFromLive, echoLiveValues}},
    {"StereoGain", {gainFromLive, gainLiveValues}},
    {"Redux2", {bitcrusherFromLive, bitcrusherLiveValues}},
    {"Gate", {gateFromLive, gateLiveValues}},
    {"Limiter", {limiterFromLive, limiterLiveValues}},
    {"Reverb", {reverbFromLive, reverbLiveValues}},
    {"Overdrive", {overdriveFromLive, overdriveLiveValues}},
    {"Saturator", {saturatorFromLive, saturatorLiveValues}},
    {"Chorus2", {chorusFromLive, chorusLiveValues}},
    {"PhaserNew", {phaserFromLive, phaserLiveValues}},
    {"AutoPan2", {tremoloFromLive, tremoloLiveValues}},
    {"AutoFilter2", {autoFilterFromLive, autoFilterLiveValues}},
    {"Drift", {StockSynth::synthFromLive, StockSynth::synthLiveValues}},
    {"MidiArpeggiator", {arpFromLive, arpLiveValues}},
    {"MidiPitcher", {pitchFromLive, pitchLiveValues}},
    {"MidiChord", {chordFromLive, chordLiveValues}},
};

// What the translator of a current class reads; none for a class that has none.
std::optional<Readings> readingsOf(std::string_view deviceClass, const LiveSource& live) {
    const auto translator = lookUp(translators, deviceClass);
    if (!translator) return std::nullopt;
    return translator->read(live);
}

// The identifier is the prefix and the class that was read, such as `live.Echo`. For an older
// device that is the successor's class, so the stock does not tell which device it came from.
std::optional<Stock> readCurrent(std::string_view deviceClass, const LiveSource& live) {
    const std::optional<Readings> readings = readingsOf(deviceClass, live);
    if (!readings) return std::nullopt;
    // An absurd stored value can overflow on its way into the neutral unit: it is left out.
    return stockFromReadings(lookUp(liveKind, deviceClass).value(), std::string(livePrefix).append(deviceClass),
                             *readings);
}

}  // namespace

std::optional<Stock> stockFromLive(std::string_view deviceClass, const ParameterReader& read, const Warn& warn,
                                   double sampleRate) {
    const LiveSource live{{read, warn}, sampleRate};
    const auto successor = lookUp(liveLegacy, deviceClass);
    if (!successor) return readCurrent(deviceClass, live);

    const Params restated = legacyValues(deviceClass, live);
    // The restated settings are read in place of the device's own, with the same `warn` and sample
    // rate. Warnings from the restating have gone out by now, so they come before the general one
    // below, which is given only if a stock was made.
    auto stock = readCurrent(successor->currentClass(), {{readerOf(restated), warn}, sampleRate});
    if (stock) {
        warn(fmt::format("approximated: {} read as Live's current {} (its settings translated, not measured)",
                         successor->olderName, successor->currentName()));
    }
    return stock;
}

// Follows the same route as `stockFromLive` but stops at the readings and picks one key from them.
// A change to how older classes are handled there has to be made here too, or automation would
// drift from the device's settings.
double stockValueFromLive(std::string_view deviceClass, const ParameterReader& read, std::string_view key,
                          double sampleRate) {
    const Warn none;
    const LiveSource live{{read, none}, sampleRate};
    const auto successor = lookUp(liveLegacy, deviceClass);
    std::optional<Readings> readings;
    std::string_view currentClass = deviceClass;
    if (successor) {
        // The readings are taken inside this block, while the restated settings and their reader
        // still exist.
        const Params restated = legacyValues(deviceClass, live);
        const ParameterReader restatedRead = readerOf(restated);
        currentClass = successor->currentClass();
        readings = readingsOf(currentClass, {{restatedRead, none}, sampleRate});
    } else {
        readings = readingsOf(deviceClass, live);
    }
    if (!readings) return 0;
    // The kind is looked up by the successor's class, since `liveKind` has no rows for older ones;
    // `PingPongDelay` itself would find nothing there.
    return stockValue(lookUp(liveKind, currentClass).value(), *readings, key).value_or(0);
}

LiveValues liveValues(const Stock& stock, std::string_view deviceClass, const Warn& warn, const LiveContext& context) {
    const auto translator = lookUp(translators, deviceClass);
    if (!translator) return {};
    LiveTarget live{{}, context, warn};
    // The writer works on `live`, so the report has to come after it.
    LiveValues values = translator->write(ParamView(stock), live);
    live.report(warn, "Live");
    return values;
}

}  // namespace trell::StockFX
