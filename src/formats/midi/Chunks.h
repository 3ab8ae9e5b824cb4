// The chunks of a Standard MIDI File: its header checked, and its track chunks found where their stated lengths are
// damaged, with what was repaired said.
#pragma once

#include <vector>

#include "base/ByteReader.h"
#include "model/Project.h"

namespace trell::MIDIFile {

struct TrackData {
    ByteView bytes;
    bool lengthDamaged;  // so the track ends at its end-of-track event, not at what the search found
};

// Streaming writers leave chunk lengths at 0, and damaged files state wrong ones: a length that does not end where
// another chunk or the file ends is not believed, and its chunk runs to the next track chunk. Another chunk is a track
// chunk, or four letters whose own length fits the file: a landing in a track's name is none.
struct ChunkWalk {
    std::vector<TrackData> tracks;
    int64_t damagedLengths = 0;
    bool damagedHeader = false;
};

// Refuses what is no Standard MIDI File, or one timed in SMPTE frames.
void checkHeader(const ByteReader& file);
// Chunks of other types are passed over. Every track chunk is read, also those the header does not count.
ChunkWalk trackChunks(const ByteReader& file);
// Says the lengths that were not believed, and a count of tracks that the header states otherwise.
void reportRepairs(Project& song, const ChunkWalk& walk, int64_t countedTracks);

}  // namespace trell::MIDIFile
