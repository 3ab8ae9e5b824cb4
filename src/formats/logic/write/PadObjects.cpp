/*
 * Turns the song's drum pads, track delays and drum machine stacks into plain rows, and writes
 * those rows into the channel objects and strips of the project. Each of the three features has a
 * function that gathers rows from the song and one that patches records, joined only by the
 * written track names. Pads and delays hand out rows to objects of equal name in record order,
 * while drum machines use the first object of a name. Rows that find no object are reported
 * through the warning callback and left out of the returned count.
 */
#include "formats/logic/write/PadObjects.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "base/Numbers.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/ChannelObjects.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/StripSlots.h"
#include "formats/logic/write/TrackNames.h"

namespace trell::Logic {
namespace {

constexpr uint8_t dmdStack = 0x40, dmdPad = 0xC0, dmdStripMarks = 0x28;

// Channel objects of a track: the only ones these steps patch.
bool isPadObject(const LXRecord& record) {
    // The length is tested first, so that the kind is read only from a record that reaches up to
    // the name field.
    return record.tag == Tag::object && std::ssize(record.raw) >= Object::name &&
           RecordView(record.raw).get(Object::objectKind) == ObjectKind::channel;
}

// The first written name of each instrument track.
std::map<Serial, std::string> firstNames(const NamedTracks& instruments) {
    std::map<Serial, std::string> names;
    // try_emplace keeps the entry already there, so a track listed several times goes by its
    // earliest name.
    for (const auto& [track, name] : instruments) names.try_emplace(track->serial(), name);
    return names;
}

// The rows not yet used, by the key under which the records hold their name.
template <class Row>
class Pending {
public:
    // The queues hold pointers into the caller's vector, which must outlive this object and must
    // not be resized meanwhile.
    explicit Pending(const std::vector<Row>& rows) {
        for (const Row& row : rows) byKey_[writtenTrackName(row.name)].push_back(&row);
    }
    // Hands out each row once. With two rows named "Kick", the first object of that name gets the
    // first row, the second object the second, and a third object gets null.
    const Row* take(const LXRecord& object) {
        const auto found = byKey_.find(LogicSynth::objectName(object.raw));
        if (found == byKey_.end() || found->second.empty()) return nullptr;
        const Row* row = found->second.front();
        found->second.pop_front();
        return row;
    }
    // The names of the rows left over, in Unicode order.
    std::vector<std::string> leftOver() const {
        std::vector<std::string> names;
        // Lists the names as the rows gave them, not the keys they were matched by; a name left
        // over twice appears twice.
        for (const auto& [key, rows] : byKey_)
            for (const Row* row : rows) names.push_back(row->name);
        return stableSorted(std::move(names),
                            [](const std::string& a, const std::string& b) { return scalarLess(a, b); });
    }

private:
    std::map<std::string, std::deque<const Row*>> byKey_;
};

// Writes each row onto the next instrument object of its name that no row has taken; the names of the rows left
// without one, in Unicode order.
template <class Row, class Write>
std::vector<std::string> writeOnObjects(LogicProjectData& data, const std::vector<Row>& rows, const Write& write) {
    Pending<Row> pending(rows);
    // The loop runs over the records, so the order of the objects decides which one gets the next
    // row of a shared name. Objects without a waiting row are not touched.
    for (const auto& record : data.records) {
        if (!isPadObject(*record)) continue;
        if (const Row* row = pending.take(*record)) write(record->raw, *row);
    }
    return pending.leftOver();
}

}  // namespace

std::vector<PadRow> padRows(const Project& song, const NamedTracks& instruments) {
    const std::map<Serial, std::string> names = firstNames(instruments);
    std::vector<PadRow> rows;
    for (const TrackPtr& group : song.allTracks()) {
        // Folder stacks and tracks without children are no drum groups and give no rows.
        if (group->children.empty() || group->stack == StackKind::folder) continue;
        int count = 0;
        for (const TrackPtr& child : group->children) {
            const auto name = names.find(child->serial());
            if (!child->drumPad || name == names.end()) continue;
            // Only pads that were written under a name are counted, so a skipped child leaves no
            // gap in the numbering.
            ++count;
            // Values are forced into the range of their byte: note 0 becomes 1 and choke 300
            // becomes 255. A logicIndex outside 1 to 255 is replaced by the pad's position in its
            // group, so the third pad gets 3, and positions past 255 stay at 255.
            const DrumPad& pad = *child->drumPad;
            rows.push_back({name->second, std::clamp(pad.note, 1, 127), std::clamp(pad.play, 0, 127),
                            std::clamp(pad.choke, 0, 255),
                            pad.logicIndex >= 1 && pad.logicIndex <= 255 ? pad.logicIndex : std::min(count, 255)});
        }
    }
    return rows;
}

int64_t setDrumPads(LogicProjectData& data, const std::vector<PadRow>& rows, const LogicExtras::Warn& warn) {
    const std::vector<std::string> missing = writeOnObjects(data, rows, [](Bytes& raw, const PadRow& row) {
        raw[Object::padNote.offset] = lxByte(row.note);
        raw[Object::padPlay.offset] = lxByte(row.play);
        raw[Object::padChoke.offset] = lxByte(row.choke);
        raw[Object::padLogicIndex.offset] = lxByte(row.index);
    });
    for (const std::string& name : missing)
        warn(fmt::format("drum pad of '{}' not written: no instrument object of that name", name));
    // The result is the number of rows that found an object.
    return std::ssize(rows) - std::ssize(missing);
}

std::vector<DelayRow> delayRows(const NamedTracks& instruments) {
    std::vector<DelayRow> rows;
    for (const auto& [track, name] : instruments) {
        const auto& plugins = track->channel->plugins;
        // Only the first plugin with external settings counts; a latency that is zero, negative or
        // NaN is treated as none.
        const auto external =
            std::ranges::find_if(plugins, [](const PluginPtr& plugin) { return plugin->external.has_value(); });
        const double latency =
            external != plugins.end() && (*external)->external->latencyMs > 0 ? (*external)->external->latencyMs : 0;
        const double own = std::isfinite(track->delay) ? track->delay : 0;
        // The latency is taken off the track's own delay: 5 ms with 12 ms of latency gives -7. A
        // track with neither gets no row, but one whose delay and latency cancel out still does,
        // so that 0 is written over what the object holds.
        if (latency > 0 || own != 0) rows.push_back({name, own - latency, latency});
    }
    return rows;
}

int64_t setTrackDelays(LogicProjectData& data, const std::vector<DelayRow>& rows, const LogicExtras::Warn& warn) {
    const std::vector<std::string> missing = writeOnObjects(data, rows, [&](Bytes& raw, const DelayRow& row) {
        // Tenths of a millisecond, halves going up; an endless latency stops at the field's end.
        const int64_t t = clampToInteger<int16_t>(roundHalfUp(row.delay * 10));
        // The mask keeps the two's complement form of a negative delay: -7 ms is -70 tenths,
        // stored as 0xFFBA.
        lxPut16(raw, Object::trackDelayMs.offset, t & 0xFFFF);
        raw[Object::trackDelayUnit.offset] |= 1;
        raw[Object::trackDelay.offset] = 0;
        if (row.latency > 0)
            warn(fmt::format("External Instrument latency on '{}' ({:g} ms) written as the track's Delay {:g} ms "
                             "(Logic's External Instrument has no latency setting)",
                             row.name, row.latency, double(t) / 10));
    });
    for (const std::string& name : missing) {
        // Only names come back from writeOnObjects, so the row is looked up again to tell which of
        // the two settings was lost. The lookup finds one, as the names come from these rows.
        const auto row = std::ranges::find(rows, name, &DelayRow::name);
        warn(fmt::format("{} of '{}' not written: no instrument object of that name",
                         row->latency > 0 ? "External Instrument latency" : "Track delay", name));
    }
    return std::ssize(rows) - std::ssize(missing);
}

std::vector<DrumMachineRow> dmdRows(const NamedTracks& instruments, const std::vector<TrackPtr>& stacks,
                                    const std::function<std::string(const Track&)>& stackName) {
    const std::map<Serial, std::string> names = firstNames(instruments);
    std::vector<DrumMachineRow> rows;
    for (const TrackPtr& stack : stacks) {
        if (stack->stack == StackKind::folder) continue;
        std::vector<std::string> pads;
        for (const TrackPtr& child : stack->children) {
            const auto name = names.find(child->serial());
            if (child->drumPad && name != names.end()) pads.push_back(name->second);
        }
        // A stack none of whose pads has a written name gives no row, so setDMD neither marks it
        // nor warns about it.
        if (!pads.empty()) rows.push_back({stackName(*stack), std::move(pads)});
    }
    return rows;
}

int64_t setDMD(LogicProjectData& data, const std::vector<DrumMachineRow>& rows, const LogicExtras::Warn& warn) {
    if (rows.empty()) return 0;
    // Holds the first object of each name with its 16-bit reference number. The plain pointers
    // stay valid because the record list is not changed below.
    std::map<std::string, std::pair<LXRecord*, uint16_t>> objects;
    for (const auto& record : data.records)
        if (isPadObject(*record))
            objects.try_emplace(LogicSynth::objectName(record->raw), record.get(),
                                uint16_t(RecordView(record->raw).referenceNumber()));
    const std::map<std::string, RecordPtr> strips = LogicExtras::stripsByTrackName(data);
    int64_t written = 0;
    for (const DrumMachineRow& row : rows) {
        const std::string key = writtenTrackName(row.stack);
        const auto object = objects.find(key);
        const auto strip = strips.find(key);
        // All conditions are tested before any byte is written, so a refused stack keeps its
        // object, its strip and its pads as they were.
        if (object == objects.end() || strip == strips.end() ||
            StripView(strip->second->raw).kind() != StripKind::aux) {
            warn(fmt::format("drum machine '{}' not written as a Drum Machine Designer: its stack has no Aux strip",
                             row.stack));
            continue;
        }
        strip->second->raw[ChannelStrip::dmdStripFlags.offset] |= dmdStripMarks;
        // The stack's reference number is what ties the pads to it: each pad object below stores
        // it as its parent.
        const auto [stackObject, number] = object->second;
        stackObject->raw[Object::dmdMark.offset] = dmdStack;
        for (const std::string& name : row.pads) {
            const std::string padKey = writtenTrackName(name);
            const auto pad = objects.find(padKey);
            // A pad without an object is skipped silently, and the stack still counts as written.
            if (pad == objects.end()) continue;
            Bytes& raw = pad->second.first->raw;
            lxPut16(raw, Object::parentObject.offset, number);
            raw[Object::dmdMark.offset] = dmdPad;
            raw[Object::noTranspose.offset] |= 1;
            // The strip is optional here: a pad without one is still linked to its stack through
            // its object.
            if (const auto padStrip = strips.find(padKey); padStrip != strips.end()) {
                padStrip->second->raw[ChannelStrip::slotNumber.offset] = 0xFF;
                padStrip->second->raw[ChannelStrip::inputSelHigh.offset] = 0xFF;
            }
        }
        // Counts stacks, not pads.
        ++written;
    }
    return written;
}

}  // namespace trell::Logic
