// Sampler tracks and drum pads as audio clips, for targets that cannot host the sampler: every note is rendered into
// a WAV file in the work folder, and a new audio track plays them where the notes were.
#pragma once

#include <map>

#include "base/Limits.h"
#include "devices/sampler/SamplerVoice.h"

namespace trell::SamplerAudio {

// What one call made. The song itself is not changed.
struct Rendered {
    // By the serial of the track each stands for. The caller places them.
    std::map<Serial, TrackPtr> tracks;
    // What the user should know of the rendering as such.
    std::vector<std::string> summary;
    // What could not be rendered or written.
    std::vector<std::string> failures;
};

// The simplifications of each rendered track, by its serial.
using RoughNotes = std::map<Serial, Notes>;

// All the files of one call together hold at most `budget` samples (all channels): what would pass it is left out, and
// said, before it is rendered.
Rendered plan(const Project& song, const TempoMap& tempo, const Path& work, RoughNotes* roughOf = nullptr,
              int64_t budget = Limits::samplerAudioSamples);

// The launcher MIDI clips that a track plays, by scene: a pad's share of its group's, then its own.
std::map<int, MidiClipPtr> slotClips(const Track* group, const Track& track);
// The lane with every value moved by the offset, within -1 to 1. The lane itself for an offset of 0.
AutomationPtr panLane(const AutomationPtr& lane, double offset);
// The kinds of lane that the audio track takes over: volume, pan, mute and sends.
const std::set<AutoKind>& laneKinds();

}  // namespace trell::SamplerAudio
