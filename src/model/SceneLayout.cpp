#include "model/SceneLayout.h"

#include <fmt/core.h>

#include <algorithm>
#include <utility>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "model/TempoMap.h"

namespace trell {
namespace {

struct Slot {
    TrackPtr track;
    Clip clip;
};

struct Budgets {
    Budget clips{Limits::clipRepeats, "repeats of launcher clips"};
    Budget contents{Limits::unrolledNotes, "notes and warp markers in repeated launcher clips"};
};

std::map<int, std::vector<Slot>> slotsByScene(const Project& song) {
    std::map<int, std::vector<Slot>> scenes;
    for (const TrackPtr& track : song.allTracks()) {
        for (const auto& [scene, clip] : track->slots) {
            if (scene >= 0 && scene < std::ssize(song.scenes)) scenes[scene].push_back({track, clip});
        }
    }
    return scenes;
}

double sceneLength(const std::vector<Slot>& slots, double minSceneBeats) {
    constexpr double snapBeats = 0.05;
    double length = minSceneBeats;
    for (const Slot& slot : slots) length = std::max(length, slot.clip.length());
    const double whole = roundHalfAway(length);
    return std::abs(length - whole) <= snapBeats ? whole : length;
}

MidiClipPtr placed(const MidiClip& clip, double start, double length) {
    MidiClipPtr copy = clip.copy();
    copy->start = start;
    copy->length = length;
    copy->loopStart = 0;
    // Launched from its start inside the loop, a looped clip plays its loop turned round to begin there.
    if (clip.loop && clip.launchStart > 0 && clip.length > 0) {
        for (Note& note : copy->notes) {
            note.time -= clip.launchStart;
            if (note.time < -1e-9) note.time += clip.length;
        }
        std::ranges::stable_sort(copy->notes, {}, [](const Note& note) { return std::pair(note.time, note.key); });
        copy->launchStart = 0;
    }
    std::erase_if(copy->notes, [&](const Note& note) { return !(note.time < length); });
    return copy;
}

AudioClipPtr placed(const AudioClip& clip, double start, double length) {
    AudioClipPtr copy = clip.copy();
    copy->start = start;
    copy->length = length;
    copy->loopStart.reset();
    if (clip.length - length <= 1e-9) return copy;

    if (clip.srcEnd) copy->srcEnd = clip.srcStart + length / clip.length * (*clip.srcEnd - clip.srcStart);
    if (auto& warps = copy->warps) {
        std::erase_if(*warps, [&](const WarpMarker& marker) { return !(marker.beat < length); });
        warps->push_back({length, copy->srcEnd.value_or(warps->empty() ? 0 : warps->back().sec)});
    }
    return copy;
}

// The part of an audio clip's content from beat `from` to beat `to`, as a clip of its own; none where the clip does not
// say where in its file a beat lies.
AudioClipPtr part(const AudioClip& clip, double from, double to) {
    AudioClipPtr copy = clip.copy();
    copy->length = to - from;
    copy->launchStart = 0;
    copy->loopStart.reset();
    if (clip.warps && clip.warps->size() >= 2) {
        const std::vector<WarpMarker>& warps = *clip.warps;
        std::vector<WarpMarker> kept{{0, warpedSeconds(warps, from)}};
        for (const WarpMarker& marker : warps) {
            if (marker.beat > from + 1e-9 && marker.beat < to - 1e-9) kept.push_back({marker.beat - from, marker.sec});
        }
        kept.push_back({to - from, warpedSeconds(warps, to)});
        copy->srcStart = kept.front().sec;
        copy->srcEnd = kept.back().sec;
        copy->warps = std::move(kept);
    } else if (clip.srcEnd && !clip.warps && clip.length > 0) {
        const double perBeat = (*clip.srcEnd - clip.srcStart) / clip.length;
        copy->srcStart = clip.srcStart + from * perBeat;
        copy->srcEnd = clip.srcStart + to * perBeat;
    } else {
        return nullptr;
    }
    return copy;
}

// A looped audio clip launched from inside its loop plays each pass from there to its end, then from its start: two
// parts, where the file says where the start marker lies.
bool playTurnedRound(const Slot& slot, double sceneStart, double sceneBeats, double repeats, Budgets& budgets) {
    const AudioClipPtr audio = slot.clip.audio();
    const double clipBeats = audio->length, from = audio->launchStart;
    if (!audio->loop || from <= 0 || from >= clipBeats || !part(*audio, 0, clipBeats)) return false;
    budgets.clips.spend(repeats);
    for (int repeat = 0; repeat < toInteger(repeats); ++repeat) {
        const double start = sceneStart + repeat * clipBeats;
        const double length = std::min(sceneBeats - repeat * clipBeats, clipBeats);
        budgets.contents.spend(2 * (audio->warps ? audio->warps->size() : 0));
        AudioClipPtr head = part(*audio, from, std::min(clipBeats, from + length));
        head->start = start;
        slot.track->audioClips.push_back(std::move(head));
        if (length <= clipBeats - from + 1e-9) continue;
        AudioClipPtr tail = part(*audio, 0, length - (clipBeats - from));
        tail->start = start + clipBeats - from;
        slot.track->audioClips.push_back(std::move(tail));
    }
    return true;
}

// The notes of a MIDI clip's content from beat `from` on, for `length` beats, as a clip of its own.
MidiClipPtr part(const MidiClip& clip, double from, double length) {
    MidiClipPtr copy = clip.copy();
    copy->length = length;
    copy->launchStart = 0;
    copy->loopStart = 0;
    std::erase_if(copy->notes, [&](const Note& note) { return note.time < from - 1e-9; });
    for (Note& note : copy->notes) note.time = std::max(note.time - from, 0.0);
    std::erase_if(copy->notes, [&](const Note& note) { return !(note.time < length - 1e-9); });
    return copy;
}

// Where the loop of a looped launcher clip begins, in beats from its start; 0 where it loops whole.
double loopStartOf(const Clip& clip) {
    if (!clip.loop()) return 0;
    const double at = clip.midi() ? clip.midi()->loopStart : loopStartBeat(*clip.audio());
    return at > 1e-9 && at < clip.length() - 1e-9 ? at : 0;
}

// A looped clip whose loop begins after its start plays from its start marker to its end once, and then its loop
// again and again, for as many whole passes as the scene holds.
bool playLeadIn(const Slot& slot, double sceneStart, double sceneBeats, Budgets& budgets) {
    const double loopStart = loopStartOf(slot.clip);
    if (loopStart <= 0) return false;
    const double clipBeats = slot.clip.length(), loopBeats = clipBeats - loopStart;
    const double launchStart = slot.clip.midi() ? slot.clip.midi()->launchStart : slot.clip.audio()->launchStart;
    const double from = launchStart > 0 && launchStart < clipBeats - 1e-9 ? launchStart : 0;
    const double first = std::min(sceneBeats, clipBeats - from);
    const double passes = sceneBeats > first ? std::trunc((sceneBeats - first) / loopBeats + 1e-9) : 0;
    if (const AudioClipPtr audio = slot.clip.audio(); audio && !part(*audio, loopStart, clipBeats)) return false;
    budgets.clips.spend(1 + passes);
    const auto add = [&](double at, double begin, double length) {
        if (const MidiClipPtr midi = slot.clip.midi()) {
            budgets.contents.spend(midi->notes.size());
            MidiClipPtr piece = part(*midi, begin, length);
            piece->start = at;
            slot.track->midiClips.push_back(std::move(piece));
        } else {
            const AudioClipPtr audio = slot.clip.audio();
            budgets.contents.spend(audio->warps ? audio->warps->size() : 0);
            AudioClipPtr piece = part(*audio, begin, begin + length);
            piece->start = at;
            slot.track->audioClips.push_back(std::move(piece));
        }
    };
    add(sceneStart, from, first);
    for (int pass = 0; pass < toInteger(passes); ++pass)
        add(sceneStart + first + pass * loopBeats, loopStart, loopBeats);
    return true;
}

// An audio clip that plays its file at its own speed and says not where it ends there, with the end it has where it is
// laid: as many seconds on from its start as its length lasts at the song's tempo.
Slot withFileEnd(const Slot& slot, const TempoMap& tempo, double at) {
    const AudioClipPtr audio = slot.clip.audio();
    if (!audio || audio->srcEnd || audio->followsTempo || (audio->warps && !audio->warps->empty())) return slot;
    AudioClipPtr spanned = audio->copy();
    spanned->srcEnd = audio->srcStart + tempo.b2s(at + audio->length) - tempo.b2s(at);
    return {slot.track, Clip(spanned)};
}

void play(const Slot& slot, double sceneStart, double sceneBeats, const TempoMap& tempo, Budgets& budgets) {
    // Where its markers lie in its file, a clip plays from its start marker and loops from its loop start.
    const Slot marked = withFileEnd(slot, tempo, sceneStart);
    if (playLeadIn(marked, sceneStart, sceneBeats, budgets)) return;
    const double clipBeats = slot.clip.length();
    const double repeats = slot.clip.loop() && clipBeats > 0 ? std::max(1.0, std::trunc(sceneBeats / clipBeats)) : 1;
    budgets.clips.spend(repeats);
    if (slot.clip.audio() && playTurnedRound(marked, sceneStart, sceneBeats, repeats, budgets)) return;
    for (int repeat = 0; repeat < toInteger(repeats); ++repeat) {
        const double start = sceneStart + repeat * clipBeats;
        const double length = std::min(sceneBeats - repeat * clipBeats, clipBeats);
        if (const MidiClipPtr midi = slot.clip.midi()) {
            budgets.contents.spend(midi->notes.size());
            slot.track->midiClips.push_back(placed(*midi, start, length));
        } else {
            const AudioClipPtr audio = slot.clip.audio();
            budgets.contents.spend(audio->warps ? audio->warps->size() : 0);
            slot.track->audioClips.push_back(placed(*audio, start, length));
        }
    }
}

// Where a point at that beat stands, it gives way.
template <class Point>
void setAt(std::vector<Point>& points, Point point) {
    std::erase_if(points, [&](const Point& other) { return other.beat == point.beat; });
    points.push_back(point);
}

}  // namespace

bool scenesToTimeline(Project& song, double minSceneBeats) {
    if (song.hasArrangement() || song.scenes.empty()) return false;
    const auto byScene = slotsByScene(song);
    // Scenes without clips play nothing.
    if (byScene.empty()) return false;

    // Each scene's place, and the tempo and time signature it sets there, before its clips are laid by that tempo.
    std::vector<std::pair<double, double>> placed;  // start and length, in beats
    double position = 0;
    for (const auto& [scene, slots] : byScene) {
        const Scene& launched = song.scenes[scene];
        const std::string& name = launched.name;
        song.markers.push_back({position, name.empty() ? fmt::format("Scene {}", scene + 1) : name});
        // A gradual tempo would have to be redrawn around the scene's.
        if (launched.bpm && !song.tempoAutomation) setAt(song.tempo, TempoPoint{position, *launched.bpm});
        if (launched.meter) setAt(song.meter, MeterPoint{position, launched.meter->first, launched.meter->second});
        placed.emplace_back(position, sceneLength(slots, minSceneBeats));
        position += placed.back().second;
    }
    sortBy(song.markers, &Marker::beat);
    sortBy(song.tempo, &TempoPoint::beat);
    sortBy(song.meter, &MeterPoint::beat);

    const TempoMap tempo(song.tempo);
    Budgets budgets;
    auto scenePlace = placed.begin();
    for (const auto& [scene, slots] : byScene) {
        const auto [start, length] = *scenePlace++;
        for (const Slot& slot : slots) play(slot, start, length, tempo, budgets);
    }
    song.warnings.push_back(fmt::format("Session view laid out on the timeline: {}, {:g} beats",
                                        counted(std::ssize(song.scenes), "scene"), position));
    return true;
}

}  // namespace trell
