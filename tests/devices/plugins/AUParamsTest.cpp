/*
 * Converts the model value 0.5 to Logic's scale and back for six parameter descriptions, one table
 * row each.
 */
#include "devices/plugins/AUParams.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(AUParams, ValuesGoToLogicsScaleAndBack) {
    // From -96 to 24 the middle is half of the span of 120, so 60. The row with unit 1 does not
    // return 0.5: 0.5 * 3 = 1.5 goes out as 2, and 2 / 3 comes back.
    const std::tuple<AUParams::Param, double, double> cases[] = {{{.max = 1}, 50, 0.5},
                                                                 {{.min = -96, .max = 24}, 60, 0.5},
                                                                 {{.min = 20, .max = 20000}, 63.5001, 0.5},
                                                                 {{.unit = 1, .max = 3}, 2, 2.0 / 3},
                                                                 {{.max = 1, .flags = 1 << 22}, 63.5, 0.5},
                                                                 {{.max = INFINITY}, 63.5, 0.5}};
    for (const auto& [param, logic, model] : cases) {
        EXPECT_DOUBLE_EQ(AUParams::logicValue(param, 0.5), logic);
        EXPECT_DOUBLE_EQ(AUParams::modelValue(param, logic), model);
    }
}

}  // namespace
}  // namespace trell
