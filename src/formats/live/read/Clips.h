// Reading a set's clips: where they play, their notes, the part of their file they play, and the groove pool they
// play to.
#pragma once

#include "formats/live/read/Envelopes.h"
#include "formats/live/read/Samples.h"
#include "model/Project.h"
#include "model/TempoMap.h"

namespace trell::AbletonReader {

struct Frame {
    double start;  // on the timeline
    double length;
    std::vector<Segment> segments;
    bool cut = false;  // a looped clip that plays on past the most passes that are unrolled
    // Where a looped launcher clip starts, from its loop start, in the clip's units; 0 at the loop start.
    double launchStart = 0;
    // Where the loop of a looped launcher clip begins, from the start marker before it, in the clip's units: what
    // lies between them plays once. 0 where the marker lies in the loop.
    double loopStart = 0;
};

// Where a clip plays; a looped arrangement clip pass by pass.
Frame frameOf(XmlElement clip, bool inSlot);

class ClipReader {
public:
    // `tempo` is the song's, and `firstBPM` its first tempo; warnings and to-do entries go to `song`.
    ClipReader(TempoMap tempo, double firstBPM, EnvelopeReader& envelopes, SampleFinder& samples, Project& song)
        : tempo_(std::move(tempo)), firstBPM_(firstBPM), envelopes_(envelopes), samples_(samples), song_(song) {}

    // Gives the groove pool, which the clips read after it play to.
    std::vector<GroovePtr> readGrooves(XmlElement liveSet);
    void midiClip(Track& track, XmlElement clip, std::optional<int> slot, const ControllerTargets& controllers);
    void audioClip(Track& track, XmlElement clip, std::optional<int> slot);
    int mutedClips() const { return mutedClips_; }

private:
    // The groove of the pool that a clip plays to, or null.
    GroovePtr grooveOf(XmlElement clip) const;
    // The warning and the to-do entry for an audio clip whose file is not found.
    void missingAudio(const Track& track, XmlElement fileRef, const std::string& clipName);

    TempoMap tempo_;
    double firstBPM_;
    EnvelopeReader& envelopes_;
    SampleFinder& samples_;
    Project& song_;
    std::map<std::string, GroovePtr, std::less<>> grooves_;  // by their id in the pool
    int mutedClips_ = 0;
    // The notes of the clip being read, as its key tracks hold them: kept from clip to clip, so that their room is
    // made once.
    std::vector<Note> read_;
    // What unrolling looped clips makes, in the whole set.
    Budget notes_{Limits::unrolledNotes, "notes"};
    Budget pieces_{Limits::clipRepeats, "clip repeats"};
};

}  // namespace trell::AbletonReader
