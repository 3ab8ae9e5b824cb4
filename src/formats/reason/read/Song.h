// The song tree of a Reason song as the reader collects it, before it becomes a Project.
#pragma once

#include <cmath>
#include <map>
#include <set>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/Text.h"
#include "formats/reason/format/Chunks.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Mixer.h"
#include "formats/reason/format/Sequencer.h"
#include "model/Project.h"

namespace trell::Reason {

inline double beatsOf(int64_t ticks) { return static_cast<double>(ticks) / ticksPerBeat; }

inline bool isMixerChannel(std::string_view kind) {
    return containsText(kind, "Main Mixer Mix Channel") || containsText(kind, "Main Mixer Disk Channel");
}
inline bool isDiskChannel(std::string_view kind) { return containsText(kind, "Main Mixer Disk Channel"); }
inline bool isMasterSection(std::string_view kind) { return containsText(kind, "Main Mixer Master Section"); }

// One rack device as read.
struct Device {
    std::string name;
    std::string kind;  // the product name
    std::map<int, int64_t> small;
    std::map<int, int64_t> big;
    std::vector<int64_t> chain;  // insert devices, of mixer channels and the master section
    std::string type;
    ByteView parm;
    ByteView patch;
    ByteView ptchParm;
    std::optional<int> colour;
    ByteView ptchDesc;
    bool automated = false;  // a lane of the sequencer moves one of its settings
};

struct Rack {
    std::map<int64_t, Device> devices;
    std::vector<int64_t> order;  // as the rack lists them

    const Device* find(int64_t id) const { return findValue(devices, id); }
};

Rack devices(const Chunks& song);
std::vector<Cable> cables(const Chunks& song);

struct NoteEvent {
    int64_t tick;  // from the start of its piece
    int key;
    int velocity;
    int64_t length;

    auto operator<=>(const NoteEvent&) const = default;
};

// A controller lane of a note clip: the sustain pedal, the mod wheel, pitch bend.
struct ControllerLane {
    int number;
    int64_t low;
    int64_t high;
    std::vector<std::pair<int64_t, int64_t>> points;  // tick from the clip start, value
};

struct NotePiece {
    int64_t start;
    int64_t length;
    std::vector<NoteEvent> notes;
    std::optional<int> colour;
    std::vector<ControllerLane> controllers;
    bool muted = false;  // on a muted lane
};

struct AutoClip {
    int64_t start;
    int64_t length;
    int64_t low;
    int64_t high;
    std::vector<std::pair<int64_t, int64_t>> points;  // tick from the clip start, value
};

struct AutoLane {
    int parameter;
    std::vector<AutoClip> clips;
};

struct AudioRecord {
    int64_t start;
    int64_t length;
    int64_t recording;
    int64_t offset;
    int64_t level;
    std::optional<int> colour;
};

struct Recording {
    int64_t rate = 0;
    int64_t stream = 0;
    int64_t channels = 0;
    std::string name;
    double tempo = 0;  // bpm; 0 when not given
    bool stretch = false;
};

struct SeqTrack {
    std::vector<std::string> path;  // of folders, outermost first
    int64_t device = -1;
    bool muted = false;  // the track, which Reason's export still plays
    std::vector<NotePiece> notes;
    std::vector<AutoLane> autos;  // automation lanes
    std::vector<AudioRecord> audio;
    std::vector<Recording> recordings;
    int64_t patternClips = 0;  // of its pattern lanes, which are not read
};

struct Sequencer {
    std::vector<SeqTrack> tracks;
    std::map<std::vector<std::string>, std::optional<int>> folderColours;
};

// Walks the sequencer's folders and tracks, and clips the budget of unrolled notes.
Sequencer collectSequencer(const Chunks& sequencer);

// The clips of a lane as their visible pieces: a later clip covers an earlier one.
struct NoteClip {
    int64_t start;
    int64_t length;
    int64_t loop;  // 0 for none
    std::optional<int> colour;
    std::vector<NoteEvent> notes;
    std::vector<ControllerLane> controllers;
    bool muted = false;
};
struct NoteList {
    std::vector<NoteEvent> notes;
    std::vector<ControllerLane> controllers;
};
// The notes, and the controller lanes after them.
NoteList noteList(ByteView leaf);
inline std::vector<NoteEvent> notesOf(ByteView leaf) { return noteList(leaf).notes; }
std::vector<NotePiece> visible(const std::vector<NoteClip>& clips, Budget& budget);

// Lane points in ticks, over the clips' visible parts, with the default value between them. Nothing lies past the
// song's end.
std::vector<std::pair<int64_t, double>> lanePoints(const std::vector<AutoClip>& clips, double fallback,
                                                   double (*transform)(double),
                                                   std::optional<int64_t> songEnd = std::nullopt);

// Clips that overlap become one, a clip reaching as far as its notes ring.
std::vector<MidiClipPtr> mergeOverlaps(std::vector<MidiClipPtr> clips);
// Notes stacked exactly on another of their clip (start, key, velocity and length) play once, as Reason plays them;
// how many were folded.
int64_t foldStacked(const std::vector<MidiClipPtr>& clips);

// A recording stream as a 32-bit float WAV file: its head and silent frames are passed over.
void streamWAV(const std::vector<ByteView>& pieces, int64_t length, int64_t rate, int64_t channels, const Path& file);

}  // namespace trell::Reason
