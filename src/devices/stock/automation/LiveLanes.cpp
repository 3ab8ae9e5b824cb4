/*
 * Turns a stock lane into the envelope of one Live parameter, and an envelope back into stock
 * lanes. Values are not converted by a formula here: the whole device is translated again with one
 * value replaced, and the result is read off. `liveWriter` picks the row that carries the lane's
 * key in the mode the plug-in is written in. `liveReader` picks the row by path and maps the
 * envelope once for each key. The row's taper decides whether points are fitted to a bend or go
 * through `mappedLane`.
 */
#include "devices/stock/automation/LiveLanes.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "devices/stock/LiveLegacy.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/automation/PointFitting.h"

namespace trell::StockAuto {
namespace {

// Searches from the back, so if a path occurs more than once, its last value counts.
std::optional<double> numberAt(const StockFX::LiveValues& values, std::string_view path) {
    const auto found = std::ranges::find(values.rbegin(), values.rend(), path, &StockFX::LiveValue::path);
    return found == values.rend() ? std::nullopt : std::optional(found->number());
}

// Reads the whole device as if the parameter had the given value. Refers to its arguments.
Mapping fromLive(const LiveParameter& parameter, std::string_view key) {
    // `parameter` is held by reference, so it has to outlive the mapping. The other parameters
    // keep the values that `parameter.read` gives, so the result holds for the device's present
    // mode and settings.
    return [&parameter, key](double value) {
        const auto read = [&](std::string_view path) { return path == parameter.path ? value : parameter.read(path); };
        return StockFX::stockValueFromLive(parameter.deviceClass, read, key, parameter.sampleRate);
    };
}

// `points` are already in the target's units, but the default value of `lane` is not, so it is
// mapped here. A lane without a default stays without one.
AutomationPtr withPoints(const Automation& lane, AutoTarget target, Points points, const Mapping& mapping) {
    auto result = std::make_shared<Automation>(std::move(target), std::move(points), std::nullopt, lane.source);
    if (lane.defaultValue) result->defaultValue = mapping(*lane.defaultValue);
    return result;
}

AutomationPtr liveLane(const Automation& envelope, AutoTarget target, const Mapping& mapping, const LiveLane& entry) {
    if (!entry.taper) return mappedLane(envelope, std::move(target), mapping);
    return withPoints(envelope, std::move(target), livePointsToModel(plain(envelope), mapping, *entry.taper), mapping);
}

// The reverse of `liveLane`. The corners that the mapping's range makes are added before the
// points are fitted. The result keeps the stock lane's target; which Live parameter it belongs to
// is told by `LiveEnvelope::path`.
AutomationPtr envelopeOf(const Automation& lane, const TwoWayMapping& mapping, const LiveLane& entry) {
    if (!entry.taper) return mappedLane(lane, lane.target, mapping.toDevice);
    Points points = livePointsFromModel(rangeCorners(plain(lane), mapping), mapping, *entry.taper);
    return withPoints(lane, lane.target, std::move(points), mapping.toDevice);
}

// An older device's parameter drives the keys of the parameters of its successor that its value moves. Its
// automation runs straight in its own values, whatever the successor's parameter does.
std::optional<LiveLane> olderEntry(const Automation& envelope, const LiveParameter& parameter) {
    const auto successor = lookUp(StockFX::liveLegacy, parameter.deviceClass);
    if (!successor) return std::nullopt;
    std::vector<double> values;
    for (const AutoPoint& point : envelope.points) {
        if (!contains(values, point.value)) values.push_back(point.value);
    }
    // The keys are found by comparing the device at two different values. An envelope that stays
    // at one value shows nothing to compare, so it gets no entry.
    if (values.size() < 2) return std::nullopt;
    const StockFX::Warn quiet;
    const auto restated = [&](double value) {
        const ParameterReader read = [&](std::string_view path) {
            return path == parameter.path ? std::optional(value) : parameter.read(path);
        };
        return StockFX::legacyValues(parameter.deviceClass, {{read, quiet}, parameter.sampleRate});
    };
    // The first two distinct values stand for the whole envelope. For points at 20, 20, 80, 50 the
    // device is restated at 20 and at 80.
    const StockFX::Params low = restated(values[0]);
    const StockFX::Params high = restated(values[1]);
    for (const auto& [path, value] : low) {
        const auto other = high.find(path);
        if (other == high.end() || other->second == value) continue;
        // The first changed parameter that has a row in the successor's table wins. The
        // successor's mode is judged from its state at the first value.
        const LiveLane* entry = liveEntry(successor->currentClass(), path, StockFX::readerOf(low));
        if (!entry) continue;
        const double lowest = *std::ranges::min_element(values);
        // Exponent 1 keeps the line straight, and `x0` lies 1 below the lowest value: for 20, 80
        // and 50 it is 19, which leaves the values 1, 61 and 31 above it. The entry has no
        // conditions, since the mode was settled above.
        return LiveLane{.path = parameter.path,
                        .keys = entry->keys,
                        .taper = Taper{.kind = Taper::Kind::pow, .p = 1, .x0 = lowest - 1}};
    }
    return std::nullopt;
}

}  // namespace

LiveEnvelope liveWriter(const Automation& lane, const Plugin& plugin, std::string_view deviceClass, double sampleRate,
                        double bpm) {
    const auto refuse = [&](std::string_view why) {
        return LiveEnvelope{.note = fmt::format("Live's {} {}", deviceClass, why)};
    };
    const std::string key = laneKey(lane.target);
    const auto carriesKey = [&](const LiveLane& entry) { return contains(entry.keys, key); };
    const auto entries = liveEntries(deviceClass);
    const auto first = std::ranges::find_if(entries, carriesKey);
    if (!plugin.stock || first == entries.end()) return refuse(fmt::format("has no parameter that carries '{}'", key));

    const StockFX::LiveContext context{sampleRate, bpm, StockFX::liveSuite()};
    const auto translate = [&](const Stock& stock, const StockFX::Warn& warn) {
        return StockFX::liveValues(stock, deviceClass, warn, context);
    };
    // `state` is filled inside the callback, and `read` below looks into it. Were it still empty,
    // each switch would be unknown and so agree, and the row might be picked for the wrong mode.
    StockFX::LiveValues state;
    Flag flag;
    const StockFX::Warn warn =
        watch(notes([&](const auto& collect) { state = translate(*plugin.stock, collect); }), flag);
    const ParameterReader read = [&](std::string_view path) { return numberAt(state, path); };
    // Starts at `first`, as no earlier row carries the key. For Delay's `time_r` that is the
    // linked `DelayLine_TimeL` row; with Link off it fails, and the search goes on to
    // `DelayLine_TimeR`.
    const auto entry =
        std::find_if(first, entries.end(), [&](const LiveLane& row) { return carriesKey(row) && row.appliesTo(read); });
    if (entry == entries.end())
        return refuse(fmt::format("does not use '{}' in the mode it is written in", first->path));
    if (entry->keys.front() != key) flag.keep(entry->note);

    // A copy, because `toLive` overwrites its keys at each call. The keys of the entry are set
    // together, since the one parameter holds one value for them: for Delay's `DryWet`, both
    // `mix_l` and `mix_r`.
    Stock probe = *plugin.stock;
    const auto toLive = [&](double value) {
        setKeys(probe, entry->keys, value);
        return numberAt(translate(probe, warn), entry->path).value_or(0);
    };
    const LiveParameter parameter{deviceClass, entry->path, read, sampleRate};
    AutomationPtr envelope = envelopeOf(lane, {toLive, fromLive(parameter, key)}, *entry);
    // A moving lane whose envelope stands still means that the parameter ignores the key here, so
    // a refusal is returned in place of a dead envelope.
    if (flat(*envelope) && !flat(lane)) return refuse(fmt::format("does not follow '{}' in its current mode", key));
    return {std::string(entry->path), std::move(envelope), flag.note};
}

std::vector<AutomationPtr> liveReader(const Automation& envelope, const PluginPtr& plugin,
                                      const LiveParameter& parameter) {
    const LiveLane* entry = liveEntry(parameter.deviceClass, parameter.path, parameter.read);
    // Declared outside the branch because `entry` may point into it until the lanes are built.
    std::optional<LiveLane> older;
    if (!entry) {
        older = olderEntry(envelope, parameter);
        if (older) entry = &*older;
    }
    if (!entry) return {};
    std::vector<AutomationPtr> lanes;
    for (const std::string_view key : entry->keys) {
        lanes.push_back(liveLane(envelope, target(plugin, key), fromLive(parameter, key), *entry));
    }
    return lanes;
}

}  // namespace trell::StockAuto
