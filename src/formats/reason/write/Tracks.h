// The stage of a Reason write that adds the song's tracks to the sequencer, with the devices that play them and the
// audio their clips play. Each step takes the track it writes and what it needs of the ones before, and returns the
// sequencer tracks it made; the run only says where the devices, the recordings and the reports go.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "devices/sampler/SamplerAudio.h"
#include "devices/stock/reason/ReasonFX.h"
#include "files/FileNames.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/write/DeviceNodes.h"
#include "formats/reason/write/Inserts.h"
#include "formats/reason/write/NNXTPatch.h"
#include "formats/reason/write/Plan.h"
#include "formats/reason/write/Rack.h"
#include "formats/reason/write/Recordings.h"
#include "formats/reason/write/Report.h"
#include "formats/reason/write/Seeds.h"
#include "formats/reason/write/SongParts.h"
#include "formats/reason/write/Streams.h"
#include "formats/reason/write/Template.h"

namespace trell::ReasonWriter {

using namespace Reason;

// What the track steps read, and where what they write goes.
struct TrackRun {
    const SeedFolder& seeds;
    const Library& library;
    const Plan& plan;
    Project& song;            // its warnings and to-do entries
    TemplateSong& doc;        // the devices, cables and sequencer entries of the song being written
    Report& report;           // the counts and what was left out
    Rack& rack;               // the device numbers, the rack's columns and the mixer's channels
    Effects& effects;         // the insert devices
    SongStreams& streams;     // the recordings, into the file as they are made
    UniqueNames& patchNames;  // of the NN-XT patches beside the song
};

// The sequencer tracks that writing a track made, and what the steps after the tracks take from them.
struct Sequenced {
    Nodes rows;         // the sequencer's rows, in its order; a folder holds its own
    int64_t count = 0;  // the sequencer tracks among them, a folder's own and those in it, a folder counting one
    Nodes inputs;       // the rows of audio tracks that record a hardware input
    std::vector<std::string> renderedSamplers;  // the tracks whose sample instrument plays as its rendering

    // One sequencer track.
    static Sequenced row(NodePtr row);
    // `more` after these.
    void add(Sequenced more);
};

// The sequencer's tracks, the devices they play and the mixer channels of those; the number of sequencer tracks,
// the transport's and the master's among them (a folder takes none).
int64_t writeTracks(const TrackRun& run);

// Every mixer channel here plays to the master: a track that played through another track than its own group is
// said to lose that routing. Gives the not-carried items.
std::vector<std::string> routingLosses(Project& song, const Plan& plan);
// The template's transport and master tracks, then the song's tracks.
Sequenced sequenceTracks(const TrackRun& run);
// The hardware input tracks, by their position among the sequencer tracks of `written`, the sequencer's whole list;
// a folder takes no number.
void writeInputTable(TemplateSong& doc, const Sequenced& written);
// The warning on the sample instruments that play as their rendering, and their count.
void samplerAudioWarning(const std::vector<std::string>& rendered, Project& song, Counts& counts);

// The steps of `sequenceTracks`, each on one track.
namespace TrackSteps {

// Sequencer tracks and folders: Tracks.cpp.
// What the track's folders give it.
FolderMix mixOf(const Plan& plan, const Track& track);
Sequenced addTrack(const TrackRun& run, Track& track, const std::optional<std::string>& kit = std::nullopt);
void foldGroup(const TrackRun& run, const Track& group);
// A Reason folder holds no notes, so a group's own notes go on a note track of their own inside it, played by the
// default instrument.
Sequenced addGroupNotes(const TrackRun& run, const Track& group);
// The folder's tracks in its place, where the sequencer holds no folders.
Sequenced flatFolder(const TrackRun& run, const Track& group, Sequenced children);
Sequenced leafTrack(const TrackRun& run, Track& track, FolderMix mix, const std::optional<std::string>& kit);
// The sequencer track of a track's notes, played by `device`. `muted` mutes the sequencer track, which plays nothing
// then.
NodePtr addNoteTrack(const TrackRun& run, const Track& track, int64_t device, int colour, bool muted);
int trackIndex(const Track& track, const Node& device);
Nodes channelLanes(const TrackRun& run, const Track& track, FolderMix mix);
// The effects, without instruments and the note effects that players stand for. With `audioOnly`, MIDI effects stay
// behind too.
void takeEffects(Channel& to, const Channel& from, bool audioOnly);

// Instruments, players and hardware: Instruments.cpp.
// A track played by an instrument device, with the players in front of it, into a mixer channel of its own.
Sequenced instrumentTrack(const TrackRun& run, Track& track, FolderMix mix, const PluginPtr& instrument);
// The sequencer track of instrument `d`'s notes, and one of its mixer channel `c`'s automation when it has any.
Sequenced noteTracks(const TrackRun& run, const Track& track, FolderMix mix, int64_t d, int64_t c, int colour);
NodePtr instrumentDevice(const TrackRun& run, const Track& track, const PluginPtr& instrument, int64_t d);
// The arpeggiator and the Note Tool play into the instrument; a chord was written into the notes. The players, in the
// order the notes pass them.
std::vector<int64_t> notePlayers(const TrackRun& run, Track& track, int64_t instrument);
// A player behind `previous`, the instrument or the player before; its device number.
int64_t writePlayer(const TrackRun& run, const Track& track, const Plugin& plugin,
                    const std::pair<NodePtr, NodePtr>& seed, const StockFX::ReasonValues& values,
                    const std::string& name, int64_t previous);
// Note effects of a track that gets no instrument device.
void loseArps(const TrackRun& run, const Track& track, std::string_view arpText = {});
// A hardware instrument: a MIDI Out device plays the notes, and an audio track records what comes back.
Sequenced hardware(const TrackRun& run, Track& track, FolderMix mix, const ExternalInstrument& external);
Sequenced addExtReturn(const TrackRun& run, const Track& track, FolderMix mix, const ExternalInstrument& external);

inline constexpr std::string_view renderedArp =
    "not written: the audio track plays the notes as written, without the arpeggio (the sample instrument is "
    "rendered without it), and Reason's arpeggiator (a Dual Arpeggio) is written only in front of an instrument "
    "device (this track has none)";

// Sample instruments and drum kits as NN-XT tracks: NNXTTracks.cpp.
const Plugin* samplerOf(const Track& track);
// The pads of a drum kit that its one NN-XT patch holds.
std::vector<TrackPtr> kitPads(const Track& group);
// The kit's notes on a muted NN-XT, and one patch of all its pads; nothing when the kit has no sampler.
Sequenced addKit(const TrackRun& run, const Track& group, const std::vector<TrackPtr>& pads);
// The kit's to-do entries: how it plays, and how to play it as an instrument.
void kitTodos(const TrackRun& run, const Track& group, const std::vector<TrackPtr>& pads, const std::string& kitName,
              const ReasonSXT::Written& patch, const std::vector<std::string>& kitNotes);
void padTodo(const TrackRun& run, const Track& pad, const Plugin& sampler, const std::string& kit, bool audio);
// A sampler track plays as its rendering on an audio track; its notes go to a muted NN-XT, whose patch is written
// beside the song. Nothing when the rendering is silent.
Sequenced addSampler(const TrackRun& run, const Track& track, FolderMix mix, const Plugin& instrument,
                     const std::optional<std::string>& kit);
// A sampler track's rendering mixed down into a recording for each run of its sound, and the clips that play them;
// none when it is silent.
struct Mixed {
    std::vector<AudioClipPtr> clips;  // none when the rendering is silent or left out
    bool leftOut = false;
};
Mixed mixClip(const TrackRun& run, const Track& track, const Track& rendering);
// The muted NN-XT of a rendered sampler track, and its patch beside the song; `todo` reports on the instrument.
template <class AddTodo>
Sequenced nnxtPath(const TrackRun& run, const Track& track, FolderMix mix, const Plugin& instrument,
                   const AddTodo& todo);
// A muted NN-XT that holds the notes, and the level its patch gives up to the mixer channel, in dB.
struct NNXTTrack {
    NodePtr row;
    double carry = 0;
};
NNXTTrack nnxtTrack(const TrackRun& run, const Track& track, const std::string& name, const SamplerPtr& sampler,
                    const std::vector<int>& velocities, double volume, double pan, FolderMix mix);

// Audio tracks and their recordings: AudioTracks.cpp.
// The recordings an audio track's clips play.
struct TrackRecordings {
    Nodes nodes;
    // By file, the piece's tempo and the warp tempo: a recording plays at one of each.
    std::map<std::tuple<std::string, double, double>, int64_t> indexes;
};
// An audio track: its device is its own mixer channel, and its clips play recordings of streams in the file.
struct AudioTrack {
    NodePtr sequencer;  // the sequencer's row
    NodePtr device;
};
AudioTrack addAudio(const TrackRun& run, const Track& track, FolderMix mix);
NodePtr audioClip(const TrackRun& run, const Piece& piece, int colour, TrackRecordings& recordings);
// A clip's fades and transposition, rendered into a copy of the stretch of its file that it plays.
void renderClipSounds(const TrackRun& run, const Track& track, std::vector<Piece>& pieces);
Path renderedFile(const AudioClip& clip);
struct Rendered {
    bool made = false;
    bool pitched = false;  // one that cannot be keeps its own pitch
};
Rendered addRenderedStream(const TrackRun& run, const AudioClip& clip, const Path& file, double from, double to);
NodePtr recordingNode(const TrackRun& run, const SongStreams::Stream& stream, int64_t index, const std::string& name,
                      double tempo, bool follows);

}  // namespace TrackSteps

}  // namespace trell::ReasonWriter
