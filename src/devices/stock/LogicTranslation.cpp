/*
 * Moves the settings of built-in devices between parameter vectors and stocks, through one table
 * of reader and writer pairs keyed by id and variant. Reading looks up the key and hands the
 * vector to its reader. Writing first settles on a device. It then returns the plug-in's own
 * vector if that still reads as the same stock, and otherwise has the device's writer build a new
 * one. What a new vector cannot carry is told to the `Warn` passed in.
 */
#include "devices/stock/LogicTranslation.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "devices/stock/PluginSettings.h"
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
#include "devices/stock/notes/Arpeggiator.h"
#include "devices/stock/notes/Chord.h"
#include "devices/stock/notes/Pitch.h"
#include "devices/stock/synth/RetroSynth.h"

namespace trell::StockFX {
namespace {

// The two directions for one device. Devices can share a pair: the distortion and the overdrive
// use the same functions, which are given the device.
struct LogicTranslator {
    FromLogic* read;
    ToLogic* write;
};

// One for each device of the registry.
constexpr std::pair<int64_t, LogicTranslator> translators[] = {
    {LogicKey::compressor, {compressorFromLogic, compressorLogicParams}},
    {LogicKey::stereoDelay, {stereoDelayFromLogic, stereoDelayLogicParams}},
    {LogicKey::gain, {gainFromLogic, gainLogicParams}},
    {LogicKey::bitcrusher, {bitcrusherFromLogic, bitcrusherLogicParams}},
    {LogicKey::noiseGate, {gateFromLogic, gateLogicParams}},
    {LogicKey::limiter, {limiterFromLogic, limiterLogicParams}},
    {LogicKey::adaptiveLimiter, {adaptiveLimiterFromLogic, adaptiveLimiterLogicParams}},
    {LogicKey::chromaVerb, {chromaVerbFromLogic, chromaVerbLogicParams}},
    {LogicKey::silverVerb, {silverVerbFromLogic, silverVerbLogicParams}},
    {LogicKey::overdrive, {overdriveFromLogic, overdriveLogicParams}},
    {LogicKey::distortion, {overdriveFromLogic, overdriveLogicParams}},
    {LogicKey::chorus, {chorusFromLogic, chorusLogicParams}},
    {LogicKey::ensemble, {ensembleFromLogic, ensembleLogicParams}},
    {LogicKey::tapeDelay, {tapeDelayFromLogic, tapeDelayLogicParams}},
    {LogicKey::echo, {echoFromLogic, echoLogicParams}},
    {LogicKey::autoFilter, {autoFilterFromLogic, autoFilterLogicParams}},
    {LogicKey::phaser, {phaserFromLogic, phaserLogicParams}},
    {LogicKey::microphaser, {microphaserFromLogic, microphaserLogicParams}},
    {LogicKey::flanger, {flangerFromLogic, flangerLogicParams}},
    {LogicKey::tremolo, {tremoloFromLogic, tremoloLogicParams}},
    {LogicKey::clipDistortion, {clipDistortionFromLogic, clipDistortionLogicParams}},
    {LogicKey::chromaGlow, {chromaGlowFromLogic, chromaGlowLogicParams}},
    {LogicKey::retroSynth, {StockSynth::synthFromLogic, StockSynth::synthLogicParams}},
    {LogicKey::arpeggiator, {arpFromLogic, arpLogicParams}},
    {LogicKey::transposer, {transposerFromLogic, transposerLogicParams}},
    {LogicKey::chordTrigger, {chordTrigFromLogic, chordTrigLogicParams}},
};

// For the devices with settings that a stock cannot hold, and that are lost when the vector is built anew.
constexpr std::pair<int64_t, std::string_view> pstOnlyNotes[] = {
    {LogicKey::clipDistortion, "written as Clip Distortion with Tone 20 Hz, Symmetry 0 %, Clip Filter 20 kHz, High "
                               "Shelf 0 dB (its own settings were not kept)"},
    {LogicKey::chromaGlow, "written as Modern Tube (Clean) (its own model and style were not kept)"},
};

// The special cases come before the table, which has just one device for a kind: a phaser with
// `flanger` on gives the flanger, not the phaser. A kind that the table lacks gives the
// compressor.
int64_t keyByKind(const Stock& stock) {
    const ParamView p(stock);
    if (stock.kind == "drive" && stock.source == "live.Saturator") return LogicKey::distortion;
    if (stock.kind == "chorus" && p.on("ensemble")) return LogicKey::ensemble;
    if (stock.kind == "phaser" && p.on("flanger")) return LogicKey::flanger;
    return lookUp(kindDevice, stock.kind).value_or(LogicKey::compressor);
}

// Needs the finished vector, as it compares slots that the writer has filled. The first low slot
// decides for all of them: with a high cut of 2000 and a first low cut of 5000, every low slot
// becomes 2000. Equal cuts stay as they are.
void keepLowCutBelowHighCut(LogicTarget& logic, const Warn& warn) {
    const CutSlots* cuts = lowCutIdx(logic.device.key());
    if (!cuts || !(logic[cuts->high] < logic[cuts->low.front()])) return;
    for (const size_t slot : cuts->low) logic[slot] = logic[cuts->high];
    warn(lowCutNote);
}

std::optional<std::vector<double>> keptSettings(const Plugin& plugin, const LogicDevice& device) {
    if (!plugin.state || plugin.stateExt != pstExt) return std::nullopt;
    auto values = logicPrm(*plugin.state, device.key());
    if (!values) return std::nullopt;
    // The length of a vector decides what some of its slots mean, so it is judged at the length it is written with.
    if (values->size() < device.defaults.size()) append(*values, std::span(device.defaults).subspan(values->size()));
    // Reading the vector back shows whether the stock was changed since: a parameter outside the
    // tolerance of `stockClose` gives none, and the caller builds a new vector. The notes of this
    // trial reading are dropped, as no `Warn` is passed.
    return stockClose(stockFromLogic(device.key(), *values), plugin.stock) ? values : std::nullopt;
}

}  // namespace

// The translator is looked up before the registry, so that an unknown key gives none and not an
// exception from `at`. `newStock` then adds the kind's defaults for the parameters that the reader
// left out.
std::optional<Stock> stockFromLogic(int64_t key, std::span<const double> values, const Warn& warn) {
    const auto translator = lookUp(translators, key);
    if (!translator || values.empty()) return std::nullopt;
    const LogicDevice& device = logicDevices().at(key);
    return newStock(device.kind, device.pluginID(), translator->read({device, values, warn}));
}

const LogicDevice& logicDevice(const Stock& stock) {
    for (const LogicDevice* named : {byPluginID(stock.target), byPluginID(stock.source)}) {
        // A device of another kind is passed over even when the stock names it, since its writer
        // would look for parameters that this kind does not have.
        if (named && named->kind == stock.kind) return *named;
    }
    return logicDevices().at(keyByKind(stock));
}

// The device needs an entry in `translators`, or `value` throws. The notes are reported after the
// writer has run, when they are complete, and the one on the low cut follows them.
std::vector<double> logicParams(const Stock& stock, const LogicDevice& device, const Warn& warn, double bpm) {
    LogicTarget logic{{}, device, bpm};
    lookUp(translators, device.key()).value().write(ParamView(stock), logic);
    logic.report(warn, device.name);
    keepLowCutBelowHighCut(logic, warn);
    // A member of a local is not moved by a plain return: without the move the vector would be
    // copied.
    return std::move(logic.values);
}

// Throws if the plug-in has no stock. Kept settings return before anything can warn, as nothing
// was approximated for them.
LogicSettings logicParamsFor(const Plugin& plugin, const Warn& warn, double bpm) {
    const Stock& stock = plugin.stock.value();
    const LogicDevice& device = logicDevice(stock);
    if (auto kept = keptSettings(plugin, device)) return {device, std::move(*kept)};

    LogicSettings built{device, logicParams(stock, device, warn, bpm)};
    const auto note = lookUp(pstOnlyNotes, device.key());
    // The note speaks of the device's own lost settings, so it is given only for a stock that was
    // read from this same device.
    if (note && stock.source == device.pluginID()) warn(fmt::format("approximated: {}", *note));
    return built;
}

}  // namespace trell::StockFX
