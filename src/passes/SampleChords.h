// Chords played as one sample, rewritten as MIDI chords on a track of their own next to the sample's, which stays,
// muted. Each chord sample that is converted, kept or suspected gets a to-do entry.
#pragma once

#include <map>

#include "audio/chords/ChordDetect.h"
#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::SampleChords {

// Returns the number of chord tracks made. Without a work folder no root is separated.
int apply(Project& song, const WriterHolds& target, const std::optional<Path>& work, bool bySound);

// The chord of the plug-in's sample; none when it is no chord or does not read.
std::optional<ChordDetect::Result> analyse(const Plugin& plugin);
// The file's name without its extension and a leading number: "03 Strings Cmaj.wav" gives "Strings Cmaj".
std::string stem(const Path& file);
// Whether the chord agrees with what the other tracks play at the same time.
bool fits(const ChordDetect::Result& chord, const Track& track, const Sampler& sampler,
          const std::vector<TrackPtr>& others);
// The first device of the track's chain with a sampler.
PluginPtr sampler(const Track& track);

}  // namespace trell::SampleChords
