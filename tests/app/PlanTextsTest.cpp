/*
 * Checks how the ratings in a plan become grades and the short texts shown beside them. The
 * functions under test work on entries built in place, so no queue, song or settings are needed,
 * and most cases stand in tables of input and expected result.
 */
#include "app/core/MapGrade.h"
#include "support/Testing.h"

namespace trellan {
namespace {

using trell::FXMap::Role;
using trell::FXMap::Tier;

// The count takes in whatever is not good, partial as well as poor. One poor of two is exactly
// half and still partial, while two of three are more than half and make the whole poor. An empty
// list is good with a count of 0.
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

// An unknown tier is partial for the entry's default but poor for another option: live.Delay and
// live.Echo differ in nothing else.
TEST(MapGrade, AnUnratedDefaultIsAUsableCounterpart) {
    FXEntry entry;
    entry.defaultKey = "live.Delay";
    for (const auto& [key, tier] : {std::pair("live.Delay", Tier::unknown), std::pair("live.Echo", Tier::unknown),
                                    std::pair("live.Reverb", Tier::A), std::pair("live.Gate", Tier::none)}) {
        FXOption option;
        option.key = key;
        option.best.tier = tier;
        entry.options.push_back(option);
    }
    // The last two keys are not among the entry's options and come out as poor.
    const std::pair<const char*, MapGrade> cases[] = {
        {"live.Delay", MapGrade::partial}, {"live.Echo", MapGrade::poor}, {"live.Reverb", MapGrade::good},
        {"live.Gate", MapGrade::poor},     {"drop", MapGrade::poor},      {"live.Other", MapGrade::poor},
    };
    for (const auto& [key, grade] : cases) EXPECT_EQ(Grades::effect(entry, key), grade) << key;
}

// Roles of different tiers give a range from best to worst, as A and C do. Where they share one
// tier, the option's own best tier is named: two roles at B under a best of A still read "direct
// match".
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
    // A role without a tier reads as partial here, and a note follows its role after a colon. The
    // empty note of the first role adds nothing.
    EXPECT_EQ(rolesText(optionOf(Tier::A, {{Tier::A, "Delay", ""}, {Tier::none, "Filter", "no band pass"}})),
              "Delay (direct) · Filter (partial): no band pass");
}

// The source kind decides, not the texts: the label and preset are filled in from the start, yet
// they show once the kind is an Audio Unit.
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
