#include "formats/logic/read/SongTiming.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/NumberText.h"
#include "base/Text.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

constexpr std::string_view panLawNames[] = {
    "0 dB", "-3 dB", "-3 dB Compensated", "-4.5 dB", "-4.5 dB Compensated", "-6 dB", "-6 dB Compensated",
};
constexpr int defaultPanLaw = 2;

// The first event sequence that starts with the status and is longer than `longerThan` bytes.
const LRecord* sequenceStartingWith(const std::vector<LRecord>& records, uint8_t status, int64_t longerThan) {
    for (const LRecord& record : records) {
        if (record.tag != Tag::events || std::ssize(record.raw) <= longerThan) continue;
        if (Events::startsEvent(ByteReader(RecordView(record).payload()), 0, status)) return &record;
    }
    return nullptr;
}

// The first closing brace that no backslash escapes.
size_t unescapedBrace(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == Text::nameEnd) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<PanLawSetting> panLawSetting(const std::vector<LRecord>& records) {
    for (const LRecord& record : records) {
        if (record.tag != Tag::song || std::ssize(record.raw) < Song::panFlags.offset + 1) continue;
        const RecordView song(record);
        return PanLawSetting{song.get(Song::panLaw), (song.get(Song::panFlags) & Song::compensatedBalancers) != 0};
    }
    return std::nullopt;
}

void panLawTodo(Project& song, const std::optional<PanLawSetting>& setting) {
    if (!setting || (setting->index == defaultPanLaw && !setting->compensatedBalancers)) return;
    const std::string name = setting->index < std::ssize(panLawNames) ? std::string(panLawNames[setting->index])
                                                                      : fmt::format("unknown ({})", setting->index);
    Todo todo;
    todo.kind = "project";
    todo.what = "Pan Law";
    todo.problem = fmt::format(
        "the project's Pan Law is {}{}; the pans were converted as Logic's default (-3 dB Compensated, stereo "
        "balancers not compensated) plays them, so panned tracks may sound at other levels",
        name, setting->compensatedBalancers ? ", with compensation on stereo balancers" : "");
    todo.action = "Compare the panned tracks' levels by ear.";
    Todo::add(song, std::move(todo));
}

namespace {

void readTempo(const std::vector<LRecord>& records, const PropertyList& meta, SongTiming& timing) {
    const LRecord* sequence = sequenceStartingWith(records, Events::tempoStatus, 56);
    if (!sequence) {
        if (const auto bpm = meta["BeatsPerMinute"].number(); bpm && usableTempo(*bpm)) timing.tempo = {{0, *bpm}};
        return;
    }
    const ByteReader payload(RecordView(*sequence).payload());
    std::vector<TempoPoint> points;
    for (int64_t at = 0; payload.has(at, TempoEvent::size); at += TempoEvent::size) {
        if (!Events::startsEvent(payload, at, Events::tempoStatus)) break;
        const uint32_t raw = payload.at(TempoEvent::tempoRaw + at);
        if (raw == 0) continue;  // no tempo at all
        const double beat = Events::beatAt(payload, at, TempoEvent::position);
        points.push_back({std::isnan(beat) || beat < 0 ? 0 : beat, raw / TempoEvent::tempoScale});
    }
    if (!points.empty()) timing.tempo = std::move(points);
}

}  // namespace

namespace {

void readSignatures(const std::vector<LRecord>& records, const PropertyList& meta, SongTiming& timing) {
    const LRecord* sequence = sequenceStartingWith(records, Events::signatureStatus, 116);
    if (!sequence) {
        const auto num = meta["SongSignatureNumerator"].integer().value_or(4);
        const auto den = meta["SongSignatureDenominator"].integer().value_or(4);
        if (num > 0 && den > 0 && num < 1000 && den < 1000) {
            timing.meter = {{0, static_cast<int>(num), static_cast<int>(den)}};
        }
        return;
    }
    const ByteReader payload(RecordView(*sequence).payload());
    const auto denominator = [](uint8_t exponent) { return exponent > 30 ? 0 : 1 << exponent; };
    // A signature that cannot be is passed over. In place of the first, the song keeps the signature it starts with.
    std::vector<MeterPoint> points;
    const auto add = [&](double beat, int num, int den) {
        if (den != 0 && num != 0) points.push_back({beat, num, den});
    };
    add(0, payload.at(SignatureEvent::numerator), denominator(payload.at(SignatureEvent::denominatorExp)));
    if (points.empty()) points = timing.meter;
    for (int64_t at = SignatureEvent::prefixSize; payload.has(at, SignatureEvent::size + Events::slot);
         at += SignatureEvent::size) {
        if (!Events::startsEvent(payload, at, Events::signatureStatus)) break;
        add(Events::beatAt(payload, at, SignatureEvent::position), payload.at(SignatureEvent::numerator + at),
            denominator(payload.at(SignatureEvent::denominatorExp + at)));
    }
    timing.meter = std::move(points);
}

// The byte of an escape \'hh at `at`.
std::optional<char> hexEscape(std::string_view rtf, size_t at) {
    if (rtf.substr(at, 2) != "\\'") return std::nullopt;
    const std::optional<Bytes> byte = fromHex(rtf.substr(at + 2, 2));
    if (!byte || byte->size() != 1) return std::nullopt;
    return static_cast<char>((*byte)[0]);
}

// The number that ends a control word such as \u or \uc at `at`; `at` moves past it and the space that may close it.
std::optional<int64_t> controlNumber(std::string_view rtf, size_t& at) {
    constexpr size_t mostDigits = 6;
    const size_t digits = at + (at < rtf.size() && rtf[at] == '-');
    size_t end = digits;
    while (end < rtf.size() && end < digits + mostDigits && rtf[end] >= '0' && rtf[end] <= '9') ++end;
    if (end == digits) return std::nullopt;
    const std::optional<int64_t> value = parseInteger(rtf.substr(at, end - at));
    at = end + (end < rtf.size() && rtf[end] == ' ');
    return value;
}

// Past the characters after a \uN that stand in for it where Unicode is not read: plain characters and \'hh escapes,
// up to `count` of them, ending early at a group or another control word.
size_t skipFallback(std::string_view rtf, size_t at, int64_t count) {
    for (int64_t skipped = 0; skipped < count && at < rtf.size(); ++skipped) {
        if (hexEscape(rtf, at)) {
            at += 4;
        } else if (rtf[at] == '\\' || rtf[at] == '{' || rtf[at] == '}') {
            break;
        } else {
            ++at;
        }
    }
    return at;
}

struct UnicodeEscape {
    char32_t code;  // a UTF-16 unit, or the character of a pair of them; 0 for none
    size_t end;     // past the escape and its fallback characters
};

// An escape \uN at `at`, N being a UTF-16 unit, negative above 32767.
std::optional<UnicodeEscape> unicodeEscape(std::string_view rtf, size_t at, int64_t fallback) {
    if (rtf.substr(at, 2) != "\\u") return std::nullopt;
    size_t end = at + 2;
    const std::optional<int64_t> value = controlNumber(rtf, end);
    if (!value) return std::nullopt;
    return UnicodeEscape{static_cast<char32_t>(*value < 0 ? *value + 65536 : *value), skipFallback(rtf, end, fallback)};
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The escape at `at` as a character: a high surrogate joined with the low one whose escape follows it, half a pair
// alone as none.
std::optional<UnicodeEscape> unicodeCharacter(std::string_view rtf, size_t at, int64_t fallback) {
    std::optional<UnicodeEscape> first = unicodeEscape(rtf, at, fallback);
    if (!first) return std::nullopt;
    if (isHighSurrogate(first->code)) {
        const std::optional<UnicodeEscape> second = unicodeEscape(rtf, first->end, fallback);
        if (!second || !isLowSurrogate(second->code)) return UnicodeEscape{0, first->end};
        return UnicodeEscape{0x10000 + ((first->code - 0xD800) << 10) + (second->code - 0xDC00), second->end};
    }
    if (isLowSurrogate(first->code)) first->code = 0;
    return first;
}

}  // namespace

std::string rtfText(std::string_view rtf) {
    std::string bytes;  // Latin-1 until the end, where it becomes UTF-8
    std::string text;
    int64_t fallback = 1;  // the characters that follow each \uN, as the last \ucN said
    for (size_t i = 0; i < rtf.size();) {
        const std::string_view rest = rtf.substr(i);
        size_t countEnd = i + 3;  // past "\\uc"
        if (rest.starts_with("\\\\") || rest.starts_with("\\{") || rest.starts_with("\\}")) {
            bytes += rest[1];
            i += 2;
        } else if (const std::optional<char> byte = hexEscape(rtf, i)) {
            bytes += *byte;
            i += 4;
        } else if (const auto count = rest.starts_with("\\uc") ? controlNumber(rtf, countEnd) : std::nullopt) {
            fallback = std::clamp<int64_t>(*count, 0, 16);
            i = countEnd;
        } else if (const std::optional<UnicodeEscape> escape = unicodeCharacter(rtf, i, fallback)) {
            text += fromLatin1(bytes);
            bytes.clear();
            if (escape->code != 0) appendUTF8(text, escape->code);
            i = escape->end;
        } else {
            bytes += rtf[i++];
        }
    }
    return text + fromLatin1(bytes);
}

namespace {

void readMarkers(const std::vector<LRecord>& records, SongTiming& timing) {
    std::map<int, std::string> names;
    for (const LRecord& record : records) {
        if (record.tag != Tag::text) continue;
        const std::string_view raw = asText(record.raw);
        const size_t start = raw.find(Text::nameStart);
        if (start == std::string_view::npos) continue;
        const size_t from = start + Text::nameStart.size();
        const size_t end = unescapedBrace(raw, from);
        if (end == std::string_view::npos) continue;
        // Spaces around a name are the name's own, as Logic shows them.
        names[RecordView(record).get(RecordHeader::linkId)] = rtfText(raw.substr(from, end - from));
    }
    const LRecord* sequence = sequenceStartingWith(records, Events::markerStatus, 39);
    if (!sequence) return;
    const ByteReader payload(RecordView(*sequence).payload());
    for (int64_t at = 0; payload.has(at, MarkerEvent::size); at += MarkerEvent::size) {
        if (!Events::startsEvent(payload, at, Events::markerStatus)) break;
        const auto name = names.find(static_cast<int>(payload.at(MarkerEvent::linkId + at)));
        timing.markers.push_back(
            {Events::beatAt(payload, at, MarkerEvent::position), name == names.end() ? "" : name->second});
    }
}

}  // namespace

SongTiming readTiming(const std::vector<LRecord>& records, const PropertyList& meta) {
    SongTiming timing;
    readTempo(records, meta, timing);
    readSignatures(records, meta, timing);
    readMarkers(records, timing);
    return timing;
}

}  // namespace trell::LogicRead
