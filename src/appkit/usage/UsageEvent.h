// One recorded event of the usage statistics.
#pragma once

#include <span>

#include "appkit/JsonCoding.h"

namespace tavrin {

// A word, a number or a flag.
using UsageValue = std::variant<std::string, int64_t, bool>;
using UsageValues = std::map<std::string, UsageValue>;

template <>
struct JsonCoder<UsageValue> {
    static Json encode(const UsageValue& value);
    static UsageValue decode(const Json& json);
};

struct UsageEvent {
    std::string t;  // a time stamp
    std::string type;
    std::optional<bool> ok;
    std::optional<int64_t> ms;
    std::optional<UsageValues> p;  // never empty

    // The duration is held within one day.
    static UsageEvent make(std::string type, std::optional<bool> ok, std::optional<int64_t> ms, UsageValues props,
                           Time at);
    static UsageEvent launch(Time at) { return make("launch", std::nullopt, std::nullopt, {}, at); }

    // Hides a count in the range between two ascending edges: "0", "1-9", "100+".
    static std::string bucket(int64_t count, std::span<const int64_t> edges);

    static void fields(auto& self, auto& json) {
        json.required("t", self.t);
        json.required("type", self.type);
        json.optional("ok", self.ok);
        json.optional("ms", self.ms);
        json.optional("p", self.p);
    }
};

}  // namespace tavrin
