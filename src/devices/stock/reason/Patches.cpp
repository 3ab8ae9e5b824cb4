/*
 * Reads and rewrites the numeric settings of a device in either encoding. The XML side finds
 * properties by regular expression and edits text. On the binary side echoEntries walks the list
 * and checks its bounds, and both echoValues and setEchoValues rely on the offsets it returns. The
 * two setters work on a copy and return it, and the 80-bit helpers convert the type 2 values.
 */
#include "devices/stock/reason/Patches.h"

#include <cmath>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "fmt/format.h"
#include "platform/Regex.h"

namespace trell::ReasonFX {

namespace {

constexpr std::string_view entriesMarker = "JKDPPrpV";

const Regex& propertyPattern() {
    static const Regex pattern(R"re(<Value property="([^"]+)"\s+type="number"\s*>\s*([^<\s]+)\s*</Value>)re");
    return pattern;
}

int64_t valueSize(int type) {
    constexpr std::array<int64_t, 4> sizes{4, 10, 1, 2};
    return type >= 1 && type <= 4 ? sizes[type - 1] : 0;
}

}  // namespace

double round9(double value) { return roundHalfEven(value * 1e9) / 1e9; }

ReasonProperties xmlValues(ByteView patch) {
    ReasonProperties values;
    const std::string text = repairUTF8(asText(patch));
    for (const Regex::Match& match : propertyPattern().searchAll(text)) {
        if (const std::optional<double> number = parseDouble(match.groups[2])) values[match.groups[1]] = *number;
    }
    return values;
}

Bytes setXMLValues(ByteView patch, const XMLValues& values) {
    std::string text = repairUTF8(asText(patch));
    for (const auto& [name, value] : values) {
        const Regex pattern(R"re((<Value property=")re" + Regex::escaped(name) +
                            R"re("\s+type="number"\s*>\s*)([^<\s]+)(\s*</Value>))re");
        // The search runs on the text as changed so far, so an earlier number that grew or shrank
        // can't shift this position.
        const std::optional<Regex::Match> match = pattern.search(text);
        if (!match) throw ConversionError("Reason device: no property " + name, "ReasonFX-122");
        const size_t numberAt = match->begin + match->groups[1].size();
        // The comparison with 0 also catches negative zero, which would print as -0.
        text.replace(numberAt, match->groups[2].size(), fmt::format("{:.9g}", value == 0 ? 0.0 : value));
    }
    return toBytes(text);
}

// Counted from the marker's start, the length is at 8 and covers what follows from 12, the entry
// count is at 17 and the entries begin at 21. An entry is one skipped byte, a four-byte name
// length, the name, a type byte and the value: a three-byte name with a type 4 value takes 6 + 3 +
// 2 = 11 bytes.
std::vector<NamedEntry> echoEntries(ByteView bytes) {
    std::vector<NamedEntry> entries;
    const ByteReader in(bytes, std::endian::big);
    const std::optional<int64_t> marker = in.find(entriesMarker);
    if (!marker || *marker + 21 > in.size()) return entries;
    const int64_t declared = *in.tryAt<uint32_t>(*marker + 8);
    const int64_t end = std::min(*marker + 12 + declared, in.size());
    const int64_t count = *in.tryAt<uint32_t>(*marker + 17);
    for (int64_t p = *marker + 21; std::ssize(entries) < count;) {
        if (p + 5 > end) break;
        const int64_t nameLength = in.at<uint32_t>(p + 1);
        // Leaves room for the type byte after the name.
        if (nameLength > end - p - 6) break;
        const int type = in.at<uint8_t>(p + 5 + nameLength);
        const int64_t size = valueSize(type);
        // An unknown type hides where the next entry starts, so the walk ends and keeps what it
        // has.
        if (size == 0 || p + 6 + nameLength + size > end) break;
        entries.push_back({fromLatin1(in.textAt(p + 5, nameLength)), type, p + 6 + nameLength, size});
        p += 6 + nameLength + size;
    }
    return entries;
}

ReasonProperties echoValues(ByteView bytes) {
    ReasonProperties values;
    const ByteReader in(bytes, std::endian::big);
    for (const NamedEntry& entry : echoEntries(bytes)) {
        double value = 0;
        switch (entry.type) {
            case 1: value = in.at<int32_t>(entry.offset); break;
            case 2: value = ext80Value(in.bytesAt(entry.offset, 10)); break;
            case 3: value = in.at<uint8_t>(entry.offset); break;
            default: value = in.at<int16_t>(entry.offset); break;
        }
        values[entry.name] = value;
    }
    return values;
}

// A listed name that no entry carries is no error here; the caller can tell by its absence from
// `written`. Entries that share a name all get the value.
Bytes setEchoValues(ByteView bytes, const NamedValues& values, std::set<std::string>& written) {
    Bytes changed = toBytes(bytes);
    for (const NamedEntry& entry : echoEntries(bytes)) {
        const auto pair = std::ranges::find(values, entry.name, &NamedValues::value_type::first);
        if (pair == values.end()) continue;
        const int64_t value = pair->second;
        ByteWriter encoded(std::endian::big);
        switch (entry.type) {
            case 1: encoded.put<int32_t>(narrow<int32_t>(value, "a Reason device value")); break;
            case 2: encoded.putBytes(ext80Int(value)); break;
            case 3: encoded.put<uint8_t>(static_cast<uint8_t>(value & 0xFF)); break;
            default: encoded.put<int16_t>(narrow<int16_t>(value, "a Reason device value")); break;
        }
        storeBytes(changed, entry.offset, encoded.bytes());
        written.insert(entry.name);
    }
    return changed;
}

double ext80Value(ByteView ten) {
    const ByteReader in(ten, std::endian::big);
    const uint16_t head = in.at<uint16_t>(0);
    const uint64_t significand = in.at<uint64_t>(2);
    if (significand == 0) return 0;
    const int exponent = head & 0x7FFF;
    // The exponent's bias is 16383 and the significand is taken as a 64-bit integer, hence 16383 +
    // 63 = 16446. For 1.0 the exponent is 16383 and the significand 2^63, which gives 2^63 ·
    // 2^-63.
    const double magnitude = std::ldexp(static_cast<double>(significand), exponent - 16446);
    return (head & 0x8000) ? -magnitude : magnitude;
}

std::array<uint8_t, 10> ext80Int(int64_t value) {
    std::array<uint8_t, 10> bytes{};
    // Zero has 64 leading zeros, and a shift by 64 is undefined.
    if (value == 0) return bytes;
    // Negating as unsigned also works for the lowest int64_t, whose magnitude has no signed form.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const int zeros = std::countl_zero(magnitude);
    // For 5 there are 61 leading zeros: the exponent becomes 16385 and the significand 5 << 61,
    // with its top bit set.
    const auto head = static_cast<uint16_t>((16446 - zeros) | (value < 0 ? 0x8000 : 0));
    ByteWriter out(std::endian::big);
    out.put<uint16_t>(head).put<uint64_t>(magnitude << zeros);
    std::ranges::copy(out.bytes(), bytes.begin());
    return bytes;
}

}  // namespace trell::ReasonFX
