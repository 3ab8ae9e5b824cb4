// The records of the sequencer that the reader and the writer share: clip headers, track descriptors, lane settings
// and the controller lanes of note clips. Numbers are big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "model/Automation.h"

namespace trell::Reason {

// Times in the sequencer count ticks.
inline constexpr double ticksPerBeat = 15360;
// Tempi are stored in thousandths of a bpm.
inline constexpr double tempoScale = 1000;

// Reason plays a note stacked exactly on another of its track, at the same start with the same key, velocity and
// length, once: what says how many of a track's notes do so.
inline std::string stackedNotesPlayOnce(std::string_view track, int64_t count) {
    return "'" + std::string(track) + "': " + counted(count, "note") +
           " stacked exactly on another (same start, key, velocity and length) play" + (count == 1 ? "s" : "") +
           " once in Reason";
}

// SNIC, the head of every clip (notes, automation, audio): BC 04 04 00 00, the start and length in ticks, 13 zero
// bytes, then the colour code, whether the colour is the track's, and the palette index.
namespace ClipHeadLayout {
inline constexpr std::array<uint8_t, 5> mark{0xBC, 0x04, 0x04, 0x00, 0x00};
inline constexpr int64_t start = 5;
inline constexpr int64_t length = 9;
inline constexpr int64_t colourCode = 26;
inline constexpr int64_t ownColour = 27;
inline constexpr int64_t colourIndex = 28;
inline constexpr int64_t size = 29;
// An older head of 37 bytes carried a loop length here; songs of this form are still read.
inline constexpr int64_t loop = 29;
inline constexpr int64_t shortestRead = length + 4;  // the reader passes over a head without its start and length
}  // namespace ClipHeadLayout

// TRDC, a sequencer track: BC 05 01 00 00, the device it plays at 9, whether it is muted at 13, the colour code at 18,
// and FF FF FF FF at 20 on a track without a note lane (the transport, the master, automation tracks).
namespace TrackHeadLayout {
inline constexpr std::array<uint8_t, 5> mark{0xBC, 0x05, 0x01, 0x00, 0x00};
inline constexpr int64_t device = 9;
inline constexpr int64_t muted = 13;
inline constexpr int64_t colourCode = 18;
inline constexpr int64_t noNotes = 20;
inline constexpr int64_t size = 27;
}  // namespace TrackHeadLayout

// The parameter that the transport's lane of the tempo names.
inline constexpr int tempoParameter = 128;

// TRDC of the sequencer itself, the transport: the u32 number of sequencer tracks at 5, the song's length in ticks at
// 11, the tempo in thousandths of a bpm at 23, and the time signature's numerator and denominator at 27 and 28.
namespace TransportLayout {
inline constexpr int64_t tracks = 5;
inline constexpr int64_t ticks = 11;
inline constexpr int64_t tempo = 23;
inline constexpr int64_t numerator = 27;
inline constexpr int64_t denominator = 28;
inline constexpr int64_t size = 29;
}  // namespace TransportLayout

// SNGI, the song settings: the u32 length in milliseconds at 5, the tempo in thousandths of a bpm at 9, the length in
// ticks at 13, and the time signature's numerator and denominator at 17 and 18.
namespace SongSettingsLayout {
inline constexpr int64_t milliseconds = 5;
inline constexpr int64_t tempo = 9;
inline constexpr int64_t ticks = 13;
inline constexpr int64_t numerator = 17;
inline constexpr int64_t denominator = 18;
inline constexpr int64_t size = 19;
}  // namespace SongSettingsLayout

// SAUT, the points of an automation clip: BC 02 00 00 00 00, the i32 lowest and highest value at 6 and 10, the u32
// count of points at 14, and from 18 the points, each a variable-length delta tick, the i32 value and ten zero bytes.
namespace AutomationClipLayout {
inline constexpr std::array<uint8_t, 6> mark{0xBC, 0x02, 0x00, 0x00, 0x00, 0x00};
inline constexpr int64_t low = 6;
inline constexpr int64_t high = 10;
inline constexpr int64_t count = 14;
inline constexpr int64_t points = 18;
inline constexpr int64_t pointTail = 4 + 10;  // after the delta
}  // namespace AutomationClipLayout

// ACRC, where an audio clip plays its recording: the i32 offset into the recording in ticks at 5 (0 or less), the
// clip's gain as a fader value at 9, and its name, counted, at 13.
namespace AudioSourceLayout {
inline constexpr int64_t offset = 5;
inline constexpr int64_t gain = 9;
inline constexpr int64_t nameLength = 13;
inline constexpr int64_t name = 17;
}  // namespace AudioSourceLayout

// ARIT: the index of the recording, among its track's, that an audio clip plays.
namespace RecordingIndexLayout {
inline constexpr int64_t index = 5;
}  // namespace RecordingIndexLayout

// TRRI, one of a track's recordings: its index at 5, the sample rate at 9, the stream that holds it at 13, the
// number of channels at 17, and its name, counted, at 29.
namespace RecordingInfoLayout {
inline constexpr int64_t index = 5;
inline constexpr int64_t rate = 9;
inline constexpr int64_t stream = 13;
inline constexpr int64_t channels = 17;
inline constexpr int64_t nameLength = 29;
inline constexpr int64_t name = 33;
}  // namespace RecordingInfoLayout

// The stream of a recording: a head of 64 bytes (this mark, the u32 number of channels and the sample rate, and the
// stream's ids), 120 silent frames, then the frames, a 32-bit float for each channel.
namespace RecordingStreamLayout {
inline constexpr std::array<uint8_t, 9> mark{0x05, 0x13, 0xA9, 0x97, 0xBC, 0x01, 0x03, 0x00, 0x00};
inline constexpr int64_t head = 64;
inline constexpr int64_t silentFrames = 120;
inline constexpr int64_t sampleBytes = 4;
constexpr int64_t framesFrom(int64_t channels) { return head + sampleBytes * silentFrames * channels; }
}  // namespace RecordingStreamLayout

// TRTM, a recording's time: the sample rate at 5, whether it follows the song's tempo at 9, and its tempo in
// thousandths of a bpm at 10, or at 18 when it follows.
namespace RecordingTimeLayout {
inline constexpr int64_t rate = 5;
inline constexpr int64_t follows = 9;
inline constexpr int64_t tempo = 10;
inline constexpr int64_t followedTempo = 18;
}  // namespace RecordingTimeLayout

// LASC of an automation lane: 00, the parameter number, 00, and the i32 lowest and highest value.
namespace AutomationLaneLayout {
inline constexpr int64_t parameter = 1;
inline constexpr int64_t size = 11;
}  // namespace AutomationLaneLayout

// TFDC, a folder: BC 01 02 00 00, its name counted at 5, whether it is the root, the colour in three bytes, the u32
// number of tracks inside, and two zero bytes.
namespace FolderLayout {
inline constexpr std::array<uint8_t, 5> mark{0xBC, 0x01, 0x02, 0x00, 0x00};
inline constexpr int64_t name = 5;
inline constexpr int64_t colourFromEnd = 7;  // the colour's last byte: its palette index
inline constexpr int64_t shortestColoured = 16;
}  // namespace FolderLayout

// LASC of a note lane: 00, a flag byte, the u16 count and u16 numbers of the controllers its clips hold, then
// 01 FF FF FF FF. The flag does not mute the lane: a real lane that sets it plays in Reason's own export.
namespace NoteLaneLayout {
inline constexpr std::array<uint8_t, 5> tail{0x01, 0xFF, 0xFF, 0xFF, 0xFF};
}  // namespace NoteLaneLayout

// LANC, a lane's name: BC 03 01 00 00, the kind of lane, the u32 length of the name and the name, then whether the
// lane is muted. A muted note lane plays nothing, in the song and in Reason's export.
namespace LaneNameLayout {
inline constexpr std::array<uint8_t, 5> mark{0xBC, 0x03, 0x01, 0x00, 0x00};
inline constexpr int64_t kind = 5;
inline constexpr int64_t nameLength = 6;
inline constexpr int64_t name = 10;
}  // namespace LaneNameLayout
inline constexpr uint8_t noteLaneKind = 0x59;
// A pattern lane's clips (SPTN) say which of its patterns a pattern device (Redrum, the Drum Sequencer) plays when.
inline constexpr uint8_t patternLaneKind = 0x5A;
inline constexpr uint8_t automationLaneKind = 0x5B;

// SNTE, the notes of a clip: BC 02 00 00 00, the u32 count at 5, and from 9 the notes, each a variable-length delta
// tick, the key, the velocity, the variable-length duration and a byte that is not read; then the controller lanes.
namespace NoteListLayout {
inline constexpr std::array<uint8_t, 5> mark{0xBC, 0x02, 0x00, 0x00, 0x00};
inline constexpr int64_t count = 5;
inline constexpr int64_t notes = 9;
}  // namespace NoteListLayout

// After the notes of an SNTE leaf: a u32 count of controller lanes, each a u16 controller number, a flag byte, the i32
// lowest and highest value, a u32 count of points, and the points as automation points are stored (the delta tick,
// the i32 value and ten zero bytes).
namespace ControllerLayout {
inline constexpr int64_t number = 0;
inline constexpr int64_t flag = 2;
inline constexpr int64_t low = 3;
inline constexpr int64_t high = 7;
inline constexpr int64_t count = 11;
inline constexpr int64_t head = count + 4;
inline constexpr int64_t pointTail = 4 + 10;  // after the delta
// MIDI controllers keep their numbers. Channel pressure is 253 in real songs (Reason exports those lanes as
// pressure); the bend has a number of its own, which no real song here shows.
inline constexpr int pitchBend = 128;
inline constexpr int channelPressure = 253;
inline constexpr int olderChannelPressure = 129;  // as this converter wrote it before
// The flag byte: 01 on a lane of a MIDI controller (the sustain pedal of a real song), 00 on pressure.
inline constexpr uint8_t flagOf(int number) { return number < 128 ? 1 : 0; }
}  // namespace ControllerLayout

struct ControllerKind {
    int number;
    int64_t low;
    int64_t high;
};
// The lane of a model clip that a controller lane can hold, and its range; none for other kinds.
inline std::optional<ControllerKind> controllerKind(const AutoTarget& target) {
    if (target.kind == AutoKind::midiCC && target.controller && *target.controller >= 0 && *target.controller < 128)
        return ControllerKind{*target.controller, 0, 127};
    if (target.kind == AutoKind::pitchBend) return ControllerKind{ControllerLayout::pitchBend, -8192, 8191};
    if (target.kind == AutoKind::channelPressure) return ControllerKind{ControllerLayout::channelPressure, 0, 127};
    return std::nullopt;
}
// The model's target of a controller lane; none for a number that names no MIDI controller. A lane whose range goes
// below 0 bends the pitch, whatever its number.
inline std::optional<AutoTarget> controllerTarget(int number, int64_t low) {
    if (number == ControllerLayout::pitchBend || low < 0) return AutoTarget{.kind = AutoKind::pitchBend};
    if (number == ControllerLayout::channelPressure || number == ControllerLayout::olderChannelPressure)
        return AutoTarget{.kind = AutoKind::channelPressure};
    if (number >= 0 && number < 128) return AutoTarget{.kind = AutoKind::midiCC, .controller = number};
    return std::nullopt;
}

}  // namespace trell::Reason
