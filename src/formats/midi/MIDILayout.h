// The bytes of a Standard MIDI File. All numbers are big-endian.
#pragma once

#include "base/Bytes.h"

namespace trell::MIDIFile {

namespace Chunk {
inline constexpr std::string_view header = "MThd";
inline constexpr std::string_view track = "MTrk";
inline constexpr Field<uint32_t> length{4};
inline constexpr int64_t headSize = 8;
}  // namespace Chunk

namespace Header {
inline constexpr Field<uint16_t> format{8};
inline constexpr Field<uint16_t> trackCount{10};
inline constexpr Field<uint16_t> division{12};
inline constexpr uint16_t smpteFlag = 0x8000;
inline constexpr int64_t size = 14;
}  // namespace Header

// A channel message carries its channel in the low four bits.
namespace Status {
inline constexpr uint8_t noteOff = 0x80;
inline constexpr uint8_t noteOn = 0x90;
inline constexpr uint8_t keyPressure = 0xA0;
inline constexpr uint8_t controlChange = 0xB0;
inline constexpr uint8_t programChange = 0xC0;
inline constexpr uint8_t channelPressure = 0xD0;
inline constexpr uint8_t pitchBend = 0xE0;
inline constexpr uint8_t systemExclusive = 0xF0;
inline constexpr uint8_t escape = 0xF7;
inline constexpr uint8_t realtime = 0xF8;  // and above: clock, start, stop, sensing; one byte each
inline constexpr uint8_t meta = 0xFF;
}  // namespace Status

namespace Meta {
inline constexpr uint8_t text = 0x01;
inline constexpr uint8_t copyright = 0x02;
inline constexpr uint8_t trackName = 0x03;  // of the first track, the sequence's name
inline constexpr uint8_t instrumentName = 0x04;
inline constexpr uint8_t lyric = 0x05;
inline constexpr uint8_t marker = 0x06;
inline constexpr uint8_t cuePoint = 0x07;
inline constexpr uint8_t programName = 0x08;
inline constexpr uint8_t deviceName = 0x09;
inline constexpr uint8_t endOfTrack = 0x2F;
inline constexpr uint8_t tempo = 0x51;
inline constexpr uint8_t timeSignature = 0x58;
inline constexpr uint8_t keySignature = 0x59;
}  // namespace Meta

inline constexpr int pitchBendCentre = 8192;
inline constexpr double microsecondsPerMinute = 60'000'000;

}  // namespace trell::MIDIFile
