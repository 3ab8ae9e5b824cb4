// The value of an extension record: JSON without floating point. Its text is a file format, so it is written and
// parsed here and not by a library. Producers store fractions as text or as scaled integers.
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

class Json;

class ExtValue {
public:
    using Array = std::vector<ExtValue>;
    using Object = std::map<std::string, ExtValue, std::less<>>;

    ExtValue() = default;  // null
    ExtValue(bool value) : value_(value) {}
    template <std::integral Integer>
    ExtValue(Integer value) : value_(static_cast<int64_t>(value)) {}
    ExtValue(double) = delete;
    ExtValue(const char* text) : value_(std::string(text)) {}
    ExtValue(std::string_view text) : value_(std::string(text)) {}
    ExtValue(std::string text) : value_(std::move(text)) {}
    ExtValue(Array elements) : value_(std::move(elements)) {}
    ExtValue(Object members) : value_(std::move(members)) {}

    // Null for none.
    template <class T>
    static ExtValue opt(const std::optional<T>& value) {
        return value ? ExtValue(*value) : ExtValue();
    }
    // Of integers, texts, or anything else that makes a value.
    template <class Range>
    static ExtValue arrayOf(const Range& values) {
        return Array(std::begin(values), std::end(values));
    }
    // Numbers lose their fractions.
    static ExtValue from(const Json& json);

    // Throws a ConversionError for anything but one whole value.
    static ExtValue parse(std::string_view json);
    // Compact ASCII with sorted keys.
    std::string json() const;
    // The text of an object of these members, as `json` writes it.
    static std::string json(const Object& members);
    // A text's JSON, as `json` writes a text value, added to `out`: for entries written as text while they are made.
    static void appendJson(std::string_view text, std::string& out);

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool isArray() const { return std::holds_alternative<Array>(value_); }
    bool isObject() const { return std::holds_alternative<Object>(value_); }

    // Each is none for a value of another type.
    std::optional<bool> boolValue() const { return held<bool>(); }
    std::optional<int64_t> intValue() const { return held<int64_t>(); }
    std::optional<std::string> stringValue() const { return held<std::string>(); }

    // Each is empty, or null, for a value of another type.
    const Array& elements() const;
    const Object& members() const;
    const ExtValue& operator[](std::string_view key) const;

    // Adds or replaces a member. A value of another type becomes an object first.
    void set(std::string key, ExtValue member);

    bool operator==(const ExtValue& other) const;

private:
    void appendJson(std::string& out) const;
    static void appendJson(const Object& members, std::string& out);

    template <class T>
    std::optional<T> held() const {
        const T* value = std::get_if<T>(&value_);
        return value ? std::optional<T>(*value) : std::nullopt;
    }

    std::variant<std::monostate, bool, int64_t, std::string, Array, Object> value_;
};

}  // namespace trell
