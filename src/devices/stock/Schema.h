// The vocabulary of `Stock`: the neutral kinds of built-in device, and each one's parameters, units and defaults.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "model/Plugin.h"

namespace trell::StockFX {

using Params = Stock::Params;

struct Parameter {
    std::string key;
    std::string_view unit;  // as shown to the user
    double defaultValue;
};

// Each kind's parameters, in the order in which they are shown.
const std::map<std::string_view, std::vector<Parameter>>& kinds();

inline constexpr std::array<std::string_view, 3> noteFXKinds{"arpeggiator", "pitch", "chord"};
inline constexpr std::array<std::string_view, 1> instrumentKinds{"synth"};

// A compressor's ratio of this or more is infinite.
inline constexpr double ratioInfinite = 100000;

// A chord's voices count from 1. The key of a voice's setting is a word and that number: "shift3".
inline constexpr int chordVoices = 6;
std::string voiceKey(std::string_view word, int voice);

// Empty for a kind that the schema does not hold.
const Params& kindDefaults(std::string_view kind);

// The values over the kind's defaults. Nothing is dropped or clamped. Values given up are taken as they are.
Stock newStock(std::string_view kind, std::string_view source, Params values);

// Neutral values as a translator reads them, in its order: the first of a key counts. A list rather than a map, as it
// is read once, into the map of a stock over its kind's defaults, or for one of its values.
class Readings {
public:
    Readings() = default;
    Readings(std::initializer_list<std::pair<std::string_view, double>> values) {
        values_.reserve(values.size());
        for (const auto& [key, value] : values) values_.emplace_back(key, value);
    }

    // The value that counts for the key, added when there is none.
    double& operator[](std::string_view key);
    // Null for a key that it does not hold.
    const double* find(std::string_view key) const;
    // The other's values of keys that it does not hold yet.
    void merge(Readings other);

    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

private:
    std::vector<std::pair<std::string, double>> values_;
};

// What `newStock` makes of readings, whose values that are not finite are left out: their keys keep the defaults.
Stock stockFromReadings(std::string_view kind, std::string_view source, const Readings& values);
// The value under the key that `stockFromReadings` would give; none for a key that neither has.
std::optional<double> stockValue(std::string_view kind, const Readings& values, std::string_view key);

// Whether `b` has the settings of `a`, to about the precision of a 32-bit float. Keys that only `b` has do not count.
bool stockClose(const std::optional<Stock>& a, const std::optional<Stock>& b);

// An autofilter that passes nothing one hears as it stands: a low-pass or band-pass below 20 Hz. What moves its cutoff
// is then all that lets the sound through.
bool filterClosed(const Stock& stock);
// What of an autofilter moves its cutoff, in words ("LFO", "envelope follower"); empty when nothing does.
std::vector<std::string> filterMovers(const Stock& stock);

bool isNoteFX(const std::optional<Stock>& stock);
bool isArp(const std::optional<Stock>& stock);
bool isInstrument(const std::optional<Stock>& stock);

// A device's own values over the defaults of its kind, without a copy of either. Valid while the device lives.
class ParamView {
public:
    explicit ParamView(const Stock& stock) : stock_(stock), defaults_(kindDefaults(stock.kind)) {}
    explicit ParamView(Stock&&) = delete;

    const Stock& stock() const { return stock_; }
    std::optional<double> find(std::string_view key) const;
    // 0 for a key that neither has.
    double operator[](std::string_view key) const { return find(key).value_or(0); }
    bool on(std::string_view key) const { return (*this)[key] >= 0.5; }

private:
    const Stock& stock_;
    const Params& defaults_;
};

}  // namespace trell::StockFX
