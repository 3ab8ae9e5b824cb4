#include "formats/logic/write/Stacks.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/TrackSynth.h"

namespace trell::Logic::LogicExtras {
namespace {

constexpr int64_t busFlags = 124;
constexpr uint8_t inStack = 4;

bool isZero(ByteView bytes) {
    return std::ranges::all_of(bytes, [](uint8_t b) { return b == 0; });
}

ByteView identifier(const LXRecord& strip) {
    const int64_t at = StripView(strip.raw).uuidOffset();
    if (at + ChannelStrip::uuidSize > std::ssize(strip.raw)) return {};
    return {strip.raw.data() + at, size_t(ChannelStrip::uuidSize)};
}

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
        const int64_t length = RecordView(record->raw).get(Object::nameLength);
        const int64_t end = std::min<int64_t>(Object::name + length, std::ssize(record->raw));
        byName.try_emplace(latin1Decode(ByteView(record->raw).subspan(Object::name, size_t(end - Object::name))),
                           record);
    }
    return byName;
}

// Moves a track from its strip onto `target`, leaving the old strip as blank as a free one of its kind.
void releaseOnto(const LogicProjectData& data, LXRecord& from, LXRecord& target, uint8_t blankKind) {
    const Bytes id(identifier(from).begin(), identifier(from).end());
    const auto strips = fullStrips(data);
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

bool isFreeAux(const LXRecord& strip) {
    return StripView(strip.raw).kind() == StripKind::aux && strip.raw[ChannelStrip::stereoFlag.offset] == 0 &&
           strip.raw[ChannelStrip::slotNumber.offset] == 0xFF && strip.raw[ChannelStrip::inputSelHigh.offset] == 0xFF;
}

std::vector<RecordPtr> freeAuxStrips(const LogicProjectData& data) {
    std::vector<RecordPtr> free;
    for (const RecordPtr& strip : fullStrips(data))
        if (isFreeAux(*strip)) free.push_back(strip);
    return free;
}

}  // namespace

std::map<std::string, int64_t> addSummingStacks(LogicProjectData& data, const std::vector<StackSpec>& stacks,
                                                const std::vector<std::string>& returns, const Warn& warn) {
    struct Entry {
        std::string name;
        bool summing;
    };
    std::vector<Entry> entries;
    for (const StackSpec& stack : stacks) entries.push_back({stack.name, true});
    for (const std::string& name : returns) entries.push_back({name, false});
    std::map<std::string, int64_t> buses;
    if (entries.empty()) return buses;

    std::vector<RecordPtr> auxes = freeAuxStrips(data);
    if (auxes.size() < entries.size()) {
        growAuxStrips(data, std::ssize(entries) - std::ssize(auxes));
        auxes = freeAuxStrips(data);
    }
    const IoLayout io = ioLayout(data);
    const int64_t half = io.outputs / 2;
    std::set<int64_t> used;
    for (const RecordPtr& strip : fullStrips(data)) {
        const int64_t output = strip->raw[ChannelStrip::outputSel.offset];
        if (output >= half && output <= 254) used.insert(output);
    }
    std::vector<RecordPtr> busStrips;
    for (const RecordPtr& strip : fullStrips(data)) {
        const StripView view(strip->raw);
        if (view.kind() == StripKind::bus && strip->raw[busFlags] == 0 && !used.contains(half + view.number()))
            busStrips.push_back(strip);
    }
    std::ranges::stable_sort(busStrips, {}, [](const RecordPtr& strip) { return StripView(strip->raw).number(); });

    const size_t pairs = std::min(auxes.size(), busStrips.size());
    if (pairs < entries.size()) {
        warn(fmt::format("track stacks/returns: {} Aux channels needed but only {} free Aux/Bus channel pairs in the "
                         "template; the rest stay plain (silent) audio tracks",
                         entries.size(), pairs));
    }
    const auto objects = objectsByName(data);
    for (size_t i = 0; i < entries.size() && i < pairs; ++i) {
        const Entry& entry = entries[i];
        LXRecord& aux = *auxes[i];
        LXRecord& bus = *busStrips[i];
        const auto object = objects.find(stripLookupName(entry.name));
        const RecordPtr strip = object == objects.end() ? nullptr : LogicSynth::ocuaForIvne(data, *object->second);
        if (!strip) {
            warn(entry.summing
                     ? fmt::format("track stack '{}': its track has no channel strip; not routed", entry.name)
                     : fmt::format("return track '{}': its track has no channel strip; not routed", entry.name));
            continue;
        }
        releaseOnto(data, *strip, aux, StripView(strip->raw).kind());
        const int64_t number = StripView(bus.raw).number();
        if (entry.summing) bus.raw[busFlags] = inStack;

        aux.raw = LogicSynth::setOcuaStereo(aux.raw, true);
        aux.raw[ChannelStrip::stampFlagA.offset] = 1;
        aux.raw[ChannelStrip::stampFlagB.offset] = 1;
        const std::array<uint8_t, 10> routing{1, 0, entry.summing ? inStack : uint8_t{0}, 0x40, 0, 0,
                                              0, 0, lxByte(number + io.inputs / 2),       0};
        std::ranges::copy(routing, aux.raw.begin() + ChannelStrip::stereoFlag.offset);

        const auto full = fullStrips(data);
        const auto at = std::ranges::find_if(full, [&](const RecordPtr& each) { return each.get() == &aux; });
        LXRecord& owner = *object->second;
        const int64_t refAt = Object::stripRef.offset + ObjectView(owner.raw).shift();
        if (refAt + 2 <= std::ssize(owner.raw))
            lxPut16(owner.raw, refAt, at == full.end() ? 1 : 1 + (at - full.begin()));
        buses[entry.name] = number;
    }

    const auto byName = stripsByTrackName(data);
    for (const StackSpec& stack : stacks) {
        const auto bus = buses.find(stack.name);
        if (bus == buses.end()) continue;
        for (const std::string& member : stack.members) {
            const auto found = byName.find(stripLookupName(member));
            if (found == byName.end()) {
                warn(fmt::format("track stack '{}': member '{}' has no channel strip", stack.name, member));
                continue;
            }
            found->second->raw[ChannelStrip::outputSel.offset] = lxByte(bus->second + half);
        }
    }
    return buses;
}

}  // namespace trell::Logic::LogicExtras
