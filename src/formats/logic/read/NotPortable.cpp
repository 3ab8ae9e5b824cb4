#include "formats/logic/read/NotPortable.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "formats/logic/read/Strips.h"

namespace trell::LogicRead {
namespace {

// Analysis tools: dropped without a trace.
constexpr int64_t skipQuiet[] = {158, 239, 240, 315};
constexpr std::string_view skipQuietNames[] = {"Klopfgeist",  "Tuner",       "MultiMeter", "Loudness",
                                               "Level Meter", "Correlation", "BPM Counter"};

constexpr std::pair<int64_t, std::string_view> notPortable[] = {
    {302, "Scripter"}, {238, "Ultrabeat"}, {313, "Alchemy"}, {222, "Sculpture"}, {231, "Space Designer"},
};
constexpr std::pair<std::string_view, std::string_view> notPortableNames[] = {
    {"Scripter", "Scripter"}, {"Ultrabeat", "Ultrabeat"}, {"Alchemy", "Alchemy"},
    {"S-Alchemy", "Alchemy"}, {"Sculpture", "Sculpture"}, {"Space D", "Space Designer"},
};

PluginRole roleOf(std::string_view reason) {
    if (reason == "Scripter") return PluginRole::noteFX;
    if (reason == "Space Designer") return PluginRole::audioFX;
    return PluginRole::instrument;
}

}  // namespace

std::optional<SlotDecision> leftOut(const Logic::SlotView& slot, const std::string& shortName) {
    const std::optional<NativeState> state = nativeState(slot);
    if (!state) {
        if (contains(skipQuietNames, shortName)) return SlotDecision{};
        if (const auto reason = lookUp(notPortableNames, shortName)) return SlotDecision{std::string(*reason)};
        return std::nullopt;
    }
    const int64_t id = state->id % 65536;
    if (contains(skipQuiet, id)) return SlotDecision{};
    if (const auto reason = lookUp(notPortable, id)) return SlotDecision{std::string(*reason)};
    return std::nullopt;
}

std::optional<std::string> notPortableInstrument(std::string_view storedSubtype) {
    // Logic stores these codes reversed; both spellings are taken.
    constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"InWr", studioInstruments},
        {"rWnI", studioInstruments},
        {"ANML", "Drum Kit Designer"},
        {"LMNA", "Drum Kit Designer"},
    };
    const auto reason = lookUp(table, storedSubtype);
    return reason ? std::optional<std::string>(*reason) : std::nullopt;
}

void collapseNotPortable(Project& song, const std::vector<NotPortable>& entries) {
    std::map<std::string, int64_t> counts;
    for (const NotPortable& entry : entries) ++counts[entry.reason];
    std::vector<std::pair<size_t, std::string>> summaries;
    std::set<std::string> summarised;
    for (const NotPortable& entry : entries) {
        Plugin plugin(entry.reason);
        plugin.role = roleOf(entry.reason);
        plugin.presetName = entry.preset;
        plugin.sourceApp = "Logic Pro";
        Todo todo;
        todo.track = entry.track;
        todo.kind = Todo::kindOf(plugin.role);
        todo.what = Todo::label(plugin);
        todo.problem = entry.track.empty() ? "a Logic-only instrument, no other app has it (on one or more tracks)"
                                           : "a Logic-only plug-in, no other app has it";
        todo.action = Todo::actions(todo.kind);
        todo.preset = Todo::presetOf(plugin);
        if (const std::string device = Todo::deviceOf(plugin); !device.empty()) {
            todo.sourceApp = plugin.sourceApp;
            todo.device = device;
        }
        Todo::add(song, std::move(todo));
        if (summarised.insert(entry.reason).second) {
            summaries.emplace_back(entry.warningIndex,
                                   fmt::format("{}: no counterpart outside Logic, left out ({} on the channels)",
                                               entry.reason, counts[entry.reason]));
        }
    }
    // From the last, so that the earlier places stay where they were.
    for (auto each = summaries.rbegin(); each != summaries.rend(); ++each) {
        const size_t at = std::min(each->first, song.warnings.size());
        song.warnings.insert(song.warnings.begin() + static_cast<std::ptrdiff_t>(at), each->second);
    }
}

}  // namespace trell::LogicRead
