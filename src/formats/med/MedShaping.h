// The instruments, sample audio and engine song of an OctaMED module.
#pragma once

#include <map>

#include "formats/med/MedFile.h"
#include "formats/med/MedNotes.h"
#include "model/Project.h"
#include "tracker/model/Record.h"
#include "tracker/model/Song.h"
#include "tracker/model/Timeline.h"

namespace trell::MEDReader {

// "midi", "sample", "multi" (one sample for several octaves), or a kind without audio.
std::string instKind(const Inst& inst);

struct Part {
    int64_t frames;
    int channels;
    Bytes pcm;  // 16-bit little-endian, interleaved
};

std::vector<Part> decodeAudio(ByteView bytes, const Inst& inst);

struct TrackSpec {
    std::string name;
    double volume;
    double pan;  // -1 to 1
};

std::vector<TrackSpec> trackSpecs(const Med& med, const std::vector<int>& sampleTracks,
                                  const std::vector<int>& midiInstruments);

using ZoneParts = std::map<std::pair<int, int>, int>;  // instrument and zone, to part

std::pair<Tracker::Song, ZoneParts> shapeSong(const Med& med, const Tracker::Timeline& timeline,
                                              const std::map<int, std::vector<Part>>& audio,
                                              const std::vector<std::string>& kinds,
                                              const std::vector<TrackSpec>& specs);

std::string instrumentName(const Med& med, int index);

// The last steps: MIDI lanes, to-dos and the extension record.
void midiLanes(const Med& med, const Tracker::NoteTracks& tracks, const std::vector<LaneEvent>& events, Counts& counts);
struct TrackMaps {
    std::map<int, int> sampleTracks;     // source track to output track
    std::map<int, int> midiInstruments;  // instrument to output track
};
void addTodos(Project& project, const Med& med, const Tracker::Song& song, const Tracker::Record& rec,
              const std::vector<std::string>& kinds, const Counts& counts, const TrackMaps& maps);
ExtValue buildExt(const Med& med, const Tracker::Timeline& timeline, const std::vector<std::string>& kinds);

}  // namespace trell::MEDReader
