/*
 * Grades the choice made for one plan row, then sums up many such grades as one grade and a count.
 * The row functions look only at the row and the key, so the caller settles first which choice
 * applies.
 */
#include "app/core/MapGrade.h"

#include <algorithm>

namespace trellan::Grades {

using trell::FXMap::Tier;

MapGrade effect(const FXEntry& entry, std::string_view key) {
    if (key == trell::FXMap::drop) return MapGrade::poor;
    const FXOption* chosen = option(entry, key);
    // A key that the row does not offer cannot be rated.
    if (!chosen) return MapGrade::poor;
    switch (chosen->best.tier) {
        case Tier::same:
        case Tier::A: return chosen->changed() == 0 ? MapGrade::good : MapGrade::partial;
        case Tier::B:
        case Tier::C: return MapGrade::partial;
        // What the converter writes by default where nobody rated a pair (a source from neither Logic nor Live, say)
        // is its direct counterpart: usable, though not known to be 1:1.
        case Tier::unknown: return key == entry.defaultKey ? MapGrade::partial : MapGrade::poor;
        case Tier::none: break;
    }
    return MapGrade::poor;
}

MapGrade instrument(const InstEntry& entry, std::string_view key) {
    using trell::InstMap::Status;
    if (key == trell::InstMap::drop) return MapGrade::poor;
    if (key == trell::InstMap::keep) {
        switch (entry.status) {
            case Status::kept:
            case Status::empty: return MapGrade::good;
            case Status::converted: return MapGrade::partial;
            case Status::leftOut: return MapGrade::poor;
        }
    }
    // Here the key is neither keep nor drop, so it puts in another instrument. On an empty track
    // nothing is lost by that.
    return entry.sourceKind == trell::InstMap::SourceKind::empty ? MapGrade::good : MapGrade::partial;
}

GradeSummary summary(std::span<const MapGrade> grades) {
    const auto notGood = std::ranges::count_if(grades, [](MapGrade grade) { return grade != MapGrade::good; });
    // An empty list ends here too, as good with a count of 0.
    if (notGood == 0) return {};
    const auto poor = std::ranges::count(grades, MapGrade::poor);
    // With 2 of 4 poor, 4 > 4 fails and the grade is partial; with 3 of 4 it is poor. The count
    // takes in partial grades as well.
    return {2 * poor > std::ssize(grades) ? MapGrade::poor : MapGrade::partial, notGood};
}

const char* label(MapGrade grade) {
    switch (grade) {
        case MapGrade::good: return "1:1";
        case MapGrade::partial: return "not 1:1";
        case MapGrade::poor: break;
    }
    return "no good match";
}

}  // namespace trellan::Grades
