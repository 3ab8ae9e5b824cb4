#include "devices/stock/Schema.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Collections.h"
#include "base/Numbers.h"

namespace trell::StockFX {

std::string voiceKey(std::string_view word, int voice) { return fmt::format("{}{}", word, voice); }

const Params& kindDefaults(std::string_view kind) {
    static const Params none;
    // A short list, asked for each device read or written: its names are told apart mostly by their lengths and first
    // bytes, without a search of a tree of them.
    static const auto byKind = [] {
        std::vector<std::pair<std::string_view, Params>> table;
        for (const auto& [name, parameters] : kinds()) {
            Params& defaults = table.emplace_back(name, Params{}).second;
            for (const Parameter& parameter : parameters) defaults[parameter.key] = parameter.defaultValue;
        }
        return table;
    }();
    for (const auto& [name, defaults] : byKind) {
        if (name.size() == kind.size() && name[0] == kind[0] && name == kind) return defaults;
    }
    return none;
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

double& Readings::operator[](std::string_view key) {
    const auto found = std::ranges::find(values_, key, &std::pair<std::string, double>::first);
    if (found != values_.end()) return found->second;
    return values_.emplace_back(key, 0).second;
}

const double* Readings::find(std::string_view key) const {
    const auto found = std::ranges::find(values_, key, &std::pair<std::string, double>::first);
    return found == values_.end() ? nullptr : &found->second;
}

// A key that comes again comes after the one that counts, and stays behind it.
void Readings::merge(Readings other) {
    values_.reserve(values_.size() + other.values_.size());
    std::ranges::move(other.values_, std::back_inserter(values_));
}

namespace {

// Which of a translator's readings a key of its kind took: mostly few enough for the bits of one word.
class TakenReadings {
public:
    explicit TakenReadings(size_t count) {
        if (count > wordBits) more_.resize(count);
    }
    void mark(size_t at) {
        if (more_.empty()) {
            word_ |= uint64_t{1} << at;
        } else {
            more_[at] = true;
        }
    }
    bool marked(size_t at) const { return more_.empty() ? (word_ >> at) & 1 : more_[at]; }

private:
    static constexpr size_t wordBits = 64;
    uint64_t word_ = 0;
    std::vector<bool> more_;
};

}  // namespace

Stock stockFromReadings(std::string_view kind, std::string_view source, const Readings& values) {
    const Params& defaults = kindDefaults(kind);
    // The defaults are copied whole, which takes no comparison of keys, and each takes the first reading of its key
    // as they are walked in order: a reading's key is told from theirs mostly by its length and first byte.
    Params params = defaults;
    const auto count = static_cast<size_t>(std::distance(values.begin(), values.end()));
    TakenReadings taken(count);
    for (auto& [key, value] : params) {
        size_t at = 0;
        for (auto reading = values.begin(); reading != values.end(); ++reading, ++at) {
            const std::string& readKey = reading->first;
            if (readKey.size() != key.size() || readKey[0] != key[0] || readKey != key) continue;
            taken.mark(at);
            if (std::isfinite(reading->second)) value = reading->second + 0.0;  // no negative zero
            break;
        }
    }
    // The readings of keys that the kind does not have are laid from the last, so that the first of a key is laid
    // last; a later reading of a key that the kind has is passed over.
    size_t at = count;
    for (auto reading = std::make_reverse_iterator(values.end()); reading != std::make_reverse_iterator(values.begin());
         ++reading) {
        const auto& [key, value] = *reading;
        if (taken.marked(--at) || defaults.contains(key)) continue;
        if (std::isfinite(value)) {
            params.insert_or_assign(key, value + 0.0);
        } else {
            params.erase(key);
        }
    }
    return {std::string(kind), std::move(params), std::string(source)};
}

std::optional<double> stockValue(std::string_view kind, const Readings& values, std::string_view key) {
    const double* const read = values.find(key);
    if (read && std::isfinite(*read)) return *read + 0.0;
    const double* const fallback = findValue(kindDefaults(kind), key);
    return fallback ? std::optional(*fallback) : std::nullopt;
}

bool stockClose(const std::optional<Stock>& a, const std::optional<Stock>& b) {
    if (!a || !b || a->kind != b->kind) return false;
    const ParamView other(*b);
    return std::ranges::all_of(newStock(a->kind, {}, a->params).params, [&](const auto& entry) {
        const auto& [key, value] = entry;
        return std::abs(value - other[key]) <= std::max(std::abs(value), 1.0) * 1e-5 + 1e-6;
    });
}

bool filterClosed(const Stock& stock) {
    if (stock.kind != "autofilter") return false;
    const ParamView p(stock);
    const double filter = roundHalfEven(p["filter"]);
    return (filter == 0 || filter == 2) && p["cutoff"] < 20;
}

std::vector<std::string> filterMovers(const Stock& stock) {
    std::vector<std::string> movers;
    if (stock.kind != "autofilter") return movers;
    const ParamView p(stock);
    if (p["lfo_amount"] > 1e-6) movers.emplace_back("LFO");
    if (p["env_amount"] > 1e-6) movers.emplace_back("envelope follower");
    return movers;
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
