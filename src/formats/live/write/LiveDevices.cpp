// A Live device read from a set goes back to a set with the settings it held there. The device is first written from
// its neutral description; then every setting of the element the set held is laid over it. A set saved by Live 12
// gives all of them, and the children the preset lacks are taken as they stand; an older set gives those that Live 12
// keeps in the same place and range, and the rest are named.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "formats/live/write/Writer.h"

namespace trell::AbletonWriter {
namespace {

bool isTarget(std::string_view name) {
    return name == "AutomationTarget" || name == "ModulationTarget" || name == "Pointee" ||
           name.ends_with("ModulationTarget") || name.starts_with("ControllerTargets.");
}

// What the writer decides whatever the set held: ids, the switch and name it writes from the plug-in, the preset it
// names, the user's MIDI mappings, the samples, which are placed beside the written set, and the automation that an
// older set keeps inside a parameter, which the track's envelopes carry.
bool writerOwned(std::string_view name) {
    static constexpr std::string_view owned[] = {"LomId",
                                                 "LomIdView",
                                                 "On",
                                                 "UserName",
                                                 "LastPresetRef",
                                                 "KeyMidi",
                                                 "SampleRef",
                                                 "MultiSampleMap",
                                                 "SourceContext",
                                                 "ArrangerAutomation",
                                                 "ModulationAutomation"};
    return isTarget(name) || contains(owned, name);
}

// The child of the same name and, for an entry of a list, the same id.
XmlElement counterpart(XmlElement parent, XmlElement wanted) {
    const auto id = isTarget(wanted.name()) ? std::nullopt : wanted.attr("Id");
    for (XmlElement kid = parent.firstKid(); kid; kid = kid.nextKid()) {
        if (kid.name() == wanted.name() && kid.attr("Id") == id) return kid;
    }
    return {};
}

// Ranges are stored in single precision, rounded differently by each version: a unit changed is far further off.
bool sameRange(XmlElement held, XmlElement written) {
    const XmlElement range = held.child("MidiControllerRange");
    if (!range) return true;
    const XmlElement ours = written.child("MidiControllerRange");
    const auto near = [&](std::string_view end) {
        const auto a = parseDouble(range.value(end).value_or(""));
        const auto b = parseDouble(ours.value(end).value_or(""));
        return a && b && std::abs(*a - *b) <= 1e-3 * std::max({1.0, std::abs(*a), std::abs(*b)});
    };
    return ours && near("Min") && near("Max");
}

}  // namespace

void W::carrySettings(XmlElement from, XmlElement to, bool current, std::vector<std::string>& left,
                      const std::string& path) {
    XmlElement placed;
    for (XmlElement kid = from.firstKid(); kid; kid = kid.nextKid()) {
        const std::string_view name = kid.name();
        if (writerOwned(name) || (!current && name == "MidiControllerRange")) continue;
        XmlElement written = counterpart(to, kid);
        const std::string here = path.empty() ? std::string(name) : path + "/" + std::string(name);
        if (!written) {
            if (!current) {
                left.push_back(here);
                continue;
            }
            written = to.insertCopyBefore(kid, placed ? placed.nextKid() : to.firstKid());
            freshIds(written);
            placed = written;
            continue;
        }
        placed = written;
        // A parameter of an older set whose range Live 12 has changed may count in other units: its value is the one
        // the description gave.
        if (!current && !sameRange(kid, written)) {
            if (kid.value("Manual") != written.value("Manual")) left.push_back(here + " (in another range)");
            continue;
        }
        if (const auto value = kid.attr("Value")) written.setAttr("Value", *value);
        carrySettings(kid, written, current, left, here);
    }
}

void W::carryLiveDevice(XmlElement device, const Plugin& plugin, const std::string& where) {
    if (!device || !plugin.live) return;
    const XmlElement held = plugin.live->device();
    if (!held || held.name() != device.name()) return;
    std::vector<std::string> left;
    carrySettings(held, device, plugin.live->currentSchema, left, "");
    // What its neutral description lacks, the set now holds.
    for (const std::string& note : plugin.live->notes) {
        if (const auto found = std::ranges::find(p.warnings, note); found != p.warnings.end()) p.warnings.erase(found);
    }
    if (!left.empty())
        deviceNote(plugin, where,
                   fmt::format("{} settings of the older set not taken as they stand (Live's {} preset holds no such "
                               "setting, or holds it in another range): {}",
                               left.size(), device.name(), join(left, ", ")));
}

}  // namespace trell::AbletonWriter
