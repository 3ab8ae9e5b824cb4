// The built-in device elements of DAWproject, and the extension entry in which any `Stock` survives that format whole.
#pragma once

#include <functional>

#include "devices/stock/Schema.h"
#include "model/ExtValue.h"

namespace trell::StockFX {

// Element names by kind, and the reverse. Search them with `lookUp`.
inline constexpr std::pair<std::string_view, std::string_view> dpElements[] = {
    {"compressor", "Compressor"}, {"gate", "NoiseGate"}, {"limiter", "Limiter"}};
inline constexpr std::pair<std::string_view, std::string_view> dpKind[] = {
    {"Compressor", "compressor"}, {"NoiseGate", "gate"}, {"Limiter", "limiter"}};

// Whether DAWproject describes the built-in device itself, so that the receiving app can load it.
bool dpDescribes(const Plugin& plugin);

struct DPReading {
    double value;  // a switch is 0 or 1
    std::string unit;
};
// A parameter child of the element, by name. None when it is missing or holds no number.
using DPReader = std::function<std::optional<DPReading>(std::string_view)>;

// None for an element that is not in `dpKind`.
std::optional<Stock> stockFromDP(std::string_view element, const DPReader& read);

struct DPValue {
    std::string_view name;
    std::string_view unit;  // "bool" for a switch
    double value;
};
// The parameter children, in the order that the format demands. Empty for a kind that is not in `dpElements`.
std::vector<DPValue> dpValues(const Stock& stock);

// The extension record that holds the entries.
inline constexpr std::string_view ext = "stock_devices";

// Appends a number's text to `out`.
using NumberWriter = std::function<void(double, std::string& out)>;
// The JSON text of the device's entry, added to `out`. Numbers travel as the text that `writeNumber` gives. The target
// is not stored.
void appendExtEntry(const Stock& stock, const NumberWriter& writeNumber, std::string& out);
// None for an entry that is malformed or of an unknown kind.
std::optional<Stock> stockFromExt(const ExtValue& entry);

}  // namespace trell::StockFX
