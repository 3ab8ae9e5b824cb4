/*
 * Writes the automation lanes of tracks as Logic events into holder records of the project.
 * addAutomation finds a track's holder and strip by its written name and hands the lanes to a
 * TrackWriter, which picks a status byte and an id for each lane it can express and has emit turn
 * the lane into events. Status and id together are the address of a parameter within the track,
 * and the first lane to claim an address keeps it. Lanes that cannot be expressed end in a warning
 * and in the counts of the shared Written result. The holders are placed once, after the loop over
 * the tracks.
 */
#include "formats/logic/write/Automation.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "base/Text.h"
#include "devices/plugins/AUParams.h"
#include "devices/stock/automation/LogicLaneWriter.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/AutomationEvents.h"
#include "formats/logic/write/AutomationHolders.h"
#include "formats/logic/write/StripSlots.h"
#include "formats/logic/write/TrackNames.h"
#include "model/Automation.h"

namespace trell::Logic::LogicAutomation {
namespace {

// Lanes of the channel itself (volume, pan, mute, sends, plug-in on/off) use this status as it is;
// parameters of the plug-in in slot n use this status plus n.
constexpr uint8_t channelStatus = AutomationEvent::channelParameter;
constexpr int lastAddressedSlot = 15;  // Logic's automation addresses reach insert slots 1-15
// Bases that a slot number is added to. Insert slots count from 1, so on/off ids run from 56 for
// slot 1 to 70 for slot 15.
constexpr uint16_t firstSendId = AutomationEvent::firstSendLevel, firstOnOffId = 55;

std::optional<uint16_t> channelId(AutoKind kind) {
    switch (kind) {
        case AutoKind::volume: return 7;
        case AutoKind::mute: return 9;
        case AutoKind::pan: return 10;
        default: return std::nullopt;
    }
}

// The upper half of a MIDI status byte; dispatch puts the channel into the lower four bits, so a
// controller lane with midiChannel 2 becomes 0xB2.
std::optional<uint8_t> midiStatus(AutoKind kind) {
    switch (kind) {
        case AutoKind::midiCC: return 0xB0;
        case AutoKind::pitchBend: return 0xE0;
        case AutoKind::channelPressure: return 0xD0;
        default: return std::nullopt;
    }
}

// Uses the enum's number as an index into its names, so the names must stay in the order of the
// enumerators.
std::string_view kindName(AutoKind kind) { return rawValues(AutoKind{})[static_cast<size_t>(kind)]; }

// Takes null as well, for a lane whose plug-in is gone or was never set; the name is then shown as
// '?'.
std::string notWrittenText(const Plugin* plugin) {
    return fmt::format("the plug-in '{}' is not written to Logic", plugin ? plugin->name : "?");
}

// Reads the whole text as a signed decimal, or gives nothing: "+12" is 12 and "-3" is -3, while
// "", "+", "12a" and numbers beyond 64 bits are refused.
std::optional<int64_t> decimal(std::string_view text) {
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    // from_chars takes a minus sign but no plus, so the plus is removed by hand; without this test
    // "+-5" would then read as -5.
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Leaves the parameter's position in `index`, which matters as much as the parameter itself:
// events address a parameter by its place in the list, not by its ID. With no match, `index` ends
// as the size of the list.
std::optional<AUParams::Param> paramWithId(const std::vector<AUParams::Param>& params, int64_t id, size_t& index) {
    for (index = 0; index < params.size(); ++index)
        if (params[index].id == id) return params[index];
    return std::nullopt;
}

// Compares point by point, and lists of different lengths are unequal. The tolerance follows the
// size of b's value: 1e-9 below 1, but 2e-5 at 20000, where rounding errors are larger.
bool samePoints(const Automation& a, const Automation& b) {
    return std::ranges::equal(a.points, b.points, [](const AutoPoint& x, const AutoPoint& y) {
        const double tolerance = std::abs(y.value) >= 1 ? 1e-9 * std::abs(y.value) : 1e-9;
        return std::abs(x.time - y.time) < 1e-9 && std::abs(x.value - y.value) <= tolerance && x.hold == y.hold;
    });
}

// The lanes of one track, written into one holder.
class TrackWriter {
public:
    // Channel lanes go before clip lanes, and emit refuses a second lane for an address, so a
    // channel lane wins over a clip lane for the same parameter. The track, the warning function
    // and the result are kept as references and must outlive the writer.
    TrackWriter(const TrackLanes& track, bool instrument, std::map<Serial, int64_t> slots, double bpm, const Warn& warn,
                Written& written)
        : track_(track), instrument_(instrument), slots_(std::move(slots)), bpm_(bpm), warn_(warn), written_(written) {
        lanes_ = track.channel->automation;
        lanes_.insert(lanes_.end(), track.clipLanes.begin(), track.clipLanes.end());
    }

    std::vector<KeyedEvent> write();

private:
    void dispatch(const Automation& lane);
    void onOff(const Automation& lane, const PluginPtr& plugin, std::optional<int64_t> slot);
    void sendLevel(const Automation& lane);
    void parameter(const Automation& lane, const PluginPtr& plugin, std::optional<int64_t> slot);
    void builtIn(const Automation& lane, const PluginPtr& plugin);
    void emit(const Automation& lane, AutoKind kind, uint8_t status, uint16_t id, const ValueMap& map = {});
    std::optional<int64_t> slotOf(const PluginPtr& plugin) const;
    const std::string& name() const { return track_.name; }
    // Counts a lane that is not written; its warning says why.
    void leaveOut(const Automation& lane);

    const TrackLanes& track_;
    const bool instrument_;
    // Insert slot of each plug-in by its serial; see slotOf for entries that count as not written.
    const std::map<Serial, int64_t> slots_;
    const double bpm_;
    const Warn& warn_;
    Written& written_;
    std::vector<AutomationPtr> lanes_;
    // Addresses already claimed on this track, as status * 65536 + id. Controller 7 on status 0xB2
    // gives 178 * 65536 + 7 = 11665415. Ids fit in 16 bits, so two addresses cannot share a key.
    std::set<int64_t> keys_;
    // The built-in lanes written so far under the same keys, kept so that a later duplicate can be
    // compared with them.
    std::map<int64_t, std::vector<AutomationPtr>> builtInLanes_;
    std::vector<KeyedEvent> events_;
    // MIDI lanes passed over on a track that is no instrument; write gives one warning for their
    // sum.
    int64_t skippedMidi_ = 0;
};

void TrackWriter::leaveOut(const Automation& lane) { written_.leftOut.add(name(), lane); }

// To be called once: the events are moved out of the writer. They stay grouped by lane in the
// order of lanes_ and are not merged by time here.
std::vector<KeyedEvent> TrackWriter::write() {
    for (const AutomationPtr& lane : lanes_) dispatch(*lane);
    if (skippedMidi_ > 0) {
        warn_(fmt::format("{} on '{}' not written: not an instrument track (Logic 13 ignores "
                          "MIDI lanes on audio and Aux channels)",
                          counted(skippedMidi_, "MIDI controller lane"), name()));
    }
    return std::move(events_);
}

// Gives nothing for a null plug-in, for one that is not in the map and for a slot below 1, so
// callers treat the three alike as a plug-in that was not written.
std::optional<int64_t> TrackWriter::slotOf(const PluginPtr& plugin) const {
    if (!plugin) return std::nullopt;
    const auto found = slots_.find(plugin->serial());
    return found == slots_.end() || found->second < 1 ? std::nullopt : std::optional(found->second);
}

// Tries the fixed channel ids first, then MIDI, then the kinds that need a plug-in or a send. Each
// path ends either in emit or in leaveOut, except that builtIn drops an exact duplicate silently.
void TrackWriter::dispatch(const Automation& lane) {
    const AutoTarget& target = lane.target;
    const AutoKind kind = target.kind;
    if (const auto id = channelId(kind)) return emit(lane, kind, channelStatus, *id);
    if (const auto status = midiStatus(kind)) {
        if (!instrument_) {
            ++skippedMidi_;
            leaveOut(lane);
            return;
        }
        // Pitch bend and channel pressure have no controller number and use id 0.
        const int controller = kind == AutoKind::midiCC ? target.controller.value_or(0) : 0;
        return emit(lane, kind, static_cast<uint8_t>(*status | (target.midiChannel & 0x0F)),
                    static_cast<uint16_t>(std::clamp(controller, 0, 0xFFFF)));
    }
    // The lane holds its plug-in weakly; once the plug-in is gone this is null, and the plug-in
    // branches below refuse the lane with a warning.
    const PluginPtr plugin = target.plugin.lock();
    switch (kind) {
        case AutoKind::pluginEnabled: return onOff(lane, plugin, slotOf(plugin));
        case AutoKind::send: return sendLevel(lane);
        case AutoKind::pluginParam: return parameter(lane, plugin, slotOf(plugin));
        case AutoKind::nativeParam:
            // Only native parameters with this prefix have a writer; others fall through to the
            // general warning below.
            if (lane.target.paramID.starts_with("stock:")) return builtIn(lane, plugin);
            break;
        default: break;
    }
    warn_(fmt::format("{} automation on '{}' not written (Logic writer supports volume, pan, mute, send level, plug-in "
                      "on/off and MIDI controllers)",
                      kindName(kind), name()));
    leaveOut(lane);
}

void TrackWriter::onOff(const Automation& lane, const PluginPtr& plugin, std::optional<int64_t> slot) {
    if (plugin && slot && *slot > lastAddressedSlot) {
        warn_(fmt::format("plug-in on/off automation on '{}' not written: {}", name(), slotPast15(*plugin, *slot)));
        leaveOut(lane);
    } else if (plugin && slot) {
        emit(lane, lane.target.kind, channelStatus, static_cast<uint16_t>(*slot + firstOnOffId));
    } else {
        warn_(fmt::format("plug-in on/off automation on '{}' not written: {}", name(), notWrittenText(plugin.get())));
        leaveOut(lane);
    }
}

void TrackWriter::sendLevel(const Automation& lane) {
    const TrackPtr to = lane.target.send.lock();
    // A send whose target no longer exists is handled like one without a slot, since both give the
    // end of the map.
    const auto sendSlot = to ? track_.sendSlots.find(to->serial()) : track_.sendSlots.end();
    if (sendSlot == track_.sendSlots.end()) {
        warn_(fmt::format("send automation on '{}' not written: the send was not written", name()));
        leaveOut(lane);
    } else {
        emit(lane, lane.target.kind, channelStatus, static_cast<uint16_t>(sendSlot->second + firstSendId));
    }
}

// Writes a lane of an Audio Unit parameter: the slot goes into the status and the parameter's
// position in the plug-in's list becomes the id.
void TrackWriter::parameter(const Automation& lane, const PluginPtr& plugin, std::optional<int64_t> slot) {
    if (const auto reason = pluginParamSkip(plugin.get(), slot, lane.target.paramID)) {
        warn_(fmt::format("plug-in parameter automation on '{}' not written: {}", name(), *reason));
        leaveOut(lane);
        return;
    }
    size_t index = 0;
    const auto params = AUParams::paramList(plugin->pluginID);
    // These dereferences rely on pluginParamSkip having returned no reason: it has already found
    // the slot, the list, the number and the parameter. A check dropped there must be made here.
    const AUParams::Param param = *paramWithId(*params, *decimal(lane.target.paramID), index);
    // The mapping keeps its own copy of the parameter, so it does not depend on the list.
    emit(lane, lane.target.kind, static_cast<uint8_t>(channelStatus + *slot), static_cast<uint16_t>(index),
         [param](double x) { return AUParams::logicValue(param, x); });
}

// Writes a lane of a built-in device. One such lane may become several Logic lanes, each with its
// own parameter index, and each is checked for duplicates by itself.
void TrackWriter::builtIn(const Automation& lane, const PluginPtr& plugin) {
    const std::string key = lane.target.paramID.substr(std::string_view("stock:").size());
    const std::optional<int64_t> slot = slotOf(plugin);
    StockAuto::LogicWriting writing;
    if (!plugin || !slot) {
        writing.refusal = notWrittenText(plugin.get());
    } else if (*slot > lastAddressedSlot) {
        writing.refusal = slotPast15(*plugin, *slot);
    } else {
        // The writer also gets the track's other lanes, as the result for one lane may depend on
        // them.
        writing = StockAuto::logicWriter(lane, *plugin, bpm_, lanes_);
    }
    if (writing.refusal) {
        warn_(fmt::format("automation of '{}' on '{}' not written: {}", key, name(), *writing.refusal));
        leaveOut(lane);
        return;
    }
    const auto noted = std::ranges::find_if(writing.lanes, [](const auto& each) { return !each.note.empty(); });
    // Only the first note is shown, so a lane that becomes several gives at most one such warning.
    if (noted != writing.lanes.end()) warn_(fmt::format("automation of '{}' on '{}': {}", key, name(), noted->note));
    const auto status = static_cast<uint8_t>(channelStatus + *slot);
    for (const auto& [index, mapped, note] : writing.lanes) {
        const int64_t k = int64_t{status} * 65536 + static_cast<int64_t>(index);
        // Checked here before emit, which would warn about any second lane. Two source lanes can
        // map to the same Logic lane: with the same points the repeat is dropped without a warning
        // or a count, with different points it is reported and left out.
        if (keys_.contains(k)) {
            // If the address was claimed by a lane that is not built-in, this list is empty,
            // nothing matches and the warning is given.
            const auto& earlier = builtInLanes_[k];
            if (std::ranges::none_of(earlier,
                                     [&](const AutomationPtr& other) { return samePoints(*other, *mapped); })) {
                warn_(fmt::format("automation of '{}' on '{}' not written: a lane for the same Logic parameter ({} "
                                  "index {}) is already written",
                                  key, name(), plugin->name, index));
                leaveOut(*mapped);
            }
            continue;
        }
        builtInLanes_[k].push_back(mapped);
        // The mapped lane already holds Logic's values, so they pass through unchanged.
        emit(*mapped, AutoKind::nativeParam, status, static_cast<uint16_t>(index), [](double x) { return x; });
    }
}

// The single way into events_: claims the address, converts the lane and counts it. A lane that
// yields no events is counted neither as written nor as left out.
void TrackWriter::emit(const Automation& lane, AutoKind kind, uint8_t status, uint16_t id, const ValueMap& map) {
    const int64_t k = int64_t{status} * 65536 + id;
    if (!keys_.insert(k).second) {
        warn_(fmt::format("{} automation on '{}' not written: a lane for the same Logic parameter (status 0x{:02x} id "
                          "{}) is already written",
                          kindName(kind), name(), status, id));
        leaveOut(lane);
        return;
    }
    std::vector<KeyedEvent> events = laneEvents(lane, kind, id, status, map);
    if (events.empty()) return;
    ++written_.lanes;
    for (const KeyedEvent& each : events) {
        // Counts only events with neither the ramp flag nor the curve mark, so the points
        // generated between two nodes do not swell the number reported.
        const bool node = (each.word[AutomationEvent::flags.offset] & AutomationEvent::rampPoint) == 0 &&
                          (each.word[CurveWord::mark.offset] & 0x80) == 0;
        if (node) ++written_.points;
    }
    if (events_.empty()) {
        events_ = std::move(events);
    } else {
        events_.insert(events_.end(), events.begin(), events.end());
    }
}

}  // namespace

void LanesLeftOut::add(const std::string& track, const Automation& lane) {
    ++lanes;
    points += std::ssize(lane.points);
    // Names go into a set, so a track with three lanes left out counts as one track but three
    // lanes.
    tracks.insert(track);
}

void LanesLeftOut::add(const LanesLeftOut& other) {
    lanes += other.lanes;
    points += other.points;
    tracks.insert(other.tracks.begin(), other.tracks.end());
}

// Gives nothing when no lane was left out, so the caller has no empty summary to show.
std::optional<std::string> LanesLeftOut::text() const {
    if (lanes == 0) return std::nullopt;
    return fmt::format("{} of {} with {}, not written to Logic (the warnings say why for each)",
                       counted(lanes, "automation lane"), counted(std::ssize(tracks), "track"),
                       counted(points, "point"));
}

std::string slotPast15(const Plugin& plugin, int64_t slot) {
    return fmt::format("'{}' is in insert slot {} (Logic automation addresses are known only for slots 1-{})",
                       plugin.name, slot, lastAddressedSlot);
}

// Returns why a parameter lane cannot be written, or nothing when it can. The order matters: each
// check uses what the ones before it established, and the first that fails gives the reason.
std::optional<std::string> pluginParamSkip(const Plugin* plugin, std::optional<int64_t> slot,
                                           const std::string& paramID) {
    if (!plugin || !slot) return notWrittenText(plugin);
    if (plugin->format != PluginFormat::au) return fmt::format("'{}' is not an Audio Unit", plugin->name);
    if (*slot > lastAddressedSlot) return slotPast15(*plugin, *slot);
    const auto params = AUParams::paramList(plugin->pluginID);
    if (!params) return fmt::format("no parameter list for '{}' ({})", plugin->name, plugin->pluginID);
    const std::optional<int64_t> id = decimal(paramID);
    if (!id) return fmt::format("parameter id '{}' of '{}' is not an AU parameter ID", paramID, plugin->name);
    size_t index = 0;
    const auto param = paramWithId(*params, *id, index);
    if (!param) return fmt::format("'{}' has no parameter with ID {}", plugin->name, *id);
    // The top bit marks a writable parameter and bit 24 one that is not real-time; the first must
    // be set and the second clear. Flags 0xC0000000 pass, while 0x40000000 (read-only) and
    // 0x81000000 (non-realtime) are refused.
    if ((param->flags & 0x81000000u) != 0x80000000u) {
        return fmt::format("Logic does not automate '{}' parameter '{}' (non-realtime or read-only)", plugin->name,
                           param->name);
    }
    return std::nullopt;
}

Written addAutomation(LogicProjectData& data, const std::vector<TrackLanes>& tracks, const InsertSlots& insertSlots,
                      double bpm, const Warn& warn) {
    Written written;
    if (tracks.empty()) return written;
    const std::map<std::string, int64_t> keys = trackKeys(data);
    const std::map<std::string, RecordPtr> strips = LogicExtras::stripsByTrackName(data);
    Holders holders(data);
    for (const TrackLanes& track : tracks) {
        // A track without lanes must not ask for a holder, since holders can run out.
        if (track.channel->automation.empty() && track.clipLanes.empty()) continue;
        // The maps are keyed by names as they stand in the written project, so the lookup uses
        // that form; warnings keep the track's own name.
        const std::string lookup = writtenTrackName(track.name);
        const auto key = keys.find(lookup);
        const RecordPtr holder = key == keys.end() ? nullptr : holders.of(key->second);
        // Running out of holders is no fault of this track, so its lanes go into separate counts
        // without a warning for each track. A track that is missing from the keys goes on to the
        // warning below instead.
        if (!holder && key != keys.end() && holders.full()) {
            written.unplacedLanes += std::ssize(track.channel->automation) + std::ssize(track.clipLanes);
            ++written.unplacedTracks;
            continue;
        }
        if (!holder) {
            warn(fmt::format("automation on '{}' not written: no automation holder for the track", track.name));
            for (const AutomationPtr& lane : track.channel->automation) written.leftOut.add(track.name, *lane);
            for (const AutomationPtr& lane : track.clipLanes) written.leftOut.add(track.name, *lane);
            continue;
        }
        const auto strip = strips.find(lookup);
        // The size is tested before the byte is read, as a record may be too short to hold it. A
        // track without a strip, or with a short one, counts as no instrument, and its MIDI lanes
        // are left out.
        const bool instrument = strip != strips.end() &&
                                std::ssize(strip->second->raw) > ChannelStrip::stripKind.offset &&
                                strip->second->raw[ChannelStrip::stripKind.offset] == StripKind::instrument;
        // Without a slot function the map is empty, and lanes that need a plug-in's slot are then
        // left out as belonging to a plug-in that is not written.
        std::map<Serial, int64_t> slots =
            insertSlots ? insertSlots(*track.channel, instrument) : std::map<Serial, int64_t>{};
        TrackWriter writer(track, instrument, std::move(slots), bpm, warn, written);
        std::vector<KeyedEvent> events = writer.write();
        // When no lane gave an event, the holder's events are left as they were.
        if (!events.empty()) setHolderEvents(*holder, std::move(events));
    }
    // Comes after the loop, when the holders have received their events.
    holders.place();
    return written;
}

}  // namespace trell::Logic::LogicAutomation
