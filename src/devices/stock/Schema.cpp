#include "devices/stock/Schema.h"

#include <fmt/format.h>

#include <cmath>

#include "base/Collections.h"

namespace trell::StockFX {

std::string voiceKey(std::string_view word, int voice) { return fmt::format("{}{}", word, voice); }

const Params& kindDefaults(std::string_view kind) {
    static const Params none;
    static const auto byKind = [] {
        std::map<std::string_view, Params> table;
        for (const auto& [name, parameters] : kinds()) {
            for (const Parameter& parameter : parameters) table[name][parameter.key] = parameter.defaultValue;
        }
        return table;
    }();
    const Params* defaults = findValue(byKind, kind);
    return defaults ? *defaults : none;
}

Stock newStock(std::string_view kind, std::string_view source, const Params& values) {
    Stock stock{std::string(kind), kindDefaults(kind), std::string(source)};
    // Both maps are in key order: one walk along the defaults places every value.
    auto at = stock.params.begin();
    for (const auto& [key, value] : values) {
        while (at != stock.params.end() && at->first < key) ++at;
        if (at == stock.params.end() || at->first != key) at = stock.params.emplace_hint(at, key, 0);
        at->second = value + 0.0;  // no negative zero
    }
    return stock;
}

bool stockClose(const std::optional<Stock>& a, const std::optional<Stock>& b) {
    if (!a || !b || a->kind != b->kind) return false;
    const ParamView other(*b);
    return std::ranges::all_of(newStock(a->kind, {}, a->params).params, [&](const auto& entry) {
        const auto& [key, value] = entry;
        return std::abs(value - other[key]) <= std::max(std::abs(value), 1.0) * 1e-5 + 1e-6;
    });
}

bool isNoteFX(const std::optional<Stock>& stock) { return stock && contains(noteFXKinds, stock->kind); }
bool isArp(const std::optional<Stock>& stock) { return stock && stock->kind == "arpeggiator"; }
bool isInstrument(const std::optional<Stock>& stock) { return stock && contains(instrumentKinds, stock->kind); }

std::optional<double> ParamView::find(std::string_view key) const {
    if (const double* own = findValue(stock_.params, key)) return *own;
    if (const double* standard = findValue(defaults_, key)) return *standard;
    return std::nullopt;
}

}  // namespace trell::StockFX
