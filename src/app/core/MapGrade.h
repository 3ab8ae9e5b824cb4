// How well a song's effects or instruments carry over to a target.
#pragma once

#include <span>

#include "app/core/PlanTexts.h"

namespace trellan {

enum class MapGrade { good, partial, poor };

// The overall grade, and how many are not good.
struct GradeSummary {
    MapGrade grade = MapGrade::good;
    int64_t count = 0;

    bool operator==(const GradeSummary&) const = default;
};

namespace Grades {

MapGrade effect(const FXEntry& entry, std::string_view key);
MapGrade instrument(const InstEntry& entry, std::string_view key);
// Poor when more than half are poor.
GradeSummary summary(std::span<const MapGrade> grades);

// "1:1", "not 1:1", "no good match".
const char* label(MapGrade grade);

}  // namespace Grades

}  // namespace trellan
