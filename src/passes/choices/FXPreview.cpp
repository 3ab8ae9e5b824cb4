/*
 * Predicts how an effect's parameters change on another device by translating its stock to that
 * device and back in memory. `values` sends the stock through `writtenAndRead`, by way of Logic's
 * parameters or Live's values, and compares what returns with what went in. Warnings on the way
 * become the preview's notes.
 */
#include "passes/choices/FXPreview.h"

#include "base/Collections.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/LogicTranslation.h"

namespace trell::FXMap {
namespace {

constexpr double sampleRate = 48000;
constexpr double agreement = 1e-3;
constexpr double atDefault = 1e-6;

// The tolerance is relative from 1 upwards, and absolute below.
bool isNear(double value, double reference, double tolerance) {
    // Infinity minus infinity is not a number and would fail the comparison below, so two
    // non-finite values count as equal here.
    if (!std::isfinite(reference)) return !std::isfinite(value);
    return std::abs(value - reference) <= tolerance * std::max(std::abs(reference), 1.0);
}

std::optional<Stock> throughLive(const Stock& stock, std::string_view deviceClass, const StockFX::Warn& warn,
                                 double bpm) {
    const StockFX::LiveValues written = StockFX::liveValues(stock, deviceClass, warn, {sampleRate, bpm});
    const auto read = [&](std::string_view path) -> std::optional<double> {
        // Searched from the back, so the last value written to a path counts.
        const auto found = std::ranges::find(written.rbegin(), written.rend(), path, &StockFX::LiveValue::path);
        return found == written.rend() ? std::nullopt : std::optional(found->number());
    };
    return StockFX::stockFromLive(deviceClass, read, {}, sampleRate);
}

std::optional<Stock> writtenAndRead(const Stock& stock, std::string_view key, const StockFX::Warn& warn, double bpm) {
    if (const StockFX::LogicDevice* device = StockFX::byPluginID(key)) {
        return StockFX::stockFromLogic(device->key(), StockFX::logicParams(stock, *device, warn, bpm));
    }
    // `substr` throws when the start lies past the end; `min` turns a key shorter than the prefix
    // into an empty class.
    return throughLive(stock, key.substr(std::min(key.size(), StockFX::livePrefix.size())), warn, bpm);
}

}  // namespace

Preview values(const Stock& stock, std::string_view key, double bpm) {
    Preview preview;
    const auto collect = [&](const std::string& note) { preview.notes.push_back(note); };
    // If nothing can be read back, the empty stock makes every parameter count as its default.
    const Stock result = writtenAndRead(stock, key, collect, bpm).value_or(Stock());
    const auto* schema = findValue(StockFX::kinds(), stock.kind);
    if (!schema) return preview;

    for (const auto& [param, unit, defaultValue] : *schema) {
        const double from = lookUp(stock.params, param).value_or(defaultValue);
        const double to = lookUp(result.params, param).value_or(defaultValue);
        const bool agree = isNear(to, from, agreement);
        // With a default of 0, a value that goes from 0 to 0 is left out, 3 to 3 is listed as same
        // and 0 to 0.5 as changed.
        if (agree && isNear(from, defaultValue, atDefault)) continue;
        preview.rows.push_back({param, paramName(param), std::string(unit), fmt(from, unit, param),
                                fmt(to, unit, param), agree ? ValueStatus::same : ValueStatus::changed});
    }
    return preview;
}

}  // namespace trell::FXMap
