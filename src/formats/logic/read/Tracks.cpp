#include "formats/logic/read/Tracks.h"

#include <algorithm>
#include <unordered_map>

#include "base/Limits.h"
#include "formats/logic/read/Palette.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

struct ArrangeRow {
    int num;
    int type;
    int64_t slot;  // the object's number
    int depth;
};

struct Objects {
    std::map<int64_t, EnvObject> objects;
    std::map<int64_t, std::string> colours;
    std::map<int64_t, std::array<uint8_t, 4>> padBytes;
    std::map<int64_t, TrackParams> params;
    std::set<int64_t> noTranspose;
};

Objects readObjects(const std::vector<LRecord>& records) {
    Objects found;
    for (const LRecord& record : records) {
        if (record.tag != Tag::object || std::ssize(record.raw) < Object::readSize) continue;
        const ObjectView object(record);
        EnvObject entry;
        entry.kind = object.kind();
        entry.name = object.name();
        if (object.linksStrip()) {
            entry.chan = object.size() >= Object::stripRef.offset + 2 + object.shift() ? object.stripRef() : 0;
        }
        entry.uuid = toBytes(object.uuid());
        const int64_t number = object.number();
        found.objects[number] = std::move(entry);
        if (object.size() > Object::noTranspose.offset && (object.get(Object::noTranspose) & 1) != 0) {
            found.noTranspose.insert(number);
        }
        if (object.kind() == ObjectKind::channel) {
            if (object.size() > Object::padLogicIndex.offset) {
                found.padBytes[number] = {object.get(Object::padNote), object.get(Object::padPlay),
                                          object.get(Object::padChoke), object.get(Object::padLogicIndex)};
            }
            if (const auto params = trackParams(object)) {
                if (params->transpose != 0 || params->velocity != 0 || params->delay != 0 ||
                    (params->delayMs && *params->delayMs != 0)) {
                    found.params[number] = *params;
                }
            }
        }
        if (object.size() >= Object::colourIndex.offset + 1) {
            if (const Color colour = paletteColour(object.get(Object::colourIndex))) found.colours[number] = *colour;
        }
    }
    return found;
}

std::vector<ArrangeRow> readRows(const std::vector<LRecord>& records) {
    std::vector<ArrangeRow> rows;
    for (const LRecord& record : records) {
        if (record.tag != Tag::row || std::ssize(record.raw) < Row::readSize) continue;
        const RecordView row(record);
        if (row.headerRef() != Row::mainArrange || row.get(Row::rowGroup) != 0) continue;
        rows.push_back(
            {row.get(Row::rowRank) + 1, row.get(Row::rowType), row.get(Row::objectNumber), row.get(Row::rowDepth)});
    }
    std::ranges::stable_sort(rows, {}, &ArrangeRow::num);
    return rows;
}

// Identifiers that one strip alone has, and that are no placeholder.
std::map<Bytes, size_t> stripsByUUID(const std::vector<Strip>& strips) {
    std::map<Bytes, int> counts;
    for (const Strip& strip : strips) ++counts[strip.uuid];
    std::map<Bytes, size_t> byUUID;
    for (size_t i = 0; i < strips.size(); ++i) {
        const Bytes& uuid = strips[i].uuid;
        if (uuid.size() == ChannelStrip::uuidSize && std::ranges::count(uuid, 0) <= 11 && counts[uuid] == 1)
            byUUID[uuid] = i;
    }
    return byUUID;
}

}  // namespace

std::optional<TrackParams> trackParams(const ObjectView& object) {
    const int64_t n = object.shift();
    if (object.size() < Object::paramsMarker.offset + 1 + n ||
        object.get(Object::paramsMarker + n) != Object::paramsPresent) {
        return std::nullopt;
    }
    TrackParams params;
    params.transpose = object.get(Object::trackTranspose + n);
    params.velocity = object.get(Object::trackVelocity + n);
    if ((object.get(Object::trackDelayUnit) & 1) != 0) {
        params.delayMs = object.get(Object::trackDelayMs) / 10.0;
    } else {
        params.delay = object.get(Object::trackDelay);
    }
    return params;
}

TrackTables readTracks(const std::vector<LRecord>& records, ChannelFactory& factory, Project& song) {
    Objects objects = readObjects(records);
    const std::vector<ArrangeRow> rows = readRows(records);
    const std::vector<Strip>& strips = factory.strips().strips;
    const std::map<Bytes, size_t> byUUID = stripsByUUID(strips);
    const auto stripIndex = [&](const EnvObject* object) -> std::optional<size_t> {
        if (!object) return std::nullopt;
        if (object->kind == ObjectKind::channel || object->kind == ObjectKind::otherChannel) {
            if (const auto found = byUUID.find(object->uuid); found != byUUID.end()) return found->second;
        }
        if (object->chan && *object->chan >= 1 && *object->chan <= std::ssize(strips)) return *object->chan - 1;
        return std::nullopt;
    };
    const auto objectOf = [&](int64_t number) -> const EnvObject* {
        const auto found = objects.objects.find(number);
        return found == objects.objects.end() ? nullptr : &found->second;
    };

    TrackTables tables;
    RoutingInput routing;
    const auto masterRow = std::ranges::find(rows, int{Row::masterType}, &ArrangeRow::type);
    if (masterRow != rows.end()) {
        const std::optional<size_t> strip = stripIndex(objectOf(masterRow->slot));
        song.master = factory.channel(strip ? &strips[*strip] : nullptr, "Master");
        factory.addSlots(song.master, strip);
    }
    std::vector<std::pair<int, TrackPtr>> open;  // the stack headers that rows may still nest in
    bool nested = false;
    for (size_t r = 0; r < rows.size(); ++r) {
        const ArrangeRow& row = rows[r];
        if (row.type == Row::masterType) continue;
        const EnvObject* object = objectOf(row.slot);
        const std::optional<size_t> strip = stripIndex(object);
        const Strip* stripped = strip ? &strips[*strip] : nullptr;
        // Logic also sets the stack flag on rows that head nothing, so only members make a stack.
        const bool header = r + 1 < rows.size() && row.depth < rows[r + 1].depth;
        const std::string typeName = stripped ? stripped->typeName() : "";
        TrackKind kind = header ? TrackKind::group : TrackKind::audio;
        if (typeName == "Inst") {
            kind = TrackKind::instrument;
        } else if (!stripped && object && object->kind == ObjectKind::midi) {
            kind = TrackKind::midi;
        }
        const std::string name = object && !object->name.empty() ? object->name : "Track " + std::to_string(row.num);
        auto track = std::make_shared<Track>(name, kind);
        track->channel = factory.channel(stripped, name);
        factory.addSlots(track->channel, strip);
        if (typeName == "Inst") tables.instChannels.insert(track->channel->serial());
        track->comment = "Logic track " + std::to_string(row.num);
        if (stripped) track->comment += "; channel " + typeName + " " + std::to_string(stripped->ordinal + 1);
        if (object) {
            if (const auto colour = objects.colours.find(row.slot); colour != objects.colours.end()) {
                track->color = colour->second;
            }
        }
        if (header) {
            track->stack = typeName == "Master" && stripped->ordinal > 0 ? StackKind::folder : StackKind::summing;
        }
        tables.rowTracks[row.num] = track;
        tables.rowObjects[row.num] = row.slot;
        tables.channels.emplace(row.slot, track->channel);
        if (strip) routing.trackOf.emplace(*strip, track);
        if (row.depth > 1) nested = true;

        while (!open.empty() && open.back().first >= row.depth) open.pop_back();
        if (row.depth > 0 && !open.empty()) {
            const TrackPtr& parent = open.back().second;
            parent->children.push_back(track);
            routing.parentOf[track->serial()] = parent;
            if (object) {
                if (const auto pad = objects.padBytes.find(row.slot); pad != objects.padBytes.end() && pad->second[0]) {
                    track->drumPad = DrumPad{pad->second[0], pad->second[1], pad->second[2], pad->second[3]};
                }
            }
        } else {
            song.tracks.push_back(track);
        }
        if (header) {
            // Every stack inside a stack is a level that later steps walk down into.
            checkLimit(static_cast<double>(open.size() + 1), Limits::nestingDepth, "levels of nested track stacks");
            open.emplace_back(row.depth, track);
        }
    }
    if (masterRow != rows.end()) tables.channels.emplace(masterRow->slot, song.master);
    if (nested) song.warnings.emplace_back("nested track stacks (a stack inside a stack) read as nested groups");

    for (const auto& [number, object] : objects.objects) {
        if (object.kind != ObjectKind::channel && object.kind != ObjectKind::otherChannel) continue;
        const std::optional<size_t> strip = stripIndex(&object);
        if (strip && !routing.trackOf.contains(*strip)) routing.rowless.emplace(*strip, Rowless{number, object.name});
    }
    RoutingResult routed = readRouting(records, std::move(routing), factory, song);
    for (auto& [number, channel] : routed.auxChannels) tables.channels.emplace(number, channel);
    tables.sendCodes = std::move(routed.sendCodes);
    tables.objects = std::move(objects.objects);
    tables.trackParamsOf = std::move(objects.params);
    tables.noTransposeObjects = std::move(objects.noTranspose);
    return tables;
}

}  // namespace trell::LogicRead
