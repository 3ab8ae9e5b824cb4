/*
 * Turns a tracker song into a project by handing one list of notes through a fixed series of
 * steps, which share their results in the run's record and project. Timing is set first; then the
 * notes are collected, settled, expanded and matched with sample files. The closing step gives the
 * notes their ends and pan voices, builds the tracks and hangs lanes, instruments and effects on
 * them. Steps that look tracks up in the record's `byKey` have to stay behind `buildTracks`, which
 * fills it.
 */
#include "tracker/Engine.h"

#include "tracker/building/MixerLanes.h"
#include "tracker/building/PanVoices.h"
#include "tracker/building/Samplers.h"
#include "tracker/building/Tracks.h"
#include "tracker/effects/EffectDevices.h"
#include "tracker/model/NoteOrder.h"
#include "tracker/report/UserNotes.h"
#include "tracker/shaping/TrackShaping.h"

namespace trell::Tracker {
namespace {

void endNotes(const Run& run, PlayedNotes& notes, const ZonesByInstrument& zones) {
    const TempoMap tempo(run.project.tempo);
    for (PlayedNote& note : notes) {
        run.rec.work.spend(zones.at(note.inst).size());
        note.stopAt(run.timeline.end);
        endNaturally(note, run.song.instruments[note.inst], zones.at(note.inst), tempo);
    }
}

void shapeTracks(const Run& run, PlayedNotes& notes) {
    std::map<Serial, NoteRefs> notesByTrack;
    for (PlayedNote& note : notes) {
        // The key includes the voice, so this finds a track only under the voice the note had when
        // the tracks were built. Notes without a track are passed over.
        const TrackPtr* track = findValue(run.rec.byKey, Voice{note.track, note.inst, note.voice});
        if (track) notesByTrack[(*track)->serial()].push_back(&note);
    }
    // Indexing the map makes an empty list for a track without notes, so such a track is shaped
    // too.
    for (const TrackPtr& track : run.project.allTracks()) shapeTrack(run, *track, notesByTrack[track->serial()]);
}

}  // namespace

void build(const Run& run, const SampleSource& samples) {
    setTiming(run);
    PlayedNotes notes = collectNotes(run.song, run.timeline, run.rec);
    notes = settleBends(run.song, std::move(notes), run.rec);
    notes = expandPhrases(run.song, run.timeline, std::move(notes), run.rec);
    // Reads the notes before the next call moves them away.
    const WrittenSamples written = writeSamples(run.song, notes, samples, run.rec);
    finish(run, std::move(notes), written);
}

void setTiming(const Run& run) {
    run.project.tempo = run.timeline.tempo;
    run.project.meter = {{0, run.song.num, run.song.den}};
    for (const Slot& slot : run.timeline.slots) {
        if (slot.section)
            run.project.markers.push_back({slot.start, slot.section->empty() ? "Section" : *slot.section});
    }
}

void finish(const Run& run, PlayedNotes notes, const WrittenSamples& written) {
    const ZonesByInstrument zones = zoneSamples(run.song, notes, written);
    endNotes(run, notes, zones);
    // Sets the voice that is part of each track's key, so it must run before `buildTracks`.
    assignPanVoices(run.song, notes, run.rec);
    run.rec.byKey = buildTracks(run, notes);
    notePanLanes(notes, run.rec);
    shapeTracks(run, notes);
    addSamplers(run.song, notes, zones, run.rec);
    mixerEnvelopes(run);
    prePanLanes(run);
    effectDevices(run);
    routeArpeggioTracks(run);
    addTodos(run);
}

}  // namespace trell::Tracker
