#include "formats/live/write/SetPlan.h"

#include <fmt/format.h>

#include "base/ConversionError.h"
#include "base/Limits.h"

namespace trell::AbletonWriter {
namespace {

// As many scenes as the template, the song or its highest launcher slot needs; at least one.
int sceneCount(const Project& song, XmlElement liveSet) {
    int count = static_cast<int>(liveSet.child("Scenes").kids().size());
    count = std::max(count, static_cast<int>(song.scenes.size()));
    for (const TrackPtr& track : song.allTracks()) {
        if (!track->slots.empty()) count = std::max(count, track->slots.rbegin()->first + 1);
    }
    return std::max(count, 1);
}

// Before any is written: the text of a set of millions of notes would take more memory than a run may.
void checkNotes(const Project& song) {
    double notes = 0;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) notes += static_cast<double>(clip->notes.size());
        for (const auto& [scene, slot] : track->slots) {
            if (const MidiClipPtr clip = slot.midi()) notes += static_cast<double>(clip->notes.size());
        }
    }
    refuseBeyond(notes, Limits::liveSetNotes, "notes for a Live set");
}

}  // namespace

SetPlan planSet(const Project& song, XmlElement liveSet, std::set<Serial> racks) {
    // Each track holds the whole of Live's track layout, a thousand elements and some 200 KB of memory while the set
    // is built, whatever it plays; a set of more is no song that Live could work with.
    constexpr int64_t mostTracks = 3000;
    if (const int64_t tracks = std::ssize(song.allTracks()); tracks > mostTracks) {
        throw ConversionError::refusal(
            fmt::format("Live writer: {} tracks are more than the {} a set is written with here", tracks, mostTracks));
    }
    checkNotes(song);
    SetPlan plan;
    for (const TrackPtr& track : song.allTracks()) {
        if (track->kind != TrackKind::returnTrack) continue;
        plan.returnIndex[track->serial()] = static_cast<int>(plan.returns.size());
        plan.returns.push_back(track);
    }
    plan.scenes = sceneCount(song, liveSet);
    checkLimit(plan.scenes, Limits::clipRepeats, "scenes");
    // Every track holds a slot for each scene and a send for each return track: a small song can ask for millions.
    const double slotsPerTrack = plan.scenes + static_cast<double>(plan.returns.size());
    checkLimit(slotsPerTrack * static_cast<double>(song.allTracks().size()), Limits::trackSlots,
               "clip slots and sends");
    plan.racks = std::move(racks);
    // The song's grooves, and any that a clip plays to beside them.
    const auto take = [&](const GroovePtr& groove) {
        if (groove && plan.grooveIds.emplace(groove->serial(), std::ssize(plan.grooves)).second)
            plan.grooves.push_back(groove);
    };
    for (const GroovePtr& groove : song.grooves) take(groove);
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) take(clip->groove);
        for (const AudioClipPtr& clip : track->audioClips) take(clip->groove);
        for (const auto& [scene, clip] : track->slots) take(clip.midi() ? clip.midi()->groove : clip.audio()->groove);
    }
    return plan;
}

}  // namespace trell::AbletonWriter
