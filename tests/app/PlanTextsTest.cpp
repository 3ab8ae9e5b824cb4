#include "app/core/MapGrade.h"
#include "support/Testing.h"

namespace trellan {
namespace {

using trell::FXMap::Role;
using trell::FXMap::Tier;

TEST(MapGrade, SummaryIsPoorWhenMoreThanHalfArePoor) {
    using enum MapGrade;
    const std::pair<std::vector<MapGrade>, GradeSummary> cases[] = {
        {{good, poor}, {partial, 1}},
        {{good, poor, poor}, {poor, 2}},
        {{partial, partial}, {partial, 2}},
        {{}, {good, 0}},
    };
    for (const auto& [grades, expected] : cases) EXPECT_EQ(Grades::summary(grades), expected);
}

TEST(PlanTexts, FitNamesTheRangeOfTiers) {
    const auto optionOf = [](Tier tier, std::vector<Role> roles = {}) {
        FXOption option;
        option.key = "live.Delay";
        option.best.tier = tier;
        option.roles = std::move(roles);
        return option;
    };
    const std::pair<FXOption, const char*> cases[] = {
        {optionOf(Tier::B), "close match"},
        {optionOf(Tier::C), "approximate"},
        {optionOf(Tier::same), "same device"},
        {optionOf(Tier::unknown), "not rated"},
        {optionOf(Tier::A, {{Tier::A, "Delay", ""}, {Tier::C, "Filter", ""}}), "direct to approximate match"},
        {optionOf(Tier::A, {{Tier::B, "Delay", ""}, {Tier::B, "Filter", ""}}), "direct match"},
    };
    for (const auto& [option, expected] : cases) EXPECT_EQ(fit(option), expected);

    FXOption leaveOut;
    leaveOut.key = "drop";
    EXPECT_EQ(fit(leaveOut), "");
    EXPECT_EQ(rolesText(optionOf(Tier::A, {{Tier::A, "Delay", ""}, {Tier::none, "Filter", "no band pass"}})),
              "Delay (direct) · Filter (partial): no band pass");
}

TEST(PlanTexts, AnEmptyTrackIsNamedSoWhateverItsPreset) {
    InstEntry entry;
    entry.sourceLabel = "Alchemy";
    entry.preset = "Pad";
    EXPECT_EQ(rowName(entry), "No instrument");
    entry.sourceKind = trell::InstMap::SourceKind::au;
    EXPECT_EQ(rowName(entry), "Alchemy, preset \"Pad\"");
}

}  // namespace
}  // namespace trellan
