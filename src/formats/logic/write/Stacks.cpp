/*
 * Builds track stacks by moving a track's identifier from its own strip to another one and
 * pointing the track's object there. Summing stacks and returns take pairs of a free Aux and a
 * free Bus strip, while a folder gets a new strip copied from the Master. Members are then marked
 * through a byte in their strips: the output for a summing stack, the folder number for a folder.
 * The row step comes last: it deals the row contents out in song order and renumbers the rows that
 * regions refer to. A stack that cannot be built is reported through `warn` and left out of the
 * returned map, which callers read as the list of stacks that exist.
 */
#include "formats/logic/write/Stacks.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/ChannelObjects.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/StripPool.h"
#include "formats/logic/write/TrackNames.h"
#include "model/LogicTaper.h"

namespace trell::Logic::LogicExtras {
namespace {

// Offset in a Bus strip's bytes. Nonzero means that a stack has the bus, so `freeBusStrips` passes
// over it.
constexpr int64_t busFlags = 124;
constexpr uint8_t inStack = 4;

// True for an empty view as well, so a strip too short to hold an identifier counts as having
// none.
bool isZero(ByteView bytes) {
    return std::ranges::all_of(bytes, [](uint8_t b) { return b == 0; });
}

// A view into the strip's own bytes, empty when the record ends before the identifier does. It
// changes with the strip, so copy it before writing there.
ByteView identifier(const LXRecord& strip) {
    const int64_t at = StripView(strip.raw).uuidOffset();
    if (at + ChannelStrip::uuidSize > std::ssize(strip.raw)) return {};
    return {strip.raw.data() + at, size_t(ChannelStrip::uuidSize)};
}

// Does nothing unless `id` has the full size and the strip has room for it. An empty result of
// `identifier` therefore leaves the target's identifier as it was.
void setIdentifier(LXRecord& strip, ByteView id) {
    const int64_t at = StripView(strip.raw).uuidOffset();
    if (at + ChannelStrip::uuidSize <= std::ssize(strip.raw) && id.size() == size_t(ChannelStrip::uuidSize))
        std::ranges::copy(id, strip.raw.begin() + at);
}

// The first object of each name, of at least 197 bytes.
std::map<std::string, RecordPtr> objectsByName(const LogicProjectData& data) {
    std::map<std::string, RecordPtr> byName;
    for (const auto& record : data.records) {
        if (record->tag != Tag::object || std::ssize(record->raw) <= Object::name) continue;
        byName.try_emplace(LogicSynth::objectName(record->raw), record);
    }
    return byName;
}

// Moves a track from its strip onto `target`, leaving the old strip as blank as a free one of its kind.
void releaseOnto(const LogicProjectData& data, LXRecord& from, LXRecord& target, uint8_t blankKind) {
    // A copy, because `identifier` returns a view into `from`, which is zeroed below before the
    // target is written.
    const Bytes id(identifier(from).begin(), identifier(from).end());
    const auto strips = fullStrips(data);
    // The model for a blank strip is another strip of that kind with a zero identifier. If there
    // is none, `from` loses its identifier but keeps its stamps and slot number.
    const auto blank = std::ranges::find_if(strips, [&](const RecordPtr& strip) {
        return strip.get() != &from && isZero(identifier(*strip)) && StripView(strip->raw).kind() == blankKind;
    });
    setIdentifier(from, Bytes(ChannelStrip::uuidSize, 0));
    if (blank != strips.end()) {
        for (const int64_t at :
             {ChannelStrip::stampFlagA.offset, ChannelStrip::stampFlagB.offset, ChannelStrip::slotNumber.offset})
            from.raw[size_t(at)] = (*blank)->raw[size_t(at)];
    }
    setIdentifier(target, id);
}

std::vector<RecordPtr> freeAuxStrips(const LogicProjectData& data) {
    std::vector<RecordPtr> free;
    for (const RecordPtr& strip : fullStrips(data))
        if (isFreeAux(*strip)) free.push_back(strip);
    return free;
}

// The Bus strips that no stack uses yet and that no strip outputs to, by bus number.
std::vector<RecordPtr> freeBusStrips(const LogicProjectData& data, int64_t half) {
    // Outputs in use, as the output byte holds them: `half` plus the bus number. With `half` at
    // 16, a strip that outputs to bus 3 holds 19, and 19 keeps bus 3 off the free list. 255 is no
    // selection, so the range ends at 254.
    std::set<int64_t> used;
    for (const RecordPtr& strip : fullStrips(data)) {
        const int64_t output = strip->raw[ChannelStrip::outputSel.offset];
        if (output >= half && output <= 254) used.insert(output);
    }
    std::vector<RecordPtr> free;
    for (const RecordPtr& strip : fullStrips(data)) {
        const StripView view(strip->raw);
        if (view.kind() == StripKind::bus && strip->raw[busFlags] == 0 && !used.contains(half + view.number()))
            free.push_back(strip);
    }
    // `keepReachableBuses` cuts this list at the first number out of reach, which is right only
    // while the numbers ascend.
    std::ranges::stable_sort(free, {}, [](const RecordPtr& strip) { return StripView(strip->raw).number(); });
    return free;
}

// The object's strip reference: `value` in its u16, and `folder` in the byte after it when given.
void setStripRef(LXRecord& object, int64_t value, std::optional<int64_t> folder = std::nullopt) {
    // The reference lies further on in some objects, by the view's shift. The folder number goes
    // three bytes past its start, so four bytes must fit, against two without a folder. An object
    // that is too short is left unchanged.
    const int64_t at = Object::stripRef.offset + ObjectView(object.raw).shift();
    if (at + (folder ? 4 : 2) > std::ssize(object.raw)) return;
    lxPut16(object.raw, at, value);
    if (folder) object.raw[size_t(at + 3)] = lxByte(*folder);
}

// A new folder strip numbered `number`, made from the Master strip: mono at unity, with no output and no slots used.
Bytes folderStrip(Bytes raw, int64_t number) {
    // `raw` is a copy, so the Master strip itself stays as it is. The cleared stretch grows with
    // the strip's extension: 4 * (0 + 3) = 12 bytes for an extension of 0, 4 * (2 + 3) = 20 for 2,
    // and it stops at the end of the record.
    constexpr int64_t firstCleared = 176;
    lxPut16(raw, ChannelStrip::stripNumber.offset, number);
    setStripName(raw, fmt::format(" Sub {}", number));
    raw[ChannelStrip::stereoBits.offset] = 0xD1;
    raw[ChannelStrip::faderByte.offset] = 90;
    raw[ChannelStrip::stereoFlag.offset] = 0;
    raw[ChannelStrip::outputSel.offset] = 0;
    raw[ChannelStrip::outputSel.offset + 1] = 0;
    lxPut32(raw, ChannelStrip::fader.offset, LogicTaper::unity);
    raw[ChannelStrip::channelCount.offset] = 1;
    const int64_t extension = RecordView(raw).get(ChannelStrip::uuidShift);
    const int64_t clearedEnd = std::min<int64_t>(firstCleared + 4 * (extension + 3), std::ssize(raw));
    std::fill(raw.begin() + firstCleared, raw.begin() + clearedEnd, uint8_t{0});
    lxPut32(raw, 12, 0);
    return raw;
}

// The strips of the members of each stack that has a number take `valueOf` that number at `offset`.
void markMembers(const LogicProjectData& data, const std::vector<StackSpec>& stacks,
                 const std::map<std::string, int64_t>& numbers, std::string_view kind, int64_t offset,
                 const std::function<int64_t(int64_t)>& valueOf, const Warn& warn) {
    // Looked up after the stacks' own tracks have moved, so this must not run before the strips
    // are assigned. Names are compared in their written form, as `writtenTrackName` gives it.
    const auto byName = stripsByTrackName(data);
    for (const StackSpec& stack : stacks) {
        const auto number = numbers.find(stack.name);
        // A stack that could not be built has no number; its members keep their strips as they
        // are, without a warning here.
        if (number == numbers.end()) continue;
        for (const std::string& member : stack.members) {
            const auto found = byName.find(writtenTrackName(member));
            if (found == byName.end()) {
                warn(fmt::format("{} stack '{}': member '{}' has no channel strip", kind, stack.name, member));
                continue;
            }
            // The strip holds one byte for this, so a track listed in two stacks of a kind ends up
            // with the later one's value.
            found->second->raw[size_t(offset)] = lxByte(valueOf(number->second));
        }
    }
}

}  // namespace

namespace {

// Stacks and returns draw on the same Aux/Bus pairs, so they go through one list; the flag decides
// the stack marks and the wording of the warning.
struct StackEntry {
    std::string name;
    bool summing;  // else a return
};

// Moves the entry's track onto the Aux strip, fed by the Bus strip: the bus number, or none when the track has no
// strip (the pair is used up all the same).
std::optional<int64_t> routeOntoPair(LogicProjectData& data, const StackEntry& entry, LXRecord& aux, LXRecord& bus,
                                     const std::map<std::string, RecordPtr>& objects, const IoLayout& io,
                                     const Warn& warn) {
    const auto object = objects.find(writtenTrackName(entry.name));
    const RecordPtr strip = object == objects.end() ? nullptr : LogicSynth::stripOfObject(data, *object->second);
    if (!strip) {
        warn(entry.summing ? fmt::format("track stack '{}': its track has no channel strip; not routed", entry.name)
                           : fmt::format("return track '{}': its track has no channel strip; not routed", entry.name));
        return std::nullopt;
    }
    // The track's old strip is blanked as its own kind, since it stays in the project as a free
    // strip.
    releaseOnto(data, *strip, aux, StripView(strip->raw).kind());
    const int64_t number = StripView(bus.raw).number();
    if (entry.summing) bus.raw[busFlags] = inStack;

    // This replaces the whole record, so it comes before the single bytes are written.
    aux.raw = LogicSynth::setStripStereo(aux.raw, true);
    aux.raw[ChannelStrip::stampFlagA.offset] = 1;
    aux.raw[ChannelStrip::stampFlagB.offset] = 1;
    // The Aux names its bus among its inputs, after the hardware ones: if the first bus input is
    // 40, bus 3 is input 43. Where the buses begin depends on the input count and on this strip's
    // layout version.
    const int64_t input = number + ChannelStrip::firstBusInput(io.inputs, RecordView(aux.raw).layoutVersion());
    // Ten bytes in a row from the stereo flag on: the first makes the strip stereo, the third
    // marks a summing stack and stays 0 for a return, the ninth is the input that carries the bus.
    const std::array<uint8_t, 10> routing{1, 0, entry.summing ? inStack : uint8_t{0}, 0x40, 0, 0, 0, 0, lxByte(input),
                                          0};
    std::ranges::copy(routing, aux.raw.begin() + ChannelStrip::stereoFlag.offset);

    const auto full = fullStrips(data);
    // The object refers to its strip by position among the full strips, counted from 1: the strip
    // at index 7 is 8. The position is looked up now because added Aux strips may have changed it.
    const auto at = std::ranges::find_if(full, [&](const RecordPtr& each) { return each.get() == &aux; });
    setStripRef(*object->second, at == full.end() ? 1 : 1 + (at - full.begin()));
    return number;
}

// An Aux's input and a member's output name the bus in one byte, in which 255 is no bus: the buses past it are out
// of reach. A song that needs more than the buses in reach is refused, as Logic could not route its returns.
void keepReachableBuses(std::vector<RecordPtr>& buses, size_t needed, const IoLayout& io,
                        const std::vector<RecordPtr>& auxes) {
    // The limit is worked out with the first Aux's layout version, while `routeOntoPair` reads the
    // version of the Aux it fills. The two agree as long as the free Auxes share one version.
    const uint8_t version = auxes.empty() ? 0 : RecordView(auxes.front()->raw).layoutVersion();
    // The larger of the two offsets decides, so that both bytes stay below 255. With the first bus
    // input at 40 and 32 outputs, the last bus is 255 - 1 - 40 = 214, whose input byte is 254.
    const int64_t last =
        ChannelStrip::noSelection - 1 - std::max(ChannelStrip::firstBusInput(io.inputs, version), io.outputs / 2);
    const auto beyond =
        std::ranges::find_if(buses, [&](const RecordPtr& bus) { return StripView(bus->raw).number() > last; });
    const auto reachable = static_cast<size_t>(beyond - buses.begin());
    // Refuses only when buses past the limit are there but unusable. If the project simply has too
    // few Bus strips, the caller warns and leaves the rest as plain tracks. Aux strips may already
    // have been added by then, but no track has moved.
    if (needed > reachable && beyond != buses.end()) {
        throw ConversionError::refusal(
            fmt::format("too many return tracks and track stacks for one Logic project (the limit is {})", reachable));
    }
    buses.erase(beyond, buses.end());
}

}  // namespace

std::map<std::string, int64_t> addSummingStacks(LogicProjectData& data, const std::vector<StackSpec>& stacks,
                                                const std::vector<std::string>& returns, const Warn& warn) {
    // Stacks queue before returns, so the returns are the first to go without when pairs run
    // short: with 3 stacks, 2 returns and 4 pairs, the last return stays a plain track.
    std::vector<StackEntry> entries;
    for (const StackSpec& stack : stacks) entries.push_back({stack.name, true});
    for (const std::string& name : returns) entries.push_back({name, false});
    std::map<std::string, int64_t> buses;
    if (entries.empty()) return buses;

    std::vector<RecordPtr> auxes = freeAuxStrips(data);
    if (auxes.size() < entries.size()) {
        // Adds just the shortfall and lists the free strips again to take in the new ones. The
        // count is not taken for granted: `pairs` below goes by what is really there.
        growAuxStrips(data, std::ssize(entries) - std::ssize(auxes));
        auxes = freeAuxStrips(data);
    }
    const IoLayout io = ioLayout(data);
    // The outputs count in stereo pairs in a strip's output byte, and the buses follow them.
    // `freeBusStrips` and the member outputs below must use this same offset.
    const int64_t half = io.outputs / 2;
    std::vector<RecordPtr> busStrips = freeBusStrips(data, half);
    keepReachableBuses(busStrips, entries.size(), io, auxes);
    const size_t pairs = std::min(auxes.size(), busStrips.size());
    if (pairs < entries.size()) {
        warn(fmt::format("track stacks/returns: {} needed but only {} in the "
                         "template; the rest stay plain (silent) audio tracks",
                         counted(std::ssize(entries), "Aux channel"),
                         counted(static_cast<int64_t>(pairs), "free Aux/Bus channel pair")));
    }
    const auto objects = objectsByName(data);
    for (size_t i = 0; i < entries.size() && i < pairs; ++i) {
        // An entry whose track has no strip gets no bus in the map, so its members are not sent to
        // a bus that nothing plays.
        if (const auto bus = routeOntoPair(data, entries[i], *auxes[i], *busStrips[i], objects, io, warn))
            buses[entries[i].name] = *bus;
    }
    // Sends the members to their stack's bus: bus 5 with `half` at 16 gives output 21. Returns are
    // not passed, as they have no members.
    markMembers(
        data, stacks, buses, "track", ChannelStrip::outputSel.offset, [&](int64_t bus) { return bus + half; }, warn);
    return buses;
}

}  // namespace trell::Logic::LogicExtras

namespace trell::Logic::LogicExtras {

namespace {

// One folder's new strip, with its track moved onto it: the folder's number, or none when the template lacks a part.
std::optional<int64_t> addFolderStack(LogicProjectData& data, const StackSpec& folder, const Warn& warn) {
    constexpr int64_t folderCountAt = 76;
    // Strips of the Master's kind in the main list: number 0 is the Master, and the others are
    // folders, including those that earlier calls added. They are gathered anew for each folder,
    // so the next one sees the strip before it.
    std::vector<RecordPtr> folderStrips;
    for (const RecordPtr& strip : fullStrips(data))
        if (StripView(strip->raw).kind() == StripKind::master && groupWord(*strip) == ChannelStrip::mainList)
            folderStrips.push_back(strip);
    const auto master =
        std::ranges::find_if(folderStrips, [](const RecordPtr& strip) { return StripView(strip->raw).number() == 0; });
    const RecordPtr list = stripList(data);
    const auto objects = objectsByName(data);
    const auto object = objects.find(writtenTrackName(folder.name));
    const RecordPtr strip = object == objects.end() ? nullptr : LogicSynth::stripOfObject(data, *object->second);
    // Checked before anything is changed, so a folder that cannot be built leaves the project as
    // it was.
    if (master == folderStrips.end() || !list || !strip) {
        warn(fmt::format("folder stack '{}': no Master strip / strip list / channel strip in the template; "
                         "written as a plain track",
                         folder.name));
        return std::nullopt;
    }
    // The new folder takes the highest number plus one, so the first beside a lone Master is 1.
    // Its place is found separately, after the strip with the highest key.
    int64_t number = 0;
    RecordPtr last;
    for (const RecordPtr& each : folderStrips) {
        number = std::max<int64_t>(number, StripView(each->raw).number());
        if (!last || recordStripKey(*each) > recordStripKey(*last)) last = each;
    }
    ++number;
    // Read before `makeRoomAfter` runs, since the key, the list entry and the object's reference
    // are all based on it.
    const int64_t after = recordStripKey(*last);

    auto added = std::make_shared<LXRecord>(LXRecord{std::string(Tag::strip), folderStrip((*master)->raw, number)});
    // The old strip is blanked like a free audio strip, whatever kind it was. The new strip is not
    // in the project yet, so it cannot be picked as the blank model.
    releaseOnto(data, *strip, *added, StripKind::audio);
    // Room is made before the new strip joins the records; otherwise its key, `after` + 1, could
    // clash with that of the strip that follows.
    makeRoomAfter(data, after);
    lxPut16(added->raw, ChannelStrip::stripKey.offset, after + 1);
    addToStripList(*list, folderCountAt);
    insertAfterStrip(data, last, added);

    // The reference is one more than the strip's key: after a last key of 40, the new strip has
    // key 41 and the object refers to 42. The folder number goes in as well.
    setStripRef(*object->second, after + 2, number);
    // The keys must run 0, 1, 2 and so on without a gap, as objects find their strips by them. A
    // break here means the project is already half changed, so the conversion stops instead of
    // writing it.
    const auto strips = groupStrips(data);
    for (size_t k = 0; k < strips.size(); ++k) {
        if (recordStripKey(*strips[k]) != k) {
            throw ConversionError(fmt::format("folder stack '{}': strip keys not contiguous after insert", folder.name),
                                  "LogicWriterExtras-974");
        }
    }
    return number;
}

}  // namespace

std::map<std::string, int64_t> addFolderStacks(LogicProjectData& data, const std::vector<StackSpec>& folders,
                                               const Warn& warn) {
    // Offset of the folder number in a member's strip. A folder leaves the member's output alone,
    // unlike a summing stack.
    constexpr int64_t memberFolder = 146;
    std::map<std::string, int64_t> numbers;
    if (folders.empty()) return numbers;
    // Tested once for the whole batch: when it fails, every folder is reported and none is built,
    // so the map comes back empty.
    if (!stripListOK(data)) {
        for (const StackSpec& folder : folders)
            warn(fmt::format("folder stack '{}': too many channels for a folder in this template; written as a plain "
                             "track",
                             folder.name));
        return numbers;
    }
    for (const StackSpec& folder : folders)
        if (const auto number = addFolderStack(data, folder, warn)) numbers[folder.name] = *number;
    markMembers(
        data, folders, numbers, "folder", memberFolder, [](int64_t number) { return number; }, warn);
    return numbers;
}

namespace {

namespace StackRow {
// Offsets count from the start of the record, header included; code that works on a payload
// subtracts the header size.
inline constexpr int64_t size = 93;
inline constexpr uint32_t word = 0x40000;
inline constexpr int64_t code = 18, object = 42, depth = 50, flags = 76;
// The one bit of a row's old flags that survives when the row becomes a stack.
inline constexpr uint8_t keptFlags = 0x20;
}  // namespace StackRow

// The exact size also keeps the fixed offsets above within the record.
bool isStackRow(const LXRecord& record) {
    return record.tag == Tag::row && std::ssize(record.raw) == StackRow::size &&
           RecordView(record.raw).get(RecordHeader::headerRef) == StackRow::word && record.raw[RecordHeader::size] != 3;
}

// A region's placement: its status and a zero byte, then the fraction of its tick, which may be anything.
bool isEventBlock(ByteView p, size_t k) {
    // Reads as far as byte `k` + 55 without a check of its own, so the caller must make sure that
    // a whole block of 80 bytes is there.
    const ByteReader payload{p};
    const auto at = static_cast<int64_t>(k);
    if (!Events::startsEvent(payload, at, PlacementEvent::midiRegion) &&
        !Events::startsEvent(payload, at, PlacementEvent::audioRegion))
        return false;
    // The position is 24 bits, lowest byte first: 0x87, 0, 0 is 135, the smallest accepted. The
    // row number at `k` + 20 counts from 1, so 0 refers to no row and rules the block out.
    const uint32_t position = p[k + 5] | uint32_t(p[k + 6]) << 8 | uint32_t(p[k + 7]) << 16;
    return position >= 135 && p[k + 22] == 0 && p[k + 23] == 0x89 && p[k + 55] == 0x8A &&
           (p[k + 20] | p[k + 21] << 8) != 0;
}

}  // namespace

// Rewrites the row numbers of regions, where `moved` maps old to new. Each block is looked up once
// by its old number and then stepped over, so a swap such as 3 to 5 and 5 to 3 comes out right;
// separate passes would merge the two rows.
void moveEventRows(LogicProjectData& data, const std::map<int64_t, int64_t>& moved,
                   const std::vector<RecordPtr>& skip) {
    for (const auto& record : data.records) {
        if (record->tag != Tag::events || std::ssize(record->raw) < RecordHeader::size) continue;
        if (std::ranges::find(skip, record) != skip.end()) continue;
        const int64_t length = RecordView(record->raw).get(RecordHeader::payloadLength);
        // The length comes from the record itself, so it is checked against the bytes that are
        // there before the payload is cut out.
        if (length < 80 || RecordHeader::size + length > std::ssize(record->raw)) continue;
        const ByteView payload = ByteView(record->raw).subspan(RecordHeader::size, size_t(length));
        for (int64_t k = 0; k + 80 <= length;) {
            if (!isEventBlock(payload, size_t(k))) {
                // Blocks may begin at any multiple of 4 bytes, so the scan moves on by 4 until one
                // matches and then by the full 80.
                k += 4;
                continue;
            }
            const int64_t at = RecordHeader::size + k + 20;
            const auto target = moved.find(RecordView(record->raw).get(Field<uint16_t>{at}));
            if (target != moved.end() && target->second != target->first) lxPut16(record->raw, at, target->second);
            k += 80;
        }
    }
}

namespace {

// `key` is the place the row is to take and `row` its present index, which settles ties. `payload`
// is a copy, because the records are overwritten while entries are still waiting, and `code` is
// the row's code before the move.
struct RowEntry {
    int64_t key, row;
    std::string name;
    Bytes payload;
    uint16_t code;
};

// Each row's content under the name of its object, in the order the rows are to take: by `order`, the names not in
// it after, in their own order.
std::vector<RowEntry> orderedRows(const LogicProjectData& data, const std::vector<RecordPtr>& rows,
                                  const std::vector<std::string>& order) {
    std::map<uint32_t, std::string> names;
    for (const auto& record : data.records) {
        if (record->tag != Tag::object || std::ssize(record->raw) <= Object::name) continue;
        names[RecordView(record->raw).get(RecordHeader::headerRef)] = LogicSynth::objectName(record->raw);
    }
    std::map<std::string, int64_t> position;
    // Keyed by the written form of the name, which is what the objects hold. A name listed twice
    // takes its later position.
    for (size_t j = 0; j < order.size(); ++j) position[writtenTrackName(order[j])] = int64_t(j);
    std::vector<RowEntry> entries;
    for (size_t p = 0; p < rows.size(); ++p) {
        const Bytes& raw = rows[p]->raw;
        const auto named = names.find(RecordView(raw).get(Field<uint32_t>{StackRow::object}));
        const std::string name = named == names.end() ? std::string() : named->second;
        const auto at = position.find(name);
        // Rows not in the list go after it: three distinct names take 0 to 2, and an unlisted row
        // at index 4 gets 3 + 4 = 7. Rows whose object is not found have an empty name.
        entries.push_back({at == position.end() ? std::ssize(position) + int64_t(p) : at->second, int64_t(p), name,
                           Bytes(raw.begin() + RecordHeader::size, raw.end()),
                           RecordView(raw).get(Field<uint16_t>{StackRow::code})});
    }
    std::ranges::sort(
        entries, [](const RowEntry& a, const RowEntry& b) { return std::tie(a.key, a.row) < std::tie(b.key, b.row); });
    return entries;
}

}  // namespace

// The row records stay where they are and only their contents move, so record order and headers do
// not change. `rows` and `entries` have the same length, and entry `n` goes into record `n`.
void setStackRows(LogicProjectData& data, const std::vector<std::string>& order,
                  const std::map<std::string, uint8_t>& parents, const std::map<std::string, uint8_t>& depth) {
    std::vector<RecordPtr> rows;
    for (const auto& record : data.records)
        if (isStackRow(*record)) rows.push_back(record);
    std::vector<RowEntry> entries = orderedRows(data, rows, order);
    std::map<int64_t, int64_t> moved;
    for (size_t n = 0; n < rows.size(); ++n) {
        RowEntry& entry = entries[n];
        const auto level = depth.find(entry.name);
        // Written for every row, so an indent left from the template is reset to 0 when the track
        // is in no stack.
        entry.payload[StackRow::depth - RecordHeader::size] = level == depth.end() ? 0 : level->second;
        if (const auto parent = parents.find(entry.name); parent != parents.end()) {
            uint8_t& flags = entry.payload[StackRow::flags - RecordHeader::size];
            // Old flags 0x25 with kind 0x40 become 0x20 | 0x40 = 0x60. Rows that are not stacks
            // keep their flags unchanged.
            flags = static_cast<uint8_t>((flags & StackRow::keptFlags) | parent->second);
        }
        Bytes& raw = rows[n]->raw;
        raw.resize(RecordHeader::size);
        raw.insert(raw.end(), entry.payload.begin(), entry.payload.end());
        // The code is in the header and stays with the place, so it is read after the new content
        // is in. Regions hold it plus one: content that moves from code 2 to code 5 gives 3 to 6.
        moved[entry.code + 1] = RecordView(raw).get(Field<uint16_t>{StackRow::code}) + 1;
    }
    // Runs once the map is complete; a call per row could move the same region twice.
    moveEventRows(data, moved);
}

}  // namespace trell::Logic::LogicExtras
