// What the translator of one device is given, and what it gives back. A device has a translator for each direction,
// and a row that names the two in the table of LiveTranslation.cpp or LogicTranslation.cpp.
#pragma once

#include <span>
#include <variant>

#include "devices/stock/LogicDevice.h"
#include "devices/stock/Notes.h"
#include "devices/stock/Schema.h"
#include "devices/stock/Values.h"

namespace trell::StockFX {

// The stored value of a Live device's parameter, by its path inside the device's element.
using ParameterReader = std::function<std::optional<double>(std::string_view)>;

// Answers from a map, which must outlive the reader.
inline ParameterReader readerOf(const Params& values) {
    return [&values](std::string_view name) {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    };
}

// A device whose parameters have names, being read. A value that is not finite counts as absent.
struct NamedSource {
    const ParameterReader& read;
    const Warn& warn;

    std::optional<double> find(std::string_view name) const {
        const std::optional<double> stored = read(name);
        return stored && std::isfinite(*stored) ? stored : std::nullopt;
    }
    double value(std::string_view name, double fallback) const { return find(name).value_or(fallback); }

    // All four are false for an absent parameter.
    bool on(std::string_view name) const { return value(name, 0) >= 0.5; }
    bool off(std::string_view name) const { return value(name, 1) < 0.5; }
    bool exceeds(std::string_view name, double limit = 1e-6) const { return value(name, limit) > limit; }
    bool differs(std::string_view name, double rest, double tolerance = 1e-6) const {
        return std::abs(value(name, rest) - rest) > tolerance;
    }
};

struct LiveSource : NamedSource {
    double sampleRate;
};

struct LiveValue {
    std::string path;
    std::variant<double, int, bool> value;

    // A switch gives 0 or 1.
    double number() const {
        return std::visit([](auto held) -> double { return held; }, value);
    }
    bool operator==(const LiveValue&) const = default;
};
using LiveValues = std::vector<LiveValue>;

// The song and the installation that a Live device is written for.
struct LiveContext {
    double sampleRate;
    double bpm;
    std::optional<bool> suite = {};  // the answer of `liveSuite()`, from a caller that would otherwise ask very often
};

// A Live device being written.
struct LiveTarget : Notes {
    LiveContext context;
    const Warn& warn;  // for what is neither an approximation nor a clamping
};

// A Logic device being read.
struct LogicSource {
    const LogicDevice& device;
    std::span<const double> stored;  // an older Logic stored fewer slots
    const Warn& warn;

    bool holds(size_t slot) const { return slot < stored.size(); }
    // The stored value when there is a finite one, else the device's default, else 0.
    double operator[](size_t slot) const {
        if (holds(slot) && std::isfinite(stored[slot])) return stored[slot];
        return slot < device.defaults.size() ? device.defaults[slot] : 0;
    }
    bool on(size_t slot) const { return (*this)[slot] >= 0.5; }
    double percent(size_t slot) const { return (*this)[slot] / 100; }
};

// A Logic device being written.
struct LogicTarget : Notes {
    const LogicDevice& device;
    double bpm;
    std::vector<double> values = device.defaults;

    double& operator[](size_t slot) { return values.at(slot); }
};

// The properties of a Reason device: by name when read, in order when written.
using ReasonProperties = std::map<std::string, double, std::less<>>;
using ReasonValues = std::vector<std::pair<std::string, double>>;

// Readers give the neutral values that the device decides. The rest take the defaults of its kind.
using FromLive = Readings(const LiveSource& live);
using ToLive = LiveValues(const ParamView& p, LiveTarget& live);
using FromLogic = Params(const LogicSource& logic);
using ToLogic = void(const ParamView& p, LogicTarget& logic);

}  // namespace trell::StockFX
