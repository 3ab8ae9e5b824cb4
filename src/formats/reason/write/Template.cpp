// The template song: its parts, its prototype devices and tracks, and the cables and plan entries copied from them.
#include "formats/reason/write/Template.h"

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/write/DeviceNodes.h"
#include "model/Colours.h"

namespace trell::ReasonWriter {

namespace {

constexpr std::array<int64_t, 5> prototypeDevices{5, 6, 7, 8, 9};

// The receiving device and its socket come first, then the sending pair, then a closing 1, each as
// a u32. The order has to agree with the `CableLayout` offsets by which cables are searched and
// patched.
Bytes cableBytes(ByteView head, int64_t a, int64_t socketA, int64_t b, int64_t socketB) {
    Bytes raw = toBytes(head);
    for (const int64_t value : {a, socketA, b, socketB, int64_t{1}}) append(raw, u32Bytes(value));
    return raw;
}

}  // namespace

ConversionError templateIsDamaged() { return ConversionError(templateDamaged, "ReasonWriter-745"); }

bool isPrototype(int64_t id) { return contains(prototypeDevices, id); }

// A track without a head gives -1 and one whose head is too short gives 0. Neither is a
// prototype's number, so such tracks stay in the list when the prototypes are erased.
int64_t trackDevice(const Node& track) {
    const NodePtr head = track.child("TRDC");
    return head ? u32At(head->raw, TrackHeadLayout::device).value_or(0) : -1;
}

Nodes& kidsOf(const NodePtr& node) {
    if (!node || !node->kids) throw templateIsDamaged();
    return *node->kids;
}

// The body has to come first: the other steps work on the nodes it finds. Each of them takes its
// prototypes out of a list before it erases them there.
TemplateSong TemplateSong::load(const SeedFolder& seeds) {
    TemplateSong loaded;
    loaded.loadBody(seeds);
    loaded.takePrototypeDevices();
    loaded.takePrototypeTracks();
    loaded.takeStilPrototypes();
    return loaded;
}

// The "BODY" chunk holds a fixed head and then nodes of its own. The head is kept byte for byte
// for `serialize`; of the nodes, the first is the song and the last holds the "STIL" list, hence
// at least two.
void TemplateSong::loadBody(const SeedFolder& seeds) {
    top = seeds.templateSong();
    if (!top.front()->kids || !top.front()->child("BODY")) throw ConversionError(templateDamaged, "ReasonWriter-742");
    const NodePtr body = top.front()->child("BODY");
    if (body->raw.size() < SeedLayout::bodyHead) throw templateIsDamaged();
    bodyHead = Bytes(body->raw.begin(), body->raw.begin() + SeedLayout::bodyHead);
    std::optional<Nodes> list = parseNodes(body->raw, SeedLayout::bodyHead);
    if (!list || list->size() < 2) throw templateIsDamaged();
    bodyList = std::move(*list);
    song = bodyList.front();
    // These pointers share their nodes with `bodyList`, so what is added through them is in the
    // tree that `serialize` writes.
    devices = need(song, "DEVL", templateDamaged);
    cables = need(song, "CCTL", templateDamaged);
    plans = need(song, "PLCL", templateDamaged);
    sequencer = need(song, "SQCT", templateDamaged);
}

void TemplateSong::takePrototypeDevices() {
    // The map shares ownership of every device, which keeps the prototypes alive once they are
    // erased from the song's list below.
    for (const NodePtr& device : kidsOf(devices)) prototypes.templateDevices[descID(*device)] = device;
    for (const int64_t id : {defaultInstrument, mixChannel, audioDevice}) {
        if (!prototypes.templateDevices.contains(id)) throw templateIsDamaged();
    }
    // Reason's own songs hold their mixer channels without a name of their own, but for one a musician named.
    setDesc(*prototypes.templateDevices.at(mixChannel), mixChannel, "");
    std::erase_if(kidsOf(devices), [](const NodePtr& device) { return isPrototype(descID(*device)); });
    // Has to run before the next step, which erases these same cables since their receiving device
    // is a prototype.
    for (const NodePtr& cable : kidsOf(cables)) {
        if (u32At(cable->raw, CableLayout::deviceA) == mixChannel) prototypes.channelCables.push_back(cable);
    }
    // A cable touching a prototype at either end goes. An end that cannot be read counts as device
    // 0, which is no prototype.
    std::erase_if(kidsOf(cables), [](const NodePtr& cable) {
        return isPrototype(u32At(cable->raw, CableLayout::deviceA).value_or(0)) ||
               isPrototype(u32At(cable->raw, CableLayout::deviceB).value_or(0));
    });
    // The first entry serves as the pattern for `addPlanEntry`; the list itself starts out empty.
    Nodes& entries = kidsOf(plans);
    if (entries.empty()) throw templateIsDamaged();
    prototypes.planEntry = entries.front();
    entries.clear();
}

void TemplateSong::takePrototypeTracks() {
    // As Reason holds them, the tracks are the sequencer's own list; an older form holds them in a root folder.
    if (const NodePtr tracks = sequencer->child("TSCT")) {
        trackList = tracks;
    } else {
        const NodePtr folder = need(need(sequencer, "TTCT", templateDamaged), "TFFM", templateDamaged);
        trackList = need(folder, "TFCT", templateDamaged);
        rootFolder = need(folder, "TFDC", templateDamaged);
    }
    // The first track of each kind becomes the prototype; later ones playing the same device are
    // passed over.
    for (const NodePtr& track : kidsOf(trackList)) {
        if (!prototypes.noteTrack && trackDevice(*track) == defaultInstrument) prototypes.noteTrack = track;
        if (!prototypes.audioTrack && trackDevice(*track) == audioDevice) prototypes.audioTrack = track;
    }
    if (!prototypes.noteTrack || !prototypes.audioTrack) throw templateIsDamaged();
    const NodePtr clip = path(prototypes.audioTrack, {"LNCT", "LANF", "LCCT", "LCFM", "SNCT", "SNIF"});
    prototypes.clipHeader = need(clip, "SNIC", templateDamaged);
    prototypes.clipSource = need(clip, "SASF", templateDamaged);
    prototypes.recording = path(prototypes.audioTrack, {"TRRF", "TRRL", "TREF"});
    // Only after the clip and recording nodes have been reached through the audio track. Folders,
    // with device -1, stay.
    std::erase_if(kidsOf(trackList), [](const NodePtr& track) { return isPrototype(trackDevice(*track)); });
}

// The entries are told apart by position alone: 2 is the note track's and 4 the automation
// track's, so five are needed. The first two stay in the song, and those after them are cut off
// once the prototypes are held.
void TemplateSong::takeStilPrototypes() {
    const NodePtr list = need(bodyList.back(), "STIL", templateDamaged);
    Nodes& entries = kidsOf(list);
    if (entries.size() < 5) throw templateIsDamaged();
    prototypes.stilNote = entries[2];
    prototypes.stilAutomation = entries[4];
    if (const NodePtr lanes = prototypes.stilNote->child("NLEL"); lanes && lanes->kids && !lanes->kids->empty())
        prototypes.laneView = lanes->kids->front();
    entries.resize(2);
    stil = list;
}

// The copy's own lane views are replaced by `noteLanes` fresh ones: 3 gives three copies, 0 an
// empty list. Without a lane view prototype the entry goes in as copied. Entries are matched to
// tracks by position, so they must be added in the order of the tracks.
void TemplateSong::stilEntry(const NodePtr& prototype, int64_t noteLanes) {
    NodePtr entry = prototype->copy();
    if (const NodePtr lanes = entry->child("NLEL"); lanes && prototypes.laneView) {
        lanes->kids = Nodes{};
        for (int64_t i = 0; i < noteLanes; ++i) lanes->kids->push_back(prototypes.laneView->copy());
    }
    kidsOf(stil).push_back(std::move(entry));
}

void TemplateSong::dropTemplateTrack(const NodePtr& track) {
    Nodes& tracks = kidsOf(trackList);
    // Compares pointers, not contents: a copy of a track is not found, and then nothing changes.
    const auto at = std::ranges::find(tracks, track);
    if (at == tracks.end()) return;
    Nodes& views = kidsOf(stil);
    // The track's position has to be worked out before the track is erased, which would invalidate
    // `at`.
    if (const auto index = at - tracks.begin(); index < std::ssize(views)) views.erase(views.begin() + index);
    tracks.erase(at);
}

NodePtr TemplateSong::device(int64_t id) const {
    for (const NodePtr& device : kidsOf(devices)) {
        if (descID(*device) == id) return device;
    }
    return nullptr;
}

// Cables go whichever end the device is on. Sequencer tracks and plan entries that name it are
// left for the caller to deal with.
void TemplateSong::removeDevice(int64_t id) {
    std::erase_if(kidsOf(devices), [&](const NodePtr& device) { return descID(*device) == id; });
    std::erase_if(kidsOf(cables), [&](const NodePtr& cable) {
        return u32At(cable->raw, CableLayout::deviceA) == id || u32At(cable->raw, CableLayout::deviceB) == id;
    });
}

// Direction counts: cables from `a` into `b` stay.
void TemplateSong::removeCables(int64_t a, int64_t b) {
    std::erase_if(kidsOf(cables), [&](const NodePtr& cable) {
        return u32At(cable->raw, CableLayout::deviceA) == a && u32At(cable->raw, CableLayout::deviceB) == b;
    });
}

void TemplateSong::cable(ByteView head, int64_t a, int64_t socketA, int64_t b, int64_t socketB) {
    kidsOf(cables).push_back(Node::leaf("CNCT", cableBytes(head, a, socketA, b, socketB)));
}

// The right channel uses the next socket on both sides: with sockets 3 and 7, the cables run from
// 7 to 3 and from 8 to 4.
void TemplateSong::stereo(int64_t to, int64_t toSocket, int64_t from, int64_t fromSocket) {
    cable(audioCableHead, to, toSocket, from, fromSocket);
    cable(audioCableHead, to, toSocket + 1, from, fromSocket + 1);
}

void TemplateSong::addPlanEntry(int64_t channel) {
    NodePtr plan = prototypes.planEntry->copy();
    // The channel's number takes bytes 5 to 8, hence the 9 bytes asked for.
    if (plan->raw.size() >= 9) storeBytes(plan->raw, 5, u32Bytes(channel));
    kidsOf(plans).push_back(plan);
}

// Only the two device numbers are replaced; the sockets stay the prototype's, so the instrument
// has to send from the same sockets as the default instrument.
void TemplateSong::cableChannel(int64_t channel, int64_t instrument) {
    for (const NodePtr& prototype : prototypes.channelCables) {
        NodePtr copy = prototype->copy();
        if (std::ssize(copy->raw) >= CableLayout::deviceB + 4) {
            storeBytes(copy->raw, CableLayout::deviceA, u32Bytes(channel));
            storeBytes(copy->raw, CableLayout::deviceB, u32Bytes(instrument));
        }
        kidsOf(cables).push_back(copy);
    }
}

// The track is returned, not added: the caller puts it in a list. `colour` indexes the colour
// table unchecked, so it must be in its range.
NodePtr TemplateSong::sequencerTrack(int64_t device, int colour, bool automation) const {
    NodePtr track = prototypes.noteTrack->copy();
    const NodePtr head = need(track, "TRDC", templateDamaged);
    // Checked once here, so that the writes below stay inside the head.
    if (std::ssize(head->raw) < TrackHeadLayout::size) throw templateIsDamaged();
    storeBytes(head->raw, TrackHeadLayout::device, u32Bytes(device));
    head->raw[TrackHeadLayout::colourCode] = Colours::reasonCode[colour];
    // Four bytes of 0xFF in this field mark a track without notes.
    if (automation) std::fill_n(head->raw.begin() + TrackHeadLayout::noNotes, 4, 0xFF);
    return track;
}

// The body has to be written into its chunk before the outer chunks are serialised, or they would
// carry the template's old body. The head and node list are not used up, so a later call picks up
// later edits.
Bytes TemplateSong::serialize() {
    need(top.front(), "BODY", templateDamaged)->raw = [&] {
        Bytes body = bodyHead;
        append(body, Reason::serialize(bodyList));
        return body;
    }();
    return Reason::serialize(top);
}

NodePtr path(NodePtr node, std::initializer_list<std::string_view> tags) {
    for (const std::string_view tag : tags) node = need(node, tag, templateDamaged);
    return node;
}

}  // namespace trell::ReasonWriter
