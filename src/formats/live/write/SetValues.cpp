#include "formats/live/write/SetValues.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "base/ConversionError.h"

namespace trell::AbletonWriter {

namespace {

// Room for the longest text: twelve decimals behind the 309 digits of the largest double.
constexpr size_t numberRoom = 330;

__extension__ using Wide = unsigned __int128;

// Writes the text of `num` for a value that is not whole and below 4096 in magnitude, from its bits: its binary
// fraction rounded to twelve decimals, exactly as printf rounds, at a small part of the cost. Gives null, writing
// nothing, for a value that lies halfway between two texts, which is left to the library, as is one that rounds to a
// whole number.
char* fractionText(char* first, double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const int shift = 1075 - exponent;  // the value is the mantissa over 2 to the shift
    if (exponent == 0 || shift < 41 || shift > 120) return nullptr;
    constexpr uint64_t unit = 1'000'000'000'000;
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const Wide scaled = Wide{mantissa} * unit;
    Wide rounded = scaled >> shift;
    const Wide rest = scaled - (rounded << shift);
    const Wide half = Wide{1} << (shift - 1);
    if (rest == half) return nullptr;
    if (rest > half) ++rounded;
    const auto whole = static_cast<uint64_t>(rounded / unit);
    auto decimals = static_cast<uint64_t>(rounded % unit);
    if (decimals == 0) return nullptr;  // the library says whether it is "-0"
    char* end = first;
    if (bits >> 63) *end++ = '-';
    end = std::to_chars(end, end + 8, whole).ptr;
    *end++ = '.';
    int digits = 12;
    while (decimals % 10 == 0) {
        decimals /= 10;
        --digits;
    }
    for (int i = digits - 1; i >= 0; --i, decimals /= 10) end[i] = static_cast<char>('0' + decimals % 10);
    return end + digits;
}

// Writes the text of `num` from `first` on and returns its end. Fixed notation with a given count of decimals is
// exactly rounded, so this is the text that printf's "%.12f" gives, trimmed.
char* numberText(char* first, char* last, double value) {
    if (!std::isfinite(value)) value = 0;
    const double whole = std::nearbyint(value);
    const bool isWhole = std::abs(value - whole) < 1e-12 && std::abs(whole) < 1e15;
    if (!isWhole && std::abs(value) < 4096) {
        if (char* const end = fractionText(first, value)) return end;
    }
    char* end = std::to_chars(first, last, isWhole ? whole : value, std::chars_format::fixed, isWhole ? 0 : 12).ptr;
    if (!isWhole) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    if (std::string_view(first, end) == "-0") {
        *first = '0';
        end = first + 1;
    }
    return end;
}

}  // namespace

std::string num(double value) {
    char text[numberRoom];
    return std::string(text, numberText(text, text + numberRoom, value));
}

void appendNum(std::string& text, double value) {
    char digits[numberRoom];
    text.append(digits, numberText(digits, digits + numberRoom, value));
}

void appendInt(std::string& text, int64_t value) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void sv(XmlElement element, std::string_view path, const Val& value) {
    if (!trySet(element, path, value)) {
        const std::string_view name = element ? element.name() : std::string_view("?");
        throw ConversionError(fmt::format("{}/{} missing in the Live template", name.empty() ? "?" : name, path));
    }
}

bool trySet(XmlElement element, std::string_view path, const Val& value) {
    const XmlElement target = element.child(path);
    if (!target) return false;
    target.setAttr("Value", value.text());
    return true;
}

XmlElement add(XmlElement parent, std::string_view name, std::optional<Val> value,
               const std::vector<std::pair<std::string_view, std::string>>& attributes) {
    XmlElement element = parent.append(name);
    if (value) element.setAttr("Value", value->text());
    for (const auto& [attribute, text] : attributes) element.setAttr(attribute, text);
    return element;
}

void PrintedChildren::startLine() {
    if (!lines_.empty()) lines_ += '\n';
    lines_.append(open_.size(), '\t');
}

void PrintedChildren::value(std::string_view name, const Val& value) {
    startLine();
    lines_ += '<';
    lines_ += name;
    lines_ += R"( Value=")";
    lines_ += value.text();
    lines_ += R"(" />)";
}

void PrintedChildren::tag(std::string_view name, std::string_view attributes) {
    startLine();
    lines_ += '<';
    lines_ += name;
    if (!attributes.empty()) {
        lines_ += ' ';
        lines_ += attributes;
    }
}

void PrintedChildren::empty(std::string_view name, std::string_view attributes) {
    tag(name, attributes);
    lines_ += " />";
}

void PrintedChildren::open(std::string_view name, std::string_view attributes) {
    tag(name, attributes);
    lines_ += '>';
    open_.push_back(name);
}

void PrintedChildren::close() {
    const std::string_view name = open_.back();
    open_.pop_back();
    startLine();
    lines_ += "</";
    lines_ += name;
    lines_ += '>';
}

void PrintedChildren::lines(std::string_view text) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        startLine();
        lines_ += text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

XmlElement PrintedChildren::add(std::string_view name, std::optional<Val> value) {
    flush();
    return AbletonWriter::add(parent_, name, std::move(value));
}

void PrintedChildren::flush() {
    parent_.appendPrinted(lines_);
    lines_.clear();
}

}  // namespace trell::AbletonWriter
