#include "pipeline/ConversionResult.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Report, SaysWhereDroppedDataWasKept) {
    ConversionResult result{.sourceFormat = DAWFormat::xm, .targetFormat = DAWFormat::dawproject, .notCarried = {"x"}};
    const auto why = [&] { return result.reportJSON()["dropped"].elements().at(0)["why"].text(); };
    EXPECT_EQ(why(), "not carried over by the reader");
    result.keptExtensions = {"a", "b"};
    EXPECT_EQ(why(), "no place in the middle model; the raw data is kept in extensions/a.json, extensions/b.json");
}

}  // namespace
}  // namespace trell
