/*
 * Writes the project document as compressed text in one pass: the parts of a finished head, then
 * the arrangement, then the launcher scenes. writeDocument drives a TimelineWriter, which leaves
 * points to a PointsWriter and clips to a ClipWriter that is given the same PointsWriter, and
 * finish() gathers what both made into the Timeline. Since text goes out as it is made, whatever
 * decides about an element must be known before it is begun. Losses are counted on the way and
 * turned into warnings by tellLosses, in a separate call.
 */
#include "formats/dawproject/write/Timeline.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/Text.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"
#include "formats/dawproject/write/Clips.h"
#include "formats/dawproject/write/Lifting.h"

namespace trell::DAWprojectWriter {

using DAWproject::fmtNum;

namespace {

// One clip of a track's joined list, with its place in it.
struct Placed {
    Clip clip;
    size_t position;
    bool content;
};

// MIDI clips are listed before audio clips, and the stable sort keeps that order where nothing
// else decides. Of clips that start together, a MIDI clip without notes and lanes goes first: one
// with notes and then an empty one, both at beat 8, change places.
std::vector<Placed> clipOrder(const Track& track) {
    std::vector<Placed> clips;
    for (const MidiClipPtr& clip : track.midiClips) {
        clips.push_back({clip, clips.size(), !clip->notes.empty() || !clip->automation.empty()});
    }
    for (const AudioClipPtr& clip : track.audioClips) clips.push_back({clip, clips.size(), true});
    std::ranges::stable_sort(clips, [](const Placed& a, const Placed& b) {
        if (a.clip.start() != b.clip.start()) return a.clip.start() < b.clip.start();
        return !a.content && b.content;
    });
    return clips;
}

// The groups of clip lanes lifted onto the track: those of keys that the track's own lanes do not have.
std::vector<LaneGroup> liftedOnto(const Channel& channel, const std::vector<Placed>& clips) {
    std::set<std::string> own;
    for (const AutomationPtr& lane : channel.automation) {
        if (isMIDI(lane->target.kind)) own.insert(DAWproject::laneKey(*lane));
    }
    std::vector<MidiClipPtr> midi;
    for (const Placed& placed : clips) {
        if (placed.clip.midi()) midi.push_back(placed.clip.midi());
    }
    std::vector<LaneGroup> groups = liftedLanes(midi);
    // The track would get two lanes for one key, so a group whose key it already has is dropped
    // here and its lanes stay in their clips.
    std::erase_if(groups, [&](const LaneGroup& group) { return own.contains(group.key); });
    return groups;
}

// The JSON text of the lane_originals entry of a group written as one lane of its track: each clip lane as it was.
// Members are in the order of their names, as an object's are written.
std::string liftedEntry(const LaneGroup& group, const WrittenPoints& points, const std::string& trackID,
                        const LaneChanges& changes) {
    std::string text = R"({"clips":[)";
    for (const LaneMember& member : group.members) {
        // An entry ends in a brace, so the text ends in a bracket only before the first one, which
        // takes no comma.
        if (text.back() != '[') text += ',';
        text += R"({"index":)" + ExtValue(member.index).json() + R"(,"lane":)";
        // The record takes the points from before the plan's changes, so it can differ from the
        // merged lane that stands in the document.
        DAWproject::appendClipLaneText(*member.lane, changes.pointsBefore(*member.lane), text);
        text += R"(,"pos":)" + ExtValue(member.pos).json();
        text += R"(,"start":)" + ExtValue(fmtNum(member.clip->start)).json() + '}';
    }
    return text + R"(],"n":)" + ExtValue(points.count).json() + R"(,"track":)" + ExtValue(trackID).json() + '}';
}

// A line of at most 128 bytes for each note and point, which are nearly all of it.
class TimelineWriter {
public:
    TimelineWriter(XmlWriter& xml, Project& song, const Plan& plan, const TimelineTargets& targets, Ids& ids,
                   MediaFiles& media, bool clipLanesOnTrack)
        : xml_(xml),
          song_(song),
          plan_(plan),
          targets_(targets),
          ids_(ids),
          clipLanesOnTrack_(clipLanesOnTrack),
          points_(xml, ids, plan.lanes, targets.lanes),
          clips_(xml, ids, plan.tempo, media, points_, song) {}

    void write() {
        arrangement();
        scenes();
    }

    // Adds what was made to the timeline.
    void finish(Timeline& timeline) && {
        // Both writers are moved from, so this comes after write() and ends their use. Where both
        // counted under one key the counts are summed: 3 from the lanes and 2 from the clips give
        // 5.
        WrittenLanes lanes = std::move(points_).finish();
        WrittenClips clips = std::move(clips_).finish();
        timeline.originals = std::move(lanes.originals);
        timeline.lifted = std::move(lifted_);
        timeline.counts = std::move(lanes.counts);
        for (const auto& [key, count] : clips.counts) timeline.counts[key] += count;
        timeline.losses = {.lanes = lanes.lost, .audioClipLanes = clips.audioClipLanes, .clipGains = clips.clipGains};
    }

private:
    void arrangement();
    void arrangementLanes();
    void tempoAutomation();
    void trackLanes(const TrackPtr& track);
    void scenes();
    // Empty for a track that the structure did not write.
    std::string trackID(const Track& track) const {
        const auto found = targets_.structure.trackIDs.find(track.serial());
        return found != targets_.structure.trackIDs.end() ? found->second : "";
    }

    XmlWriter& xml_;
    Project& song_;
    const Plan& plan_;
    const TimelineTargets& targets_;
    Ids& ids_;
    bool clipLanesOnTrack_;
    // Must stay declared before clips_, which is constructed with it: members are made in the
    // order of their declaration, whatever the initializer list says.
    PointsWriter points_;
    ClipWriter clips_;
    std::map<std::string, std::string> lifted_;  // lane_originals: clip lanes lifted onto their track, by points id
};

void TimelineWriter::arrangement() {
    const XmlWriter::Element arrangement = xml_.element("Arrangement");
    arrangement.attr("id", ids_.next());
    arrangementLanes();
    if (!song_.markers.empty()) {
        const XmlWriter::Element markers = xml_.element("Markers");
        markers.attr("id", ids_.next());
        for (const Marker& marker : song_.markers) {
            // A name of characters that XML cannot hold is as good as none.
            const std::string name = xmlSafeText(marker.name);
            xml_.element("Marker").attr("time", fmtNum(marker.beat)).attr("name", name.empty() ? "Marker" : name);
        }
    }
    tempoAutomation();
    // A single meter never changes, so points are written from two on.
    if (song_.meter.size() > 1) {
        const XmlWriter::Element meter = xml_.element("TimeSignatureAutomation");
        meter.attr("id", ids_.next());
        xml_.element("Target").attr("parameter", targets_.transport.timeSignature);
        for (const MeterPoint& point : song_.meter) {
            xml_.element("TimeSignaturePoint")
                .attr("time", fmtNum(point.beat))
                .attr("numerator", std::to_string(point.num))
                .attr("denominator", std::to_string(point.den));
        }
    }
}

void TimelineWriter::arrangementLanes() {
    const XmlWriter::Element lanes = xml_.element("Lanes");
    lanes.attr("timeUnit", "beats").attr("id", ids_.next());
    for (const TrackPtr& track : song_.allTracks()) {
        const auto companion = plan_.companions.find(track->serial());
        // The companion comes from the plan, not from the song's track list, and goes ahead of its
        // source as in the structure.
        if (companion != plan_.companions.end()) trackLanes(companion->second);
        trackLanes(track);
    }
    if (!song_.master->automation.empty()) {
        const XmlWriter::Element master = xml_.element("Lanes");
        master.attr("track", targets_.structure.masterTrackID).attr("id", ids_.next());
        for (const AutomationPtr& lane : song_.master->automation) points_.channelLane(*song_.master, lane);
    }
}

void TimelineWriter::tempoAutomation() {
    std::vector<std::pair<double, double>> pairs;
    // A tempo automation with points wins over the tempo list, and the two are never mixed. Its
    // values are clamped to tempoRange, while those of the list go on as they are. With neither an
    // automation nor a second tempo, no element is written.
    if (song_.tempoAutomation && !song_.tempoAutomation->points.empty()) {
        const auto [slowest, fastest] = tempoRange(song_);
        for (auto [time, bpm] : stepPairs(song_.tempoAutomation->points))
            pairs.emplace_back(time, clampNumber(bpm, slowest, fastest));
    } else if (song_.tempo.size() > 1) {
        std::vector<AutoPoint> steps;
        // A tempo lasts until the next one, so each point is a held one. All points below are
        // written as linear, so the jumps have to come from what stepPairs makes of the held
        // points.
        for (const TempoPoint& point : song_.tempo)
            steps.push_back({.time = point.beat, .value = point.bpm, .hold = true});
        pairs = stepPairs(steps);
    } else {
        return;
    }
    const XmlWriter::Element tempo = xml_.element("TempoAutomation");
    tempo.attr("unit", "bpm").attr("id", ids_.next());
    xml_.element("Target").attr("parameter", targets_.transport.tempo);
    for (auto [time, bpm] : pairs) {
        xml_.element("RealPoint").attr("time", fmtNum(time)).attr("value", fmtNum(bpm)).attr("interpolation", "linear");
    }
}

void TimelineWriter::trackLanes(const TrackPtr& track) {
    const bool rendered = plan_.companions.contains(track->serial());
    std::vector<AutomationPtr> automation;
    // A rendered track is written muted, and a mute lane could switch it on again beside its
    // companion, so those lanes are dropped. The companion is looked up by its own serial and
    // keeps its mute lanes.
    for (const AutomationPtr& lane : track->channel->automation) {
        if (!rendered || lane->target.kind != AutoKind::mute) automation.push_back(lane);
    }
    // A track with nothing on its time line gets no lanes of its own.
    if (track->audioClips.empty() && track->midiClips.empty() &&
        std::ranges::none_of(automation, [&](const AutomationPtr& lane) {
            return points_.fate(*track->channel, *lane) == PointsWriter::LaneFate::written;
        })) {
        // passOver still gets each lane, so that points_ meets them even when the track has no
        // element to hold them.
        for (const AutomationPtr& lane : automation) points_.passOver(*track->channel, *lane);
        return;
    }
    const XmlWriter::Element lanes = xml_.element("Lanes");
    lanes.attr("track", trackID(*track)).attr("id", ids_.next());
    const std::vector<Placed> clips = clipOrder(*track);
    const std::vector<LaneGroup> groups =
        clipLanesOnTrack_ && !clips.empty() ? liftedOnto(*track->channel, clips) : std::vector<LaneGroup>{};
    // Lanes about to be lifted are left out of their clips, or they would be written twice. The
    // set must be complete before the first clip goes out.
    std::set<Serial> skip;
    for (const LaneGroup& group : groups) {
        for (const LaneMember& member : group.members) skip.insert(member.lane->serial());
    }
    if (!clips.empty()) {
        const XmlWriter::Element list = xml_.element("Clips");
        list.attr("id", ids_.next());
        for (const Placed& placed : clips) clips_.write(placed.clip, {.skip = &skip});
    }
    for (const LaneGroup& group : groups) {
        // The merged lane follows the list of clips it came from. Its record goes by the id of the
        // written points, so a group for which expression gives nothing has no entry.
        const std::optional<WrittenPoints> points = points_.expression(mergedLane(group.members));
        if (points) lifted_[points->id] = liftedEntry(group, *points, trackID(*track), plan_.lanes);
    }
    for (const AutomationPtr& lane : automation) points_.channelLane(*track->channel, lane);
}

void TimelineWriter::scenes() {
    std::vector<std::pair<TrackPtr, bool>> slotTracks;
    for (const TrackPtr& track : song_.allTracks()) {
        const auto companion = plan_.companions.find(track->serial());
        // The flag is true for companions alone and reaches the clip writer as box.
        if (companion != plan_.companions.end()) slotTracks.emplace_back(companion->second, true);
        slotTracks.emplace_back(track, false);
    }
    const bool anySlots = std::ranges::any_of(slotTracks, [](const auto& pair) { return !pair.first->slots.empty(); });
    int64_t sceneless = 0;
    for (const auto& [track, box] : slotTracks) {
        // Scenes count from 0: with 4 of them, slots 0 to 3 have a scene, while -1 and 4 are
        // counted here. The count comes before the return below, so the clips are told even in a
        // song without scenes.
        for (const auto& [scene, clip] : track->slots) sceneless += scene < 0 || scene >= std::ssize(song_.scenes);
    }
    if (sceneless > 0) {
        song_.warnings.push_back(fmt::format("{} not written: {} to no scene", counted(sceneless, "launcher clip"),
                                             agreeing(sceneless, "its slot belongs", "their slots belong")));
    }
    // Without a single filled slot no scenes are written, even if some slot lacks its stop button.
    if (song_.scenes.empty() || !anySlots) return;
    const XmlWriter::Element scenes = xml_.element("Scenes");
    for (size_t i = 0; i < song_.scenes.size(); ++i) {
        const Scene& scene = song_.scenes[i];
        const XmlWriter::Element element = xml_.element("Scene");
        // An unnamed scene is numbered from 1, so index 2 becomes "Scene 3".
        element.attr("id", ids_.next()).attr("name", scene.name.empty() ? fmt::format("Scene {}", i + 1) : scene.name);
        const XmlWriter::Element lanes = xml_.element("Lanes");
        lanes.attr("timeUnit", "beats").attr("id", ids_.next());
        for (const auto& [track, box] : slotTracks) {
            const auto slot = track->slots.find(static_cast<int>(i));
            // An empty slot is written where it has no stop button, which launching its scene leaves playing.
            const bool stops = !track->slotsWithoutStop.contains(static_cast<int>(i));
            // Two cases go on from here: a filled slot gets its clip, and an empty one without a
            // stop button gets a bare ClipSlot with hasStop false. An empty slot with a stop
            // button is left out.
            if (slot == track->slots.end() && stops) continue;
            const XmlWriter::Element clipSlot = xml_.element("ClipSlot");
            clipSlot.attr("track", trackID(*track)).attr("hasStop", stops ? "true" : "false").attr("id", ids_.next());
            if (slot == track->slots.end()) continue;
            const Clip& clip = slot->second;
            clips_.write(clip, {.slot = true, .box = box, .looping = clip.loop() ? &clip : nullptr});
        }
    }
}

}  // namespace

Timeline writeDocument(const XmlDocument& head, Project& song, const Plan& plan, const TimelineTargets& targets,
                       Ids& ids, MediaFiles& media, bool clipLanesOnTrack) {
    // Packed as it is written, so that the text of a long song is never held whole.
    DeflateWriter packed;
    // The writer hands its text to packed through a reference, so packed must be declared first
    // and outlive it.
    XmlWriter xml(std::string(documentIndent), true,
                  {[&](XmlText& text) { packed.write(text); }, DeflateWriter::pieceBytes});
    Timeline timeline;
    {
        // The block ends the Project element before the XML is finished. The packing is finished
        // after both, since the last text may reach it only then.
        TimelineWriter writer(xml, song, plan, targets, ids, media, clipLanesOnTrack);
        const XmlWriter::Element project = xml.element("Project");
        project.attr("version", "1.0");
        // The head is copied as it stands at this point; what is added to it later does not reach
        // the document.
        for (const XmlElement part : head.root().kids()) xml.copy(part);
        writer.write();
        std::move(writer).finish(timeline);
    }
    std::move(xml).finish();
    timeline.document = std::move(packed).finish();
    return timeline;
}

// writeDocument just counts the losses, so this has to be called for the song to tell them. A
// count of 0 adds no warning.
void tellLosses(Project& song, const TimelineLosses& losses) {
    if (losses.lanes > 0) {
        song.warnings.push_back(fmt::format("{} not written (DAWproject has no target for {}: native "
                                            "device parameters or plug-ins that were not written)",
                                            counted(losses.lanes, "automation lane"),
                                            agreeing(losses.lanes, "it", "them")));
    }
    if (losses.audioClipLanes > 0) {
        song.warnings.push_back(
            fmt::format("{} inside audio clips not written (this writer puts clip lanes only into MIDI clips)",
                        counted(losses.audioClipLanes, "automation lane")));
    }
    if (losses.clipGains > 0) {
        song.warnings.push_back(
            fmt::format("{} with a clip gain other than 0 dB written at 0 dB (DAWproject clips have no "
                        "gain)",
                        counted(losses.clipGains, "audio clip")));
    }
}

}  // namespace trell::DAWprojectWriter
