/*
 * Loads parameter lists from a JSON file and converts parameter values between the model's scale
 * and Logic's. paramList keeps what it has read for the life of the process, behind a lock.
 * logicValue and modelValue sort a parameter into the same cases, indexed, continuous or stepped,
 * and share span and steps, so a change to one of them needs its counterpart in the other.
 */
#include "devices/plugins/AUParams.h"

#include <mutex>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"

namespace trell::AUParams {
namespace {

using Lists = std::map<std::string, std::vector<Param>>;

constexpr int logicTop = 127;
constexpr int mostSteps = 1 << 24;
constexpr int64_t indexedUnit = 1;
constexpr int64_t booleanUnit = 2;
// The display curve, logarithmic display and high resolution.
constexpr uint32_t curvedFlags = 7u << 16 | 1u << 22 | 1u << 23;

// Comparisons with NaN are false, so a NaN limit counts as unbounded, like an infinite one.
bool isBounded(const Param& param) { return std::abs(param.min) < 1e300 && std::abs(param.max) < 1e300; }
bool isIndexed(const Param& param) { return param.unit == indexedUnit || param.unit == booleanUnit; }
bool isCurved(const Param& param) { return (param.flags & curvedFlags) != 0; }

std::optional<Param> paramOf(const Json& object) {
    for (const char* key : {"id", "unit", "min", "max", "flags"}) {
        // Any of these numbers missing drops the parameter. A missing name only leaves the name
        // empty.
        if (!object[key].number()) return std::nullopt;
    }
    const auto whole = [&](const char* key) { return clampToInteger<int64_t>(*object[key].number()); };
    return Param{.id = whole("id"),
                 .name = object["name"].text().value_or(""),
                 .unit = whole("unit"),
                 .min = *object["min"].number(),
                 .max = *object["max"].number(),
                 .flags = static_cast<uint32_t>(whole("flags"))};
}

Lists readLists(const Path& path) {
    const auto file = tryMapFile(path);
    const Json units = file ? Json::parse(asText(file->bytes())).value_or(Json()) : Json();
    Lists lists;
    for (const auto& [key, objects] : units.members()) {
        if (!objects.isArray() || !std::ranges::all_of(objects.elements(), &Json::isObject)) continue;
        // The entry is made before its parameters are read, so a unit whose parameters are all
        // dropped is still known, with an empty list.
        std::vector<Param>& list = lists[key];
        for (const Json& object : objects.elements()) {
            if (const auto param = paramOf(object)) list.push_back(*param);
        }
    }
    return lists;
}

}  // namespace

std::optional<std::vector<Param>> paramList(const std::string& key) {
    static std::mutex lock;
    static std::map<std::string, Lists> jsonCache;
    const std::lock_guard guard(lock);
    const std::string path = environmentValue("TRELL_AU_PARAMS").value_or("");
    if (path.empty()) return std::nullopt;
    // Each path is read once. A later change to the file goes unnoticed in this process, while
    // another value of the variable gets an entry of its own.
    const auto [file, isNew] = jsonCache.try_emplace(path);
    if (isNew) file->second = readLists(path);
    const auto* list = findValue(file->second, key);
    return list ? std::optional(*list) : std::nullopt;
}

std::string cacheJSON(const std::vector<std::string>& keys) {
    Json::Object units;
    for (const std::string& key : keys) {
        const auto list = paramList(key);
        if (!list) continue;
        Json::Array objects;
        for (const auto& [id, name, unit, min, max, flags] : *list) {
            objects.push_back(
                Json::Object{{"id", id}, {"name", name}, {"unit", unit}, {"min", min}, {"max", max}, {"flags", flags}});
        }
        units[key] = std::move(objects);
    }
    return Json(std::move(units)).serialise();
}

int steps(const Param& param) {
    constexpr double enoughSteps = 100;
    double count = 0;
    // Tries ever finer decimal places until the range holds at least 100 steps. A range of 0 to 1
    // gives 1, 10, then 100 and stops; 0 to 127 stops at once with 127.
    for (const double resolution : {1.0, 1e1, 1e2, 1e3, 1e4, 1e5}) {
        // The small margins keep a limit that lies a rounding error off a whole number from losing
        // a step.
        count = std::floor(resolution * param.max + 1e-6) - std::ceil(resolution * param.min - 1e-6);
        if (count >= enoughSteps) break;
    }
    // The lower bound of 1 matters for a range without width, because both conversions divide by
    // the count.
    return std::isnan(count) ? mostSteps : clampToInteger(count, 1, mostSteps);
}

int span(const Param& param) {
    const double range = param.max - param.min;
    // A range of 0 to 3 gives 3. A NaN range fails the comparison and gives 127.
    return range < logicTop ? clampToInteger(roundHalfEven(range), 0, logicTop) : logicTop;
}

double logicValue(const Param& param, double value) {
    const double share = std::clamp(value, 0.0, 1.0);
    // Comes before the curve test, so an indexed parameter keeps whole steps whatever its flags.
    // With a span of 3, a value of 0.5 gives 1.5, which rounds to 2.
    if (isBounded(param) && isIndexed(param)) return roundHalfEven(share * span(param));
    if (!isBounded(param) || isCurved(param)) return share * logicTop;
    const int count = steps(param);
    const double step = roundHalfEven(share * count);
    // Up to 127 steps, the step number itself is the value: 0.25 of 100 steps is 25, not 31.75.
    if (count <= logicTop) return step;
    // Logic rounds down, so the value lies a little above its step.
    return step >= count ? logicTop : step * logicTop / count + 0.0001;
}

double modelValue(const Param& param, double value) {
    const double level = std::clamp<double>(value, 0, logicTop);
    if (!isBounded(param) || (isCurved(param) && !isIndexed(param))) return level / logicTop;
    const double count = isIndexed(param) ? span(param) : steps(param);
    // An indexed parameter with a single choice has a span of 0, which must not become the divisor
    // below.
    if (count < 1) return 0;
    const double step = std::floor(count > logicTop ? level * count / logicTop + 1e-6 : level + 1e-9);
    // Levels above the last step count as the last: 127 on a parameter of 100 steps gives 1.
    return std::min(step, count) / count;
}

}  // namespace trell::AUParams
