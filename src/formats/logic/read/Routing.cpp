/*
 * Turns the numbered-bus routing of the channel strips into sends and outputs that point at
 * tracks. A first pass over strips and records works out which aux each bus feeds and which send
 * slots each strip owns. Tracks are then made for auxes without a row that something with a track
 * reaches, so the later steps find a target for them. Sends and outputs are resolved last, through
 * the same bus-to-aux table. What cannot be resolved is counted on the way and ends up as text in
 * the song's list of losses.
 */
#include "formats/logic/read/Routing.h"

#include <fmt/core.h>

#include <algorithm>
#include <deque>

#include "base/Text.h"
#include "model/LogicTaper.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

// Holds a view and owns no bytes, so the records given to the router must outlive it.
struct SendSlotEntry {
    int number;  // of the send on its strip, from 0
    int order;
    ByteView record;
};

// Good for a single run: the steps fill the members in a fixed order and later ones read what
// earlier ones left. Strips are named by their index in the factory's list throughout, so that
// list must not be reordered meanwhile.
class Router {
public:
    Router(const std::vector<LRecord>& records, RoutingInput input, ChannelFactory& factory, Project& song)
        : records_(records), in_(std::move(input)), factory_(factory), song_(song), strips_(factory.strips().strips) {}

    RoutingResult run();

private:
    StripView strip(size_t index) const { return StripView(strips_[index].record); }
    void count();
    void findBuses();
    void findSendSlots();
    bool busFed(size_t index, int& bus) const;
    int64_t sendBus(const SlotView& slot) const;
    std::optional<int> outBus(size_t index) const;
    TrackPtr busTrack(int64_t bus) const;
    void makeReturnTracks(RoutingResult& result);
    void makeSends(RoutingResult& result);
    void makeOutputs();
    void report();

    const std::vector<LRecord>& records_;
    RoutingInput in_;
    ChannelFactory& factory_;
    Project& song_;
    const std::vector<Strip>& strips_;

    int outputCount_ = 34;
    int inputCount_ = 0;
    std::map<int, size_t> keyIndex_;
    std::map<Bytes, int> busNumbers_;
    // Once findBuses has sorted each list, its front aux alone stands for the bus.
    std::map<int64_t, std::vector<size_t>> auxOfBus_;
    std::map<size_t, std::vector<SendSlotEntry>> sendsOf_;
    std::map<std::string, int64_t> counts_;
    std::vector<std::pair<std::string, int64_t>> unresolved_;  // bus numbers from 1
};

// Both counts are offsets for decoding selections, so this must run before anything asks for a bus
// number. When any strip sits in the main list, strips outside it are not counted, as they would
// shift every bus.
void Router::count() {
    bool anyMain = false;
    for (const Strip& each : strips_) anyMain |= StripView(each.record).headerRef() == ChannelStrip::mainList;
    int outputs = 0;
    int inputs = 0;
    for (const Strip& each : strips_) {
        const StripView view(each.record);
        if (anyMain && view.headerRef() != ChannelStrip::mainList) continue;
        outputs += view.kind() == StripKind::output;
        inputs += view.kind() == StripKind::input;
    }
    // With no output strip found the count stays at 34 rather than 0. The input count has no such
    // default, and 0 stands.
    if (outputs > 0) outputCount_ = outputs;
    inputCount_ = inputs;
    // Every strip gets a key here, also those left out of the counts. Where two share a key, the
    // first keeps it.
    for (size_t i = 0; i < strips_.size(); ++i) keyIndex_.emplace(strip(i).stripKey(), i);
}

void Router::findBuses() {
    for (size_t i = 0; i < strips_.size(); ++i) {
        const StripView view = strip(i);
        if (view.kind() != StripKind::bus) continue;
        const std::optional<ByteView> id = view.busId();
        if (!id) continue;
        // An id of zeros, or 0xEE followed by five zeros, is not entered. A send carrying one then
        // misses the lookup and falls back to its destination number. The test reads six bytes of
        // the id.
        const bool zero = std::ranges::all_of(*id, [](uint8_t b) { return b == 0; });
        const bool placeholder =
            (*id)[0] == 0xEE && std::all_of(id->begin() + 1, id->begin() + 6, [](uint8_t b) { return b == 0; });
        if (!zero && !placeholder) busNumbers_.emplace(toBytes(*id), view.number());
    }
    for (size_t i = 0; i < strips_.size(); ++i) {
        int bus = 0;
        if (busFed(i, bus)) auxOfBus_[bus].push_back(i);
    }
    for (auto& [bus, auxes] : auxOfBus_) {
        // Several auxes may listen to one bus. Those with a track come first, then those that can
        // be given one, then the rest; ties go by strip number, then index. With a rowless aux 2
        // and an aux 7 that has a track, aux 7 is the front.
        std::ranges::stable_sort(auxes, [&](size_t a, size_t b) {
            const auto rank = [&](size_t s) {
                return std::tuple(in_.trackOf.contains(s) ? 0 : in_.rowless.contains(s) ? 1 : 2, strip(s).number(), s);
            };
            return rank(a) < rank(b);
        });
    }
}

// Bus inputs follow the hardware inputs in the selection's numbering, so the first bus input gives
// bus 0 and the next gives bus 1. `bus` is written only when the result is true.
bool Router::busFed(size_t index, int& bus) const {
    const StripView view = strip(index);
    if (view.kind() != StripKind::aux || view.inputSelectionHigh() != 0) return false;
    const int input = view.inputSelection();
    const auto first = static_cast<int>(ChannelStrip::firstBusInput(inputCount_, view.layoutVersion()));
    if (input < first || input == ChannelStrip::noSelection) return false;
    bus = input - first;
    return true;
}

// Slots are matched to strips by key. A slot that finds no owner, lies past the strip's send slots
// or is too short is counted for the report and dropped.
void Router::findSendSlots() {
    int order = 0;
    for (const LRecord& record : records_) {
        if (record.tag != Tag::slot) continue;
        const SlotView slot(record);
        if (!slot.isSendSlot()) continue;
        const auto owner = keyIndex_.find(slot.stripKey());
        if (owner == keyIndex_.end()) {
            ++counts_["send slots of strips the project does not hold, not read"];
            continue;
        }
        const bool amongInserts = slot.layoutVersion() == SendSlot::codedAmongInserts;
        const int number = amongInserts ? slot.get(SendSlot::index) : slot.code();
        const int base = strip(owner->second).insertBase();
        // In the layout that numbers by code, a strip's insert base bounds its sends: a base of 9
        // admits numbers 0 to 7. With a base below 2 only number 0 is taken.
        const bool taken = amongInserts || (base >= 2 ? number + 1 < base : number == 0);
        if (!taken) {
            ++counts_["sends in slots past their strip's send slots, not read"];
        } else if (!slot.isReadableSend()) {
            ++counts_["send slots too short to read"];
        } else {
            sendsOf_[owner->second].push_back({number, order++, record.raw});
        }
    }
}

// The bus id wins over the destination number, which serves when the slot has no id or its id
// belongs to no known bus strip.
int64_t Router::sendBus(const SlotView& slot) const {
    if (const std::optional<ByteView> id = slot.sendBusId()) {
        if (const auto found = busNumbers_.find(toBytes(*id)); found != busNumbers_.end()) return found->second;
    }
    return SendSlot::busOf(slot.get(SendSlot::sendDest), outputCount_);
}

// Selections in the lower half of the output count are no bus. With 34 outputs, 16 gives nothing,
// 17 gives bus 0 and 20 gives bus 3.
std::optional<int> Router::outBus(size_t index) const {
    const int selection = strip(index).outputSelection();
    if (selection == ChannelStrip::noSelection || selection < outputCount_ / 2) return std::nullopt;
    return selection - outputCount_ / 2;
}

TrackPtr Router::busTrack(int64_t bus) const {
    const auto auxes = auxOfBus_.find(bus);
    if (auxes == auxOfBus_.end() || auxes->second.empty()) return nullptr;
    const auto track = in_.trackOf.find(auxes->second.front());
    return track == in_.trackOf.end() ? nullptr : track->second;
}

// Works through a queue, because a new return track can itself send to another aux without a row.
// If a track feeds aux A and A feeds aux B, A is made first and queued, and its turn then makes B.
// An aux that no track reaches gets none.
void Router::makeReturnTracks(RoutingResult& result) {
    std::deque<size_t> work;
    for (const auto& [index, track] : in_.trackOf) work.push_back(index);
    std::vector<std::pair<size_t, TrackPtr>> made;
    while (!work.empty()) {
        const size_t index = work.front();
        work.pop_front();
        std::vector<int64_t> buses;
        if (const auto sends = sendsOf_.find(index); sends != sendsOf_.end()) {
            for (const SendSlotEntry& send : sends->second) buses.push_back(sendBus(SlotView(send.record)));
        }
        if (const auto out = outBus(index)) buses.push_back(*out);
        for (const int64_t bus : buses) {
            const auto auxes = auxOfBus_.find(bus);
            if (auxes == auxOfBus_.end() || auxes->second.empty()) continue;
            const size_t aux = auxes->second.front();
            const auto rowless = in_.rowless.find(aux);
            if (in_.trackOf.contains(aux) || rowless == in_.rowless.end()) continue;
            const StripView view = strip(aux);
            const int number = view.number() + 1;
            std::string name = rowless->second.name;
            if (name.empty()) name = trimmed(view.name());
            if (name.empty()) name = fmt::format("Aux {}", number);
            auto track = std::make_shared<Track>(name, TrackKind::returnTrack);
            track->channel = factory_.channel(aux, name);
            factory_.addSlots(track->channel, aux);
            track->comment = fmt::format("Logic channel Aux {} (no arrange track)", number);
            // Entered before the aux is queued, so a second send to the same bus, or a loop
            // between auxes, does not make the track again.
            in_.trackOf[aux] = track;
            result.auxChannels.emplace(rowless->second.slot, track->channel);
            made.emplace_back(aux, track);
            work.push_back(aux);
        }
    }
    // Discovery order depends on the sends. Sorting by strip index gives the song the order of the
    // strips.
    std::ranges::stable_sort(made, {}, &std::pair<size_t, TrackPtr>::first);
    for (auto& [index, track] : made) song_.tracks.push_back(std::move(track));
}

void Router::makeSends(RoutingResult& result) {
    for (auto& [index, sends] : sendsOf_) {
        const auto owner = in_.trackOf.find(index);
        if (owner == in_.trackOf.end()) {
            ++counts_["sends on channels without a track"];
            continue;
        }
        const TrackPtr& track = owner->second;
        // Slots may be recorded in any order, so they are put in slot order; record order decides
        // between equal numbers.
        std::ranges::stable_sort(sends, [](const SendSlotEntry& a, const SendSlotEntry& b) {
            return std::pair(a.number, a.order) < std::pair(b.number, b.order);
        });
        for (const SendSlotEntry& entry : sends) {
            const SlotView slot(entry.record);
            const int64_t bus = sendBus(slot);
            const TrackPtr target = busTrack(bus);
            if (!target) {
                unresolved_.emplace_back("sends", bus + 1);
            } else if (target == track) {
                ++counts_["self-sends"];
            } else {
                const Send send{target, LogicTaper::gainOfFixed(slot.get(SendSlot::sendLevel)), sendMode(slot)};
                track->channel->sends.push_back(send);
                // If two sends share a slot number the channel keeps both, while this table holds
                // the later one.
                result.sendCodes[track->channel->serial()].insert_or_assign(entry.number, send);
            }
        }
    }
}

void Router::makeOutputs() {
    for (const auto& [index, track] : in_.trackOf) {
        const std::optional<int> bus = outBus(index);
        if (!bus) continue;
        const TrackPtr target = busTrack(*bus);
        if (!target) {
            unresolved_.emplace_back("outputs", *bus + 1);
            continue;
        }
        const auto parent = in_.parentOf.find(track->serial());
        // An output to the track's own parent is not set, nor is one back to the track itself.
        // Neither is reported.
        if (target != track && (parent == in_.parentOf.end() || parent->second != target))
            track->channel->output = target;
    }
}

// Buses are listed once each, but the count covers every case: sends to buses 3, 3 and 5 give "(3,
// 5): 3".
void Router::report() {
    for (const std::string_view kind : {"sends", "outputs"}) {
        std::set<int64_t> buses;
        int64_t n = 0;
        for (const auto& [each, bus] : unresolved_) {
            if (each != kind) continue;
            buses.insert(bus);
            ++n;
        }
        if (n == 0) continue;
        std::vector<std::string> numbers;
        for (const int64_t bus : buses) numbers.push_back(std::to_string(bus));
        counts_[fmt::format("{} to buses without a visible Aux channel ({})", kind, join(numbers, ", "))] = n;
    }
    for (const auto& [text, n] : counts_) song_.lost.push_back(fmt::format("{}: {}", text, n));
}

RoutingResult Router::run() {
    RoutingResult result;
    if (strips_.empty()) return result;
    count();
    findBuses();
    findSendSlots();
    makeReturnTracks(result);
    // A childless audio track whose strip listens to a bus acts as a return, so its kind is
    // changed. Tracks made in the step before already have that kind.
    for (const auto& [index, track] : in_.trackOf) {
        int bus = 0;
        if (track->kind == TrackKind::audio && track->children.empty() && busFed(index, bus)) {
            track->kind = TrackKind::returnTrack;
        }
    }
    makeSends(result);
    makeOutputs();
    report();
    return result;
}

}  // namespace

// Pre wins when both flags are set. A record too short to hold a flag counts as not having it, so
// the shortest ones give post.
SendMode sendMode(const SlotView& slot) {
    if (slot.size() >= SendSlot::sendPre.offset + 1 && slot.get(SendSlot::sendPre) == 1) return SendMode::pre;
    if (slot.size() > SendSlot::sendPostPan.offset && slot.get(SendSlot::sendPostPan) == 1) return SendMode::postPan;
    return SendMode::post;
}

RoutingResult readRouting(const std::vector<LRecord>& records, RoutingInput input, ChannelFactory& factory,
                          Project& song) {
    return Router(records, std::move(input), factory, song).run();
}

}  // namespace trell::LogicRead
