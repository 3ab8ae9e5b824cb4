// The stage of a Reason write that adds the song's tracks to the sequencer, with the devices that play them and the
// audio their clips play. One `TrackWriter` lives for one write.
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
#include "formats/reason/format/Leaves.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/write/DeviceNodes.h"
#include "formats/reason/write/Inserts.h"
#include "formats/reason/write/NNXTPatch.h"
#include "formats/reason/write/Plan.h"
#include "formats/reason/write/Rack.h"
#include "formats/reason/write/ReasonWriter.h"
#include "formats/reason/write/Recordings.h"
#include "formats/reason/write/Report.h"
#include "formats/reason/write/Seeds.h"
#include "formats/reason/write/SongParts.h"
#include "formats/reason/write/Streams.h"
#include "formats/reason/write/Template.h"

namespace trell::ReasonWriter {

using namespace Reason;

class TrackWriter {
public:
    // The recordings go into `file` as they are made.
    TrackWriter(Project& song, const SeedFolder& seeds, const Library& library, const Plan& plan, TemplateSong& doc,
                Report& report, Rack& rack, Effects& effects, ContainerWriter& file)
        : song_(song),
          seeds_(seeds),
          library_(library),
          plan_(plan),
          report_(report),
          doc_(doc),
          rack_(rack),
          effects_(effects),
          mixes_(plan.mixes),
          streams_(file) {}

    // The sequencer's tracks, the devices they play and the mixer channels of those; the number of sequencer tracks,
    // the transport's and the master's among them (a folder takes none).
    int64_t write();
    // The audio streams the tracks' clips play.
    SongStreams& streams() { return streams_; }

private:
    // The recordings an audio track's clips play.
    struct TrackRecordings {
        Nodes nodes;
        // By file, the piece's tempo and the warp tempo: a recording plays at one of each.
        std::map<std::tuple<std::string, double, double>, int64_t> indexes;
    };

    // Sequencer tracks and folders: Tracks.cpp.
    // The hardware input tracks, by their position among all sequencer tracks; a folder takes no number.
    void writeInputTable();
    int64_t addTrack(Track& track, Nodes& list, const std::optional<std::string>& kit = std::nullopt);
    void foldGroup(const Track& group);
    // Every mixer channel here plays to the master: a track that played through another track than its own group
    // is said to lose that routing.
    void outputTodos();
    // A Reason folder holds no notes, so a group's own notes go on a note track of their own inside it, played by
    // the default instrument.
    int64_t addGroupNotes(const Track& group, Nodes& children);
    // The folder's tracks in its place, where the sequencer holds no folders; the number of folders written (none).
    int64_t flatFolder(const Track& group, Nodes& children, Nodes& list);
    int64_t leafTrack(Track& track, Nodes& list, const std::optional<std::string>& kit);
    // The sequencer track of a track's notes, played by `device`.
    // `muted` mutes the sequencer track, which plays nothing then.
    void addNoteTrack(const Track& track, int64_t device, int colour, bool muted, Nodes& list);
    int trackIndex(const Track& track, const Node& device) const;
    FolderMix mixOf(const Track& track) const;
    Nodes channelLanes(const Track& track);
    // The effects, without instruments and the note effects that players stand for. With `audioOnly`, MIDI effects
    // stay behind too.
    static void takeEffects(Channel& to, const Channel& from, bool audioOnly);

    // Instruments, players and hardware: Instruments.cpp.
    // A track played by an instrument device, with the players in front of it, into a mixer channel of its own.
    int64_t instrumentTrack(Track& track, const PluginPtr& instrument, Nodes& list);
    // The sequencer track of instrument `d`'s notes, and one of its mixer channel `c`'s automation when it has any.
    int64_t noteTracks(const Track& track, int64_t d, int64_t c, int colour, Nodes& list);
    NodePtr instrumentDevice(const Track& track, const PluginPtr& instrument, int64_t d);
    // The arpeggiator and the Note Tool play into the instrument; a chord was written into the notes.
    std::vector<int64_t> notePlayers(Track& track, int64_t instrument);
    void writePlayer(const Track& track, const Plugin& plugin, const std::pair<NodePtr, NodePtr>& seed,
                     const StockFX::ReasonValues& values, const std::string& name, int64_t instrument,
                     std::vector<int64_t>& players);
    // Note effects of a track that gets no instrument device.
    void loseArps(const Track& track, std::string_view arpText = {});
    // A hardware instrument: a MIDI Out device plays the notes, and an audio track records what comes back.
    int64_t hardware(Track& track, const ExternalInstrument& external, Nodes& list);
    int64_t addExtReturn(const Track& track, const ExternalInstrument& external, Nodes& list);

    static constexpr std::string_view renderedArp =
        "not written: the audio track plays the notes as written, without the arpeggio (the sample instrument is "
        "rendered without it), and Reason's arpeggiator (a Dual Arpeggio) is written only in front of an instrument "
        "device (this track has none)";

    // Sample instruments and drum kits as NN-XT tracks: NNXTTracks.cpp.
    static const Plugin* samplerOf(const Track& track);
    // The pads of a drum kit that its one NN-XT patch holds.
    static std::vector<TrackPtr> kitPads(const Track& group);
    // The kit's notes on a muted NN-XT, and one patch of all its pads.
    int64_t addKit(const Track& group, const std::vector<TrackPtr>& pads, Nodes& children);
    // The kit's to-do entries: how it plays, and how to play it as an instrument.
    void kitTodos(const Track& group, const std::vector<TrackPtr>& pads, const std::string& kitName,
                  const ReasonSXT::Written& patch, const std::vector<std::string>& kitNotes);
    void padTodo(const Track& pad, const Plugin& sampler, const std::string& kit, bool audio);
    // A sampler track plays as its rendering on an audio track; its notes go to a muted NN-XT, whose patch is written
    // beside the song.
    // A sampler track's rendering mixed down into one recording, and the clip that plays it; none when it is silent.
    struct Mixed {
        AudioClipPtr clip;  // none when the rendering is silent or left out
        bool leftOut = false;
    };
    Mixed mixClip(const Track& track, const Track& rendering);
    int64_t addSampler(const Track& track, const Plugin& instrument, Nodes& list,
                       const std::optional<std::string>& kit);
    template <class AddTodo>
    void nnxtPath(const Track& track, const Plugin& instrument, Nodes& list, const AddTodo& todo);
    // A muted NN-XT that holds the notes; the level its patch gives up to the mixer channel, in dB.
    double nnxtTrack(const Track& track, const std::string& name, const SamplerPtr& sampler,
                     const std::vector<int>& velocities, double volume, double pan, FolderMix mix, Nodes& list);
    void samplerAudioWarning();

    // Audio tracks and their recordings: AudioTracks.cpp.
    // An audio track: its device is its own mixer channel, and its clips play recordings of streams in the file.
    int64_t addAudio(const Track& track, Nodes& list);
    NodePtr audioClip(const Piece& piece, int colour, TrackRecordings& recordings);
    // A clip's fades and transposition, rendered into a copy of the stretch of its file that it plays.
    void renderClipSounds(const Track& track, std::vector<Piece>& pieces);
    Path renderedFile(const AudioClip& clip) const;
    struct Rendered {
        bool made = false;
        bool pitched = false;  // one that cannot be keeps its own pitch
    };
    Rendered addRenderedStream(const AudioClip& clip, const Path& file, double from, double to);
    NodePtr recordingNode(const SongStreams::Stream& stream, int64_t index, const std::string& name, double tempo,
                          bool follows);

    Project& song_;
    const SeedFolder& seeds_;
    const Library& library_;
    const Plan& plan_;
    Report& report_;
    TemplateSong& doc_;  // the song being written
    Rack& rack_;
    Effects& effects_;

    FolderMixes mixes_;  // the plan's, and those of the tracks made for the writing
    SongStreams streams_;
    UniqueNames patchNames_;
    std::vector<std::string> samplerAudioNames_;
    std::vector<NodePtr> inputTracks_;       // audio tracks that record a hardware input
    std::vector<TrackPtr> groupNoteTracks_;  // made for the writing, and alive as long as it
};

}  // namespace trell::ReasonWriter
