// The state of one Reason write, and the steps that share it. One `Writer` lives for one write.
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
#include "formats/reason/write/NNXTPatch.h"
#include "formats/reason/write/Plan.h"
#include "formats/reason/write/ReasonWriter.h"
#include "formats/reason/write/Recordings.h"
#include "formats/reason/write/Seeds.h"
#include "formats/reason/write/SongParts.h"
#include "formats/reason/write/Streams.h"
#include "formats/reason/write/Template.h"

namespace trell::ReasonWriter {

using namespace Reason;

inline constexpr int64_t midiOutSeed = 23;
inline constexpr int64_t vst3InstrumentSeed = 24;
inline constexpr int64_t vst3EffectSeed = 26;

// The numbers of the devices a write adds, handed out in order. The template's own devices keep the numbers below
// the first.
class DeviceNumbers {
public:
    static constexpr int64_t first = 21;

    // `count` numbers in a row (an instrument and its mixer channel take two); the first of them.
    int64_t take(int64_t count = 1) {
        const int64_t taken = next_;
        next_ += count;
        return taken;
    }
    // The number the next device gets.
    int64_t next() const { return next_; }

private:
    int64_t next_ = first;
};

// One song being written: the template being edited and what the track writers share.
class Writer {
public:
    Writer(Project& song, Path output, std::optional<Path> work)
        : song_(song), output_(std::move(output)), work_(std::move(work)), seeds_(seedsFolder()) {}

    Counts write();

private:
    // The recordings an audio track's clips play.
    struct TrackRecordings {
        Nodes nodes;
        // By file, the piece's tempo and the warp tempo: a recording plays at one of each.
        std::map<std::tuple<std::string, double, double>, int64_t> indexes;
    };

    // The run: ReasonWriter.cpp.
    void writeFile();
    void report();

    // Returns and the master: Mixer.cpp.
    void loadLibrary();
    // The returns past the Master Section's FX sends, and the sends to them, are left out.
    void loseExtraReturns();
    void writeReturns();
    // The return on FX send `n`: the template's own device when that is its one effect, else its chain of inserts.
    void writeReturn(size_t n);
    void emptyReturnTodo(const Track& fx, size_t n);
    void writeMaster();
    // The master's level with its plain gain effects folded in; `folded` gets those effects.
    double masterGain(std::vector<PluginPtr>& folded) const;
    void masterTodos(const std::vector<PluginPtr>& folded, double level);
    // The master's volume lane, on the template's master track; the level the gains folded in scales it.
    void masterAutomation(double level);

    // Sequencer tracks and folders: Tracks.cpp.
    // The number of sequencer tracks written, the transport's and the master's among them; a folder takes none.
    int64_t writeTracks();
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
    int64_t leafTrack(Track& track, Nodes& list, const std::optional<std::string>& kit);
    // The sequencer track of a track's notes, played by `device`.
    // `muted` mutes the sequencer track, which plays nothing then.
    void addNoteTrack(const Track& track, int64_t device, int colour, bool muted, Nodes& list);
    int trackIndex(const Track& track, const Node& device) const;
    FolderMix mixOf(const Track& track) const;
    Nodes channelLanes(const Track& track);
    // A plug-in switched off in the source is written bypassed, or reported when its device has no switch for it.
    void bypassOrReport(const std::string& track, const Plugin& plugin, Node& device);
    // Reports for the effects of a plug-in that earlier steps listed, before this writer says its own.
    void dropTodos(const std::string& track, const Plugin& plugin);
    static void copyMix(Channel& to, const Channel& from);
    // The effects, without instruments and the note effects that players stand for. With `audioOnly`, MIDI effects
    // stay behind too.
    static void takeEffects(Channel& to, const Channel& from, bool audioOnly);

    // Instruments, players and hardware: Instruments.cpp.
    // A track played by an instrument device, with the players in front of it, into a mixer channel of its own.
    int64_t instrumentTrack(Track& track, const PluginPtr& instrument, Nodes& list);
    // The sequencer track of the instrument's notes, and one of its mixer channel's automation when it has any.
    int64_t noteTracks(const Track& track, int64_t d, int colour, Nodes& list);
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

    // Insert effects and their devices: Inserts.cpp.
    // The effects of a chain, cabled in series; on a mixer channel, between its send and return.
    std::vector<int64_t> addInserts(const Track& track, std::optional<int64_t> channel, const NodePtr& channelNode,
                                    const std::optional<std::vector<PluginPtr>>& given);
    // A rack of parallel chains: a Spider Audio splits, each chain plays, a Line Mixer sums, all in a Combinator.
    std::optional<int64_t> combinator(const Track& track, const Plugin& rack);
    // The Combinator holding the rack's devices.
    NodePtr combinatorBox(const Track& track, const Plugin& rack, const Node& seed, int64_t n,
                          const std::vector<int64_t>& held);
    // The Spider Audio into each chain, each chain into the Line Mixer, and the sum out of the Combinator.
    void cableCombinator(const Track& track, const Plugin& rack, int64_t n, int64_t m,
                         const std::vector<std::vector<int64_t>>& chains);
    std::optional<VST3Description> vst3Of(const Track& track, const Plugin& plugin);
    int64_t vst3Effect(const Track& track, const Plugin& plugin, const VST3Description& vst3);
    int64_t effectDevice(const Track& track, const Plugin& plugin, ReasonFX::DeviceChoice choice, const Node& seed);

    // The timeline, the rack and the song settings: Song.cpp.
    void startCounts();

private:
    // The song keeps one time signature, its first, and no markers.
    void loseTimeline();
    void writeRackAndSettings(int64_t sequencerTracks);
    void writeRack();
    void writePlan();
    double writeTempo();
    // The song's length in ticks, in time: at the tempo, or along the tempo's changes.
    double lengthInSeconds(double tempo) const;

    Project& song_;
    Path output_;
    std::optional<Path> work_;
    SeedFolder seeds_;
    Plan plan_;
    UniqueNames patchNames_;
    std::vector<std::string> samplerAudioNames_;
    Counts counts_;
    std::vector<std::string> lost_;

    TemplateSong doc_;  // the song being written
    std::vector<std::string> vst3Notes_;
    std::vector<TodoPtr> vst3Todos_;
    std::vector<NodePtr> inputTracks_;  // audio tracks that record a hardware input
    SongStreams streams_;
    std::map<int64_t, NodePtr> library_;
    std::pair<NodePtr, NodePtr> arp_;

    DeviceNumbers deviceNumbers_;
    std::vector<int64_t> returnDevices_;
    std::vector<std::vector<int64_t>> rackColumns_;
    std::vector<int64_t> channelPlan_;
    std::vector<Bytes> kinds_;
    std::vector<TrackPtr> groupNoteTracks_;  // made for the writing, and alive as long as it
    std::string currentPlayer_;
};

}  // namespace trell::ReasonWriter
