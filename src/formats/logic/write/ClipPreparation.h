// What the song's clips give the region stages, prepared before the seed is touched: the project's rate, a MIDI region
// spec for each MIDI clip of the instrument tracks and a WAV file for each playing clip of the audio tracks. The
// stages that place them make the audio regions and the project end from them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Path.h"
#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/AudioRegions.h"
#include "formats/logic/write/MidiRegions.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/Seeds.h"
#include "formats/logic/write/TrackPlan.h"
#include "model/Project.h"

namespace trell::LogicWriter {

struct MidiRegions {
    std::vector<Logic::LogicMidiRegion> specs;
    std::vector<int64_t> lengths;
    std::vector<std::optional<int>> colours;
    int64_t notes = 0;
};

// Clips that start before the song start are cut at beat 0, and notes where Logic's range ends, with a warning.
MidiRegions midiRegionSpecs(Project& song, const Logic::TrackPlan& plan);

struct AudioClips {
    std::vector<Logic::LogicAudio::ClipFile> clips;
    std::vector<int64_t> ends;  // ticks
    std::vector<std::optional<int>> colours;
    std::vector<int64_t> frames;     // that each clip plays of its file
    std::set<int64_t> stereoTracks;  // from 1 in the audio list: the tracks with a clip of more than one channel
    int64_t stretched = 0;
};

// The first playing clip of each audio track decides: 44100 Hz when all of them are below 48000 Hz, else 48000 Hz.
int64_t sampleRate(const Logic::TrackPlan& plan);

// Each audio clip as a 24-bit WAV file at the project's rate, read a piece at a time. A clip that plays its source as
// it stands, at the project's rate, is a part of the whole source, which its clips share (of a source longer than
// `Limits::sharedSourceBytes` in the package, of what they play of it); any other is rendered to a file of what it
// plays, and one that follows the tempo is stretched to its length on the timeline, unless `stretch` is off.
AudioClips prepareAudio(Project& song, const Logic::TrackPlan& plan, const Path& staging, int64_t rate, bool stretch);

// The written names of the audio tracks that stay mono in Logic: mono channels none of whose files is stereo. The
// other mono tracks, and mono instrument tracks, are written stereo, and the song says so.
std::vector<std::string> monoTracks(Project& song, const Logic::TrackPlan& plan, const AudioClips& audio);

// The audio regions as written: what the region colours and the package take of them.
struct PlacedAudio {
    std::vector<std::pair<int64_t, int64_t>> regions;  // the file and the region number within it of each clip
    std::vector<std::pair<std::string, Path>> files;   // by name in the package, the file that moves there
};

// Region specs on their arrange rows, and the records of the regions.
PlacedAudio writeAudioRegions(Logic::LogicProjectData& data, const AudioClips& audio, const Logic::Seeds& seeds,
                              Logic::LogicRandom& random);

// The tick where the last region or marker ends.
int64_t projectEnd(const Project& song, const MidiRegions& regions, const AudioClips& audio);

// The lanes of playing audio clips, which Logic has no place for: warned about and counted as not carried.
void warnAudioClipLanes(Project& song);

}  // namespace trell::LogicWriter
