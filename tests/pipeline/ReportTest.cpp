/*
 * Fills in ConversionResult values by hand, without running a conversion, and checks the JSON that
 * reportJSON makes of them. Both tests flatten the report's arrays into plain strings, so an entry
 * without text shows up as an empty string in the comparison.
 */
#include <fmt/format.h>

#include "pipeline/ConversionResult.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Report, SaysWhereDroppedDataWasKeptOnlyWhereItWas) {
    // Covers three cases: "a lane" has no entry in notCarriedKeptIn, "the comments" points to "b",
    // and "the swing" points to "gone", which is not among the kept extensions at either check.
    ConversionResult result{.sourceFormat = DAWFormat::xm,
                            .targetFormat = DAWFormat::dawproject,
                            .notCarried = {"a lane", "the comments", "the swing"},
                            .notCarriedKeptIn = {{"the comments", "b"}, {"the swing", "gone"}}};
    // Captures the result by reference and builds the report anew on each call, so the second call
    // sees the keptExtensions set in between.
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

// What the writer leaves out is its own: listed apart from the reader's, and dropped where the target is.
TEST(Report, FilesTheWritersLossesUnderTheWriter) {
    const ConversionResult result{.sourceFormat = DAWFormat::ableton,
                                  .targetFormat = DAWFormat::logic,
                                  .notCarried = {"the grooves"},
                                  .notCarriedByWriter = {"5 automation lanes"}};
    const Json report = result.reportJSON();
    const auto texts = [&](const char* key) {
        std::vector<std::string> found;
        for (const Json& item : report[key].elements()) found.push_back(item.text().value_or(""));
        return found;
    };
    EXPECT_THAT(texts("not_carried_over_by_reader"), ElementsAre("the grooves"));
    EXPECT_THAT(texts("not_carried_over_by_writer"), ElementsAre("5 automation lanes"));
    // Joins the three fields of an entry, so a loss paired with the wrong format or reason fails.
    // The reader's loss belongs to the source format, the writer's to the target.
    std::vector<std::string> dropped;
    for (const Json& item : report["dropped"].elements()) {
        dropped.push_back(fmt::format("{} | {} | {}", item["what"].text().value_or(""),
                                      item["where"].text().value_or(""), item["why"].text().value_or("")));
    }
    EXPECT_THAT(dropped, ElementsAre("the grooves | " + std::string(rawValue(DAWFormat::ableton)) +
                                         " | not carried over by the reader",
                                     "5 automation lanes | " + std::string(rawValue(DAWFormat::logic)) +
                                         " | not carried over by the writer"));
    // The combined list keeps the order too: the reader's losses first, then the writer's.
    EXPECT_THAT(result.allNotCarried(), ElementsAre("the grooves", "5 automation lanes"));
}

}  // namespace
}  // namespace trell
