// Property lists, in Apple's XML and binary forms. files/PropertyListText.h writes the XML form of a value.
#pragma once

#include <concepts>
#include <map>
#include <variant>

#include "base/Bytes.h"
#include "base/Path.h"

namespace trell {

class PropertyList {
public:
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList, std::less<>>;

    // Null: a value that is not there. Dates and archive references read as null, and null is never written.
    PropertyList() = default;
    PropertyList(bool value) : value_(value) {}
    template <std::integral Integer>
    PropertyList(Integer value) : value_(static_cast<int64_t>(value)) {}
    PropertyList(double value) : value_(value) {}
    PropertyList(const char* text) : value_(std::string(text)) {}
    PropertyList(std::string_view text) : value_(std::string(text)) {}
    PropertyList(std::string text) : value_(std::move(text)) {}
    PropertyList(Bytes data) : value_(std::move(data)) {}
    PropertyList(Array elements) : value_(std::move(elements)) {}
    PropertyList(Dictionary members) : value_(std::move(members)) {}

    template <class Range>
    static PropertyList arrayOf(const Range& values) {
        return Array(std::begin(values), std::end(values));
    }

    // Either form. None when the bytes are neither, or are nested too deeply, or unfold to too much.
    static std::optional<PropertyList> parse(ByteView bytes);
    // Null when the file cannot be read or parsed.
    static PropertyList ofFile(const Path& file);
    // The XML form of a list in either form, with every value kept. None where `parse` gives none.
    static std::optional<std::string> convertToXML(ByteView bytes);

    Bytes serialiseBinary() const;

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool isArray() const { return std::holds_alternative<Array>(value_); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(value_); }

    // Each is none for a value of another type. A number is an integer or a real, never a truth value.
    std::optional<bool> boolean() const { return held<bool>(); }
    std::optional<int64_t> integer() const { return held<int64_t>(); }
    std::optional<double> number() const { return integer() ? static_cast<double>(*integer()) : held<double>(); }
    std::optional<std::string> text() const { return held<std::string>(); }
    std::optional<Bytes> data() const { return held<Bytes>(); }

    // Each is empty, or null, for a value of another type.
    const Array& elements() const;
    const Dictionary& members() const;
    const PropertyList& operator[](std::string_view key) const;

    // Adds or replaces a member. A value of another type becomes a dictionary first.
    void set(std::string key, PropertyList member);

    bool operator==(const PropertyList& other) const;

private:
    template <class T>
    std::optional<T> held() const {
        const T* value = std::get_if<T>(&value_);
        return value ? std::optional<T>(*value) : std::nullopt;
    }

    std::variant<std::monostate, bool, int64_t, double, std::string, Bytes, Array, Dictionary> value_;
};

}  // namespace trell
