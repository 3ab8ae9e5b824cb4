// The element names of a Live set's structure: tracks, chains, racks and the device classes that are told apart.
#pragma once

#include <string_view>
#include <utility>

#include "base/Collections.h"
#include "model/Track.h"

namespace trell::LiveFormat {

// The main track was called the master track before Live 12, and its chain the master chain.
inline constexpr std::string_view mainTrackNames[] = {"MainTrack", "MasterTrack"};
inline constexpr std::string_view chainNames[] = {"DeviceChain", "MasterChain"};

inline constexpr std::pair<std::string_view, TrackKind> trackElements[] = {
    {"MidiTrack", TrackKind::instrument},
    {"AudioTrack", TrackKind::audio},
    {"GroupTrack", TrackKind::group},
    {"ReturnTrack", TrackKind::returnTrack},
};
inline constexpr std::string_view midiTrack = "MidiTrack";

// A track's chain holds its mixer, its devices at "DeviceChain/Devices" and its main sequencer.
inline constexpr std::string_view devicesPath = "DeviceChain/Devices";

// Launcher slots and arrangement clips, below the main sequencer.
inline constexpr std::string_view clipSlotsPath = "ClipSlotList/ClipSlot";
inline constexpr std::string_view slotMidiClipPath = "ClipSlot/Value/MidiClip";
inline constexpr std::string_view slotAudioClipPath = "ClipSlot/Value/AudioClip";
inline constexpr std::string_view arrangementMidiClipsPath = "ClipTimeable/ArrangerAutomation/Events/MidiClip";
inline constexpr std::string_view arrangementAudioClipsPath = "Sample/ArrangerAutomation/Events/AudioClip";

// Clips of the takes a track keeps apart from its arrangement, one lane a take.
inline constexpr std::string_view takeLanesPath = "TakeLanes/TakeLanes/TakeLane";
inline constexpr std::string_view takeClipsPath = "ClipAutomation/Events";

// Where a track's audio goes, at "AudioOutputRouting/Target" in its chain: another track's input is the prefix, the
// track's id and the input; no output of its own plays through the sends only.
inline constexpr std::string_view trackOutputPrefix = "AudioOut/Track.";
inline constexpr std::string_view trackInput = "/TrackIn";
inline constexpr std::string_view sendsOnlyOutput = "AudioOut/None";
// A Drum Rack's chain routed nowhere else plays into the rack.
inline constexpr std::string_view chainIntoRack = "AudioOut/None";

// Where a track's MIDI comes from, at "MidiInputRouting/Target" in its chain: another track's is the prefix, the
// track's id and where on it, before or after its MIDI effects.
inline constexpr std::string_view midiInputPrefix = "MidiIn/Track.";
inline constexpr std::string_view midiBeforeEffects = "/PreFxOut";
inline constexpr std::string_view midiAfterEffects = "/PostFxOut";

// A warped clip's mode, by Live's number; 5 is a REX file's own.
inline constexpr std::pair<int, WarpMode> warpModes[] = {
    {0, WarpMode::beats},   {1, WarpMode::tones},   {2, WarpMode::texture},
    {3, WarpMode::repitch}, {4, WarpMode::complex}, {6, WarpMode::complexPro},
};

// A track's monitoring, by Live's number at "MainSequencer/MonitoringEnum" in its chain.
inline constexpr std::pair<int, Monitoring> monitoringModes[] = {
    {0, Monitoring::in},
    {1, Monitoring::automatic},
    {2, Monitoring::off},
};

// Seconds, either way: well past the second that Live's track delay reaches, so that only a damaged value is refused.
inline constexpr double longestTrackDelay = 10;

// Where sets before Live 10 keep a parameter's events, as a child of the parameter; the arrangement's clips lie in
// one as well.
inline constexpr std::string_view arrangerAutomation = "ArrangerAutomation";

// Envelopes of a track, and of a clip.
inline constexpr std::string_view trackEnvelopesPath = "AutomationEnvelopes/Envelopes/AutomationEnvelope";
inline constexpr std::string_view clipEnvelopesPath = "Envelopes/Envelopes/ClipEnvelope";
inline constexpr std::string_view pointeePath = "EnvelopeTarget/PointeeId";

// Racks whose chains are plain device lists. A Drum Rack and a MIDI Effect Rack are not among them.
struct Rack {
    std::string_view branch;
    std::string_view chain;
    std::string_view displayName;
};
inline constexpr std::pair<std::string_view, Rack> racks[] = {
    {"AudioEffectGroupDevice", {"AudioEffectBranch", "AudioToAudioDeviceChain", "Audio Effect Rack"}},
    {"InstrumentGroupDevice", {"InstrumentBranch", "MidiToAudioDeviceChain", "Instrument Rack"}},
};
inline constexpr std::string_view audioEffectRack = "AudioEffectGroupDevice";

// A Drum Rack, and the chains of its pads.
inline constexpr std::string_view drumRack = "DrumGroupDevice";
inline constexpr std::string_view drumBranch = "DrumBranch";
inline constexpr std::string_view drumChainDevicesPath = "DeviceChain/MidiToAudioDeviceChain/Devices";

inline constexpr std::string_view simpler = "OriginalSimpler";
inline constexpr std::string_view simplerPartsPath = "Player/MultiSampleMap/SampleParts/MultiSamplePart";
inline constexpr std::string_view eqEight = "Eq8";
inline constexpr std::string_view eqThree = "FilterEQ3";
inline constexpr std::string_view externalInstrument = "ProxyInstrumentDevice";
inline constexpr std::string_view pluginDevices[] = {"PluginDevice", "AuPluginDevice"};

inline constexpr std::string_view nativeInstruments[] = {
    "OriginalSimpler",
    "MultiSampler",
    "InstrumentGroupDevice",
    "DrumGroupDevice",
    "UltraAnalog",
    "Operator",
    "InstrumentVector",
    "LoungeLizard",
    "StringStudio",
    "Collision",
    "InstrumentImpulse",
    "Drift",
    "Meld",
    "Tension",
    "Electric",
};
inline constexpr std::string_view nativeMidiFX[] = {
    "MidiArpeggiator", "MidiChord", "MidiNoteLength", "MidiPitcher",
    "MidiRandom",      "MidiScale", "MidiVelocity",   "MidiEffectGroupDevice",
};
constexpr bool isNativeMidiFX(std::string_view deviceClass) { return contains(nativeMidiFX, deviceClass); }

}  // namespace trell::LiveFormat
