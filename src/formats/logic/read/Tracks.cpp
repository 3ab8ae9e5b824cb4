/*
 * Builds the song's track tree from the object and row records, and the tables by object and row
 * number that later read steps look things up in. Objects are gathered first, rows are sorted by
 * rank, and strips are indexed by identifier; then one pass over the rows goes from row to object
 * to strip, and makes a track with its channel. The master's channel is settled before that pass,
 * and routing is read after it, since routing takes in which strips have a track and which tracks
 * have a parent. A reader serves one read, because its tables are moved out at the end.
 */
#include "formats/logic/read/Tracks.h"

#include <algorithm>
#include <unordered_map>

#include "base/Limits.h"
#include "model/Colours.h"
#include "model/LogicTaper.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

// One row of the main arrange. num counts from 1, and depth is the nesting level: a row is a stack
// header exactly when the row after it is deeper.
struct ArrangeRow {
    int num;
    int type;
    int64_t slot;  // the object's number
    int depth;
};

// What the object records yield, keyed by object number. Only objects has an entry for each number
// read; in the other tables an absent number means that there is nothing to apply.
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
        // A record that ends before its strip reference gets 0, which stripIndex takes as no strip
        // because strip numbers start at 1. The test includes the shift, as the reference moves
        // with it.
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
            // Parameters that are all zero are not kept, and a delay of 0 ms counts as zero too,
            // so being in the table means that the track's notes do change.
            if (const auto params = trackParams(object)) {
                if (params->transpose != 0 || params->velocity != 0 || params->delay != 0 ||
                    (params->delayMs && *params->delayMs != 0)) {
                    found.params[number] = *params;
                }
            }
        }
        if (object.size() >= Object::colourIndex.offset + 1) {
            // An index that gives no colour leaves the object out, and trackOf then does not touch
            // the track's own default.
            if (const Color colour = Colours::logicHex(object.get(Object::colourIndex)))
                found.colours[number] = *colour;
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
        // Ranks count from 0 and row numbers from 1: rank 4 is row 5, which also gives "Track 5"
        // for a row without a name.
        rows.push_back(
            {row.get(Row::rowRank) + 1, row.get(Row::rowType), row.get(Row::objectNumber), row.get(Row::rowDepth)});
    }
    // Nesting is read from neighbouring rows, so the order has to be settled here. Rows of equal
    // rank stay in record order.
    std::ranges::stable_sort(rows, {}, &ArrangeRow::num);
    return rows;
}

// Identifiers that one strip alone has, and that are no placeholder.
std::map<Bytes, size_t> stripsByUUID(const std::vector<Strip>& strips) {
    // Counting comes first, because an identifier that two strips share must identify neither of
    // them, not even the first.
    std::map<Bytes, int> counts;
    for (const Strip& strip : strips) ++counts[strip.uuid];
    std::map<Bytes, size_t> byUUID;
    for (size_t i = 0; i < strips.size(); ++i) {
        const Bytes& uuid = strips[i].uuid;
        // Twelve or more zero bytes mark a placeholder. Strips left out here can still be found by
        // number in stripIndex.
        if (uuid.size() == ChannelStrip::uuidSize && std::ranges::count(uuid, 0) <= 11 && counts[uuid] == 1)
            byUUID[uuid] = i;
    }
    return byUUID;
}

}  // namespace

// Gives nothing when the record ends before the marker or the marker has another value. The
// marker, transpose and velocity move with the object's shift, while the delay fields are read at
// fixed places.
std::optional<TrackParams> trackParams(const ObjectView& object) {
    const int64_t n = object.shift();
    if (object.size() < Object::paramsMarker.offset + 1 + n ||
        object.get(Object::paramsMarker + n) != Object::paramsPresent) {
        return std::nullopt;
    }
    TrackParams params;
    params.transpose = object.get(Object::trackTranspose + n);
    params.velocity = object.get(Object::trackVelocity + n);
    // The lowest bit of the unit chooses between the two delays, so only one of them is set.
    // Milliseconds are stored in tenths: 125 becomes 12.5.
    if ((object.get(Object::trackDelayUnit) & 1) != 0) {
        params.delayMs = object.get(Object::trackDelayMs) / 10.0;
    } else {
        params.delay = object.get(Object::trackDelay);
    }
    return params;
}

namespace {

// One pass over the arrange rows: a track for each, nested under the stack headers above it.
class RowReader {
public:
    // Members are initialised in the order of their declaration, and byUUID_ is built from
    // strips_, so strips_ has to stay declared before it. The strips belong to the factory's list,
    // which must outlive the reader.
    RowReader(const std::vector<LRecord>& records, ChannelFactory& factory, Project& song)
        : objects_(readObjects(records)),
          rows_(readRows(records)),
          strips_(factory.strips().strips),
          byUUID_(stripsByUUID(strips_)),
          factory_(factory),
          song_(song) {}

    TrackTables read(const std::vector<LRecord>& records) {
        const auto masterRow = std::ranges::find(rows_, int{Row::masterType}, &ArrangeRow::type);
        if (masterRow != rows_.end()) {
            const std::optional<size_t> strip = masterStrip(objectOf(masterRow->slot));
            // Without a strip the master gets the default channel. Without a master row this is
            // passed over, and the song keeps the master it came with.
            song_.master = factory_.channel(strip ? &strips_[*strip] : nullptr, "Master");
            factory_.addSlots(song_.master, strip);
        }
        // Has to follow the making of the master's channel, which would otherwise replace the
        // volume that was scaled here.
        foldMasterFader();
        for (size_t r = 0; r < rows_.size(); ++r) {
            // Logic also sets the stack flag on rows that head nothing, so only members make a stack.
            const bool header = r + 1 < rows_.size() && rows_[r].depth < rows_[r + 1].depth;
            if (rows_[r].type != Row::masterType) row(rows_[r], header);
        }
        // The master row makes no track, so its object gets its channel here. emplace leaves a
        // channel that a track row has already given the same object.
        if (masterRow != rows_.end()) tables_.channels.emplace(masterRow->slot, song_.master);
        if (nested_) song_.warnings.emplace_back("nested track stacks (a stack inside a stack) read as nested groups");
        for (const auto& [number, object] : objects_.objects) {
            if (object.kind != ObjectKind::channel && object.kind != ObjectKind::otherChannel) continue;
            const std::optional<size_t> strip = stripIndex(&object);
            // Strips that an object names but no row uses are handed to routing with that object's
            // number and name. The lowest object number wins, as the map is walked in order and
            // emplace keeps the first.
            if (strip && !routing_.trackOf.contains(*strip)) {
                routing_.rowless.emplace(*strip, Rowless{number, object.name});
            }
        }
        RoutingResult routed = readRouting(records, std::move(routing_), factory_, song_);
        for (auto& [number, channel] : routed.auxChannels) tables_.channels.emplace(number, channel);
        tables_.sendCodes = std::move(routed.sendCodes);
        tables_.objects = std::move(objects_.objects);
        tables_.trackParamsOf = std::move(objects_.params);
        tables_.noTransposeObjects = std::move(objects_.noTranspose);
        return std::move(tables_);
    }

private:
    // The identifier is tried first, for channel objects alone, then the strip number. With 12
    // strips, number 12 gives index 11, while 0 and 13 give none.
    std::optional<size_t> stripIndex(const EnvObject* object) const {
        if (!object) return std::nullopt;
        if (object->kind == ObjectKind::channel || object->kind == ObjectKind::otherChannel) {
            if (const auto found = byUUID_.find(object->uuid); found != byUUID_.end()) return found->second;
        }
        if (object->chan && *object->chan >= 1 && *object->chan <= std::ssize(strips_)) return *object->chan - 1;
        return std::nullopt;
    }

    // The Master strip's fader scales every output after its own fader: the song's master plays at both levels.
    void foldMasterFader() {
        const auto master = std::ranges::find_if(
            strips_, [](const Strip& strip) { return strip.type == StripKind::master && strip.ordinal == 0; });
        // Gains in series multiply: a master fader at a gain of 0.5 over an output at 0.8 gives
        // 0.4.
        if (master != strips_.end()) song_.master->volume *= LogicTaper::gain(master->fader);
    }

    // The master is Stereo Out, the first output pair, whatever other strip the master row's object names.
    std::optional<size_t> masterStrip(const EnvObject* object) const {
        const auto stereoOut = std::ranges::find_if(
            strips_, [](const Strip& strip) { return strip.type == StripKind::stereoOut && strip.ordinal == 0; });
        if (stereoOut != strips_.end()) return size_t(stereoOut - strips_.begin());
        return stripIndex(object);
    }

    // The pointer leads into objects_ and holds until read moves that map out. A row whose number
    // has no object gives null, and still becomes a track.
    const EnvObject* objectOf(int64_t number) const {
        const auto found = objects_.objects.find(number);
        return found == objects_.objects.end() ? nullptr : &found->second;
    }

    void row(const ArrangeRow& row, bool header) {
        const EnvObject* object = objectOf(row.slot);
        const std::optional<size_t> strip = stripIndex(object);
        const TrackPtr track = trackOf(row, object, strip, header);
        tables_.rowTracks[row.num] = track;
        tables_.rowObjects[row.num] = row.slot;
        // Rows can share an object or a strip. Each row has a track and channel of its own, but
        // emplace lets the first row stand for the object here and for the strip below.
        tables_.channels.emplace(row.slot, track->channel);
        if (strip) routing_.trackOf.emplace(*strip, track);
        if (row.depth > 1) nested_ = true;
        place(row, object, track);
        if (header) {
            // Every stack inside a stack is a level that later steps walk down into.
            checkLimit(static_cast<double>(open_.size() + 1), Limits::nestingDepth, "levels of nested track stacks");
            // Opened only after the header itself is placed: place closes stacks of the row's
            // depth or deeper, so a stack opened earlier would be shut again at once.
            open_.emplace_back(row.depth, track);
        }
    }

    TrackPtr trackOf(const ArrangeRow& row, const EnvObject* object, std::optional<size_t> strip, bool header) {
        const Strip* stripped = strip ? &strips_[*strip] : nullptr;
        const std::string typeName = stripped ? stripped->typeName() : "";
        TrackKind kind = header ? TrackKind::group : TrackKind::audio;
        // An instrument strip outranks the group kind, so a stack header on such a strip is an
        // instrument track that has children.
        if (typeName == "Inst") {
            kind = TrackKind::instrument;
        } else if (!stripped && object && object->kind == ObjectKind::midi) {
            kind = TrackKind::midi;
        }
        const std::string name = object && !object->name.empty() ? object->name : "Track " + std::to_string(row.num);
        auto track = std::make_shared<Track>(name, kind);
        track->channel = factory_.channel(stripped, name);
        factory_.addSlots(track->channel, strip);
        if (typeName == "Inst") tables_.instChannels.insert(track->channel->serial());
        track->comment = "Logic track " + std::to_string(row.num);
        if (stripped) track->comment += "; channel " + typeName + " " + std::to_string(stripped->ordinal + 1);
        if (object) {
            if (const auto colour = objects_.colours.find(row.slot); colour != objects_.colours.end()) {
                track->color = colour->second;
            }
        }
        if (header) {
            // A header on a Master strip other than the first heads a folder stack; each other
            // header, also one without a strip, heads a summing stack.
            track->stack = typeName == "Master" && stripped->ordinal > 0 ? StackKind::folder : StackKind::summing;
        }
        return track;
    }

    // Into the innermost open stack shallower than the row, or at the top level; a member keeps its drum pad.
    void place(const ArrangeRow& row, const EnvObject* object, const TrackPtr& track) {
        while (!open_.empty() && open_.back().first >= row.depth) open_.pop_back();
        // For rows of depths 0, 1, 2 and 1, the third goes into the second; the fourth closes the
        // second's stack and goes into the first. A deeper row with no stack left open goes to the
        // top level.
        if (row.depth == 0 || open_.empty()) {
            song_.tracks.push_back(track);
            return;
        }
        const TrackPtr& parent = open_.back().second;
        parent->children.push_back(track);
        routing_.parentOf[track->serial()] = parent;
        if (!object) return;
        // A pad note of 0 means no pad.
        if (const auto pad = objects_.padBytes.find(row.slot); pad != objects_.padBytes.end() && pad->second[0]) {
            track->drumPad = DrumPad{pad->second[0], pad->second[1], pad->second[2], pad->second[3]};
        }
    }

    Objects objects_;
    const std::vector<ArrangeRow> rows_;
    const std::vector<Strip>& strips_;
    const std::map<Bytes, size_t> byUUID_;
    ChannelFactory& factory_;
    Project& song_;
    TrackTables tables_;
    // Gathers each row's strip and parent during the pass; readRouting then takes it over.
    RoutingInput routing_;
    std::vector<std::pair<int, TrackPtr>> open_;  // the stack headers that rows may still nest in
    bool nested_ = false;
};

}  // namespace

// Each call makes a fresh reader, since read leaves its tables empty.
TrackTables readTracks(const std::vector<LRecord>& records, ChannelFactory& factory, Project& song) {
    return RowReader(records, factory, song).read(records);
}

}  // namespace trell::LogicRead
