/*
 * Turns a track's played notes into clips, devices and automation. shapeTrack() first settles
 * which notes remain and how they start and end, then derives strikes, arpeggios, volume changes
 * and bends from them. When the arpeggiator would break up other chords, its notes go to a sibling
 * track, remembered in arpTracks. routeArpeggioTracks() looks it up there later and copies the
 * source channel's mix, effects and lanes to it, so it must run after these are final.
 */
#include "tracker/shaping/TrackShaping.h"

#include "base/Collections.h"
#include "tracker/building/Sibling.h"
#include "tracker/shaping/Arpeggios.h"
#include "tracker/shaping/Clips.h"
#include "tracker/shaping/LevelLanes.h"
#include "tracker/shaping/Retriggers.h"

namespace trell::Tracker {
namespace {

// A note that fades in gets the velocity of its loudest moment, and starts silent.
void raiseSilentStart(PlayedNote& note) {
    // Later steps divide by the level, so it must not stay 0. Levels 0.2 and 0.8 after a silent
    // start give level 0.8 and steps 0, 0.2, 0.8. The list must not be empty, as ranges::max needs
    // an element.
    if (note.level > 0) return;
    note.level = std::ranges::max(note.levels, {}, &Step::value).value;
    note.levels.insert(note.levels.begin(), {note.start, 0});
}

TrackBend recordedBend(const Track& track, const NoteRefs& notes, Record& rec) {
    TrackBend bend(bendPoints(notes));
    if (bend.empty()) return bend;
    BendInfo info{0, 0, bend.bendRange(), bend.exceedsRange()};
    for (const PlayedNote* note : notes) {
        info.notes += !note->bends.empty();
        info.glides += std::ssize(note->glides);
    }
    rec.bendRange[track.serial()] = info.range;
    rec.bendInfo[keyOf(Case::bendInfo, track.name)] = info;
    return bend;
}

TrackPtr addArpeggioTrack(const Run& run, const Track& source) {
    run.rec.work.spend(Cost::point * (run.song.tracks.size() + run.rec.byKey.size()));
    const TrackPtr track = addSibling(run.project, source, source.name + " arp");
    run.rec.arpTracks[source.serial()] = track;
    return track;
}

}  // namespace

void shapeTrack(const Run& run, Track& track, NoteRefs notes) {
    const auto inaudible = std::erase_if(notes, [](const PlayedNote* note) { return !note->isAudible(); });
    if (inaudible > 0) run.rec.inc(keyOf(Case::inaudible, track.name), static_cast<int64_t>(inaudible));
    if (notes.empty()) return;
    for (PlayedNote* note : notes) raiseSilentStart(*note);
    // Must precede the strikes and arpeggios, which copy the notes' ends.
    endFaded(notes);

    ClipNotes clipNotes;
    for (const PlayedNote* note : notes) append(clipNotes, retrigger(*note, run.rec));
    const Arpeggios found = arpeggios(notes);
    levelsToLanes(track, notes, run.rec);
    const TrackBend bend = recordedBend(track, notes, run.rec);
    const int source = notes.front()->track;

    if (!found.spans.empty()) {
        const PluginPtr device = arpeggiator(found, track, run.rec);
        if (hasOtherChords(clipNotes, found)) {
            SharedNotes shared = shareOut(clipNotes, found);
            const TrackPtr arpeggiated = addArpeggioTrack(run, track);
            arpeggiated->channel->plugins = {device};
            // The empty bend means that these clips get no pitch lane.
            arpeggiated->midiClips = makeClips(run, source, std::move(shared.arpeggiated), TrackBend());
            run.rec.arpSplit[keyOf(Case::arpSplit, track.name)] = {arpeggiated->name, shared.cutNotes};
            clipNotes = std::move(shared.plain);
        } else {
            // In front of the other devices, so that it receives the notes before an instrument in
            // the chain does.
            track.channel->plugins.insert(track.channel->plugins.begin(), device);
            append(clipNotes, found.chordNotes);
        }
    }
    track.midiClips = makeClips(run, source, std::move(clipNotes), bend);
}

void routeArpeggioTracks(const Run& run) {
    for (const TrackPtr& source : run.project.allTracks()) {
        const TrackPtr* split = findValue(run.rec.arpTracks, source->serial());
        if (!split) continue;
        const Channel& from = *source->channel;
        Channel& to = *(*split)->channel;
        run.rec.work.spend(Cost::point * (from.plugins.size() + from.automation.size()));
        mixLike(to, from);  // the mix as it stands now that the mixer is read; the source's effects and lanes follow

        std::map<Serial, PluginPtr> copies;
        for (const PluginPtr& plugin : from.plugins) {
            if (plugin->role != PluginRole::instrument)
                to.plugins.push_back(copies[plugin->serial()] = copyDevice(*plugin));
        }
        for (const AutomationPtr& lane : from.automation) {
            // A lane without a device, such as the volume lane, is copied as it is. One that aims
            // at a device with no copy, such as the instrument, is dropped.
            const PluginPtr device = lane->target.plugin.lock();
            const PluginPtr* copy = device ? findValue(copies, device->serial()) : nullptr;
            if (device && !copy) continue;
            Automation& moved = *to.automation.emplace_back(lane->copy());
            // Without this the new lane would still point at the source's device.
            if (copy) moved.target.plugin = *copy;
        }
    }
}

}  // namespace trell::Tracker
