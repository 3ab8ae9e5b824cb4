/*
 * Rewrites the song-wide parts of a project's record list: tempo, meter, key, markers and sample
 * rate. Each setter finds the record it needs by tag and content, builds a complete new payload or
 * patches a few fields, and throws when the seed lacks that record. Ticks passed in count from the
 * song start and are shifted by Events::songStart when written, so points before tick 0 can be
 * kept. The tempo and meter setters first normalise their points so that one lies exactly at tick
 * 0. Event payloads close with the same tail bytes.
 */
#include "formats/logic/write/SongPatchers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"
#include "model/SongKey.h"

namespace trell::Logic {
namespace {

constexpr int64_t songRecordSize = 938;
constexpr double timeScale = 2000;  // a tempo event's time position counts half milliseconds
// The time position of tick 0. At 2000 units a second it is 3600 seconds, which leaves room for
// points before the song start in an unsigned field.
constexpr int64_t timeOrigin = 7200000;
// Tells marker names from other text records. markerRTFPrefix begins with it, so names written by
// one setMarkers call are recognised and replaced by the next.
constexpr std::string_view rtfMark = "{\\rtf1";
inline const Bytes textPrehdrTag = lxHex("1b1b2f2f5252");
constexpr uint32_t markerTextKind = 19;
// Counted from the start of the payload, not of the record; the bytes before it hold the text
// fields.
constexpr int64_t markerTextOffset = 98;
constexpr uint16_t emptyMarkerClass = 22;
constexpr uint32_t emptyMarkerRef = 0x40000;

// The returned reference points into the first record and holds until that record's bytes are
// resized. The size check lets callers write the song fields without checks of their own.
Bytes& songRecord(LogicProjectData& data) {
    if (data.records.empty() || data.records.front()->tag != Tag::song ||
        std::ssize(data.records.front()->raw) < songRecordSize) {
        throw ConversionError("seed ProjectData does not start with a song record", "LogicWriterCore-120");
    }
    return data.records.front()->raw;
}

uint32_t word(const Bytes& raw, int64_t offset) { return RecordView(raw).get(Field<uint32_t>{offset}); }

// Compares four bytes as one word, so the status byte must be followed by three zero bytes to
// match.
bool startsWith(const LXRecord& record, uint8_t status) {
    return std::ssize(record.raw) >= RecordHeader::size + 4 && word(record.raw, RecordHeader::size) == status;
}

// The header stays, apart from the length field, which has to match the new payload. Use this
// rather than writing to `raw` whenever the payload's size may change.
void replacePayload(LXRecord& record, const Bytes& payload) {
    record.raw.resize(RecordHeader::size);
    lxPut32(record.raw, RecordHeader::payloadLength.offset, std::ssize(payload));
    record.raw.insert(record.raw.end(), payload.begin(), payload.end());
}

int64_t roundedOrZero(double value) {
    const double rounded = roundHalfEven(value);
    // Casting NaN, infinity or a value beyond the 64-bit range to an integer is undefined, so
    // these become 0 first.
    if (!std::isfinite(rounded) || std::abs(rounded) > 9.0e18) return 0;
    return static_cast<int64_t>(rounded);
}

// Points merged by tick, the later winning, in tick order, with one at tick 0: the point in force there, which is the
// last one before it or, when every point lies after it, the first.
template <class Point, class Front>
std::vector<Point> mergedFromZero(const std::vector<Point>& points, Front front) {
    std::map<std::pair<int64_t, uint16_t>, Point> byTick;
    // The key includes the fraction, so two points in the same tick with different fractions both
    // survive.
    for (const Point& point : points) byTick.insert_or_assign(std::pair(point.tick, point.fraction), point);
    std::vector<Point> merged;
    for (auto& [tick, point] : byTick) merged.push_back(point);
    const auto after = std::ranges::find_if(merged, [](const Point& point) { return point.tick >= 0; });
    // Points at ticks -960 and 1920 gain one at 0 with the values of the first; a lone point at
    // 1920 is copied to 0. A point at tick 0 with a fraction above 0 does not count, and the new
    // one goes in front of it. With no points at all, `front` supplies the default.
    if (after == merged.end() || after->tick != 0 || after->fraction != 0) {
        Point zero = after == merged.begin() ? front(merged) : *std::prev(after);
        zero.tick = 0;
        zero.fraction = 0;
        merged.insert(after, zero);
    }
    return merged;
}

// The index of the point at tick 0.
template <class Point>
size_t zeroOf(const std::vector<Point>& merged) {
    return std::ranges::find_if(merged, [](const Point& point) { return point.tick == 0 && point.fraction == 0; }) -
           merged.begin();
}

// Ticks from the song start, with the fraction.
template <class Point>
double ticksOf(const Point& point) {
    return double(point.tick) + point.fraction / Events::fractionsOfTick;
}

}  // namespace

// The tempo, signature and marker events all hold their fraction at the same offset.
void putFraction(Bytes& event, uint16_t fraction) { lxPut16(event, Events::tickFraction.offset, fraction); }

namespace SongEvents {

const Bytes& tail() {
    static const Bytes bytes = lxHex("f1000000ffffff3f0000000000000000");
    return bytes;
}

// The marker's name follows directly. The final space ends the control word \cf2; without it, a
// name that starts with a digit would be read as part of the colour number.
const Bytes& markerRTFPrefix() {
    static const Bytes bytes =
        toBytes("{\\rtf1\\ansi\\ansicpg1252\\cocoartf2867\n"
                "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fnil\\fcharset0 HelveticaNeue;}\n"
                "{\\colortbl;\\red255\\green255\\blue255;\\red255\\green255\\blue255;}\n"
                "{\\*\\expandedcolortbl;;\\cssrgb\\c100000\\c100000\\c100000\\c67000;}\n"
                "\\pard\\tx560\\tx1120\\tx1680\\tx2240\\tx2800\\tx3360\\tx3920\\tx4480\\tx5040\\tx5600\\tx6160\\tx6720"
                "\\pardirnatural\\partightenfactor0\n"
                "\n"
                "\\f0\\fs24 \\cf2 ");
    return bytes;
}

// Stands in when the project has no marker name whose header could be copied. markerNameRecord
// overwrites the link id and the payload length.
const Bytes& markerNameHeader() {
    static const Bytes bytes = lxHex("7153785401002000000004000000ffffffffffffffff020000000200e401000000000000");
    return bytes;
}

// `position` is absolute, with Events::songStart already added, so a point before tick 0 passes as
// long as the sum is not negative. The scaled tempo and the time position must each fit 32
// unsigned bits.
Bytes tempoEvent(int64_t position, double bpm, int64_t timePosition, bool flag) {
    if (position < 0) throw ConversionError("Logic writer: negative tempo position", "LogicWriterCore-244");
    const int64_t raw = roundedOrZero(bpm * TempoEvent::tempoScale);
    if (raw < 0 || raw > UINT32_MAX || timePosition < 0 || timePosition > UINT32_MAX) {
        throw ConversionError("Logic writer: tempo out of range", "LogicWriterCore-248");
    }
    Bytes event(TempoEvent::size, 0);
    event[0] = Events::tempoStatus;
    store(event, TempoEvent::position, static_cast<uint64_t>(position));
    event[12] = 0x7F;
    store(event, TempoEvent::tempoFlag, flag ? 1 : 0);
    store(event, TempoEvent::tempoRaw, static_cast<uint32_t>(raw));
    event[22] = 0x40;
    event[23] = 0x88;
    store(event, TempoEvent::timePosition, static_cast<uint32_t>(timePosition));
    return event;
}

// The fixed bytes are those of every real project.
Bytes firstSignatureEvent(int64_t numerator, int64_t denominator) {
    Bytes event(SignatureEvent::size, 0);
    event[0] = Events::signatureStatus;
    event[SignatureEvent::denominatorExp.offset] = denominatorExponent(denominator);
    event[SignatureEvent::numerator.offset] = lxByte(numerator);
    event[16] = Events::signatureStatus;
    event[23] = 0x88;
    event[24] = 0xF6, event[25] = 0xFF;
    // Just the second position field gets the song start here, whereas setMeterMap fills both for
    // later signatures.
    lxPut32(event, SignatureEvent::position2.offset, Events::songStart);
    event[39] = 0x88;
    return event;
}

Bytes keyEvent(uint8_t key) {
    Bytes event(KeyEvent::size, 0);
    event[0] = Events::keyStatus;
    event[KeyEvent::key.offset] = key;
    event[23] = 0x88;
    return event;
}

// `linkId` ties the event to its name: the text record made by markerNameRecord has to carry the
// same one.
Bytes markerEvent(int64_t position, int64_t linkId) {
    Bytes event(MarkerEvent::size, 0);
    event[0] = Events::markerStatus;
    lxPut32(event, MarkerEvent::position.offset, position);
    lxPut32(event, MarkerEvent::linkId.offset, linkId);
    event[23] = 0x88;
    event[28] = 0x01;
    event[39] = 0x88;
    return event;
}

// Gives 0 for 1, 2 for 4 and 3 for 8. A denominator of 6 throws, because 6 & 5 is 4 and not 0.
uint8_t denominatorExponent(int64_t denominator) {
    if (denominator < 1 || (denominator & (denominator - 1)) != 0) {
        throw ConversionError(fmt::format("denominator {} not power of two", denominator), "LogicWriterCore-287");
    }
    return static_cast<uint8_t>(std::countr_zero(static_cast<uint64_t>(denominator)));
}

std::string rtfEscaped(std::string_view name) {
    std::string out;
    // The text is ASCII: every other character is a Unicode escape of its UTF-16 units, signed, each followed by the
    // one character a reader without Unicode shows instead.
    const auto escape = [&](char32_t unit) { out += fmt::format("\\u{}?", static_cast<int16_t>(unit)); };
    for (const char32_t scalar : decodeUTF8(name)) {
        // These three are RTF syntax, and an unescaped brace would open or close a group within
        // the name.
        if (scalar == '\\' || scalar == '{' || scalar == '}') {
            out += '\\';
            out += static_cast<char>(scalar);
        } else if (scalar < 0x80) {
            out += static_cast<char>(scalar);
        } else if (scalar < 0x10000) {
            escape(scalar);
        } else {
            escape(0xD800 + ((scalar - 0x10000) >> 10));
            escape(0xDC00 + ((scalar - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Builds a whole record, header included, from the first RecordHeader::size bytes of
// `headerTemplate`, which must be at least that long. The fields are filled in last, since the
// lengths are known only when the text is complete.
Bytes markerNameRecord(ByteView headerTemplate, std::string_view name, int64_t linkId) {
    Bytes block(markerTextOffset, 0);
    const Bytes& prefix = markerRTFPrefix();
    block.insert(block.end(), prefix.begin(), prefix.end());
    const Bytes text = toBytes(rtfEscaped(name));
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(static_cast<uint8_t>(Text::nameEnd));
    // Covers the leading 98 bytes, the prefix, the escaped name and the end byte. The same number
    // goes into both text lengths and the header's payload length.
    const int64_t length = std::ssize(block);
    const int64_t at = -RecordHeader::size;  // the text fields count from the record's start
    lxPut32(block, Text::textBlockLength.offset + at, length);
    lxPut32(block, Text::textOffset.offset + at, markerTextOffset);
    lxPut32(block, Text::textBlockLength2.offset + at, length);
    lxPut32(block, Text::textKind.offset + at, markerTextKind);
    std::copy(textPrehdrTag.begin(), textPrehdrTag.end(), block.begin() + (Text::prefixTag + at));
    Bytes record(headerTemplate.begin(), headerTemplate.begin() + RecordHeader::size);
    lxPut16(record, RecordHeader::linkId.offset, linkId);
    lxPut32(record, RecordHeader::payloadLength.offset, length);
    record.insert(record.end(), block.begin(), block.end());
    return record;
}

}  // namespace SongEvents

// Takes the first match. The size limit rules out event records too short to be the tempo list,
// and the caller gets an index, which is valid only while the record list keeps its order.
std::optional<size_t> findTempoEvents(const LogicProjectData& data) {
    for (size_t i = 0; i < data.records.size(); ++i) {
        const LXRecord& record = *data.records[i];
        if (record.tag == Tag::events && record.raw.size() > 56 && startsWith(record, Events::tempoStatus)) return i;
    }
    return std::nullopt;
}

std::optional<size_t> findSignatureEvents(const LogicProjectData& data) {
    for (size_t i = 0; i < data.records.size(); ++i) {
        const LXRecord& record = *data.records[i];
        if (record.tag == Tag::events && record.raw.size() > 116 && startsWith(record, Events::signatureStatus)) {
            return i;
        }
    }
    return std::nullopt;
}

// A record that begins with a marker event wins, even if empty candidates come before it.
// Otherwise the marker list may be one without events, known by its size, class and header
// reference. Two or more such candidates are ambiguous and give nothing.
std::optional<size_t> findMarkerEvents(const LogicProjectData& data) {
    std::vector<size_t> empty;
    for (size_t i = 0; i < data.records.size(); ++i) {
        const LXRecord& record = *data.records[i];
        if (record.tag != Tag::events) continue;
        if (record.raw.size() >= 40 && startsWith(record, Events::markerStatus)) return i;
        const RecordView view(record.raw);
        if (record.raw.size() == 52 && view.seqClass() == emptyMarkerClass && view.headerRef() == emptyMarkerRef) {
            empty.push_back(i);
        }
    }
    if (empty.size() == 1) return empty.front();
    return std::nullopt;
}

void setProjectSampleRate(LogicProjectData& data, int64_t rate) {
    const std::optional<uint16_t> word = lookUp(Song::sampleRateWords, rate);
    // An unknown rate throws before the song record is touched.
    if (!word) throw ConversionError(fmt::format("sample rate {} not in known table", rate), "LogicWriterCore-401");
    Bytes& song = songRecord(data);
    lxPut16(song, Song::sampleRateWordA.offset, *word);
    lxPut16(song, Song::sampleRateWordB.offset, *word);
}

void setTempoMap(LogicProjectData& data, std::vector<TickTempo> points) {
    const auto index = findTempoEvents(data);
    if (!index) throw ConversionError("tempo qSvE not found", "LogicWriterCore-255");
    // Fetched before anything is written, so a seed without a song record fails with its tempo
    // list intact. The reference survives replacePayload, which resizes a different record.
    Bytes& song = songRecord(data);
    const auto merged = mergedFromZero(points, [](const std::vector<TickTempo>& sorted) {
        return TickTempo{0, sorted.empty() ? 120.0 : sorted.front().bpm};
    });
    // Time positions count from the song start, so that a point before it comes before the origin.
    const size_t zero = zeroOf(merged);
    std::vector<double> seconds(merged.size(), 0);
    // Each step lasts as long as the earlier point's tempo makes it: four beats at 120 bpm take 60
    // / 120 * 4 = 2 seconds.
    for (size_t i = 1; i < merged.size(); ++i) {
        seconds[i] = seconds[i - 1] +
                     60 / merged[i - 1].bpm * ((ticksOf(merged[i]) - ticksOf(merged[i - 1])) / Events::ticksPerBeat);
    }
    Bytes payload;
    for (size_t i = 0; i < merged.size(); ++i) {
        // Two seconds after tick 0 the time position is 2 * 2000 + 7200000 = 7204000, and one
        // second before it 7198000. The flag is off for the first event alone.
        Bytes event =
            SongEvents::tempoEvent(merged[i].tick + Events::songStart, merged[i].bpm,
                                   roundedOrZero((seconds[i] - seconds[zero]) * timeScale) + timeOrigin, i > 0);
        putFraction(event, merged[i].fraction);
        payload.insert(payload.end(), event.begin(), event.end());
    }
    payload.insert(payload.end(), SongEvents::tail().begin(), SongEvents::tail().end());
    // The payload is complete by now, so a tempo that tempoEvent rejects leaves the old list in
    // place.
    replacePayload(*data.records[*index], payload);

    // The song record repeats the tempo in force at tick 0, which is not the first event's when
    // points lie before the song start.
    const int64_t first = roundedOrZero(merged[zero].bpm * TempoEvent::tempoScale);
    const uint32_t current = RecordView(song).get(Song::songTempo3);
    for (const Field<uint32_t> copy : {Song::songTempo1, Song::songTempo2, Song::songTempo3}) {
        // A copy that differs from songTempo3 keeps its value. songTempo3 comes last in the loop
        // and always matches, so it is always updated.
        if (RecordView(song).get(copy) == current) lxPut32(song, copy.offset, first);
    }
}

void setMeterMap(LogicProjectData& data, std::vector<TickMeter> points) {
    const auto index = findSignatureEvents(data);
    if (!index) throw ConversionError("signature qSvE not found", "LogicWriterCore-306");
    const auto merged = mergedFromZero(points, [](const std::vector<TickMeter>& sorted) {
        return sorted.empty() ? TickMeter{0, 4, 4} : TickMeter{0, sorted.front().numerator, sorted.front().denominator};
    });
    LXRecord& record = *data.records[*index];
    const int64_t start = RecordHeader::size;
    // The start of the old payload is kept for the first signature, and just its denominator,
    // numerator and last flag are set, so its position stays as the record had it. Everything
    // after the prefix is rebuilt.
    Bytes payload(record.raw.begin() + start, record.raw.begin() + start + SignatureEvent::prefixSize);
    payload[SignatureEvent::denominatorExp.offset] = SongEvents::denominatorExponent(merged.front().denominator);
    payload[SignatureEvent::numerator.offset] = lxByte(merged.front().numerator);
    payload[SignatureEvent::lastFlag.offset] = 0;  // as real projects hold it, also with one signature
    for (size_t k = 1; k < merged.size(); ++k) {
        const TickMeter& point = merged[k];
        Bytes event(SignatureEvent::size, 0);
        event[0] = Events::signatureStatus;
        putFraction(event, point.fraction);
        lxPut32(event, SignatureEvent::position.offset, point.tick + Events::songStart);
        event[SignatureEvent::denominatorExp.offset] = SongEvents::denominatorExponent(point.denominator);
        event[SignatureEvent::numerator.offset] = lxByte(point.numerator);
        // With three signatures, the flag is 0 on the second and 0x80 on the third.
        event[SignatureEvent::lastFlag.offset] = k + 1 == merged.size() ? 0x80 : 0;
        event[16] = Events::signatureStatus;
        event[23] = 0x88;
        // Later signatures get odd serials: 1 for the second, 3 for the third, 5 for the fourth.
        event[SignatureEvent::eventSerial.offset] = lxByte(2 * int64_t(k) - 1);
        lxPut32(event, SignatureEvent::position2.offset, point.tick + Events::songStart);
        event[39] = 0x88;
        payload.insert(payload.end(), event.begin(), event.end());
    }
    payload.insert(payload.end(), SongEvents::tail().begin(), SongEvents::tail().end());
    replacePayload(record, payload);
}

// Overwrites the key event inside the signature record. The new event has the same size, so the
// payload length stays right. The bounds and status checks keep it from writing over something
// that is not a key event.
void setSongKey(LogicProjectData& data, uint8_t key) {
    const auto index = findSignatureEvents(data);
    if (!index) throw ConversionError("signature qSvE not found", "LogicWriterCore-306");
    Bytes& raw = data.records[*index]->raw;
    const int64_t at = RecordHeader::size + KeyEvent::at;
    if (std::ssize(raw) < at + KeyEvent::size || raw[size_t(at)] != Events::keyStatus) {
        throw ConversionError("signature qSvE holds no key event", "LogicWriterCore-320");
    }
    const Bytes event = SongEvents::keyEvent(key);
    std::ranges::copy(event, raw.begin() + at);
}

std::optional<uint8_t> signatureKey(std::string_view key) {
    const std::optional<KeySignature> signature = keySignature(key);
    if (!signature) return std::nullopt;
    // The value moves by one for each fifth, down for negative ones, and by 16 more for minor:
    // minor with 1 fifth gives cMajor + 17. A name that keySignature does not know gives no value.
    return static_cast<uint8_t>(KeyEvent::cMajor + signature->fifths + (signature->minor ? 16 : 0));
}

// Replaces the marker events and their name records together. Markers at the same tick are all
// kept, ordered by fraction and then by name, and the stable sort leaves full ties in the order
// given. An empty list removes the old names and leaves the event record with the tail alone.
void setMarkers(LogicProjectData& data, std::vector<TickMarker> markers) {
    markers = stableSorted(std::move(markers), [](const TickMarker& a, const TickMarker& b) {
        if (a.tick != b.tick || a.fraction != b.fraction)
            return std::pair(a.tick, a.fraction) < std::pair(b.tick, b.fraction);
        return scalarLess(a.name, b.name);
    });
    const auto index = findMarkerEvents(data);
    if (!index) {
        throw ConversionError("marker qSvE not found (need a settled base with a marker track)", "LogicWriterCore-364");
    }
    Bytes payload;
    for (size_t i = 0; i < markers.size(); ++i) {
        // Link ids run 4, 8, 12 in sorted order. The names below use the same formula, and both
        // must change together or events and names come apart.
        Bytes event = SongEvents::markerEvent(markers[i].tick + Events::songStart, 4 * int64_t(i) + 4);
        putFraction(event, markers[i].fraction);
        payload.insert(payload.end(), event.begin(), event.end());
    }
    payload.insert(payload.end(), SongEvents::tail().begin(), SongEvents::tail().end());

    std::vector<size_t> old;
    std::optional<size_t> lastText;
    for (size_t i = 0; i < data.records.size(); ++i) {
        const LXRecord& record = *data.records[i];
        if (record.tag != Tag::text) continue;
        // Remembered as the place for the names in case no text record holds RTF.
        lastText = i;
        if (lxFind(record.raw, asBytes(rtfMark))) old.push_back(i);
    }
    if (old.empty() && !lastText)
        throw ConversionError("no marker metadata qSxT anchor in base", "LogicWriterCore-385");
    // An existing name's header is preferred, so that the new records carry over its other fields.
    const Bytes header = old.empty() ? SongEvents::markerNameHeader()
                                     : Bytes(data.records[old.front()]->raw.begin(),
                                             data.records[old.front()]->raw.begin() + RecordHeader::size);
    std::vector<std::shared_ptr<LXRecord>> names;
    for (size_t i = 0; i < markers.size(); ++i) {
        names.push_back(std::make_shared<LXRecord>(LXRecord{
            std::string(Tag::text), SongEvents::markerNameRecord(header, markers[i].name, 4 * int64_t(i) + 4)}));
    }
    // Must come before the record list is rebuilt, because `index` refers to the old order.
    replacePayload(*data.records[*index], payload);
    std::vector<std::shared_ptr<LXRecord>> records;
    for (size_t i = 0; i < data.records.size(); ++i) {
        const bool isOld = std::ranges::find(old, i) != old.end();
        if (!isOld) records.push_back(data.records[i]);
        // The names go in as one block where the first old name stood, or behind the last text
        // record if there was none. Records A, old, B, old thus become A, the new names, B.
        if ((!old.empty() && i == old.front()) || (old.empty() && i == *lastText)) {
            records.insert(records.end(), names.begin(), names.end());
        }
    }
    data.records = std::move(records);
    // Without markers the span in the song record keeps its former values. Otherwise it runs from
    // the song start to the last marker, which back() gives thanks to the sort above.
    if (!markers.empty()) {
        Bytes& song = songRecord(data);
        lxPut32(song, Song::markerSpanStart.offset, Events::songStart);
        lxPut32(song, Song::markerSpanEnd.offset, markers.back().tick + Events::songStart);
    }
}

}  // namespace trell::Logic
