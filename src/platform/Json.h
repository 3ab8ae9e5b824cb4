// JSON values, for reports, plans and other programs' files.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace trell {

struct JsonStyle {
    bool pretty = false;
    bool escapeSlashes = false;
};

class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json, std::less<>>;

    Json() = default;  // null
    Json(bool value) : value_(value) {}
    template <std::integral Integer>
    Json(Integer value) : value_(static_cast<int64_t>(value)) {}
    Json(double value) : value_(value) {}
    Json(const char* text) : value_(std::string(text)) {}
    Json(std::string_view text) : value_(std::string(text)) {}
    Json(std::string text) : value_(std::move(text)) {}
    Json(Array elements) : value_(std::move(elements)) {}
    Json(Object members) : value_(std::move(members)) {}

    template <class Range>
    static Json arrayOf(const Range& values) {
        return Array(values.begin(), values.end());
    }
    template <class Map>
    static Json objectOf(const Map& members) {
        return Object(members.begin(), members.end());
    }

    // None when the text is not JSON or is nested too deeply.
    static std::optional<Json> parse(std::string_view text);
    // Keys are sorted. Throws a ConversionError for a number that is not finite.
    std::string serialise(JsonStyle style = {}) const;

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool isArray() const { return std::holds_alternative<Array>(value_); }
    bool isObject() const { return std::holds_alternative<Object>(value_); }

    // Each is none for a value of another type. A number without a fraction is an integer however it was written.
    std::optional<bool> boolean() const;
    std::optional<int64_t> integer() const;
    std::optional<double> number() const;
    std::optional<std::string> text() const;

    // Each is empty, or null, for a value of another type.
    const Array& elements() const;
    const Object& members() const;
    const Json& operator[](std::string_view key) const;

    bool operator==(const Json& other) const;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Object> value_;
};

}  // namespace trell
