// Song-level patches of a seed's ProjectData: sample rate, tempo, signatures and markers. Each rewrites records that
// the seed already holds, in place.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/logic/format/ProjectData.h"

namespace trell::Logic {

// Each point stands at its tick and the fraction of a tick past it, in 1/65536, which its event keeps beside its
// status.
struct TickTempo {
    int64_t tick;
    double bpm;
    uint16_t fraction = 0;
};
struct TickMeter {
    int64_t tick;
    int64_t numerator, denominator;
    uint16_t fraction = 0;
};
struct TickMarker {
    int64_t tick;
    std::string name;
    uint16_t fraction = 0;
};
// The fraction of a tick in an event's bytes.
void putFraction(Bytes& event, uint16_t fraction);

void setProjectSampleRate(LogicProjectData& data, int64_t rate);
void setTempoMap(LogicProjectData& data, std::vector<TickTempo> points);
void setMeterMap(LogicProjectData& data, std::vector<TickMeter> points);
// Marker i's name is the text record numbered 4 + 4i, in 16 bits.
inline constexpr int64_t mostMarkers = (0xFFFF - 4) / 4 + 1;
void setMarkers(LogicProjectData& data, std::vector<TickMarker> markers);
// The key event of the signature sequence, `KeyEvent::key` as MetaData's SignatureKey holds it.
void setSongKey(LogicProjectData& data, uint8_t key);
// That value for a key named as the song names it ("D major", "F# minor"); none for another name.
std::optional<uint8_t> signatureKey(std::string_view key);

// The sequences these patch, by what their first event is; none when the seed lacks one.
std::optional<size_t> findTempoEvents(const LogicProjectData& data);
std::optional<size_t> findSignatureEvents(const LogicProjectData& data);
std::optional<size_t> findMarkerEvents(const LogicProjectData& data);

namespace SongEvents {
Bytes tempoEvent(int64_t position, double bpm, int64_t timePosition, bool flag);
Bytes markerEvent(int64_t position, int64_t linkId);
// The signature in force from the song start, which opens the signature sequence, and the key event after it.
Bytes firstSignatureEvent(int64_t numerator, int64_t denominator);
Bytes keyEvent(uint8_t key);
// A name record of a marker: the header template's first 36 bytes with the link id and the RTF text of the name.
Bytes markerNameRecord(ByteView headerTemplate, std::string_view name, int64_t linkId);
uint8_t denominatorExponent(int64_t denominator);
// The name as RTF text: backslashes and braces escaped, so that the name ends where the RTF group does, and every
// character beyond ASCII a Unicode escape.
std::string rtfEscaped(std::string_view name);
// The last event of every rewritten sequence.
const Bytes& tail();
// The marker name records' RTF text before the name.
const Bytes& markerRTFPrefix();
// The header of a marker name record, for a seed that has none.
const Bytes& markerNameHeader();
}  // namespace SongEvents

}  // namespace trell::Logic
