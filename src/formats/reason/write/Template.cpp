// The template song: its parts, its prototype devices and tracks, and the cables and plan entries copied from them.
#include "base/ByteWriter.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/write/Writer.h"

namespace trell::ReasonWriter {

namespace {

constexpr std::array<int64_t, 5> prototypeDevices{5, 6, 7, 8, 9};

Bytes cableBytes(ByteView head, int64_t a, int64_t socketA, int64_t b, int64_t socketB) {
    Bytes raw = toBytes(head);
    for (const int64_t value : {a, socketA, b, socketB, int64_t{1}}) append(raw, u32Bytes(value));
    return raw;
}

}  // namespace

bool isPrototype(int64_t id) { return contains(prototypeDevices, id); }

int64_t trackDevice(const Node& track) {
    const NodePtr head = track.child("TRDC");
    return head ? u32At(head->raw, TrackHeadLayout::device).value_or(0) : -1;
}

Nodes& kidsOf(const NodePtr& node) {
    if (!node || !node->kids) throw ConversionError(templateDamaged, "ReasonWriter-745");
    return *node->kids;
}

void Writer::loadTemplate() {
    loadBody();
    takePrototypeDevices();
    takePrototypeTracks();
    takeStilPrototypes();
}

void Writer::loadBody() {
    top_ = seeds_.templateSong();
    if (!top_.front()->kids || !top_.front()->child("BODY")) throw ConversionError(templateDamaged, "ReasonWriter-742");
    const NodePtr body = top_.front()->child("BODY");
    if (body->raw.size() < SeedLayout::bodyHead) throw ConversionError(templateDamaged, "ReasonWriter-745");
    bodyHead_ = Bytes(body->raw.begin(), body->raw.begin() + SeedLayout::bodyHead);
    std::optional<Nodes> list = parseNodes(body->raw, SeedLayout::bodyHead);
    if (!list || list->size() < 2) throw ConversionError(templateDamaged, "ReasonWriter-745");
    bodyList_ = std::move(*list);
    songNode_ = bodyList_.front();
    devices_ = need(songNode_, "DEVL", templateDamaged);
    cables_ = need(songNode_, "CCTL", templateDamaged);
    plans_ = need(songNode_, "PLCL", templateDamaged);
    sequencer_ = need(songNode_, "SQCT", templateDamaged);
}

void Writer::takePrototypeDevices() {
    for (const NodePtr& device : kidsOf(devices_)) templateDevices_[descID(*device)] = device;
    for (const int64_t id : {defaultInstrument, mixChannel, audioDevice}) {
        if (!templateDevices_.contains(id)) throw ConversionError(templateDamaged, "ReasonWriter-745");
    }
    std::erase_if(kidsOf(devices_), [](const NodePtr& device) { return isPrototype(descID(*device)); });
    for (const NodePtr& cable : kidsOf(cables_)) {
        if (u32At(cable->raw, CableLayout::deviceA) == mixChannel) channelCables_.push_back(cable);
    }
    std::erase_if(kidsOf(cables_), [](const NodePtr& cable) {
        return isPrototype(u32At(cable->raw, CableLayout::deviceA).value_or(0)) ||
               isPrototype(u32At(cable->raw, CableLayout::deviceB).value_or(0));
    });
    Nodes& plans = kidsOf(plans_);
    if (plans.empty()) throw ConversionError(templateDamaged, "ReasonWriter-745");
    planPrototype_ = plans.front();
    plans.clear();
}

void Writer::takePrototypeTracks() {
    const NodePtr folder = need(need(sequencer_, "TTCT", templateDamaged), "TFFM", templateDamaged);
    trackList_ = need(folder, "TFCT", templateDamaged);
    rootFolder_ = need(folder, "TFDC", templateDamaged);
    for (const NodePtr& track : kidsOf(trackList_)) {
        if (!noteTrack_ && trackDevice(*track) == defaultInstrument) noteTrack_ = track;
        if (!audioTrack_ && trackDevice(*track) == audioDevice) audioTrack_ = track;
    }
    if (!noteTrack_ || !audioTrack_) throw ConversionError(templateDamaged, "ReasonWriter-745");
    const NodePtr clip = path(audioTrack_, {"LNCT", "LANF", "LCCT", "LCFM", "SNCT", "SNIF"});
    clipHeader_ = need(clip, "SNIC", templateDamaged);
    clipSource_ = need(clip, "SASF", templateDamaged);
    recording_ = path(audioTrack_, {"TRRF", "TRRL", "TREF"});
    std::erase_if(kidsOf(trackList_), [](const NodePtr& track) { return isPrototype(trackDevice(*track)); });
}

void Writer::takeStilPrototypes() {
    const NodePtr stil = need(bodyList_.back(), "STIL", templateDamaged);
    Nodes& entries = kidsOf(stil);
    if (entries.size() < 5) throw ConversionError(templateDamaged, "ReasonWriter-745");
    stilNote_ = entries[2];
    stilAutomation_ = entries[4];
    entries.resize(2);
    stil_ = stil;
}

NodePtr Writer::templateDevice(int64_t id) const {
    for (const NodePtr& device : kidsOf(devices_)) {
        if (descID(*device) == id) return device;
    }
    return nullptr;
}

void Writer::removeTemplateDevice(int64_t id) {
    std::erase_if(kidsOf(devices_), [&](const NodePtr& device) { return descID(*device) == id; });
    std::erase_if(kidsOf(cables_), [&](const NodePtr& cable) {
        return u32At(cable->raw, CableLayout::deviceA) == id || u32At(cable->raw, CableLayout::deviceB) == id;
    });
}

void Writer::cable(ByteView head, int64_t a, int64_t socketA, int64_t b, int64_t socketB) {
    kidsOf(cables_).push_back(Node::leaf("CNCT", cableBytes(head, a, socketA, b, socketB)));
}

void Writer::stereo(int64_t to, int64_t toSocket, int64_t from, int64_t fromSocket) {
    cable(audioCableHead, to, toSocket, from, fromSocket);
    cable(audioCableHead, to, toSocket + 1, from, fromSocket + 1);
}

void Writer::addPlanEntry(int64_t channel) {
    NodePtr plan = planPrototype_->copy();
    if (plan->raw.size() >= 9) storeBytes(plan->raw, 5, u32Bytes(channel));
    kidsOf(plans_).push_back(plan);
}

void Writer::cableChannel(int64_t channel, int64_t instrument) {
    for (const NodePtr& prototype : channelCables_) {
        NodePtr copy = prototype->copy();
        if (std::ssize(copy->raw) >= CableLayout::deviceB + 4) {
            storeBytes(copy->raw, CableLayout::deviceA, u32Bytes(channel));
            storeBytes(copy->raw, CableLayout::deviceB, u32Bytes(instrument));
        }
        kidsOf(cables_).push_back(copy);
    }
}

NodePtr Writer::path(NodePtr node, std::initializer_list<std::string_view> tags) {
    for (const std::string_view tag : tags) node = need(node, tag, templateDamaged);
    return node;
}

}  // namespace trell::ReasonWriter
