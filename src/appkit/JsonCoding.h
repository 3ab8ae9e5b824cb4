// Strict typed reading and writing of the kit's JSON documents.
//
// A record takes part by listing its members once, for both directions:
//     static void fields(auto& self, auto& json) { json.required("id", self.id); json.optional("until", self.until); }
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <variant>
#include <vector>

#include "appkit/Common.h"
#include "base/RawValue.h"

namespace tavrin {

struct JsonMismatch : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `decode` throws a JsonMismatch for a value of another type.
template <class T>
struct JsonCoder;

template <class T>
Json toJson(const T& value) {
    return JsonCoder<T>::encode(value);
}

template <class T>
T fromJson(const Json& json) {
    return JsonCoder<T>::decode(json);
}

template <class T>
T expected(std::optional<T> value, const char* type) {
    if (!value) throw JsonMismatch(std::string("expected ") + type);
    return *std::move(value);
}

class MemberReader {
public:
    explicit MemberReader(const Json& object) : object_(object) {
        if (!object.isObject()) throw JsonMismatch("expected an object");
    }

    template <class T>
    void required(const char* key, T& member) const {
        try {
            member = fromJson<T>(object_[key]);
        } catch (const JsonMismatch& mismatch) {
            throw JsonMismatch(std::string(key) + ": " + mismatch.what());
        }
    }

    // A missing or null key leaves the member as it is.
    template <class T>
    void optional(const char* key, T& member) const {
        if (!object_[key].isNull()) required(key, member);
    }

private:
    const Json& object_;
};

// Leaves out the key of an absent value.
struct MemberWriter {
    Json::Object members;

    template <class T>
    void required(const char* key, const T& member) {
        if (Json value = toJson(member); !value.isNull()) members[key] = std::move(value);
    }
    template <class T>
    void optional(const char* key, const T& member) {
        required(key, member);
    }
};

template <class Record>
struct JsonCoder {
    static Json encode(const Record& record) {
        MemberWriter writer;
        Record::fields(record, writer);
        return writer.members;
    }
    static Record decode(const Json& json) {
        Record record{};
        MemberReader reader(json);
        Record::fields(record, reader);
        return record;
    }
};

template <>
struct JsonCoder<bool> {
    static Json encode(bool value) { return value; }
    static bool decode(const Json& json) { return expected(json.boolean(), "true or false"); }
};

template <>
struct JsonCoder<int64_t> {
    static Json encode(int64_t value) { return value; }
    static int64_t decode(const Json& json) { return expected(json.integer(), "an integer"); }
};

template <>
struct JsonCoder<std::string> {
    static Json encode(const std::string& value) { return value; }
    static std::string decode(const Json& json) { return expected(json.text(), "a text"); }
};

template <>
struct JsonCoder<Time> {
    static Json encode(Time value) { return stamp(value); }
    static Time decode(const Json& json) { return expected(parseStamp(json.text().value_or("")), "a date"); }
};

template <trell::HasRawValues Enum>
struct JsonCoder<Enum> {
    static Json encode(Enum value) { return trell::rawValue(value); }
    static Enum decode(const Json& json) {
        return expected(trell::fromRawValue<Enum>(json.text().value_or("")), "one of the known words");
    }
};

template <class T>
struct JsonCoder<std::optional<T>> {
    static Json encode(const std::optional<T>& value) { return value ? toJson(*value) : Json(); }
    static std::optional<T> decode(const Json& json) { return fromJson<T>(json); }
};

template <class List>
struct JsonListCoder {
    static Json encode(const List& list) {
        Json::Array elements;
        for (const auto& element : list) elements.push_back(toJson(element));
        return elements;
    }
    static List decode(const Json& json) {
        if (!json.isArray()) throw JsonMismatch("expected a list");
        List list;
        for (const Json& element : json.elements())
            list.insert(list.end(), fromJson<typename List::value_type>(element));
        return list;
    }
};

template <class T>
struct JsonCoder<std::vector<T>> : JsonListCoder<std::vector<T>> {};
template <class T>
struct JsonCoder<std::set<T>> : JsonListCoder<std::set<T>> {};

template <class T>
struct JsonCoder<std::map<std::string, T>> {
    static Json encode(const std::map<std::string, T>& map) {
        Json::Object members;
        for (const auto& [key, value] : map) members[key] = toJson(value);
        return members;
    }
    static std::map<std::string, T> decode(const Json& json) {
        const MemberReader reader(json);
        std::map<std::string, T> map;
        for (const auto& [key, value] : json.members()) reader.required(key.c_str(), map[key]);
        return map;
    }
};

// None for anything but a document of that type.
template <class T>
std::optional<T> parseJsonAs(std::string_view text) {
    try {
        return fromJson<T>(Json::parse(text).value_or(Json()));
    } catch (const JsonMismatch&) {
        return std::nullopt;
    }
}

}  // namespace tavrin
