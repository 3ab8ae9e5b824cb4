/*
 * Checks rounding, conversion to integers, number parsing, step budgets and error codes, mostly at
 * the values where an answer changes. The parsers come in two forms, one for a view of known
 * length and one for text ended by a zero byte, and both must agree. generalReading, built on
 * std::from_chars, is the yardstick for fixed, random and systematically built decimals, compared
 * bit by bit.
 */
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Rounding, EachRuleTreatsHalvesItsOwnWay) {
    // The last row tells the rules apart below zero: -2.5 goes to -2 as the even neighbour and
    // also when halves go up, but to -3 when they go away from zero.
    const struct { double value, even, up, away; } cases[] = {{2.5, 2, 3, 3}, {3.5, 4, 4, 4}, {-2.5, -2, -2, -3}};
    for (const auto& row : cases) {
        EXPECT_EQ(roundHalfEven(row.value), row.even);
        EXPECT_EQ(roundHalfUp(row.value), row.up);
        EXPECT_EQ(roundHalfAway(row.value), row.away);
    }
}

TEST(ToInteger, FailsExactlyWhereTheValueStopsFitting) {
    // The fraction is cut off before the range is judged, so 2147483647.9 still fits an int while
    // 2147483648.0 does not.
    EXPECT_EQ(toInteger(2147483647.9), 2147483647);
    // The lowest int is written as a difference because 2147483648 alone does not fit an int.
    EXPECT_EQ(toInteger(-2147483648.9), -2147483647 - 1);
    EXPECT_EQ(toInteger<uint8_t>(-0.5), 0);
    for (const double value : {2147483648.0, -2147483649.0, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(toInteger(value), ConversionError) << value;
    }
    // The largest int64_t is 2^63 - 1, which as a double rounds up to 2^63. A plain comparison
    // with that double would let this value through.
    EXPECT_THROW(toInteger<int64_t>(0x1p63), ConversionError);
    EXPECT_EQ(clampToInteger<int64_t>(0x1p63), std::numeric_limits<int64_t>::max());
    // A NaN is neither below nor above a bound, so clamping needs an answer of its own for it: the
    // lower bound.
    EXPECT_EQ(clampToInteger(std::nan(""), 1, 127), 1);
    EXPECT_EQ(errorOf([] { narrow<uint8_t>(256, "a row"); }), "a row is out of range: 256");
}

TEST(NumberText, ReadsOnlyWholeFiniteNumbers) {
    EXPECT_EQ(parseDouble("+1.5e2"), 150);
    for (const char* text : {"", " 1", "1 ", "1dB", "1,5", "+-1", "nan", "inf", "1e999", ".", "-", "1.2.3", "1.-2"}) {
        EXPECT_FALSE(parseDouble(text)) << text;
        EXPECT_FALSE(parseTerminatedDouble(text)) << text;
    }
    EXPECT_EQ(parseTerminatedDouble("+1.5e2"), 150);
    // Short decimals take a quicker way, to the same double as the general reading.
    const std::pair<const char*, double> exact[] = {{"0.1", 0.1},
                                                    {"-63072000", -63072000},
                                                    {"1.", 1},
                                                    {".25", 0.25},
                                                    {"-0", -0.0},
                                                    {"123456789012.345", 123456789012.345},
                                                    {"0.7071067691", 0.7071067691},
                                                    {"3.9999999999", 3.9999999999},
                                                    {"1234567890123456.7", 1234567890123456.7},
                                                    {"+.5", 0.5},
                                                    {"000000000000000000007", 7},
                                                    {"99999999999999999999", 99999999999999999999.0}};
    for (const auto& [text, number] : exact) {
        for (const std::optional<double> read : {parseDouble(text), parseTerminatedDouble(text)}) {
            EXPECT_EQ(read, number) << text;
            // -0.0 and 0.0 compare equal, so the sign has to be checked apart.
            EXPECT_EQ(std::signbit(*read), std::signbit(number)) << text;
        }
    }
    // This is 2^63, one more than an int64_t holds.
    EXPECT_FALSE(parseInteger("9223372036854775808"));
    EXPECT_EQ(realText(-3), "-3.0");
    EXPECT_EQ(realText(0.1), "0.1");
}

TEST(NumberText, ReadsIntegersEndingAtTheirZeroByteAsTheGeneralReadingDoes) {
    // The rows cover lengths on both sides of 15 digits and the two ends of the range: -2^63 fits,
    // 2^63 does not. A point or an exponent is refused even where the value would be whole, as in
    // "64.".
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"64", 64},
        {"+3", 3},
        {"-0", 0},
        {"007", 7},
        {"999999999999999", 999999999999999},
        {"9999999999999999", 9999999999999999},
        {"123456789012345678", 123456789012345678},
        {"-123456789012345678", -123456789012345678},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"64.5", std::nullopt},
        {"64.", std::nullopt},
        {"1e2", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseTerminatedInteger(text), expected) << text;
        EXPECT_EQ(parseInteger(text), expected) << text;
    }
}

// The reading of the standard library, which the quick way for plain decimals must match to the bit.
std::optional<double> generalReading(std::string_view text) {
    // std::from_chars takes no leading plus, so it is removed first. In "+-1" it is kept, as
    // otherwise the rest would be read as -1.
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The reading must reach the end of the text, or "1x" would pass as 1. std::from_chars also
    // accepts "inf" and "nan", which the check for a finite value turns away.
    if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

TEST(NumberText, ReadsPlainDecimalsAsTheGeneralReadingDoes) {
    // Around the bounds of the quick ways: 2^53 as a whole number, 19 digits, and 15 digits unsigned.
    std::vector<std::string> texts = {"999999999999999",
                                      "9999999999999999",
                                      "99999999999999.9",
                                      "9999999999999.999",
                                      "0.00000000000001",
                                      "0.000000000000001",
                                      "15.25",
                                      "007.50",
                                      "9007199254740992",
                                      "9007199254740993",
                                      "900719925474099.3",
                                      "0.9007199254740993",
                                      "-9007199254740991.0",
                                      "9999999999999999999",
                                      "10000000000000000000",
                                      "18446744073709551617",
                                      "0.0000000000000000000001",
                                      "0.00000000000000000000001",
                                      "1.0000000000000000000001",
                                      "-0.000",
                                      "0.333333333333333315",
                                      "20.019525786713288",
                                      "0.5700000000000001",
                                      "+0.1",
                                      "-.1",
                                      "1.e5"};
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937_64 random(51);
    const auto digits = [&](size_t count) {
        std::string part;
        for (size_t i = 0; i < count; ++i) part += static_cast<char>('0' + random() % 10);
        return part;
    };
    for (int i = 0; i < 100'000; ++i) {
        // Two of the four choices are empty, so about half of the texts have no sign.
        std::string text = std::array<const char*, 4>{"", "", "-", "+"}[random() % 4];
        // With 0 to 20 digits before the point and, three times in four, a point and 0 to 24
        // digits after it, texts without any digit come up too, such as "-" or "."; the parsers
        // must refuse those as generalReading does.
        text += digits(random() % 21);
        if (random() % 4 != 0) text += "." + digits(random() % 25);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const std::optional<double> expected = generalReading(text);
        for (const std::optional<double> read : {parseDouble(text), parseTerminatedDouble(text.c_str())}) {
            // ASSERT ends the test at the first mismatch instead of reporting up to 100,000 of
            // them. It also makes sure that expected holds a value before it is read below.
            ASSERT_EQ(read.has_value(), expected.has_value()) << text;
            if (read) {
                // Comparing the bits finds an error in the last place and tells -0 from 0.
                ASSERT_EQ(std::bit_cast<uint64_t>(*read), std::bit_cast<uint64_t>(*expected)) << text;
            }
        }
    }
}

// A short decimal is read a byte at its own place at a time, its first bytes where it is asked for and the rest in a
// call of their own: every length up to past the most digits it takes, with the point at each place or none, and
// ended by a byte that is no digit at each place.
TEST(NumberText, ReadsShortDecimalsOfEveryShapeAsTheGeneralReadingDoes) {
    for (size_t length = 1; length <= 20; ++length) {
        std::string digits;
        // The digits run from 1 to 9 and start again, so 12 of them are 123456789123. Neighbours
        // differ, so a digit taken from the wrong place changes the value.
        for (size_t at = 0; at < length; ++at) digits += static_cast<char>('1' + at % 9);
        std::vector<std::string> texts = {digits, digits + "x", digits + "-"};
        for (size_t point = 0; point < length; ++point) {
            std::string pointed = digits;
            // The point replaces a digit, so the length stays the same: "123" gives ".23", "1.3"
            // and "12.". For a single digit only "." is left, which is no number.
            pointed[point] = '.';
            texts.push_back(pointed);
            texts.push_back(pointed + "5");
            // A second point must be refused, whereas the exponent added next makes a valid
            // number: "1.3e1" is 13.
            texts.push_back(pointed + ".");
            texts.push_back(pointed + "e1");
        }
        for (const std::string& text : texts) {
            const std::optional<double> expected = generalReading(text);
            const std::optional<double> read = parseTerminatedDouble(text.c_str());
            ASSERT_EQ(read.has_value(), expected.has_value()) << text;
            if (read) {
                ASSERT_EQ(std::bit_cast<uint64_t>(*read), std::bit_cast<uint64_t>(*expected)) << text;
            }
            // generalReading gives doubles, so whole numbers are measured against parseInteger
            // instead.
            EXPECT_EQ(parseTerminatedInteger(text.c_str()), parseInteger(text)) << text;
        }
    }
}

TEST(Budget, CannotBeRefilledOrFooled) {
    Budget budget(10, "steps");
    budget.spend(10);
    // A negative amount must give nothing back; if it did, the next spend would pass.
    budget.spend(-5);
    EXPECT_EQ(errorOf([&] { budget.spend(); }), "too many steps (the limit is 10)");
    // Every ordering comparison with a NaN is false, so a mere check for too much would not stop
    // it.
    EXPECT_THROW(Budget(10, "steps").spend(std::nan("")), ConversionError);
}

TEST(ConversionError, IsCodedByWhereItWasRaised) {
    // The code is made of the file's name and the line of the constructor call, so __LINE__ has to
    // stay on the same line as the call.
    EXPECT_EQ(ConversionError("x").code(), "NumbersTest-" + std::to_string(__LINE__));
    EXPECT_EQ(ConversionError::codeOf(std::system_error(ENOENT, std::generic_category())), "generic-2");
}

}  // namespace
}  // namespace trell
