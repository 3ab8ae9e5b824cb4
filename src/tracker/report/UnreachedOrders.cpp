/*
 * Tells the user about notes at order positions that playing never entered. reportUnreachedOrders
 * drops the positions without notes, has positionRuns shorten the rest to ranges, and adds one
 * warning and one to-do that carries the same warning as its note.
 */
#include "tracker/report/UnreachedOrders.h"

#include <fmt/core.h>

#include "base/Text.h"

namespace trell::Tracker {

std::string positionRuns(const UnreachedNotes& unreached) {
    std::string text;
    // The inner loop moves `at` past the whole run, so the outer one has no step of its own. For
    // 3, 4 and 9 it stops at 9 with `last` 4, giving "3-4", then "9".
    for (auto at = unreached.begin(); at != unreached.end();) {
        const int first = at->first;
        int last = first;
        while (++at != unreached.end() && at->first == last + 1) ++last;
        if (!text.empty()) text += ", ";
        text += first == last ? std::to_string(first) : fmt::format("{}-{}", first, last);
    }
    return text;
}

void reportUnreachedOrders(Project& project, const UnreachedNotes& unreached) {
    UnreachedNotes holding;
    int64_t notes = 0;
    for (const auto& [position, count] : unreached) {
        // Empty positions are dropped before the ranges are built, as positionRuns ignores the
        // counts. With 5, 0 and 2 notes at positions 3, 4 and 5 the text is "3, 5".
        if (count <= 0) continue;
        holding.emplace(position, count);
        notes += count;
    }
    if (holding.empty()) return;
    const auto places = static_cast<int64_t>(holding.size());
    const std::string positions =
        fmt::format("{} {}", places == 1 ? "order position" : "order positions", positionRuns(holding));
    const std::string warning =
        fmt::format("{} ({}) never reached when the song plays from its start: the module may hold further tunes, "
                    "each started from its own position; they are not converted",
                    positions, counted(notes, "note"));
    project.warnings.push_back(warning);
    Todo::add(project, {.track = "",
                        .kind = "project",
                        .what = "further tunes",
                        .problem = fmt::format("{} ({}) never reached from the song's start; only what plays from "
                                               "the start is converted",
                                               positions, counted(notes, "note")),
                        .action = "Convert each further tune another way, for instance from a copy of the module "
                                  "whose order list begins at that tune's first position.",
                        .note = warning});
}

}  // namespace trell::Tracker
