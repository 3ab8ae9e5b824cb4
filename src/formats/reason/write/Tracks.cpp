// Sequencer tracks and folders: the walk over the song's tracks, and the parts every track writer shares.
#include <fmt/format.h>

#include "base/ByteWriter.h"
#include "formats/reason/write/TrackWriter.h"
#include "model/Colours.h"

namespace trell::ReasonWriter {

int64_t TrackWriter::write() {
    outputTodos();
    Nodes list = kidsOf(doc_.trackList);
    int64_t written = 2;  // the transport and the master
    for (const TrackPtr& track : song_.tracks) written += addTrack(*track, list);
    doc_.trackList->kids = std::move(list);
    if (!inputTracks_.empty()) writeInputTable();
    samplerAudioWarning();
    return written;
}

void TrackWriter::writeInputTable() {
    std::map<const Node*, int64_t> index;
    int64_t next = 0;
    const auto walk = [&](const auto& self, const Nodes& nodes) -> void {
        for (const NodePtr& node : nodes) {
            if (node->tag == "TFFM") {
                self(self, kidsOf(need(node, "TFCT", templateDamaged)));
            } else {
                index[node.get()] = next++;
            }
        }
    };
    walk(walk, kidsOf(doc_.trackList));
    const NodePtr table = need(doc_.sequencer, "STRM", templateDamaged);
    const std::optional<uint32_t> first = u32At(table->raw, 5);
    if (!first || std::ssize(table->raw) < 13 + 4 * int64_t{*first}) throw templateIsDamaged();
    Bytes raw(table->raw.begin(), table->raw.begin() + 9);
    append(raw, u32Bytes(std::ssize(inputTracks_)));
    raw.insert(raw.end(), table->raw.begin() + 13, table->raw.begin() + 13 + 4 * int64_t{*first});
    for (const NodePtr& track : inputTracks_) append(raw, u32Bytes(index.at(track.get())));
    table->raw = std::move(raw);
}

int TrackWriter::trackIndex(const Track& track, const Node& device) const {
    if (const std::optional<int> nearest = Colours::reasonIndex(track.color)) return *nearest;
    if (const NodePtr desc = device.child("DESC")) {
        if (const std::optional<int> colour = descColour(desc->raw)) return *colour;
    }
    return 7;
}

FolderMix TrackWriter::mixOf(const Track& track) const {
    const FolderMix* mix = findValue(mixes_, track.serial());
    return mix ? *mix : FolderMix{};
}

void TrackWriter::foldGroup(const Track& group) {
    for (const PluginPtr& plugin : group.channel->plugins) dropTodos(song_, group.name, *plugin);
    for (const PluginPtr& plugin : group.channel->plugins) {
        if (plugin->partOfPrevious) continue;
        report_.lost.push_back("effect " + plugin->name);
        Todo::plugin(song_, group.name, *plugin,
                     "not written: a Reason folder has no mixer channel, so a group's effects are left out");
    }
    const Channel& strip = *group.channel;
    if (std::abs(strip.pan) > 1e-9 || !strip.automation.empty() || !strip.sends.empty()) {
        Todo::add(song_, Todo{.track = group.name,
                              .kind = "track",
                              .what = "Group",
                              .problem = "a Reason folder has no mixer channel: the group's fader and mute are on "
                                         "its tracks, its pan, sends and automation are not carried",
                              .action = "Set them up again on the group's tracks."});
    }
}

void TrackWriter::outputTodos() {
    std::set<Serial> leftOut;
    for (size_t i = fxSends; i < plan_.returnTracks.size(); ++i) leftOut.insert(plan_.returnTracks[i]->serial());
    const auto walk = [&](const auto& self, const Track& track, const Track* group) -> void {
        const TrackPtr bus = track.channel->output.lock();
        if (bus && bus.get() != group && bus.get() != &track && !leftOut.contains(track.serial())) {
            const char* written =
                track.kind == TrackKind::returnTrack ? "its FX return in Reason" : "its Reason mixer channel";
            report_.lost.push_back("routing of '" + track.name + "' through '" + bus->name + "'");
            Todo::add(song_, Todo{.track = track.name,
                                  .kind = "track",
                                  .what = "output",
                                  .problem = fmt::format("played through the track '{}' in the source: {} plays "
                                                         "straight to the master, without that track's effects and "
                                                         "fader",
                                                         bus->name, written),
                                  .action = "Route it through '" + bus->name + "' again by hand."});
        }
        for (const TrackPtr& child : track.children) self(self, *child, &track);
    };
    for (const TrackPtr& track : song_.tracks) walk(walk, *track, nullptr);
}

void TrackWriter::addNoteTrack(const Track& track, int64_t device, int colour, bool muted, Nodes& list) {
    NodePtr notes = doc_.sequencerTrack(device, colour, false);
    need(notes, "TRDC", templateDamaged)->raw[TrackHeadLayout::muted] = muted ? 1 : 0;
    const NodePtr prototype = path(notes, {"LNCT", "LANF"});
    std::vector<NoteLane> lanes = noteLanes(track, report_.lost, song_.warnings, colour);
    if (lanes.empty()) lanes.emplace_back();
    Nodes written;
    for (size_t i = 0; i < lanes.size(); ++i) {
        NodePtr lane = prototype->copy();
        setNoteLane(*lane, fmt::format("Lane {}", i + 1), lanes[i]);
        report_.counts["controller_lanes"] += lanes[i].controllerLanes;
        report_.counts["midi_clips"] += lanes[i].clipCount;
        report_.counts["notes"] += lanes[i].noteCount;
        path(lane, {"LCCT"})->kids = std::move(lanes[i].clips);
        written.push_back(std::move(lane));
    }
    kidsOf(need(notes, "LNCT", templateDamaged)) = std::move(written);
    list.push_back(notes);
    doc_.stilEntry(doc_.prototypes.stilNote, std::ssize(kidsOf(need(notes, "LNCT", templateDamaged))));
}

int64_t TrackWriter::addTrack(Track& track, Nodes& list, const std::optional<std::string>& kit) {
    if (track.kind == TrackKind::group || !track.children.empty()) {
        if (track.kind == TrackKind::group) foldGroup(track);
        const std::vector<TrackPtr> pads = kitPads(track);
        Nodes children;
        int64_t added = 0;
        for (const TrackPtr& child : track.children) {
            added += addTrack(*child, children, contains(pads, child) ? std::optional(track.name) : std::nullopt);
        }
        const int64_t kitTracks = pads.empty() ? 0 : addKit(track, pads, children);
        added += kitTracks;
        if (track.kind == TrackKind::group) {
            if (kitTracks == 0) added += addGroupNotes(track, children);
            if (children.empty()) return added;
            if (!doc_.rootFolder) return added + flatFolder(track, children, list);
            const int64_t inside = std::ssize(children);
            list.push_back(std::make_shared<Node>(
                "FORM", "TFFM",
                Nodes{Node::leaf("TFDC", tfdc(track.name, inside, false, Colours::reasonIndex(track.color))),
                      std::make_shared<Node>("CAT ", "TFCT", std::move(children))}));
            ++report_.counts["folders"];
            return added + 1;
        }
        append(list, children);
        if (!pads.empty()) return added;
        return added + leafTrack(track, list, kit);
    }
    return leafTrack(track, list, kit);
}

int64_t TrackWriter::flatFolder(const Track& group, Nodes& children, Nodes& list) {
    // The sequencer of Reason's current songs lists its tracks alone; no real song of that form holds a folder.
    append(list, children);
    report_.lost.push_back("folder " + group.name);
    Todo::add(song_, Todo{.track = group.name,
                          .kind = "track",
                          .what = "folder",
                          .problem = "not written as a folder: the song's sequencer lists its tracks without "
                                     "folders, so the folder's tracks stand in its place",
                          .action = "Put them in a folder again in Reason's sequencer if you want one."});
    return 0;
}

int64_t TrackWriter::addGroupNotes(const Track& group, Nodes& children) {
    const auto hasNotes = [](const MidiClipPtr& clip) { return !clip->notes.empty(); };
    if (std::ranges::none_of(group.midiClips, hasNotes)) return 0;
    auto notes = std::make_shared<Track>(group.name, TrackKind::instrument);
    notes->color = group.color;
    notes->midiClips = group.midiClips;
    mixes_[notes->serial()] = group.children.empty() ? mixOf(group) : mixOf(*group.children.front());
    groupNoteTracks_.push_back(notes);
    Todo::add(song_, Todo{.track = group.name,
                          .kind = "track",
                          .what = "notes of the group",
                          .problem = "a Reason folder holds no notes: the group's own notes are on a track of "
                                     "the same name in the folder, played by the default instrument",
                          .action = "Load the instrument that should play them on that track."});
    return leafTrack(*notes, children, std::nullopt);
}

int64_t TrackWriter::leafTrack(Track& track, Nodes& list, const std::optional<std::string>& kit) {
    if (track.kind == TrackKind::returnTrack) return 0;
    if (track.kind == TrackKind::audio && track.midiClips.empty()) return addAudio(track, list);
    const auto found = std::ranges::find(track.channel->plugins, PluginRole::instrument, &Plugin::role);
    const PluginPtr instrument = found == track.channel->plugins.end() ? nullptr : *found;
    if (instrument && instrument->external) return hardware(track, *instrument->external, list);
    if (kit && !plan_.rendered.contains(track.serial())) {
        if (instrument) padTodo(track, *instrument, *kit, false);
        return 0;
    }
    if (instrument && instrument->sampler && plan_.rendered.contains(track.serial())) {
        if (const int64_t added = addSampler(track, *instrument, list, kit)) return added;
    }
    return instrumentTrack(track, instrument, list);
}

Nodes TrackWriter::channelLanes(const Track& track) {
    Nodes lanes;
    const FolderMix mix = mixOf(track);
    PastLastTick past;
    for (const AutomationPtr& lane : track.channel->automation) {
        const std::optional<LaneRange> range = lookUp(autoLanes, lane->target.kind);
        if (range && !lane->points.empty()) {
            NodePtr written =
                autoLane(lane->target.kind, *range, lane->points, plan_.songTicks, mix.gain, mix.muted, past);
            if (written) lanes.push_back(std::move(written));
        } else {
            report_.lost.push_back(std::string(rawValue(lane->target.kind)) + " automation");
        }
    }
    past.warn("'" + track.name + "'", song_.warnings);
    return lanes;
}

void TrackWriter::takeEffects(Channel& to, const Channel& from, bool audioOnly) {
    for (const PluginPtr& plugin : from.plugins) {
        const bool kept = audioOnly ? plugin->role == PluginRole::audioFX : plugin->role != PluginRole::instrument;
        if (kept && !StockFX::isNoteFX(plugin->stock)) to.plugins.push_back(plugin);
    }
}

}  // namespace trell::ReasonWriter
