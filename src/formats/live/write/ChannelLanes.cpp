/*
 * Turns the automation lanes of a channel into envelopes on its written track. Each lane first
 * needs the element of the parameter it drives: mixer, send, plug-in and plain device lanes find
 * it from their target alone, while lanes whose id starts with "stock:" are also converted, so
 * both the element and the lane to write come back. The sends and devices must therefore be in the
 * set already, with the device map filled. Lanes that find no place are counted as losses or
 * reported in the song's warnings, and the counts grow over the calls on one object.
 */
#include "formats/live/write/ChannelLanes.h"

#include <fmt/format.h>

#include "base/Numbers.h"
#include "devices/stock/automation/LiveLanes.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/LaneEvents.h"
#include "formats/live/write/PluginDevices.h"

namespace trell::AbletonWriter {

namespace {

// Finds the Live parameter that each lane of one channel drives.
struct LaneTargets {
    Project& song;
    XmlElement mixer;
    std::vector<XmlElement> holders;  // the sends, in return order
    const ReturnIndex& ridx;
    const DeviceMap& devices;
    std::string trackName;
    double bpm;
    std::vector<std::pair<XmlElement, AutomationPtr>> stockTargets;  // to find two stock lanes on one parameter

    // An empty element comes back both when the plug-in is gone and when the map has no entry for
    // it, so callers go on to ask for children and test only the end result.
    XmlElement device(const std::weak_ptr<Plugin>& plugin) const {
        const PluginPtr held = plugin.lock();
        const auto found = held ? devices.find(held->serial()) : devices.end();
        return found == devices.end() ? XmlElement() : found->second;
    }

    // A parameter of a Live device, named by its class and its path inside it, where the device is written as that
    // class.
    static XmlElement ownParameter(XmlElement deviceElement, std::string_view paramID) {
        // Split at the first dot, with later dots left in the path: "Reverb.DecayTime" looks for
        // `DecayTime`, and only in a device element named `Reverb`.
        const size_t dot = paramID.find('.');
        if (dot == std::string_view::npos || paramID.substr(0, dot) != deviceElement.name()) return {};
        return deviceElement.child(paramID.substr(dot + 1));
    }

    XmlElement pluginParameter(XmlElement deviceElement, std::string_view paramID) const {
        const auto number = auParamID(paramID);
        if (!number) return {};
        // The set's ids are compared as decimal text, so the number is brought to its signed form
        // before it is turned into a string.
        const int64_t stored = signed32(*number);
        for (const XmlElement& entry : deviceElement.child("ParameterList").kids()) {
            if (entry.value("ParameterId") == std::to_string(stored)) return entry.child("ParameterValue");
        }
        return {};
    }

    XmlElement plain(const AutoTarget& aim) const {
        switch (aim.kind) {
            case AutoKind::volume: return mixer.child("Volume");
            case AutoKind::pan: return mixer.child("Pan");
            case AutoKind::mute: return mixer.child("Speaker");
            case AutoKind::send: {
                const TrackPtr to = aim.send.lock();
                const auto index = to ? ridx.find(to->serial()) : ridx.end();
                // A return may be in the index while this mixer has no holder at its place; such a
                // lane gets no target instead of reading past the end of the holders.
                if (index == ridx.end() || index->second >= static_cast<int>(holders.size())) return {};
                return holders[index->second].child("Send");
            }
            case AutoKind::pluginEnabled: return device(aim.plugin).child("On");
            case AutoKind::pluginParam: return pluginParameter(device(aim.plugin), aim.paramID);
            case AutoKind::nativeParam: return ownParameter(device(aim.plugin), aim.paramID);
            default: return {};
        }
    }

    // The parameter and the lane in its values; none when the lane is reported here and goes no further.
    std::optional<std::pair<XmlElement, AutomationPtr>> stock(const AutomationPtr& lane) {
        // Drops the six characters of "stock:", so "stock:mix" gives "mix"; the caller must have
        // checked for that prefix.
        const std::string key = lane->target.paramID.substr(6);
        const PluginPtr plugin = lane->target.plugin.lock();
        const XmlElement deviceElement = device(lane->target.plugin);
        auto warn = [&](const std::string& text) {
            song.warnings.push_back(fmt::format("automation of '{}' on '{}'{}", key, trackName, text));
        };
        if (!plugin || !deviceElement || !plugin->stock) {
            warn(fmt::format(" not written: the device '{}' is not written to Live", plugin ? plugin->name : "?"));
            return std::nullopt;
        }
        // An empty lane ends here without a warning or a loss. The device is checked first, so an
        // empty lane on an unwritten device is still reported.
        if (lane->points.empty()) return std::nullopt;
        const auto written =
            StockAuto::liveWriter(*lane, *plugin, deviceElement.name(), LiveFormat::deviceSampleRate, bpm);
        if (!written.lane) {
            warn(" not written: " + written.note);
            return std::nullopt;
        }
        const XmlElement target = deviceElement.child(written.path);
        if (target) {
            // The first lane to reach a parameter keeps it. A later one is dropped silently when
            // its converted points are the same, and with a warning when they differ.
            const auto held = std::ranges::find(stockTargets, target, &std::pair<XmlElement, AutomationPtr>::first);
            if (held != stockTargets.end()) {
                if (!StockAuto::samePoints(*held->second, *written.lane))
                    warn(fmt::format(" not written: Live's {} has one parameter ({}) for it and another lane already",
                                     deviceElement.name(), written.path));
                return std::nullopt;
            }
            stockTargets.emplace_back(target, written.lane);
        }
        if (!written.note.empty()) warn(": " + written.note);
        // The element is still empty here when the device has no child at the path; the caller
        // then counts the lane as lost.
        return std::pair(target, written.lane);
    }
};

}  // namespace

void ChannelLanes::write(XmlElement track, XmlElement mixer, const Channel& channel, const ReturnIndex& ridx,
                         const DeviceMap& devices, SetShared& set) {
    // Stock lanes are converted at the song's first tempo alone, whatever tempo changes follow it.
    LaneTargets targets{set.song,
                        mixer,
                        mixer.all("Sends/TrackSendHolder"),
                        ridx,
                        devices,
                        std::string(track.value("Name/EffectiveName").value_or("Main")),
                        set.song.tempo.empty() ? defaultBPM : set.song.tempo.front().bpm,
                        {}};
    for (const AutomationPtr& given : channel.automation) {
        AutomationPtr lane = given;
        // Refers to the given lane, which the channel keeps alive, so it stays valid and still
        // shows the "stock:" id after `lane` is replaced by the converted one.
        const AutoTarget& aim = lane->target;
        XmlElement target;
        if (aim.kind == AutoKind::nativeParam && aim.paramID.starts_with("stock:")) {
            const auto found = targets.stock(lane);
            if (!found) continue;
            std::tie(target, lane) = *found;
        } else {
            target = targets.plain(aim);
        }
        // MIDI controller lanes get no target above, so they have to leave before the next test
        // would count them as lost.
        if (isMIDI(aim.kind)) continue;
        if (!target || !target.child("AutomationTarget") || lane->points.empty()) {
            ++set.losses.lanesOfUnwrittenDevices;
            continue;
        }
        const XmlElement events = envelopes_.events(track, target);
        // Stock lanes arrive here already converted and share `laneEvents` with the mixer's lanes;
        // only lanes named by class and path take `ownEvents`.
        const int written = aim.kind == AutoKind::nativeParam && !aim.paramID.starts_with("stock:")
                                ? ownEvents(events, target, *lane)
                                : laneEvents(events, aim.kind, *lane);
        ++counts_["automation_lanes"];
        // One event of each envelope is left out of the count: 5 written add 4 points.
        counts_["automation_points"] += written - 1;
    }
}

}  // namespace trell::AbletonWriter
