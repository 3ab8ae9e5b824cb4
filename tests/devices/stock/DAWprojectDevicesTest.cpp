/*
 * Checks a neutral stock device against two outside forms: DAWproject's named children, whose
 * readings carry a unit, and the JSON entry that stores it in a record. The expected tables name
 * only the parameters of interest, so a stock may hold more than they list. A reader answers
 * nullopt for a child it lacks, and the parameter then keeps its default.
 */
#include "StockTesting.h"
#include "base/NumberText.h"
#include "devices/stock/DAWprojectDevices.h"

namespace trell::StockFX {
namespace {

TEST(DAWprojectDevices, AreReadByTheUnitOfEachParameter) {
    // A percentage p becomes the ratio 1 / (1 - p / 100): 50 gives 2, while 99.9999 would give
    // 1000000 and is held at 100000. Attack goes from seconds to milliseconds.
    const std::tuple<std::string, DPReading, Params> cases[] = {
        {"Ratio", {50, "percent"}, {{"ratio", 2}, {"knee", 0}}},
        {"Ratio", {99.9999, "percent"}, {{"ratio", 100000}}},
        {"Ratio", {4, "linear"}, {{"ratio", 4}}},
        {"Threshold", {0.5, "linear"}, {{"threshold", -6.0206}}},
        {"Threshold", {0.5, "normalized"}, {{"threshold", -20}}},
        {"Attack", {0.01, ""}, {{"attack", 10}, {"auto_gain", 0}}},
        {"AutoMakeup", {1, ""}, {{"auto_gain", 1}}},
    };
    for (const auto& [name, reading, expected] : cases) {
        const std::map<std::string_view, std::optional<DPReading>> children{{name, reading}};
        const auto read = [&](std::string_view child) {
            return children.contains(child) ? children.at(child) : std::nullopt;
        };
        expectValues(stockFromDP("Compressor", read).value().params, expected);
    }
    EXPECT_FALSE(stockFromDP("Equalizer", {}));
}

TEST(DAWprojectDevices, AreWrittenInTheFormatsUnits) {
    Params written;
    for (const DPValue& child : dpValues({"compressor", {{"makeup", 2}, {"output_gain", 3}}}))
        written.emplace(child.name, child.value);
    // OutputGain is the sum of makeup and output_gain, 2 + 3. Ratio comes from the default of 2.1:
    // 100 * (1 - 1 / 2.1) percent.
    expectValues(written, {{"Ratio", 52.380952}, {"AutoMakeup", 1}, {"OutputGain", 5}, {"Attack", 0.015}});
    EXPECT_THAT(dpValues({"delay"}), IsEmpty());
}

TEST(StockEntry, CarriesEveryKindAndRefusesWhatIsMalformed) {
    for (const auto& [kind, parameters] : kinds()) {
        const Stock stock = newStock(kind, "live.Some", {{parameters.back().key, 0.125}});
        std::string text;
        appendExtEntry(
            stock, [](double value, std::string& out) { out += realText(value); }, text);
        const ExtValue entry = ExtValue::parse(text);
        EXPECT_EQ(entry.json(), text) << kind;  // as the record's other values are written
        EXPECT_EQ(stockFromExt(entry), stock) << kind;
    }
    const auto gate = [](const std::string& params) {
        return stockFromExt(ExtValue::parse(R"({"kind":"gate","source":1,"params":)" + params + "}"));
    };
    // A source that is no string reads as empty, an infinite hold falls back to its default, and
    // the unknown key with an array is dropped.
    EXPECT_EQ(gate(R"({"threshold":-30,"hold":"inf","other":[]})"), newStock("gate", "", {{"threshold", -30}}));
    for (const char* params : {R"({"hold":"abc"})", R"({"hold":true})", "null"}) EXPECT_FALSE(gate(params)) << params;
    EXPECT_FALSE(stockFromExt(ExtValue::parse(R"({"kind":"Gate","params":{}})")));
}

}  // namespace
}  // namespace trell::StockFX
