/*
 * Builds usage events, turns their property values into JSON and back, and coarsens counts into
 * ranges.
 */
#include "appkit/usage/UsageEvent.h"

#include <fmt/core.h>

#include <algorithm>

namespace tavrin {

Json JsonCoder<UsageValue>::encode(const UsageValue& value) {
    return std::visit([](const auto& held) { return Json(held); }, value);
}

UsageValue JsonCoder<UsageValue>::decode(const Json& json) {
    // A flag and a whole number are tried first; whatever is neither is left to the string
    // decoder.
    if (const auto flag = json.boolean()) return *flag;
    if (const auto number = json.integer()) return *number;
    return fromJson<std::string>(json);
}

UsageEvent UsageEvent::make(std::string type, std::optional<bool> ok, std::optional<int64_t> ms, UsageValues props,
                            Time at) {
    constexpr int64_t day = 86'400'000;
    UsageEvent event{stamp(at), std::move(type), ok};
    if (ms) event.ms = std::clamp<int64_t>(*ms, 0, day);
    if (!props.empty()) event.p = std::move(props);
    return event;
}

std::string UsageEvent::bucket(int64_t count, std::span<const int64_t> edges) {
    // Finds the first edge above the count. With the edges 1, 10 and 100, 0 gives "0", 9 gives
    // "1-9", 10 gives "10-99" and 100 gives "100+". Without edges the result is "0+".
    const auto above = std::ranges::upper_bound(edges, count);
    const int64_t low = above == edges.begin() ? 0 : *std::prev(above);
    if (above == edges.end()) return fmt::format("{}+", low);
    return above == edges.begin() && *above <= 1 ? "0" : fmt::format("{}-{}", low, *above - 1);
}

}  // namespace tavrin
