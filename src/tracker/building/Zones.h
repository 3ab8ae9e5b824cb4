// The stretches of audio that an instrument plays, and how long a note can sound on them.
#pragma once

#include "model/TempoMap.h"
#include "tracker/building/SampleFiles.h"

namespace trell::Tracker {

// It points into the song and the written samples.
struct Zone {
    const SampleInfo* sample;
    const WrittenSample* audio;  // for a slice, that of the sliced sample
    int64_t first;               // frames
    int64_t end;
};

using ZonesByInstrument = std::map<int, std::vector<Zone>>;

// For each instrument that the notes play. A sample without audio has no zone.
ZonesByInstrument zoneSamples(const Song& song, const PlayedNotes& notes, const WrittenSamples& written);

// Semitones, of the sample and its instrument together.
double tuningOf(const Instrument& instrument, const SampleInfo& sample);

// Ends the note where its samples run out or have faded, if that is before its written end.
void endNaturally(PlayedNote& note, const Instrument& instrument, const std::vector<Zone>& zones,
                  const TempoMap& tempo);

}  // namespace trell::Tracker
