/*
 * Decides which plug-in slots are left out because only Logic has the device, and reports them. A
 * slot is judged by the number in its native state, or by its short name when it has none. The
 * answer has three forms: nothing when these tables do not leave the slot out, an empty decision
 * for a silent drop, and a decision with the device's name as its reason. Those reasons later come
 * back in the entries to be collapsed into to-dos and warnings.
 */
#include "formats/logic/read/NotPortable.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/Collections.h"
#include "formats/logic/read/Strips.h"
#include "model/BuiltInDevices.h"

namespace trell::LogicRead {
namespace {

// Analysis tools: dropped without a trace.
constexpr int64_t skipQuiet[] = {158, 239, 240, 315};
constexpr std::string_view skipQuietNames[] = {"Klopfgeist",  "Tuner",       "MultiMeter", "Loudness",
                                               "Level Meter", "Correlation", "BPM Counter"};

// Logic's own devices that no other application has, by the number of their settings.
struct NotPortableDevice {
    int64_t id;
    BuiltIn::Logic device;
    PluginRole role;
};
constexpr NotPortableDevice notPortable[] = {
    {302, BuiltIn::Logic::scripter, PluginRole::noteFX},       {238, BuiltIn::Logic::ultrabeat, PluginRole::instrument},
    {313, BuiltIn::Logic::alchemy, PluginRole::instrument},    {222, BuiltIn::Logic::sculpture, PluginRole::instrument},
    {231, BuiltIn::Logic::spaceDesigner, PluginRole::audioFX},
};

// Takes the result of a search in `notPortable`, where the end pointer means no match; it must not
// be given a pointer into another table.
std::optional<SlotDecision> leftOutAs(const NotPortableDevice* found) {
    if (found == std::end(notPortable)) return std::nullopt;
    return SlotDecision{std::string(BuiltIn::row(found->device).name)};
}

// A reason that names none of them is one of the instruments of `notPortableInstrument`.
PluginRole roleOf(std::string_view reason) {
    // The name compared here is the same row name that `leftOutAs` gives as the reason, so the two
    // must keep using one source.
    const auto found = std::ranges::find(notPortable, reason,
                                         [](const NotPortableDevice& each) { return BuiltIn::row(each.device).name; });
    return found == std::end(notPortable) ? PluginRole::instrument : found->role;
}

}  // namespace

std::optional<SlotDecision> leftOut(const Logic::SlotView& slot, const std::string& shortName) {
    const std::optional<NativeState> state = nativeState(slot);
    if (!state) {
        if (contains(skipQuietNames, shortName)) return SlotDecision{};
        return leftOutAs(std::ranges::find_if(notPortable, [&](const NotPortableDevice& each) {
            // A slot without a name matches no device.
            return !shortName.empty() && contains(BuiltIn::row(each.device).stored, shortName);
        }));
    }
    // Only the low 16 bits are compared: 65838 is 65536 + 302 and so counts as 302, the scripter.
    const int64_t id = state->id % 65536;
    if (contains(skipQuiet, id)) return SlotDecision{};
    return leftOutAs(std::ranges::find(notPortable, id, &NotPortableDevice::id));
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
    // The totals are counted ahead of the main loop because a summary is worded at the first entry
    // of its reason, when later ones have not been met.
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
        // An index beyond the list is brought back to its end: 5 with three warnings becomes 3.
        // With places 2 and 5 in a longer list, 5 is filled first, so 2 still points at the same
        // warning.
        const size_t at = std::min(each->first, song.warnings.size());
        song.warnings.insert(song.warnings.begin() + static_cast<std::ptrdiff_t>(at), each->second);
    }
}

}  // namespace trell::LogicRead
