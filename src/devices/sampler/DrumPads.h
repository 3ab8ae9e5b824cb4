// Drum machines in the model: a group track whose children are pads, each with its own instrument, and whose MIDI
// clips play them all. Writers of targets that hold them otherwise rework them here.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "base/Restore.h"
#include "model/Project.h"

namespace trell::DrumPads {

// A group, not a folder, with a pad among its children and notes to hand out: arrangement MIDI clips, or, when
// launcher slots count, launcher MIDI clips.
bool isDrumGroup(const Track& track, bool slots);
// A group with a pad among its children, whatever its clips.
bool isKitGroup(const Track& track);

// Why the group cannot be one Drum Rack; none when it can.
std::optional<std::string> rackProblem(const Track& group);
// Whether a sub-group holds no notes but those that the group feeds it.
bool fedNotes(const Track& group, const Track& subGroup);
// The trigger keys of the track's pads, through sub-groups.
std::set<int> padKeys(const Track& track);

// The launcher MIDI clips, by scene index.
std::map<int, MidiClipPtr> slotMidi(const Track& track);
// The clip's notes on the pad's trigger key, moved to its played key. Null when there are none.
MidiClipPtr padClip(const MidiClip& clip, const DrumPad& pad);
// `padClip` of each of the group's arrangement clips. Empty when the track is no pad.
std::vector<MidiClipPtr> padClips(const Track& group, const Track& pad);
// A copy with the notes on those keys only; null when none is.
MidiClipPtr keepKeys(const MidiClip& clip, const std::set<int>& keys);

// Clip start, length and name, note time, duration, key and velocity.
using NoteRow = std::tuple<double, double, std::string, double, double, int, int>;
std::map<NoteRow, int> noteRows(const std::vector<MidiClipPtr>& clips);

// Adds a warning for each drum machine with arrangement notes on keys that no pad has. `target` ends the sentence.
void unpaddedWarnings(Project& song, std::string_view target);

// Gives each pad its group's notes, on its own track, and takes them from the group; adds a warning for each group.
// `only` picks the groups; every drum machine without it. The song stays reworked while the result lives.
Restore split(Project& song, std::string_view target, bool slots,
              const std::function<bool(const Track&)>& only = nullptr);
// Moves each pad's notes to its sampler's root key, and tunes the sampler to sound as before.
Restore playAtRoot(Project& song);

// The kit as one sampler with a zone on each pad's trigger key, and notes on what it leaves out. Null without a pad
// that has a sampler and is not muted.
struct Kit {
    SamplerPtr sampler;
    std::vector<std::string> notes;
};
Kit kitSampler(const Track& group, const std::vector<TrackPtr>& pads);

// The group's clips, then the pads' own notes moved to their trigger keys; and how many pad notes were left out.
struct KitClips {
    std::vector<MidiClipPtr> clips;
    int64_t leftOut = 0;
};
KitClips kitClips(const Track& group, const std::vector<TrackPtr>& pads);

}  // namespace trell::DrumPads
