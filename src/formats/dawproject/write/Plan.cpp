#include "formats/dawproject/write/Plan.h"

#include <algorithm>

#include "devices/sampler/SamplerAudio.h"
#include "model/Flatten.h"

namespace trell::DAWprojectWriter {

namespace {

// Flattens the song's curves, and gives every lane's points from before, and the lanes that flattening changed or
// whose curves the format cannot hold.
LaneChanges flattenedLanes(Project& song) {
    LaneChanges lanes;
    const auto curved = [](const AutoPoint& point) { return point.curve.has_value() || point.logicCurve != 0; };
    for (const AutomationPtr& lane : allLanes(song)) {
        lanes.snapshot.try_emplace(lane->serial(), lane->points);
        if (std::ranges::any_of(lane->points, curved)) lanes.changed.insert(lane->serial());
    }
    flattenLogicCurves(song, "DAWproject");
    flattenCurvesBounded(song, "DAWproject");
    for (const AutomationPtr& lane : allLanes(song)) {
        const auto before = lanes.snapshot.find(lane->serial());
        if (before == lanes.snapshot.end() || before->second.size() != lane->points.size())
            lanes.changed.insert(lane->serial());
    }
    return lanes;
}

// A send reaches only a return: every other written track that a send or a send lane aims at gets one in front of
// it. The channels in the order of the song's tracks, the master last; of each, its sends, then its send lanes.
std::vector<TrackPtr> returnTargets(const Project& song, const std::map<Serial, TrackPtr>& companions) {
    std::set<Serial> written;
    for (const TrackPtr& track : song.allTracks()) written.insert(track->serial());
    for (const auto& [source, companion] : companions) written.insert(companion->serial());
    std::vector<const Channel*> examined;
    for (const TrackPtr& track : song.allTracks()) examined.push_back(track->channel.get());
    examined.push_back(song.master.get());
    std::vector<TrackPtr> targets;
    std::set<Serial> taken;
    for (const Channel* channel : examined) {
        std::vector<TrackPtr> aims;
        for (const Send& send : channel->sends) aims.push_back(send.target.lock());
        for (const AutomationPtr& lane : channel->automation) {
            if (lane->target.kind == AutoKind::send) aims.push_back(lane->target.send.lock());
        }
        for (const TrackPtr& target : aims) {
            if (!target || !written.contains(target->serial()) || target->kind == TrackKind::returnTrack ||
                !taken.insert(target->serial()).second)
                continue;
            targets.push_back(target);
        }
    }
    return targets;
}

}  // namespace

const std::vector<AutoPoint>& LaneChanges::pointsBefore(const Automation& lane) const {
    const auto found = snapshot.find(lane.serial());
    return found != snapshot.end() ? found->second : lane.points;
}

std::string Plan::trackName(const Channel& channel) const {
    const auto owner = owners.find(channel.serial());
    return owner != owners.end() ? owner->second : "Master";
}

Plan planWrite(Project& song, const Path& workDir, const Options& options) {
    Plan plan{.lanes = flattenedLanes(song),
              .tempo = TempoMap(song.tempo.empty() ? std::vector<TempoPoint>{{0, defaultBPM}} : song.tempo)};
    for (const TrackPtr& track : song.allTracks()) plan.owners.try_emplace(track->channel->serial(), track->name);
    if (options.samplerAudio) {
        SamplerAudio::Rendered rendered = SamplerAudio::plan(song, plan.tempo, workDir);
        plan.companions = std::move(rendered.tracks);
        for (std::string& line : rendered.summary) song.warnings.push_back(std::move(line));
        for (std::string& line : rendered.failures) song.warnings.push_back(std::move(line));
    }
    for (const auto& [source, companion] : plan.companions)
        plan.owners.try_emplace(companion->channel->serial(), companion->name);
    plan.returnTargets = returnTargets(song, plan.companions);
    return plan;
}

}  // namespace trell::DAWprojectWriter
