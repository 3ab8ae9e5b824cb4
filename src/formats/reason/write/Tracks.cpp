// Sequencer tracks and folders: the walk over the song's tracks, and the parts every track writer shares.
#include "formats/reason/write/Tracks.h"

#include <fmt/format.h>

#include "base/ByteWriter.h"
#include "base/Text.h"
#include "model/Colours.h"

namespace trell::ReasonWriter {

// Turns the song's tracks into sequencer rows. The walk over the top-level tracks recurses through
// groups, sends each track without children to the step that suits its kind and instrument, and
// hands the results upward as values that parents merge or wrap in a folder. Rows, their count,
// hardware inputs and rendered sampler names travel together in that value, while devices, counts
// and reports go straight into the shared run. The input table and the sampler warning need the
// finished result, so they come after the walk.
Sequenced Sequenced::row(NodePtr row) {
    Sequenced made;
    made.rows.push_back(std::move(row));
    made.count = 1;
    return made;
}

// The count is summed separately because it cannot be read off the rows: a folder is one row here,
// yet its count also covers the tracks inside it.
void Sequenced::add(Sequenced more) {
    append(rows, more.rows);
    count += more.count;
    append(inputs, more.inputs);
    append(renderedSamplers, more.renderedSamplers);
}

int64_t writeTracks(const TrackRun& run) {
    append(run.report.lost, routingLosses(run.song, run.plan));
    Sequenced written = sequenceTracks(run);
    // The list is replaced, not appended to, because `written.rows` already begins with the
    // template's own rows; appending would put those in twice.
    run.doc.trackList->kids = written.rows;
    if (!written.inputs.empty()) writeInputTable(run.doc, written);
    samplerAudioWarning(written.renderedSamplers, run.song, run.report.counts);
    return written.count;
}

Sequenced sequenceTracks(const TrackRun& run) {
    Sequenced written;
    written.rows = kidsOf(run.doc.trackList);
    written.count = std::ssize(written.rows);  // the transport, and the master where it has lanes
    for (const TrackPtr& track : run.song.tracks) written.add(TrackSteps::addTrack(run, *track));
    return written;
}

// Rebuilds the table from the complete row list, so it has to run once all tracks are in place: a
// row inserted later would shift the positions stored here.
void writeInputTable(TemplateSong& doc, const Sequenced& written) {
    // Keyed by node identity, so `inputs` must hold the very nodes that stand in `rows`; for a
    // copy, `index.at` below would throw.
    std::map<const Node*, int64_t> index;
    int64_t next = 0;
    const auto walk = [&](const auto& self, const Nodes& nodes) -> void {
        for (const NodePtr& node : nodes) {
            // A folder is entered but gets no number. Rows T, folder (A, B), C are numbered T=0,
            // A=1, B=2, C=3.
            if (node->tag == "TFFM") {
                self(self, kidsOf(need(node, "TFCT", templateDamaged)));
            } else {
                index[node.get()] = next++;
            }
        }
    };
    walk(walk, written.rows);
    const NodePtr table = need(doc.sequencer, "STRM", templateDamaged);
    const std::optional<uint32_t> first = u32At(table->raw, 5);
    // Checked before the slices below, which would otherwise run past the end. The count is
    // widened to 64 bits first, so that a huge value cannot wrap round in the multiplication and
    // pass.
    if (!first || std::ssize(table->raw) < 13 + 4 * int64_t{*first}) throw templateIsDamaged();
    Bytes raw(table->raw.begin(), table->raw.begin() + 9);
    // The four bytes at 9 become the new number of inputs, while the count at 5 is kept with its
    // entries. With a count of 2, bytes 0 to 8 and 13 to 20 survive, and whatever followed byte 20
    // gives way to the new positions.
    append(raw, u32Bytes(std::ssize(written.inputs)));
    raw.insert(raw.end(), table->raw.begin() + 13, table->raw.begin() + 13 + 4 * int64_t{*first});
    for (const NodePtr& track : written.inputs) append(raw, u32Bytes(index.at(track.get())));
    table->raw = std::move(raw);
}

// Only the direct parent counts as a track's own group, so a track that plays into its grandparent
// is reported as well. An output that is unset or no longer exists is not reported.
std::vector<std::string> routingLosses(Project& song, const Plan& plan) {
    std::vector<std::string> lost;
    std::set<Serial> leftOut;
    // Returns from index `fxSends` on are exempt from the routing report.
    for (size_t i = fxSends; i < plan.returnTracks.size(); ++i) leftOut.insert(plan.returnTracks[i]->serial());
    const auto walk = [&](const auto& self, const Track& track, const Track* group) -> void {
        const TrackPtr bus = track.channel->output.lock();
        if (bus && bus.get() != group && bus.get() != &track && !leftOut.contains(track.serial())) {
            const char* written =
                track.kind == TrackKind::returnTrack ? "its FX return in Reason" : "its Reason mixer channel";
            lost.push_back("routing of '" + track.name + "' through '" + bus->name + "'");
            Todo::add(song, Todo{.track = track.name,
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
    for (const TrackPtr& track : song.tracks) walk(walk, *track, nullptr);
    return lost;
}

namespace TrackSteps {

// The track's own colour wins, then the one stored in the device's description, and 7 when neither
// gives one.
int trackIndex(const Track& track, const Node& device) {
    if (const std::optional<int> nearest = Colours::reasonIndex(track.color)) return *nearest;
    if (const NodePtr desc = device.child("DESC")) {
        if (const std::optional<int> colour = descColour(desc->raw)) return *colour;
    }
    return 7;
}

// A track without an entry in the plan gets a default `FolderMix`.
FolderMix mixOf(const Plan& plan, const Track& track) {
    const FolderMix* mix = findValue(plan.mixes, track.serial());
    return mix ? *mix : FolderMix{};
}

namespace {

// A to-do on a group's track, for what a Reason folder cannot hold as the group did.
void groupTodo(const TrackRun& run, const Track& group, std::string what, std::string problem, std::string action) {
    Todo::add(run.song, Todo{.track = group.name,
                             .kind = "track",
                             .what = std::move(what),
                             .problem = std::move(problem),
                             .action = std::move(action)});
}

}  // namespace

void foldGroup(const TrackRun& run, const Track& group) {
    // Earlier entries are cleared for the whole chain before new ones are added, so that clearing
    // for a later plug-in cannot remove an entry just written for an earlier one.
    for (const PluginPtr& plugin : group.channel->plugins) dropTodos(run.song, group.name, *plugin);
    for (const PluginPtr& plugin : group.channel->plugins) {
        // Such a plug-in is covered by the report on the one before it, so it is not listed a
        // second time.
        if (plugin->partOfPrevious) continue;
        run.report.lost.push_back("effect " + plugin->name);
        Todo::plugin(run.song, group.name, *plugin,
                     "not written: Reason has no mixer channel for a group, so its effects are left out");
    }
    const Channel& strip = *group.channel;
    // The tolerance keeps a pan that is off centre only by rounding from raising a to-do.
    if (std::abs(strip.pan) > 1e-9 || !strip.automation.empty() || !strip.sends.empty()) {
        groupTodo(run, group, "Group",
                  "Reason has no mixer channel for a group: the group's fader and mute are on "
                  "its tracks, its pan, sends and automation are not carried",
                  "Set them up again on the group's tracks.");
    }
}

NodePtr addNoteTrack(const TrackRun& run, const Track& track, int64_t device, int colour, bool muted) {
    NodePtr notes = run.doc.sequencerTrack(device, colour, false);
    need(notes, "TRDC", templateDamaged)->raw[TrackHeadLayout::muted] = muted ? 1 : 0;
    // The template track's first lane serves as the pattern. It is held here because the lane list
    // it came from is replaced at the end.
    const NodePtr prototype = path(notes, {"LNCT", "LANF"});
    std::vector<NoteLane> lanes = noteLanes(track, run.report.lost, run.song.warnings, colour);
    // A track without notes still gets one empty lane, so the sequencer track is never left
    // without any.
    if (lanes.empty()) lanes.emplace_back();
    Nodes written;
    for (size_t i = 0; i < lanes.size(); ++i) {
        NodePtr lane = prototype->copy();
        setNoteLane(*lane, fmt::format("Lane {}", i + 1), lanes[i]);
        run.report.counts["controller_lanes"] += lanes[i].controllerLanes;
        run.report.counts["midi_clips"] += lanes[i].clipCount;
        run.report.counts["notes"] += lanes[i].noteCount;
        // The clips are moved out last, once the lane's settings and counts have been read.
        path(lane, {"LCCT"})->kids = std::move(lanes[i].clips);
        written.push_back(std::move(lane));
    }
    kidsOf(need(notes, "LNCT", templateDamaged)) = std::move(written);
    // The entry takes the number of lanes just written, so it must follow the replacement of the
    // lane list.
    run.doc.stilEntry(run.doc.prototypes.stilNote, std::ssize(kidsOf(need(notes, "LNCT", templateDamaged))));
    return notes;
}

// `kit` is the name of the parent whose drum kit holds this track as a pad, and is empty for other
// tracks. It is set for direct children only, since each level works out its own pads.
Sequenced addTrack(const TrackRun& run, Track& track, const std::optional<std::string>& kit) {
    if (track.kind != TrackKind::group && track.children.empty())
        return leafTrack(run, track, mixOf(run.plan, track), kit);
    if (track.kind == TrackKind::group) foldGroup(run, track);
    const std::vector<TrackPtr> pads = kitPads(track);
    Sequenced children;
    for (const TrackPtr& child : track.children) {
        children.add(addTrack(run, *child, contains(pads, child) ? std::optional(track.name) : std::nullopt));
    }
    Sequenced kitTrack = pads.empty() ? Sequenced{} : addKit(run, track, pads);
    const bool kitWritten = kitTrack.count > 0;
    children.add(std::move(kitTrack));
    if (track.kind == TrackKind::group) {
        // The group's own notes get a separate track only when no kit track was written.
        if (!kitWritten) children.add(addGroupNotes(run, track));
        // Tested before the folder is made or reported missing, so a group that yields no rows
        // leaves neither an empty folder nor a to-do about one.
        if (children.rows.empty()) return children;
        if (!run.doc.rootFolder) return flatFolder(run, track, std::move(children));
        // Direct rows only, read before they are moved away. For a folder with one track and a
        // subfolder of two, this is 2, while the count ends at 5: three tracks and two folders.
        const int64_t inside = std::ssize(children.rows);
        Sequenced folder = std::move(children);
        folder.rows = {std::make_shared<Node>(
            "FORM", "TFFM",
            Nodes{Node::leaf("TFDC", tfdc(track.name, inside, false, Colours::reasonIndex(track.color))),
                  std::make_shared<Node>("CAT ", "TFCT", std::move(folder.rows))})};
        ++folder.count;
        ++run.report.counts["folders"];
        return folder;
    }
    // From here on the parent is a track with children but not a group: it gets no folder. With
    // pads it adds no row of its own, otherwise its row follows those of its children.
    if (!pads.empty()) return children;
    children.add(leafTrack(run, track, mixOf(run.plan, track), kit));
    return children;
}

Sequenced flatFolder(const TrackRun& run, const Track& group, Sequenced children) {
    // The sequencer of Reason's current songs lists its tracks alone; no real song of that form holds a folder.
    run.report.lost.push_back("folder " + group.name);
    groupTodo(run, group, "folder",
              "not written as a folder: the song's sequencer lists its tracks without "
              "folders, so the folder's tracks stand in its place",
              "Put them in a folder again in Reason's sequencer if you want one.");
    return children;
}

Sequenced addGroupNotes(const TrackRun& run, const Track& group) {
    const auto hasNotes = [](const MidiClipPtr& clip) { return !clip->notes.empty(); };
    // Clips without notes do not count, so a group with only empty clips gets no extra track.
    if (std::ranges::none_of(group.midiClips, hasNotes)) return {};
    Track notes(group.name, TrackKind::instrument);
    notes.color = group.color;
    notes.midiClips = group.midiClips;
    // The group's fader and mute are carried by its tracks, so the first child's mix is used for
    // the notes too; a group without children falls back on its own entry.
    const FolderMix mix = mixOf(run.plan, group.children.empty() ? group : *group.children.front());
    // Where the template's sequencer holds folders the group is one; else its tracks stand in its place.
    const bool folder = run.doc.rootFolder != nullptr;
    groupTodo(run, group, "notes of the group",
              fmt::format("Reason has no track for a group's notes: the group's own notes are on a track of the same "
                          "name {}, played by the default instrument",
                          folder ? "in its folder" : "beside its tracks"),
              "Load the instrument that should play them on that track.");
    return leafTrack(run, notes, mix, std::nullopt);
}

// The order of the tests matters: an external instrument is taken before the kit test, so it keeps
// its hardware track even as a pad. An audio track that has MIDI clips passes the audio case and
// is treated as a note track.
Sequenced leafTrack(const TrackRun& run, Track& track, FolderMix mix, const std::optional<std::string>& kit) {
    if (track.kind == TrackKind::returnTrack) return {};
    if (track.kind == TrackKind::audio && track.midiClips.empty())
        return Sequenced::row(addAudio(run, track, mix).sequencer);
    const auto found = std::ranges::find(track.channel->plugins, PluginRole::instrument, &Plugin::role);
    const PluginPtr instrument = found == track.channel->plugins.end() ? nullptr : *found;
    if (instrument && instrument->external) return hardware(run, track, mix, *instrument->external);
    // An unrendered pad makes no row, because the kit's patch holds it; a rendered one goes on to
    // get its own track.
    if (kit && !run.plan.rendered.contains(track.serial())) {
        if (instrument) padTodo(run, track, *instrument, *kit, false);
        return {};
    }
    if (instrument && instrument->sampler && run.plan.rendered.contains(track.serial())) {
        // A sampler that yields no tracks falls through to an ordinary instrument track, so its
        // notes are not dropped.
        if (Sequenced added = addSampler(run, track, mix, *instrument, kit); added.count > 0) return added;
    }
    return instrumentTrack(run, track, mix, instrument);
}

// The folder's gain and mute are passed into each lane. A lane with no points, or with a target
// that has no known range, is listed as lost instead.
Nodes channelLanes(const TrackRun& run, const Track& track, FolderMix mix) {
    Nodes lanes;
    // Shared by all lanes of the track, so the warning is given once after the loop and not per
    // lane.
    PastLastTick past;
    for (const AutomationPtr& lane : track.channel->automation) {
        const std::optional<LaneRange> range = lookUp(autoLanes, lane->target.kind);
        if (range && !lane->points.empty()) {
            NodePtr written =
                autoLane(lane->target.kind, *range, lane->points, run.plan.songTicks, mix.gain, mix.muted, past);
            if (written) lanes.push_back(std::move(written));
        } else {
            run.report.lost.push_back(std::string(rawValue(lane->target.kind)) + " automation");
        }
    }
    past.warn("'" + track.name + "'", run.song.warnings);
    return lanes;
}

// Appends to what `to` already holds and shares the plug-ins instead of copying them. Note effects
// are dropped in both modes.
void takeEffects(Channel& to, const Channel& from, bool audioOnly) {
    for (const PluginPtr& plugin : from.plugins) {
        const bool kept = audioOnly ? plugin->role == PluginRole::audioFX : plugin->role != PluginRole::instrument;
        if (kept && !StockFX::isNoteFX(plugin->stock)) to.plugins.push_back(plugin);
    }
}

}  // namespace TrackSteps

void samplerAudioWarning(const std::vector<std::string>& rendered, Project& song, Counts& counts) {
    // Without rendered samplers there is no warning, and the count is not set at all.
    if (rendered.empty()) return;
    song.warnings.push_back(fmt::format(
        "sample instruments written as audio on {} ({}): each plays its notes rendered with its samples (pitch, "
        "velocity, envelope, voices, fades), a recording for each passage it plays; the notes are on muted tracks \"… "
        "(NN-XT)\" with "
        "an empty NN-XT, and an NN-XT patch (.sxt) with the samples is written beside the song for each",
        counted(std::ssize(rendered), "track"), join(rendered, ", ")));
    counts["sampler_audio_tracks"] = std::ssize(rendered);
}

}  // namespace trell::ReasonWriter
