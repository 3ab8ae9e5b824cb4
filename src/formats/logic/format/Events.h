// The events inside an event sequence (qSvE) payload. Offsets count from the event's first byte. Positions inside a
// sequence are ticks + 38400, region placements ticks + 34560, at 960 ticks to the beat. An event keeps the fraction of
// its tick, in 1/65536, in bytes 2-3 beside its status.
#pragma once

#include "base/ByteReader.h"

namespace trell::Logic {

namespace Events {
inline constexpr int64_t slot = 16;  // events take one or more 16-byte slots
inline constexpr double ticksPerBeat = 960;
inline constexpr int64_t songStart = 38400;    // the stored position of tick 0
inline constexpr int64_t regionStart = 34560;  // the same for a region placement
inline constexpr uint8_t tempoStatus = 0x60, signatureStatus = 0x30, markerStatus = 0x12, keyStatus = 0x32;

inline constexpr Field<uint16_t> tickFraction{2};
inline constexpr double fractionsOfTick = 65536;

// Whether the status byte and a zero byte open an event at the offset.
inline bool startsEvent(const ByteReader& payload, int64_t at, uint8_t status) {
    return payload.has(at, 4) && payload.at<uint8_t>(at) == status && payload.at<uint8_t>(at + 1) == 0;
}
// The position of the event at `at` in ticks from the stored `origin`: the whole tick that the `position` field holds
// and the fraction beside the status.
template <Scalar T>
double ticksAt(const ByteReader& payload, int64_t at, Field<T> position, int64_t origin = songStart) {
    return static_cast<double>(payload.at(position + at)) - static_cast<double>(origin) +
           payload.at(tickFraction + at) / fractionsOfTick;
}
// The same in beats from the song's start.
template <Scalar T>
double beatAt(const ByteReader& payload, int64_t at, Field<T> position) {
    return ticksAt(payload, at, position) / ticksPerBeat;
}
}  // namespace Events

namespace TempoEvent {
inline constexpr int64_t size = 32;
inline constexpr Field<uint64_t> position{4};
inline constexpr Field<uint8_t> tempoFlag{15};
inline constexpr Field<uint32_t> tempoRaw{16};  // BPM x 10000
inline constexpr double tempoScale = 10000;
inline constexpr Field<uint32_t> timePosition{24};
}  // namespace TempoEvent

// The first event holds the signature at beat 0, and 32 bytes follow it before the next.
namespace SignatureEvent {
inline constexpr int64_t size = 48, prefixSize = 80;
inline constexpr Field<uint32_t> position{4};
inline constexpr Field<uint8_t> denominatorExp{11};
inline constexpr Field<uint8_t> numerator{12};
inline constexpr Field<uint8_t> lastFlag{15};
inline constexpr Field<uint8_t> eventSerial{24};
inline constexpr Field<uint32_t> position2{28};
}  // namespace SignatureEvent

// The song's key, after the first signature event in the signature sequence's prefix.
namespace KeyEvent {
inline constexpr int64_t size = 32, at = 48;  // in the prefix
inline constexpr Field<uint8_t> key{12};      // 7 + the key's fifths (-7 ... 7), and 16 more for a minor key
inline constexpr uint8_t cMajor = 7;
}  // namespace KeyEvent

namespace MarkerEvent {
inline constexpr int64_t size = 48;
inline constexpr Field<uint32_t> position{4};
inline constexpr Field<uint32_t> linkId{16};  // of the text record holding the name
}  // namespace MarkerEvent

namespace NoteEvent {
inline constexpr int64_t size = 32;
inline constexpr Field<uint8_t> status{0};     // 0x90 + channel
inline constexpr Field<uint32_t> position{4};  // from the region start
inline constexpr Field<uint8_t> flagsByte{7};  // bit 7 set: no note
inline constexpr Field<uint8_t> velocity{11};
inline constexpr Field<uint8_t> pitch{12};
inline constexpr Field<uint8_t> noteFlag{15};
inline constexpr Field<uint8_t> mark{23};
inline constexpr uint8_t noteMark = 0x89;
inline constexpr Field<uint32_t> length{28};  // ticks
}  // namespace NoteEvent

// A region on an arrange row, or an entry of a folder.
namespace PlacementEvent {
inline constexpr int64_t size = 80;
inline constexpr uint8_t midiRegion = 0x20, audioRegion = 0x24;
inline constexpr Field<uint8_t> status{0};
inline constexpr Field<uint32_t> position{4};     // ticks + 34560
inline constexpr Field<uint32_t> sequenceRef{8};  // the content sequence x 4
inline constexpr Field<uint32_t> placementFlags{12};
inline constexpr uint32_t muted = 1, looped = 1 << 9;
inline constexpr Field<uint32_t> objectRef{16};
inline constexpr Field<uint16_t> track{20};  // the arrange row, from 1
inline constexpr Field<uint8_t> zero{22};
inline constexpr Field<uint8_t> mark{23};
inline constexpr uint8_t placementMark = 0x89;
inline constexpr Field<uint32_t> loopEnd{28};  // ticks from the region start
inline constexpr uint32_t loopToEnd = 0x3FFFFFFF;
inline constexpr Field<uint32_t> childRef{32};  // a child sequence x 4
inline constexpr uint32_t noChild = 0xFFFFFFFF;
inline constexpr Field<uint32_t> regionNumber{40};
inline constexpr Field<uint32_t> regionRef{44};   // the audio file x 4
inline constexpr Field<uint8_t> followFlags{48};  // bit 7: follows the tempo
inline constexpr Field<uint8_t> dynamics{49};
inline constexpr Field<int8_t> velocityOffset{52};
inline constexpr Field<int8_t> transpose{53};
inline constexpr Field<uint8_t> gate{54};
inline constexpr Field<uint8_t> mark2{55};
inline constexpr uint8_t placementMark2 = 0x8A;
inline constexpr Field<uint8_t> pitchSource{56};  // bit 5: Key Signature, bit 6: Chord Track
// The last bytes of the third and fifth slots, which mark them as the entry's continuations, as `mark` and `mark2` do
// the second and fourth.
inline constexpr int64_t continuations[] = {39, 71};
inline constexpr uint8_t midiContinuation = 0x88;
}  // namespace PlacementEvent

namespace AutomationEvent {
inline constexpr int64_t size = 16;
inline constexpr Field<uint8_t> status{0};
inline constexpr Field<uint16_t> tickFraction = Events::tickFraction;
inline constexpr double fractionsOfTick = Events::fractionsOfTick;
inline constexpr Field<uint32_t> position{4};
inline constexpr Field<uint32_t> value{8};  // 8.24
inline constexpr Field<uint16_t> id{12};
inline constexpr Field<uint8_t> flags{15};
inline constexpr uint8_t rampPoint = 0x40;
inline constexpr uint8_t channelParameter = 0x50;
// The ids of the channel parameters that are the sends' levels: send 1's, and as many as a strip holds sends.
inline constexpr uint16_t firstSendLevel = 28;
inline constexpr int64_t sendsOfStrip = 12;
}  // namespace AutomationEvent

namespace CurveWord {
inline constexpr Field<uint8_t> b4{4}, b5{5};
inline constexpr Field<int8_t> amount{6};
inline constexpr Field<uint8_t> mark{7};
inline constexpr uint8_t curveMark = 0xBB;
}  // namespace CurveWord

namespace EndEvent {
inline constexpr uint8_t status = 0xF1;
inline constexpr Field<uint32_t> position{4};
inline constexpr uint32_t endMark = 0x3FFFFFFF;
}  // namespace EndEvent

namespace ChordEvent {
inline constexpr std::string_view mark{"\x67\x00\x00\x01", 4};
inline constexpr int64_t size = 10;
inline constexpr Field<uint16_t> chordMask{4};
inline constexpr Field<uint8_t> chordBass{7};
inline constexpr Field<uint8_t> chordKind{8};
inline constexpr Field<uint8_t> chordRoot{9};
}  // namespace ChordEvent

}  // namespace trell::Logic
