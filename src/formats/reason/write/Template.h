// The template song that a Reason write edits: its parts, and the prototypes that written devices and tracks copy.
#pragma once

#include <array>
#include <initializer_list>
#include <map>
#include <string_view>

#include "base/ConversionError.h"
#include "formats/reason/format/Chunks.h"
#include "formats/reason/write/Seeds.h"

namespace trell::ReasonWriter {

using namespace Reason;

inline constexpr const char* templateDamaged = "Reason template is damaged";
// What a step says when the template lacks what it needs, where no step of its own is named.
ConversionError templateIsDamaged();
// The Master Section, as Reason numbers it beside the Hardware Interface (0).
inline constexpr int64_t masterDevice = 4078;
// Reason's number of a song's first mixer channel.
inline constexpr int64_t firstMixChannel = masterDevice + 1;
inline constexpr int64_t defaultInstrument = 5;
inline constexpr int64_t mixChannel = 6;
inline constexpr int64_t audioDevice = 9;
inline constexpr std::array<uint8_t, 6> noteCableHead{0xBC, 0x02, 0x01, 0x00, 0x00, 0x01};
inline constexpr std::array<uint8_t, 6> audioCableHead{0xBC, 0x02, 0x01, 0x00, 0x00, 0x00};

// Whether a device is one of the template's prototypes, which the writer copies and then removes from the song.
bool isPrototype(int64_t id);
// The device a sequencer track plays; -1 for a folder.
int64_t trackDevice(const Node& track);
// The children of a template node that must have them.
Nodes& kidsOf(const NodePtr& node);
// The node at the end of a path of tags; fails as a damaged template when one is missing.
NodePtr path(NodePtr node, std::initializer_list<std::string_view> tags);

// What the written devices and tracks copy, taken out of the template.
struct Prototypes {
    std::map<int64_t, NodePtr> templateDevices;  // by number, those that stay in the song among them
    std::vector<NodePtr> channelCables;          // from the default instrument into its mixer channel
    NodePtr planEntry;
    NodePtr noteTrack, audioTrack;
    NodePtr stilNote, stilAutomation;           // the sequencer's entries of a note and an automation track
    NodePtr laneView;                           // of a note lane, in a track's entry; none in an older template
    NodePtr clipHeader, clipSource, recording;  // of the audio track's clip
};

// The template with its prototypes taken out: what the write adds goes into its lists.
struct TemplateSong {
    // The template of the seed folder, its prototype devices, cables, plan entry and tracks out of the song.
    static TemplateSong load(const SeedFolder& seeds);

    // One of the song's devices; none when it is not there (any more).
    NodePtr device(int64_t id) const;
    // A device of the song and its cables.
    void removeDevice(int64_t id);
    void cable(ByteView head, int64_t a, int64_t socketA, int64_t b, int64_t socketB);
    // The cables into device `a` from device `b`.
    void removeCables(int64_t a, int64_t b);
    // A stereo pair: the receiving device's sockets from the sending device's.
    void stereo(int64_t to, int64_t toSocket, int64_t from, int64_t fromSocket);
    void addPlanEntry(int64_t channel);
    // The template's cables from an instrument into its mixer channel, for another pair.
    void cableChannel(int64_t channel, int64_t instrument);
    // The views' entry of a track, with a view of each of its `noteLanes`, empty lanes too.
    void stilEntry(const NodePtr& prototype, int64_t noteLanes = 0);
    // One of the template's own tracks, and its entry in the views, which list them in the same order.
    void dropTemplateTrack(const NodePtr& track);
    // A copy of the note track prototype that plays `device`; an automation track has no note lane.
    NodePtr sequencerTrack(int64_t device, int colour, bool automation) const;
    // The whole file's chunks, the body serialised into its place.
    Bytes serialize();

    Nodes top;
    Bytes bodyHead;
    Nodes bodyList;
    NodePtr song, devices, cables, plans, sequencer, trackList, stil;
    NodePtr rootFolder;  // none where the tracks are the sequencer's own list

    Prototypes prototypes;

private:
    void loadBody(const SeedFolder& seeds);
    void takePrototypeDevices();
    void takePrototypeTracks();
    void takeStilPrototypes();
};

}  // namespace trell::ReasonWriter
