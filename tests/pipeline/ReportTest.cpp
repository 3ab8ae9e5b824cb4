#include "pipeline/ConversionResult.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Report, SaysWhereDroppedDataWasKeptOnlyWhereItWas) {
    ConversionResult result{.sourceFormat = DAWFormat::xm,
                            .targetFormat = DAWFormat::dawproject,
                            .notCarried = {"a lane", "the comments", "the swing"},
                            .notCarriedKeptIn = {{"the comments", "b"}, {"the swing", "gone"}}};
    const auto whys = [&] {
        std::vector<std::string> texts;
        const Json report = result.reportJSON();
        for (const Json& item : report["dropped"].elements()) texts.push_back(item["why"].text().value_or(""));
        return texts;
    };
    const std::string reader = "not carried over by the reader";
    EXPECT_THAT(whys(), ElementsAre(reader, reader, reader));
    result.keptExtensions = {"a", "b"};
    EXPECT_THAT(whys(),
                ElementsAre(reader, "no place in the middle model; the raw data is kept in extensions/b.json", reader));
}

}  // namespace
}  // namespace trell
