/*
 * Turns JSON text into `Json` values and back by way of the nlohmann library's own tree. Parsing
 * builds that tree and copies it over recursively, and writing copies the other way before the
 * library prints it. The copy back reads values through the public accessors, so their rule for
 * whole numbers also decides how a number is written.
 */
#include "platform/Json.h"

#include <nlohmann/json.hpp>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"

namespace trell {
namespace {

using Library = nlohmann::json;

std::optional<Json> fromLibrary(const Library& value, int depth) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) return value.get<std::string>();
    // Must come before the next test, which also accepts unsigned values: 9223372036854775808
    // becomes a double here instead of wrapping to a negative integer.
    if (value.is_number_unsigned() && !std::in_range<int64_t>(value.get<uint64_t>())) return value.get<double>();
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number()) return value.get<double>();
    if (!value.is_structured()) return Json();
    // The root has depth 0, and only arrays and objects are limited. One that lies too deep makes
    // the whole parse give none.
    if (depth >= Limits::nestingDepth) return std::nullopt;

    Json::Array elements;
    Json::Object members;
    for (auto item = value.begin(); item != value.end(); ++item) {
        auto converted = fromLibrary(*item, depth + 1);
        if (!converted) return std::nullopt;
        if (value.is_array()) {
            elements.push_back(std::move(*converted));
        } else {
            members.emplace(item.key(), std::move(*converted));
        }
    }
    return value.is_array() ? Json(std::move(elements)) : Json(std::move(members));
}

Library toLibrary(const Json& value) {
    if (const auto flag = value.boolean()) return *flag;
    if (const auto text = value.text()) return *text;
    // Asked before `number`, so a stored 3.0 is written as 3.
    if (const auto integer = value.integer()) return *integer;
    if (const auto number = value.number()) {
        // The library would write such a number as null.
        if (!std::isfinite(*number)) throw ConversionError("JSON cannot hold a number that is not finite");
        return *number;
    }
    if (value.isNull()) return nullptr;
    Library result = value.isArray() ? Library::array() : Library::object();
    // At most one of these loops runs, as each accessor is empty for the other type.
    for (const Json& element : value.elements()) result.push_back(toLibrary(element));
    for (const auto& [key, member] : value.members()) result[key] = toLibrary(member);
    return result;
}

template <class T, class Variant>
std::optional<T> alternative(const Variant& value) {
    const T* held = std::get_if<T>(&value);
    return held ? std::optional<T>(*held) : std::nullopt;
}

template <class T, class Variant>
const T& alternativeOrEmpty(const Variant& value) {
    // Static, because the reference outlives this call.
    static const T empty;
    const T* held = std::get_if<T>(&value);
    return held ? *held : empty;
}

}  // namespace

std::optional<Json> Json::parse(std::string_view text) {
    const Library parsed = Library::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return fromLibrary(parsed, 0);
}

std::string Json::serialise(JsonStyle style) const {
    const std::string json =
        toLibrary(*this).dump(style.pretty ? 2 : -1, ' ', false, Library::error_handler_t::replace);
    // Outside strings JSON has no slashes, so replacing them in the finished text is enough: "a/b"
    // becomes "a\/b" and reads back the same.
    return style.escapeSlashes ? replaceAll(json, "/", "\\/") : json;
}

std::optional<bool> Json::boolean() const { return alternative<bool>(value_); }

std::optional<int64_t> Json::integer() const {
    const auto real = alternative<double>(value_);
    // 3.0 gives 3, while 3.5 falls through to none. The bound keeps out infinity, which equals its
    // own truncation, and values too large for int64_t.
    if (real && *real == std::trunc(*real) && std::abs(*real) < 0x1p63) return toInteger<int64_t>(*real);
    return alternative<int64_t>(value_);
}

std::optional<double> Json::number() const {
    // Integers beyond 2^53 may be rounded.
    if (const auto whole = alternative<int64_t>(value_)) return static_cast<double>(*whole);
    return alternative<double>(value_);
}

std::optional<std::string> Json::text() const { return alternative<std::string>(value_); }

const Json::Array& Json::elements() const { return alternativeOrEmpty<Array>(value_); }

const Json::Object& Json::members() const { return alternativeOrEmpty<Object>(value_); }

const Json& Json::operator[](std::string_view key) const {
    // Shared by missing keys and non-objects, so lookups can be chained.
    static const Json null;
    const Json* member = findValue(members(), key);
    return member ? *member : null;
}

bool Json::operator==(const Json& other) const {
    // Makes 3 equal 3.0, also inside arrays and objects, whose comparison comes back here for each
    // pair of values.
    if (const auto whole = integer()) return whole == other.integer();
    return value_ == other.value_;
}

}  // namespace trell
