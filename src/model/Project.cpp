/*
 * Answers questions about a whole song by walking its track tree afresh on each call; nothing is
 * cached, so a result goes stale once the song changes. The counts and lane lists rest on the
 * flattened track list, and the full lane list extends the one for channels. The lists hold the
 * song's own pointers, not copies of the tracks or lanes. Apart from these, one method records
 * lost items, and the extension records are turned into lines for the user.
 */
#include "model/Project.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"

namespace trell {
namespace {

// Puts a record's "summary" object into words, one item for each member; a record without such an
// object counts as lost whole.
std::string summaryOf(const ExtValue& record) {
    const ExtValue& summary = record["summary"];
    if (!summary.isObject()) return "all of it";
    std::vector<std::string> items;
    for (const auto& [key, value] : summary.members()) {
        const auto count = value.intValue();
        const std::string what = replaceAll(key, "_", " ");
        // The keys name what they count in the plural.
        if (count && what.ends_with('s')) {
            // The final "s" comes off because counted takes the singular: "audio_clips" with 3
            // passes 3 and "audio clip".
            items.push_back(counted(*count, std::string_view(what).substr(0, what.size() - 1)));
        } else {
            // Keeps the key's wording as it is: "mix" with 2 gives "2 mix", and a value that is no
            // integer gives "? mix".
            items.push_back(fmt::format("{} {}", count ? std::to_string(*count) : "?", what));
        }
    }
    return join(items, ", ");
}

}  // namespace

void Project::loseKept(std::string item, const std::string& record) {
    // Has to come before the move below, which empties the item. The same item lost twice is
    // listed twice but keeps only the latest record here.
    lostKeptIn.insert_or_assign(item, record);
    lost.push_back(std::move(item));
}

std::vector<TrackPtr> Project::allTracks() const {
    std::vector<TrackPtr> all;
    for (const TrackPtr& track : tracks) append(all, walk(track));
    return all;
}

// Takes the first point in the list, which is the earliest only while the points are sorted by
// beat.
double Project::bpm() const { return tempo.empty() ? defaultBPM : tempo.front().bpm; }

// Launcher clips do not count, so a song with clips only in its slots gives false, which
// scenesToTimeline needs to go ahead.
bool Project::hasArrangement() const {
    return std::ranges::any_of(
        allTracks(), [](const TrackPtr& track) { return !track->midiClips.empty() || !track->audioClips.empty(); });
}

// Notes are those of timeline clips, and plug-ins those directly on track channels: launcher
// notes, the master's devices and devices inside rack chains are not counted. The automation
// figures leave out the tempo and clip lanes.
Counts Project::stats() const {
    const std::vector<TrackPtr> all = allTracks();
    const std::vector<AutomationPtr> lanes = channelLanes(*this);
    // Adds up the sizes of one list over all holders, so clips of 3 and 5 notes give 8.
    // std::invoke lets the member pointer work through the holders' pointers.
    const auto total = [](const auto& holders, auto list) {
        int64_t sum = 0;
        for (const auto& holder : holders) sum += std::ssize(std::invoke(list, holder));
        return sum;
    };
    int64_t notes = 0;
    int64_t plugins = 0;
    for (const TrackPtr& track : all) {
        notes += total(track->midiClips, &MidiClip::notes);
        plugins += std::ssize(track->channel->plugins);
    }
    // Counts is a map, so the entries come out sorted by name, not in this order.
    return {{"tracks", std::ssize(all)},
            {"midi_clips", total(all, &Track::midiClips)},
            {"notes", notes},
            {"audio_clips", total(all, &Track::audioClips)},
            {"plugins", plugins},
            {"scenes", std::ssize(scenes)},
            {"slot_clips", total(all, &Track::slots)},
            {"tempo_points", std::ssize(tempo)},
            {"markers", std::ssize(markers)},
            {"automation_lanes", std::ssize(lanes)},
            {"automation_points", total(lanes, &Automation::points)}};
}

// The master's lanes come last, after those of all tracks.
std::vector<AutomationPtr> channelLanes(const Project& song) {
    std::vector<AutomationPtr> lanes;
    for (const TrackPtr& track : song.allTracks()) append(lanes, track->channel->automation);
    append(lanes, song.master->automation);
    return lanes;
}

std::vector<AutomationPtr> allLanes(const Project& song) {
    std::vector<AutomationPtr> lanes = channelLanes(song);
    // Null unless the tempo changes gradually, and callers should not meet a null lane.
    if (song.tempoAutomation) lanes.push_back(song.tempoAutomation);
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) append(lanes, clip->automation);
        for (const AudioClipPtr& clip : track->audioClips) append(lanes, clip->automation);
        for (const auto& [scene, clip] : track->slots) append(lanes, clip.automation());
    }
    return lanes;
}

// The lines follow the map's order, by name; a song without records gives none.
std::vector<std::string> extSummary(const Project& song) {
    std::vector<std::string> lines;
    for (const auto& [name, record] : song.ext) {
        lines.push_back(fmt::format("{0} data not written ({1}): the target cannot hold it; it is kept in DAWproject "
                                    "output (extensions/{0}.json)",
                                    name, summaryOf(record)));
    }
    return lines;
}

}  // namespace trell
