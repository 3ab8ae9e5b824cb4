/*
 * Decides which notes of a track can share one channel pan and later writes their pans to the
 * channels. The first pass numbers voices on the notes before tracks exist and leaves its decision
 * in the record's counts. The second pass reads those counts once the tracks are built, and writes
 * either one curve for each voice or one for the whole track. Pans that were written are moved
 * from the open counts to the done count; the rest stay counted as they were.
 */
#include "tracker/building/PanVoices.h"

#include "tracker/building/Tracks.h"
#include "tracker/model/NoteOrder.h"

namespace trell::Tracker {
namespace {

bool isCentred(double pan) { return std::abs(pan) <= 1e-9; }

int64_t panCount(const Record& rec, int track) {
    return rec.count(keyOf(Case::pan, track)) + rec.count(keyOf(Case::autopan, track));
}

bool isPanned(const PlayedNote* note) {
    return std::ranges::any_of(note->pans, [](Step step) { return !sameValue(step.value, 0); });
}

// While both sound.
bool samePan(const PlayedNote& a, const PlayedNote& b) {
    const double from = std::max(a.start, b.start);
    const double to = std::min(a.end, b.end);
    // Pans change only in steps, so it is enough to compare them where the overlap begins and at
    // each step inside it. Notes at beats 0 to 4 and 2 to 6 are compared from 2 to 4. The 0 is a
    // filler, as only the beat is read.
    Curve moments{{from, 0}};
    append(moments, stepsBetween(a.pans, from, to));
    append(moments, stepsBetween(b.pans, from, to));
    // The steps of both notes have to be merged into time order, in which the two cursors are
    // read.
    sortBy(moments, &Step::beat);
    CurveCursor first(a.pans);
    CurveCursor second(b.pans);
    return std::ranges::all_of(moments,
                               [&](Step at) { return sameValue(first.valueAt(at.beat), second.valueAt(at.beat)); });
}

// The voices of one instrument, which takes its notes in the order of their starts.
class VoicePlan {
public:
    // The first voice in which nothing sounds with another pan.
    int place(PlayedNote& note, Budget& work) {
        // A note conflicts only with one that overlaps it and has another pan at some moment of
        // the overlap.
        const auto conflicts = [&](const PlayedNote* member) {
            work.spend(Cost::line + member->pans.size() + note.pans.size());
            return isBefore(member->start, note.end) && !samePan(*member, note);
        };
        int voice = 0;
        for (; voice < size(); ++voice) {
            // Notes that ended by this start can be forgotten for good only because later notes
            // never start earlier.
            std::erase_if(sounding_[voice],
                          [&](const PlayedNote* member) { return !isBefore(note.start, member->end); });
            if (std::ranges::none_of(sounding_[voice], conflicts)) break;
        }
        // Every voice had a conflict, so a new one opens. Three notes that sound together with
        // pans -1, 1 and -1 get voices 0, 1 and 0.
        if (voice == size()) sounding_.emplace_back();
        sounding_[voice].push_back(&note);
        return voice;
    }

    int size() const { return static_cast<int>(sounding_.size()); }

private:
    // One list for each voice, with the notes that may still be sounding in it.
    std::vector<NoteRefs> sounding_;
};

void assignOnTrack(const SongTrack& source, int track, const NoteRefs& sorted, Record& rec) {
    const bool mixerIsCentred = isCentred(mixerPan(source));
    // With a centred mixer and no overlap, one lane on the whole track can carry all pans, which
    // `notePanLanes` takes care of. A mixer off centre makes the split worthwhile even without
    // overlaps.
    if (std::ranges::none_of(sorted, isPanned) || (mixerIsCentred && !neighboursOverlap(sorted))) return;

    std::map<int, VoicePlan> plans;  // by instrument
    std::vector<int> voices;
    for (PlayedNote* note : sorted) voices.push_back(plans[note->inst].place(*note, rec.work));
    for (const auto& [instrument, plan] : plans) {
        // Too many voices for one instrument leaves all notes of the track as they were and only
        // records the number.
        if (plan.size() > mostPanVoices) return rec.inc(keyOf(Case::panVoices, track), plan.size());
    }
    // The list cannot be empty here, because at least one note was panned. Each instrument numbers
    // its voices from 0, so the count is that of the instrument with the most.
    const int count = std::ranges::max(voices) + 1;
    // Notes overlap but agree on their pan, so the track stays whole. The record tells
    // `notePanLanes` that the overlap is no obstacle.
    if (count == 1 && plans.size() == 1 && mixerIsCentred) return rec.inc(keyOf(Case::panOne, track));
    // Voices were added in the order of the sorted notes, so the indexes match.
    for (size_t i = 0; i < sorted.size(); ++i) sorted[i]->voice = voices[i];
    rec.inc(keyOf(Case::panSplit, track), count);
}

void panDone(Record& rec, int track) {
    // The sum has to be taken before the counts it is made of are erased.
    rec.inc(keyOf(Case::panDone, track), panCount(rec, track));
    rec.counts.erase(keyOf(Case::pan, track));
    rec.counts.erase(keyOf(Case::autopan, track));
    rec.counts.erase(keyOf(Case::command, track, "0N"));
}

void panVoiceTracks(const NoteRefs& sorted, const NoteTracks& noteTracks) {
    std::map<Voice, Curve> pans;
    for (const PlayedNote* note : sorted) {
        Curve& curve = pans[{note->track, note->inst, note->voice}];
        // Each note states its pan at its start, so it does not inherit the last pan of the note
        // before it in the voice.
        curve.push_back({note->start, CurveCursor(note->pans).valueAt(note->start)});
        append(curve, stepsBetween(note->pans, note->start, note->end));
    }
    for (auto& [voice, curve] : pans) {
        Channel& channel = *noteTracks.at(voice)->channel;
        std::vector<AutoPoint> points = holdPoints(std::move(curve));
        // The first pan holds from the beginning of the project, and where it is the only one it
        // becomes the channel's fixed pan.
        points.front().time = 0;
        if (points.size() == 1) {
            channel.pan = points.front().value;
        } else {
            channel.automation.push_back(engineLane({.kind = AutoKind::pan}, std::move(points)));
        }
    }
}

// False when there is nothing to write, or the channel's pan is in use.
bool panWholeTrack(const NoteRefs& sorted, Channel& channel) {
    if (!isCentred(channel.pan) || laneOfKind(channel, AutoKind::pan)) return false;
    Curve pans;
    for (const PlayedNote* note : sorted) append(pans, note->pans);
    std::vector<AutoPoint> points = holdPoints(std::move(pans));
    // True for an empty list as well, so a track whose notes have no pan steps gets no lane.
    if (std::ranges::all_of(points, [](const AutoPoint& point) { return sameValue(point.value, 0); })) return false;
    openAtZero(points, 0);
    channel.automation.push_back(engineLane({.kind = AutoKind::pan}, std::move(points)));
    return true;
}

}  // namespace

void assignPanVoices(const Song& song, PlayedNotes& notes, Record& rec) {
    for (const auto& [track, group] : groupNotes(notes, &PlayedNote::track)) {
        const SongTrack& source = song.tracks.at(track);
        // Only sequencer tracks on which pans or autopans were counted are looked at.
        if (source.kind != SongTrack::Kind::seq || panCount(rec, track) == 0) continue;
        assignOnTrack(source, track, byStartEnd(group), rec);
    }
}

void notePanLanes(PlayedNotes& notes, Record& rec) {
    for (const auto& [track, group] : groupNotes(notes, &PlayedNote::track)) {
        const TrackPtr* model = findValue(rec.modelOf, track);
        if (!model || panCount(rec, track) == 0) continue;
        const NoteRefs sorted = byStartEnd(group);
        // The branches follow what `assignPanVoices` recorded. Overlapping notes that were neither
        // split nor found to agree get no lane, and their pans stay counted.
        if (rec.counts.contains(keyOf(Case::panSplit, track))) {
            panVoiceTracks(sorted, rec.byKey);
            panDone(rec, track);
        } else if (!neighboursOverlap(sorted) || rec.counts.contains(keyOf(Case::panOne, track))) {
            if (panWholeTrack(sorted, *(*model)->channel)) panDone(rec, track);
        }
    }
}

}  // namespace trell::Tracker
