// A Live device read from a set goes back to a set with the settings it held there. The device is first written from
// its neutral description; then every setting of the element the set held is laid over it. A set saved by Live 12
// gives all of them, and the children the preset lacks are taken as they stand; an older set gives those that Live 12
// keeps in the same place or under a newer name, in the same units, and the rest are named.
#include "formats/live/write/LiveDevices.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/eq/LiveEQ.h"
#include "formats/live/format/Elements.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/DeviceChildren.h"
#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {
namespace {

bool writerOwned(std::string_view name) { return isTarget(name) || roleOf(name) == Role::writers; }

// The child of the same name and, for an entry of a list, the same id.
XmlElement counterpart(XmlElement parent, XmlElement wanted) {
    const auto id = isTarget(wanted.name()) ? std::nullopt : wanted.attr("Id");
    for (XmlElement kid = parent.firstKid(); kid; kid = kid.nextKid()) {
        if (kid.name() == wanted.name() && kid.attr("Id") == id) return kid;
    }
    return {};
}

// A controller range is the span a MIDI controller sweeps: Live sets it to the parameter's whole range, and the user
// may narrow or turn it round. An older set's range that reaches beyond Live 12's counts in other units; one within it
// counts in the same, give or take the single precision that each version rounds differently.
bool sameUnits(XmlElement held, XmlElement written) {
    const XmlElement range = held.child("MidiControllerRange");
    if (!range) return true;
    const XmlElement ours = written.child("MidiControllerRange");
    const auto ends = [](XmlElement of) -> std::optional<std::pair<double, double>> {
        const auto a = parseDouble(of.value("Min").value_or(""));
        const auto b = parseDouble(of.value("Max").value_or(""));
        if (!a || !b) return std::nullopt;
        return std::minmax(*a, *b);
    };
    const auto older = ends(range);
    const auto current = ends(ours);
    if (!older || !current) return false;
    const double slack = 1e-3 * std::max({1.0, std::abs(current->first), std::abs(current->second)});
    return older->first >= current->first - slack && older->second <= current->second + slack;
}

// Settings that Live 12 holds under another name, by device: an older set's value goes to the newer place.
struct Renamed {
    std::string_view deviceClass;
    std::string_view older;
    std::string_view current;
};
constexpr Renamed renamedSettings[] = {
    {"Compressor2", "SideChainEq/On", "SideChainEq_On"},
    {"Compressor2", "SideChainEq/Mode", "SideChainEq_Mode"},
    {"Compressor2", "SideChainEq/Freq", "SideChainEq_Freq"},
    {"Compressor2", "SideChainEq/Q", "SideChainEq_Q"},
    {"Compressor2", "SideChainEq/Gain", "SideChainEq_Gain"},
    {"Saturator", "WaveShaper/Drive", "WsDrive"},
    {"Saturator", "WaveShaper/Lin", "WsLin"},
    {"Saturator", "WaveShaper/Curve", "WsCurve"},
    {"Saturator", "WaveShaper/Damp", "WsDamp"},
    {"Saturator", "WaveShaper/Period", "WsPeriod"},
    {"Saturator", "WaveShaper/Depth", "WsDepth"},
    // Linked channels became an amount of linking: linked is all of it.
    {"Limiter", "LinkChannels", "LinkAmount"},
};

// What a slot of Live 12's Simpler holds where its part is on, parameter by parameter with the controller range of
// each that has one, as Live 12's own sets hold it. A slot of an older set goes into the written device as it stands
// where it holds these children in these ranges (those of Live 10 and 11 do); Live 9's pitch envelope, whose amount
// runs 0 to 36 against Live 12's -48 to 48, does not.
struct SlotParameter {
    std::string_view content;
    std::string_view parameter;
    std::optional<std::pair<double, double>> range;
};
constexpr SlotParameter live12Slots[] = {
    {"SimplerPitchEnvelope", "AttackTime", std::pair(0.1000000015, 20000.0)},
    {"SimplerPitchEnvelope", "AttackLevel", std::pair(-1.0, 1.0)},
    {"SimplerPitchEnvelope", "AttackSlope", std::pair(-1.0, 1.0)},
    {"SimplerPitchEnvelope", "DecayTime", std::pair(1.0, 60000.0)},
    {"SimplerPitchEnvelope", "DecayLevel", std::pair(-1.0, 1.0)},
    {"SimplerPitchEnvelope", "DecaySlope", std::pair(-1.0, 1.0)},
    {"SimplerPitchEnvelope", "SustainLevel", std::pair(-1.0, 1.0)},
    {"SimplerPitchEnvelope", "ReleaseTime", std::pair(1.0, 60000.0)},
    {"SimplerPitchEnvelope", "ReleaseLevel", std::pair(-1.0, 1.0)},
    {"SimplerPitchEnvelope", "ReleaseSlope", std::pair(-1.0, 1.0)},
    {"SimplerPitchEnvelope", "LoopMode", std::pair(0.0, 4.0)},
    {"SimplerPitchEnvelope", "LoopTime", std::pair(0.200000003, 20000.0)},
    {"SimplerPitchEnvelope", "RepeatTime", std::pair(0.0, 14.0)},
    {"SimplerPitchEnvelope", "TimeVelScale", std::pair(-100.0, 100.0)},
    {"SimplerPitchEnvelope", "CurrentOverlay", std::nullopt},
    {"SimplerPitchEnvelope", "Amount", std::pair(-48.0, 48.0)},
    {"SimplerPitchEnvelope", "ScrollPosition", std::nullopt},
    {"SimplerLfo", "Type", std::pair(0.0, 5.0)},
    {"SimplerLfo", "Frequency", std::pair(0.009999999776, 30.0)},
    {"SimplerLfo", "RateType", std::pair(0.0, 1.0)},
    {"SimplerLfo", "BeatRate", std::pair(0.0, 21.0)},
    {"SimplerLfo", "StereoMode", std::pair(0.0, 1.0)},
    {"SimplerLfo", "Spin", std::pair(0.0, 0.5)},
    {"SimplerLfo", "Phase", std::pair(0.0, 360.0)},
    {"SimplerLfo", "Offset", std::pair(0.0, 360.0)},
    {"SimplerLfo", "FrequencyKeyScale", std::pair(0.0, 1.0)},
    {"SimplerLfo", "Smooth", std::pair(0.0, 1.0)},
    {"SimplerLfo", "Attack", std::pair(0.1000000015, 20000.0)},
    {"SimplerLfo", "Retrigger", std::nullopt},
    {"SimplerLfo", "Width", std::pair(0.0, 1.0)},
};

// Whether a slot's part of an older set holds what Live 12's holds, in the same ranges.
bool slotOfLive12(XmlElement content) {
    bool known = false;
    for (XmlElement kid = content.firstKid(); kid; kid = kid.nextKid()) {
        const auto row = std::ranges::find_if(live12Slots, [&](const SlotParameter& slot) {
            return slot.content == content.name() && slot.parameter == kid.name();
        });
        if (row == std::end(live12Slots)) return false;
        known = true;
        const XmlElement range = kid.child("MidiControllerRange");
        if (!range || !row->range) continue;
        const auto low = parseDouble(range.value("Min").value_or(""));
        const auto high = parseDouble(range.value("Max").value_or(""));
        if (!low || !high) return false;
        const auto [a, b] = std::minmax(*low, *high);
        const auto near = [](double x, double y) { return std::abs(x - y) <= 1e-6 * std::max(1.0, std::abs(y)); };
        if (!near(a, row->range->first) || !near(b, row->range->second)) return false;
    }
    return known;
}

// A slot's part copied from an older set, without what only the writer decides: the user's MIDI mappings and the
// automation kept inside parameters, which the track's envelopes carry. Live 12 numbers the part, where Live 9 did
// not.
XmlElement insertSlotPart(XmlElement value, XmlElement content, XmlElement before, SetIds& ids) {
    const XmlElement written = value.insertCopyBefore(content, before);
    if (!written.attr("Id")) written.setAttr("Id", "0");
    std::vector<XmlElement> owned;
    for (const XmlElement element : written.iterAll()) {
        if (element != written && writerOwned(element.name()) && !isTarget(element.name()) && element.name() != "LomId")
            owned.push_back(element);
    }
    for (const XmlElement element : owned) element.remove();
    ids.renew(written);
    return written;
}

// A switch that became an amount or a choice holds a number: all of the amount or none, the choice's first or second.
std::string_view inUnitsOf(XmlElement parameter, std::string_view value) {
    if (parameter.child("MidiCCOnOffThresholds") || !parameter.child("Manual")) return value;
    return value == "true" ? "1" : value == "false" ? "0" : value;
}

// An older set's device with its settings under the names Live 12 gives them; a group left empty goes.
XmlDocument withCurrentNames(XmlElement held) {
    XmlDocument copy("LiveDevice");
    const XmlElement device = copy.root().appendCopy(held);
    for (const Renamed& setting : renamedSettings) {
        if (setting.deviceClass != held.name()) continue;
        const XmlElement older = device.child(setting.older);
        if (!older || device.child(setting.current)) continue;
        const XmlElement group = older.parent();
        device.insertCopyBefore(older, group == device ? older : group).setName(setting.current);
        older.remove();
        if (group != device && !group.firstKid()) group.remove();
    }
    return copy;
}

void carrySettings(XmlElement from, XmlElement to, bool current, std::vector<std::string>& left,
                   const std::string& path, SetIds& ids) {
    XmlElement placed;
    for (XmlElement kid = from.firstKid(); kid; kid = kid.nextKid()) {
        const std::string_view name = kid.name();
        if (writerOwned(name) || (!current && name == "MidiControllerRange")) {
            // What the set held after a child of the writer's own goes after it.
            if (const XmlElement own = to.child(name)) placed = own;
            continue;
        }
        XmlElement written = counterpart(to, kid);
        const std::string here = path.empty() ? std::string(name) : path + "/" + std::string(name);
        if (!written) {
            // A switch that became an amount sweeps the amount's controller range instead of its own thresholds.
            if (name == "MidiCCOnOffThresholds" && to.child("MidiControllerRange")) continue;
            if (!current) {
                if (from.name() == "Value" && from.parent().name() == "Slot" && slotOfLive12(kid)) {
                    placed = insertSlotPart(to, kid, placed ? placed.nextKid() : to.firstKid(), ids);
                    continue;
                }
                left.push_back(here);
                continue;
            }
            written = to.insertCopyBefore(kid, placed ? placed.nextKid() : to.firstKid());
            ids.renew(written);
            placed = written;
            continue;
        }
        placed = written;
        // A slot holds one part of a device or none: one the set held empty stays so.
        if (from.name() == "Slot" && name == "Value" && !kid.firstKid()) {
            written.removeChildren();
            continue;
        }
        // A parameter of an older set whose range Live 12 has changed may count in other units: its value is the one
        // the description gave.
        if (!current && !sameUnits(kid, written)) {
            if (kid.value("Manual") != written.value("Manual")) left.push_back(here + " (in another range)");
            continue;
        }
        // A setting that an older Live held as a plain value may since be a parameter, which holds it as its own.
        if (const auto value = kid.attr("Value")) {
            if (written.attr("Value")) {
                written.setAttr("Value", name == "Manual" && !current ? inUnitsOf(to, *value) : *value);
            } else if (const XmlElement manual = written.child("Manual"); manual && !kid.child("Manual")) {
                manual.setAttr("Value", current ? *value : inUnitsOf(written, *value));
            }
        }
        carrySettings(kid, written, current, left, here, ids);
    }
}

}  // namespace

void carryLivePart(XmlElement part, XmlElement held, bool currentSchema, SetIds& ids) {
    std::vector<std::string> left;
    carrySettings(held, part, currentSchema, left, "", ids);
}

void carryLiveDevice(XmlElement device, const Plugin& plugin, const std::string& where, SetShared& set) {
    if (!device || !plugin.live) return;
    const XmlElement held = plugin.live->device();
    if (!held || held.name() != device.name()) return;
    std::vector<std::string> left;
    const bool current = plugin.live->currentSchema;
    const XmlDocument renamed = current ? XmlDocument("LiveDevice") : withCurrentNames(held);
    carrySettings(current ? held : renamed.root().firstKid(), device, current, left, "", set.ids);
    // What its neutral description lacks, the set now holds.
    for (const std::string& note : plugin.live->notes) {
        if (const auto found = std::ranges::find(set.song.warnings, note); found != set.song.warnings.end())
            set.song.warnings.erase(found);
    }
    if (!left.empty())
        deviceNote(set.song, plugin, where,
                   fmt::format("{} of the older set not taken as {} (Live's {} preset holds no such "
                               "setting, or holds it in another range): {}",
                               counted(std::ssize(left), "setting"),
                               agreeing(std::ssize(left), "it stands", "they stand"), device.name(), join(left, ", ")));
}

}  // namespace trell::AbletonWriter
