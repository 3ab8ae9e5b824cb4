/*
 * Converts parsed JSON into extension values and gives lenient access to them. Reading a value as
 * the wrong type yields a shared empty container or null, so lookups can be chained without
 * checks: value["a"]["b"] is null if "a" is missing.
 */
#include "model/ExtValue.h"

#include "base/Collections.h"
#include "base/Numbers.h"
#include "platform/Json.h"

namespace trell {

ExtValue ExtValue::from(const Json& json) {
    if (const auto flag = json.boolean()) return *flag;
    if (const auto text = json.text()) return *text;
    // Tried before number(), so that a value which Json can give as an integer never goes through
    // clampToInteger.
    if (const auto integer = json.integer()) return *integer;
    if (const auto number = json.number()) return clampToInteger<int64_t>(*number);
    if (json.isArray()) {
        Array converted;
        for (const Json& element : json.elements()) converted.push_back(from(element));
        return converted;
    }
    if (json.isObject()) {
        Object converted;
        for (const auto& [key, member] : json.members()) converted.emplace(key, from(member));
        return converted;
    }
    return {};
}

const ExtValue::Array& ExtValue::elements() const {
    static const Array none;
    return isArray() ? std::get<Array>(value_) : none;
}

const ExtValue::Object& ExtValue::members() const {
    static const Object none;
    return isObject() ? std::get<Object>(value_) : none;
}

const ExtValue& ExtValue::operator[](std::string_view key) const {
    static const ExtValue null;
    const ExtValue* member = findValue(members(), key);
    return member ? *member : null;
}

void ExtValue::set(std::string key, ExtValue member) {
    // Whatever a value of another type held is lost here; without this the std::get below would
    // throw.
    if (!isObject()) value_ = Object();
    std::get<Object>(value_).insert_or_assign(std::move(key), std::move(member));
}

bool ExtValue::operator==(const ExtValue& other) const { return value_ == other.value_; }

}  // namespace trell
