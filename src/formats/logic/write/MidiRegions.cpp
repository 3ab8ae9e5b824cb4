/*
 * Clones the prototype record group once per MIDI region, fills in the region's notes, length,
 * start, name and mute, and adds an event that places it on its track's arrange row.
 * synthesizeMidiRegions drives the work: it checks the room for region numbers, looks up each
 * track's row and object, and collects records and events in local buffers. The project changes
 * only after that loop, first its record list and then the arrange payload. A region's records and
 * its placement event are tied by the reference from midiRegionRef, so both must use the same
 * index.
 */
#include "formats/logic/write/MidiRegions.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <set>

#include "base/ConversionError.h"
#include "base/Limits.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/ArrangeRows.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/TrackSynth.h"

namespace trell::Logic::LogicSynth {
namespace {

constexpr int64_t regionLengthAt = 120, regionStartAt = 284;  // in the prototype, before its name is rewritten
constexpr int64_t bar = 3840;
constexpr uint8_t lastNote = 0x81, otherNote = 0x01;

// Every window holding the prototype's channel, the windows read after the replacements before them.
void replaceChannel(Bytes& bytes, uint32_t from, uint32_t to) {
    const Bytes value = lxPack32(to);
    // The offset moves one byte at a time, so a reference at an unaligned place is found too. A
    // record shorter than four bytes has no window and stays as it is.
    for (int64_t at = 0; at + 4 <= std::ssize(bytes); ++at) {
        if (lxGet32(bytes, at) == from) std::ranges::copy(value, bytes.begin() + at);
    }
}

// How many regions the project can take: region i is sequence 72 + i, whose number must be one of the project's and
// not one that a sequence of the project already has.
int64_t regionRoom(const LogicProjectData& data) {
    std::set<uint32_t> taken;
    for (const auto& record : data.records)
        if (record->tag == Tag::sequence || record->tag == Tag::events)
            taken.insert(RecordView(record->raw).headerRef());
    constexpr int64_t mostRegions = Sequence::numbers - (midiRegionRef(0) >> 18);
    // Regions take their numbers without gaps, so the count stops at the first taken one even if
    // higher numbers are free: with 75 taken the room is 3, for 72, 73 and 74.
    int64_t room = 0;
    while (room < mostRegions && !taken.contains(midiRegionRef(room))) ++room;
    return room;
}

}  // namespace

Bytes buildNoteEventsPayload(std::vector<LogicNoteSpec> notes) {
    // Notes go out in time order; pitch, velocity and length settle equal ticks, and notes equal
    // in all four keep the order given.
    std::ranges::stable_sort(notes, {},
                             [](const LogicNoteSpec& n) { return std::tuple(n.tick, n.pitch, n.velocity, n.length); });
    Bytes payload;
    for (size_t i = 0; i < notes.size(); ++i) {
        Bytes event(NoteEvent::size, 0);
        event[NoteEvent::status.offset] = static_cast<uint8_t>(0x90 | (notes[i].channel & 0x0F));
        // Ticks count from the region start, but stored positions are offset by songStart, so a
        // note at tick 0 is stored as songStart itself.
        lxPut32(event, NoteEvent::position.offset, notes[i].tick + Events::songStart);
        event[NoteEvent::velocity.offset] = static_cast<uint8_t>(notes[i].velocity & 0xFF);
        event[NoteEvent::pitch.offset] = static_cast<uint8_t>(notes[i].pitch & 0xFF);
        // The flag belongs to the final note after sorting, so the sort has to come first. Without
        // notes the loop does nothing and the payload is the tail alone.
        event[NoteEvent::noteFlag.offset] = i + 1 == notes.size() ? lastNote : otherNote;
        event[16] = 0x40;
        event[NoteEvent::mark.offset] = NoteEvent::noteMark;
        lxPut32(event, NoteEvent::length.offset, notes[i].length);
        payload.insert(payload.end(), event.begin(), event.end());
    }
    payload.insert(payload.end(), SongEvents::tail().begin(), SongEvents::tail().end());
    return payload;
}

Bytes setRegionName(const Bytes& sequence, std::string_view name) { return withName(sequence, Sequence::name, name); }

namespace {

// The prototype group playing on the track's channel, which every region of the track shares.
std::vector<TaggedBlob> trackGroup(uint32_t objectRef, const LogicInfra& infra) {
    // The group is copied, so the shared prototype keeps its own channel value for the next track
    // to search for.
    std::vector<TaggedBlob> group = infra.midiGroup;
    for (auto& [tag, bytes] : group) replaceChannel(bytes, infra.midiProtoChan, objectRef);
    return group;
}

// The region's records, cloned from its track's group: its notes, length, start, name and mute.
std::vector<std::shared_ptr<LXRecord>> regionRecords(const LogicMidiRegion& region, uint32_t regionRef,
                                                     const std::vector<TaggedBlob>& group) {
    std::vector<std::shared_ptr<LXRecord>> records;
    for (const auto& [tag, prototype] : group) {
        Bytes bytes = prototype;
        lxPut32(bytes, RecordHeader::headerRef.offset, regionRef);
        if (tag == Tag::events) {
            const Bytes payload = buildNoteEventsPayload(region.notes);
            // Only the prototype's header is kept; its own events go. The payload length is set
            // last, once the new events are in place.
            bytes.resize(RecordHeader::size);
            bytes.insert(bytes.end(), payload.begin(), payload.end());
            setPayloadLength(bytes);
        } else if (tag == Tag::sequence) {
            int64_t end = 0;
            for (const LogicNoteSpec& note : region.notes) end = std::max(end, note.tick + note.length);
            // Rounds the latest note end up to whole bars of 3840 ticks, with one bar as the
            // least: an end at 3841 gives 7680, and a region without notes gets 3840.
            const int64_t length = std::max<int64_t>(bar, (end + bar - 1) / bar * bar);
            lxPut32(bytes, regionLengthAt, length);
            lxPut32(bytes, regionStartAt, region.tick);
            // The name is written after the length and start, because a new name can shift what
            // the fixed offsets above point at. An empty name leaves the prototype's.
            if (!region.name.empty()) bytes = setRegionName(bytes, region.name);
            if (region.muted) {
                // The flags lie behind the name, so their place depends on its padded length, read
                // here again because the name may just have changed.
                const int64_t p = paddedLength(RecordView(bytes).get(Sequence::nameLength));
                bytes[Sequence::regionFlags.offset + p] |= 1;
            }
        }
        records.push_back(std::make_shared<LXRecord>(LXRecord{tag, std::move(bytes)}));
    }
    return records;
}

// The event that places the region on its arrange row.
Bytes placementEvent(const LogicMidiRegion& region, uint32_t regionRef, int64_t row, uint32_t objectRef,
                     const LogicInfra& infra) {
    Bytes event = infra.midiEvent;
    lxPut32(event, PlacementEvent::position.offset, region.tick + Events::regionStart);
    lxPut16(event, Events::tickFraction.offset, region.fraction);
    if (region.muted)
        lxPut32(event, PlacementEvent::placementFlags.offset,
                lxGet32(event, PlacementEvent::placementFlags.offset) | PlacementEvent::muted);
    lxPut16(event, PlacementEvent::objectRef.offset, objectRef >> 16);
    event[18] = 0;
    event[19] = 0;
    lxPut16(event, PlacementEvent::track.offset, row);
    // Only the upper part of the reference is stored: region 1 has 0x1240000 in its record headers
    // and 0x124 here.
    lxPut32(event, PlacementEvent::childRef.offset, regionRef >> 16);
    return event;
}

}  // namespace

void synthesizeMidiRegions(LogicProjectData& data, const std::vector<LogicMidiRegion>& regions,
                           const LogicInfra& infra) {
    checkLimit(double(regions.size()), regionRoom(data), "MIDI regions in one Logic project");
    const auto positions = instrumentArrangePositions(data);
    std::vector<std::shared_ptr<LXRecord>> records;
    Bytes events;
    std::vector<TaggedBlob> group;
    std::optional<uint32_t> groupObject;
    for (size_t i = 0; i < regions.size(); ++i) {
        const LogicMidiRegion& region = regions[i];
        const auto found = positions.find(region.instTrack);
        // An unknown track throws while the project is still untouched, as records and events have
        // only been collected so far.
        if (found == positions.end()) {
            throw ConversionError(
                fmt::format("instrument track {} out of range (have {})", region.instTrack, positions.size()),
                "LogicWriterSynth-696");
        }
        const auto [row, objectRef] = found->second;
        const uint32_t regionRef = midiRegionRef(int64_t(i));
        // Consecutive regions on one object share the rewritten group, which saves scanning its
        // bytes again. The order of the regions affects only the speed of this step, and the empty
        // optional makes the first region build its group.
        if (groupObject != objectRef) {
            group = trackGroup(objectRef, infra);
            groupObject = objectRef;
        }
        const auto added = regionRecords(region, regionRef, group);
        records.insert(records.end(), added.begin(), added.end());
        const Bytes event = placementEvent(region, regionRef, row, objectRef, infra);
        events.insert(events.end(), event.begin(), event.end());
    }
    // With the song's other sequences, after the environment, as real projects keep them: before the drummer.
    const auto tail =
        std::ranges::find_if(data.records, [](const auto& record) { return record->tag == Tag::drummer; });
    // If there is no drummer record, the position is the end of the list and the new records are
    // appended.
    data.records.insert(tail, records.begin(), records.end());

    const auto arrange = arrangeEvents(data.records);
    if (!arrange) throw ConversionError("no arrange EvSq to place MIDI regions into", "LogicWriterSynth-737");
    // This is a view into the arrange record, so the new bytes are built in a separate buffer and
    // replace the record only after the old payload is copied. Putting the new events first leaves
    // the end of the old payload as the end of the list.
    const ByteView old = RecordView(arrange->raw).payload();
    Bytes bytes(arrange->raw.begin(), arrange->raw.begin() + RecordHeader::size);
    bytes.insert(bytes.end(), events.begin(), events.end());
    bytes.insert(bytes.end(), old.begin(), old.end());
    setPayloadLength(bytes);
    arrange->raw = std::move(bytes);
}

}  // namespace trell::Logic::LogicSynth
