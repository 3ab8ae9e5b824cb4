#include "formats/logic/write/TrackPlan.h"

#include <fmt/format.h>

#include <set>

#include "base/ConversionError.h"
#include "formats/logic/write/RecordBytes.h"

namespace trell::Logic {

TrackPlan planTracks(Project& song) {
    TrackPlan plan;
    int64_t stacks = 0;
    std::vector<TrackPtr> mains, returns;
    for (const TrackPtr& track : song.allTracks()) {
        const bool midi = !track->midiClips.empty(), audio = !track->audioClips.empty();
        if (midi && audio) {
            plan.instruments.emplace_back(track, track->name + " (MIDI)");
            plan.audio.emplace_back(track, track->name + " (Audio)");
        } else if (midi || (!audio && (track->kind == TrackKind::instrument || track->kind == TrackKind::midi))) {
            plan.instruments.emplace_back(track, track->name);
        } else if (audio || track->kind == TrackKind::audio) {
            plan.audio.emplace_back(track, track->name);
        } else if (track->kind == TrackKind::returnTrack) {
            returns.push_back(track);
        } else if (!track->children.empty()) {
            mains.push_back(track);
        } else {
            ++stacks;
        }
    }
    if (stacks > 0) {
        song.lost.push_back(fmt::format("{} empty group tracks", stacks));
    }
    plan.aliases = aliasTrackNames(plan.instruments, plan.audio);
    // Stacks and returns come after the tracks, each only when no track has its name.
    std::set<std::string> taken{"Preview", "Click", "Stereo Out", "Master"};
    for (const auto* list : {&plan.instruments, &plan.audio})
        for (const auto& [track, name] : *list) taken.insert(pyPrefix(name, trackNameLength));
    for (const auto& [alias, name] : plan.aliases) taken.insert(name);
    const auto claim = [&](const TrackPtr& track, std::string_view what) {
        if (taken.insert(pyPrefix(track->name, trackNameLength)).second) {
            plan.audio.emplace_back(track, track->name);
            return true;
        }
        song.warnings.push_back(fmt::format("{} '{}' not written: a track has the same name", what, track->name));
        return false;
    };
    for (const TrackPtr& track : mains)
        if (claim(track, "track stack"))
            (track->stack == StackKind::folder ? plan.folders : plan.stacks).push_back(track);
    for (const TrackPtr& track : returns)
        if (claim(track, "return track")) plan.returns.push_back(track);
    if (plan.instruments.empty() && plan.audio.empty()) {
        throw ConversionError("nothing to write: no instrument or audio tracks", "LogicWriter-502");
    }
    return plan;
}

}  // namespace trell::Logic
