// Arpeggio commands as held chords that an arpeggiator device steps through.
#pragma once

#include "tracker/model/PlayedNote.h"
#include "tracker/model/Record.h"
#include "tracker/shaping/ClipNote.h"

namespace trell::Tracker {

// The time for which one note plays one arpeggio.
struct ArpeggioSpan {
    double start;
    double end;
    int intervals;
    double tick;
    int key;  // of the note
};

struct Arpeggios {
    ClipNotes chordNotes;  // those above the played notes
    std::vector<ArpeggioSpan> spans;
};

Arpeggios arpeggios(const NoteRefs& notes);

// Whether the chord is stepped through in the order it is played, and not upwards.
bool playsInOrder(int intervals);

// The device for the longest of the spans, of which there is at least one.
PluginPtr arpeggiator(const Arpeggios& found, const Track& track, Record& rec);

// Whether the notes make chords outside the spans, which an arpeggiator on their track would break up too.
bool hasOtherChords(const ClipNotes& notes, const Arpeggios& found);

struct SharedNotes {
    ClipNotes plain;
    ClipNotes arpeggiated;  // with the chord notes
    int cutNotes = 0;       // that go on after their arpeggio, and so are struck again
};

SharedNotes shareOut(const ClipNotes& notes, const Arpeggios& found);

}  // namespace trell::Tracker
