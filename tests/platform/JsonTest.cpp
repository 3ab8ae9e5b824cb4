/*
 * Checks what Json writes, what it refuses to parse, and that a read with an unfitting type gives
 * an empty result instead of an error.
 */
#include <cmath>

#include "platform/Json.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Json, WritesSortedKeysAndSurvivesBadText) {
    const Json value = Json::Object{{"b", Json::Array{1, 0.5, true, Json()}}, {"a", "x/y\xFF"}};
    EXPECT_EQ(value.serialise({.escapeSlashes = true}), "{\"a\":\"x\\/y\uFFFD\",\"b\":[1,0.5,true,null]}");
    EXPECT_THROW(Json(std::nan("")).serialise(), ConversionError);
}

TEST(Json, AValueOfAnotherTypeReadsAsMissing) {
    // 2.0 is whole and reads as an integer; 18446744073709551615 is 2^64 - 1, past the signed
    // 64-bit range.
    const Json value = Json::parse(R"({"n": 2.0, "half": 0.5, "flag": true, "huge": 18446744073709551615})").value();
    EXPECT_EQ(value["n"].integer(), 2);
    for (const char* key : {"half", "flag", "huge", "absent"}) EXPECT_FALSE(value[key].integer()) << key;
    EXPECT_THAT(value["n"]["deeper"].elements(), IsEmpty());
}

TEST(Json, RejectsBrokenAndBottomlessText) {
    EXPECT_FALSE(Json::parse("{} x"));
    // The brackets balance, so the depth of 100,000 is what must be refused.
    EXPECT_FALSE(Json::parse(std::string(100'000, '[') + std::string(100'000, ']')));
}

}  // namespace
}  // namespace trell
