#include "devices/stock/DAWprojectDevices.h"

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "devices/stock/Values.h"

namespace trell::StockFX {

bool dpDescribes(const Plugin& plugin) { return plugin.eq || (plugin.stock && lookUp(dpElements, plugin.stock->kind)); }

namespace {

enum class Quantity { time, level, ratio, toggle };

struct Row {
    std::string_view kind;
    std::string_view name;
    const char* key;
    Quantity quantity;
    const char* addedKey = nullptr;  // has no parameter of its own, and is written into this one
};
constexpr Row rows[] = {
    {"compressor", "Attack", "attack", Quantity::time},
    {"compressor", "AutoMakeup", "auto_gain", Quantity::toggle},
    {"compressor", "InputGain", "input_gain", Quantity::level},
    {"compressor", "OutputGain", "makeup", Quantity::level, "output_gain"},
    {"compressor", "Ratio", "ratio", Quantity::ratio},
    {"compressor", "Release", "release", Quantity::time},
    {"compressor", "Threshold", "threshold", Quantity::level},
    {"gate", "Attack", "attack", Quantity::time},
    {"gate", "Range", "reduction", Quantity::level},
    {"gate", "Release", "release", Quantity::time},
    {"gate", "Threshold", "threshold", Quantity::level},
    {"limiter", "InputGain", "gain", Quantity::level},
    {"limiter", "Release", "release", Quantity::time},
    {"limiter", "Threshold", "ceiling", Quantity::level},
};

// By kind, the features that are off unless the element says otherwise, whatever the schema's default.
constexpr std::pair<std::string_view, const char*> startingAtZero[] = {
    {"compressor", "auto_gain"}, {"compressor", "auto_release"}, {"compressor", "knee"},
    {"compressor", "rms"},       {"gate", "hysteresis"},         {"gate", "hold"},
    {"limiter", "true_peak"},    {"limiter", "soft_knee"},
};

// A ratio in percent is the share of the level above the threshold that is taken away.
double ratioFromPercent(double percent) {
    const double share = std::max(percent / 100, 0.0);
    return share >= 0.99999 - 1e-12 ? ratioInfinite : 1 / (1 - share);
}

double percentFromRatio(double ratio) { return ratio >= ratioInfinite ? 100 : (1 - 1 / std::max(ratio, 1.0)) * 100; }

std::optional<double> neutralValue(Quantity quantity, const DPReading& reading) {
    const auto& [value, unit] = reading;
    if (quantity == Quantity::toggle) return flag(value >= 0.5);
    if (!std::isfinite(value) || unit == "normalized") return std::nullopt;
    if (quantity == Quantity::time) return value * 1000;
    if (quantity == Quantity::level) return unit == "linear" ? level(value) : value;
    return unit == "percent" ? ratioFromPercent(value) : std::min(value, ratioInfinite);
}

DPValue writtenValue(const Row& row, double value) {
    if (row.quantity == Quantity::time) return {row.name, "seconds", value / 1000};
    if (row.quantity == Quantity::level) return {row.name, "decibel", value};
    if (row.quantity == Quantity::ratio) return {row.name, "percent", percentFromRatio(value)};
    return {row.name, "bool", flag(value >= 0.5)};
}

// None for a member that is no number. One that is not finite gives the default.
std::optional<double> entryNumber(const ExtValue& member, double defaultValue) {
    if (const auto integer = member.intValue()) return static_cast<double>(*integer);
    const std::string text = member.stringValue().value_or("");
    constexpr std::string_view notFinite[] = {"inf", "infinity", "nan"};
    return contains(notFinite, lowerASCII(trimmed(text, "+-"))) ? defaultValue : parseDouble(text);
}

}  // namespace

std::optional<Stock> stockFromDP(std::string_view element, const DPReader& read) {
    const auto kind = lookUp(dpKind, element);
    if (!kind) return std::nullopt;
    Params params;
    for (const auto& [owner, key] : startingAtZero) {
        if (owner == *kind) params[key] = 0;
    }
    for (const Row& row : rows) {
        if (row.kind != *kind) continue;
        const auto reading = read(row.name);
        const auto value = reading ? neutralValue(row.quantity, *reading) : std::nullopt;
        if (value && std::isfinite(*value)) params[row.key] = *value;
    }
    return newStock(*kind, {}, params);
}

std::vector<DPValue> dpValues(const Stock& stock) {
    const ParamView p(stock);
    std::vector<DPValue> values;
    for (const Row& row : rows) {
        if (row.kind == stock.kind)
            values.push_back(writtenValue(row, p[row.key] + (row.addedKey ? p[row.addedKey] : 0)));
    }
    return values;
}

void appendExtEntry(const Stock& stock, const NumberWriter& writeNumber, std::string& out) {
    // Members in the order of their names, as those of an object are written.
    out += R"({"kind":)";
    ExtValue::appendJson(stock.kind, out);
    out += R"(,"params":{)";
    const auto param = [&](std::string_view key, double value) {
        if (out.back() != '{') out += ',';
        ExtValue::appendJson(key, out);
        // A number's text, which JSON holds as it stands.
        out += R"(:")";
        writeNumber(value, out);
        out += '"';
    };
    // The kind's defaults overlaid with the stock's own values, as `newStock` makes them: both lists are in the order
    // of their keys, and are walked side by side.
    const Params& defaults = kindDefaults(stock.kind);
    constexpr size_t roomForEach = 32;  // bytes for a parameter's name and short number, nearly always enough
    out.reserve(out.size() + (defaults.size() + stock.params.size() + 4) * roomForEach);
    auto own = stock.params.begin();
    auto standard = defaults.begin();
    while (own != stock.params.end() || standard != defaults.end()) {
        const int order = own == stock.params.end()    ? 1
                          : standard == defaults.end() ? -1
                                                       : own->first.compare(standard->first);
        if (order <= 0) {
            param(own->first, own->second + 0.0);  // no negative zero
            ++own;
            if (order == 0) ++standard;
        } else {
            param(standard->first, standard->second);
            ++standard;
        }
    }
    out += R"(},"source":)";
    ExtValue::appendJson(stock.source, out);
    out += '}';
}

std::optional<Stock> stockFromExt(const ExtValue& entry) {
    const std::string kind = entry["kind"].stringValue().value_or("");
    if (!kinds().contains(kind) || !entry["params"].isObject()) return std::nullopt;
    Params params;
    for (const auto& [key, defaultValue] : kindDefaults(kind)) {
        const ExtValue* member = findValue(entry["params"].members(), key);
        if (!member) continue;
        const std::optional<double> number = entryNumber(*member, defaultValue);
        if (!number) return std::nullopt;
        params[key] = *number;
    }
    return newStock(kind, entry["source"].stringValue().value_or(""), params);
}

}  // namespace trell::StockFX
