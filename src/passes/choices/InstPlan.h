// The instrument plan: what becomes of each instrument track's instrument, and what the user can choose instead.
#pragma once

#include "passes/choices/InstMap.h"

namespace trell::InstMap {

// What happens to the instrument when nothing is chosen.
enum class Status { kept, converted, leftOut, empty };
constexpr auto rawValues(Status) { return std::array{"kept", "converted", "left out", "empty"}; }

struct Option {
    std::string key;
    std::string label;
    std::string note;

    bool operator==(const Option&) const = default;
};

// The default of every row is `keep`.
struct PlanRow {
    std::string id;
    std::string track;
    std::string source;  // see `sourceKey`
    SourceKind sourceKind = SourceKind::empty;
    std::string sourceLabel;
    std::string preset;
    std::string detail;
    std::string defaultLabel;
    Status status = Status::empty;
    std::vector<Option> options;  // `keep` first; every `installed` instrument can be chosen too
};

using Plan = std::vector<PlanRow>;

// Empty for a target outside `apps`.
Plan plan(const Project& song, DAWFormat target);

// The text of the plan file, which lists the installed instruments too.
std::string planJSON(const Path& source, DAWFormat target, const Plan& instruments);

}  // namespace trell::InstMap
