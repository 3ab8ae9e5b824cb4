#include "devices/stock/Schema.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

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

Stock newStock(std::string_view kind, std::string_view source, Params values) {
    for (auto& entry : values) entry.second += 0.0;  // no negative zero
    // The values keep their own entries, and only the defaults that none replaces are added. Both maps are in key
    // order: one walk along the values places every default.
    auto at = values.begin();
    for (const auto& [key, fallback] : kindDefaults(kind)) {
        while (at != values.end() && at->first < key) ++at;
        if (at == values.end() || at->first != key) values.emplace_hint(at, key, fallback);
    }
    return {std::string(kind), std::move(values), std::string(source)};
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
