// The sequencer's tracks as the song's tracks: their note and audio clips, instruments, channel strips and folders.
#pragma once

#include "formats/reason/read/Mixer.h"
#include "formats/reason/read/Recordings.h"

namespace trell::ReasonReader {

struct SongTracks {
    std::vector<TrackPtr> top;             // the folders and the tracks outside them
    std::map<int64_t, TrackPtr> channels;  // by the mixer channel each took
    std::set<int64_t> played;              // loop players that a track plays
    int withoutNotes = 0;                  // sequencer tracks that make no track
    int64_t unknownControllers = 0;        // controller lanes of note clips that are no MIDI controller
};

// What the tracks' instruments and channels leave out goes to the song's warnings and to-dos.
SongTracks buildTracks(const Sequencer& sequencer, const Wiring& wiring, const Returns& returns,
                       RecordingFiles& recordings, Project& song);

}  // namespace trell::ReasonReader
