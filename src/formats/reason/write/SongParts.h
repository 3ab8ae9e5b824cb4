// The pieces of a written song that do not depend on the run: note clips, folder descriptors, automation and tempo
// lanes, the fader law and the mixer channel's parameters.
#pragma once

#include <array>
#include <map>
#include <set>
#include <source_location>

#include "formats/reason/format/Chunks.h"
#include "formats/reason/format/Mixer.h"
#include "formats/reason/format/Sequencer.h"
#include "model/Project.h"

namespace trell::Reason {

inline constexpr int64_t ticksPerBar = 61440;

// Nearest, ties to even; fails for a time that does not fit.
int64_t ticksOf(double beats);
// The ticks from `start` to `end` (beats), from the tick of the one to the tick of the other, so that what meets in the
// song meets in Reason; fails where `ticksOf` does.
int64_t ticksBetween(double start, double end);
// Fails when the sum does not fit.
int64_t addTicks(int64_t a, int64_t b, std::source_location where = std::source_location::current());
Bytes vlq(int64_t value);

struct NoteRecord {
    int64_t start;
    int key;
    int velocity;
    int64_t duration;

    auto operator<=>(const NoteRecord&) const = default;
};
Bytes snte(const std::vector<NoteRecord>& notes);
// The last tick a song can hold: the reader counts a clip's notes in signed 32 bits.
inline constexpr int64_t lastTick = 0x7FFF'FFFF;
// Notes and points past the last tick read back lost, so they are left out of the song; this counts them for the
// warning that says how many.
class PastLastTick {
public:
    enum Kind { note, controllerPoint, automationPoint, tempoPoint };
    // Whether the song holds the tick; one it does not hold counts as one of `kind`.
    bool holds(int64_t tick, Kind kind);
    // Adds the warning for `owner` (a quoted track name, say), none when nothing was left out.
    void warn(std::string_view owner, std::vector<std::string>& warnings) const;

private:
    std::array<int64_t, 4> counts_{};
};

// The clips of one note lane, as the children of its "LCCT", and the controllers they hold.
struct NoteLane {
    Nodes clips;
    std::set<int> controllers;
    int64_t controllerLanes = 0;  // over its clips
    bool muted = false;
    int64_t clipCount = 0;
    int64_t noteCount = 0;  // as written, without those past the last tick
};
// The note lanes of a track's clips, none when no clip is written: clips that overlap go on lanes of their own, since
// a later clip hides an earlier one on its lane, and muted clips on muted lanes. Clip lanes other than controllers
// go to `lost`. A clip starts at its earliest note where it can; notes that still start before it go with it, and
// notes past the last tick are left out, which `warnings` says, as it says how many notes stacked exactly on another
// play once.
std::vector<NoteLane> noteLanes(const Track& track, std::vector<std::string>& lost, std::vector<std::string>& warnings,
                                int trackColour);
// A note lane's settings and name, as real songs hold them, listing the controllers of its clips.
void setNoteLane(Node& lane, std::string_view name, const NoteLane& held);
Bytes tfdc(std::string_view name, int64_t tracks, bool root, std::optional<int> colour);
// Writes a chord effect into the notes; whether it did.
bool bakeChord(Track& track);

// Automation: the lanes that the track writers carry, by kind.
struct LaneRange {
    int parameter;
    int64_t low;
    int64_t high;
};
inline constexpr std::pair<AutoKind, LaneRange> autoLanes[] = {
    {AutoKind::volume, {MixerLane::level, 0, faderTop}},
    {AutoKind::pan, {MixerLane::pan, -100, 100}},
    {AutoKind::mute, {MixerLane::mute, 0, 1}},
};
// Points past the last tick are left out and counted in `past`.
NodePtr autoLane(AutoKind kind, LaneRange range, const std::vector<AutoPoint>& points, int64_t songTicks, double factor,
                 bool groupMuted, PastLastTick& past);
// The lane and the transport's "TRSC" bytes; none when no point lies within the song.
std::optional<std::pair<NodePtr, Bytes>> tempoLane(const std::vector<TempoPoint>& points, int64_t songTicks,
                                                   PastLastTick& past);

struct FolderMix {
    double gain = 1;
    bool muted = false;
};
using FolderMixes = std::map<Serial, FolderMix>;  // by track
FolderMixes folderMix(const Project& song);
// The returns map: by return track id, its FX index.
using ReturnIndexes = std::map<Serial, int>;
void setMix(Node& channel, const Track& track, const ReturnIndexes& returns, FolderMix inherited);
void setMaster(Node& master, double level);
void setDevColor(Node& device, int index);
void setSnicColor(Bytes& clip, int trackIndex, int clipIndex);
void folderTodos(Project& song);

}  // namespace trell::Reason
