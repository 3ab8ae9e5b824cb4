// The effect plan: every built-in effect of a song with the devices that it can become, for the user to choose from.
#pragma once

#include "passes/choices/FXMap.h"
#include "passes/choices/FXPreview.h"

namespace trell::FXMap {

struct Option {
    std::string key;
    std::string label;
    bool needsSuite = false;  // and no Suite is installed
    Role best;
    std::vector<Role> roles;
    std::vector<ValueRow> values;
    std::vector<std::string> notes;

    // How many of the values change.
    int64_t changed() const;
};

struct PlanRow {
    std::string id;
    std::string track;
    std::string kind;
    std::string source;  // see `sourceKey`
    std::string sourceLabel;
    std::string name;
    std::string defaultKey;
    std::string chosen;
    std::vector<Option> options;  // the default first, `drop` last
};

using Plan = std::vector<PlanRow>;

// Empty for a target outside `apps`.
Plan plan(const Project& song, DAWFormat target);

// The text of the plan file.
std::string planJSON(const Path& source, DAWFormat target, const Plan& effects);

}  // namespace trell::FXMap
