// The two encodings in which Reason devices keep their settings: numeric properties of an XML patch (Rack
// Extensions), and a list of named entries inside a PARM leaf (The Echo, Alligator).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "devices/stock/Translator.h"

namespace trell::ReasonFX {

using StockFX::ReasonProperties;

using XMLValues = std::vector<std::pair<std::string, double>>;
using NamedValues = std::vector<std::pair<std::string, int64_t>>;

// The value of a named property or parameter, or `fallback` when there is none.
inline double valueOr(const ReasonProperties& values, std::string_view name, double fallback) {
    const auto found = values.find(name);
    return found == values.end() ? fallback : found->second;
}

// A later property of one name replaces an earlier one.
ReasonProperties xmlValues(ByteView patch);
// Changes the first property of each name; fails when the patch lacks one.
Bytes setXMLValues(ByteView patch, const XMLValues& values);

// Named entries sit after the marker "JKDPPrpV". A value is a signed 32-bit integer (type 1), an 80-bit extended
// float (2), an unsigned byte (3) or a signed 16-bit integer (4).
struct NamedEntry {
    std::string name;
    int type;
    int64_t offset;  // of the value
    int64_t size;
};
std::vector<NamedEntry> echoEntries(ByteView bytes);
ReasonProperties echoValues(ByteView bytes);
// Replaces the values of the entries that the list names, in place; `written` gains their names.
Bytes setEchoValues(ByteView bytes, const NamedValues& values, std::set<std::string>& written);

// The x87 extended format, big-endian.
double ext80Value(ByteView ten);
std::array<uint8_t, 10> ext80Int(int64_t value);

// Rounded to 9 decimals, halves to even.
double round9(double value);

}  // namespace trell::ReasonFX
