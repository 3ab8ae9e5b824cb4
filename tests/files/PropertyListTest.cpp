/*
 * Checks that property lists keep their values through the binary and the XML form, that the XML
 * text has a fixed layout, and that hostile nesting or bulk is refused. Parsing gives an empty
 * optional for input it refuses, so the tests look at whether there is a value before they compare
 * it.
 */
#include "base/ByteWriter.h"
#include "files/PropertyListText.h"
#include "support/Testing.h"

namespace trell {
namespace {

using Array = PropertyList::Array;
using Dictionary = PropertyList::Dictionary;

TEST(PropertyList, SurvivesBothForms) {
    const PropertyList list =
        Dictionary{{"b", Array{true, -5, 0.25, "é<&>", " ", ""}}, {"B", Bytes{0, 255}}, {"e", Dictionary()}};
    const Bytes binary = list.serialiseBinary();
    EXPECT_TRUE(PropertyList::parse(binary) == list);
    EXPECT_TRUE(PropertyList::parse(asBytes(PropertyListText::document(list))) == list);
    EXPECT_TRUE(PropertyList::parse(asBytes(PropertyList::convertToXML(binary).value())) == list);
    // A binary list ends in a trailer of 32 bytes that says where its objects are; without the
    // last 9 bytes it cannot be found.
    EXPECT_FALSE(PropertyList::parse(ByteView(binary).first(binary.size() - 9)));
    EXPECT_FALSE(PropertyList::parse({}));
}

TEST(PropertyList, TextHasAFixedLayout) {
    // The keys come out as B before a, in byte order. Reals are rounded to six places, and -4e-7
    // must lose its minus sign as well as its digits.
    const PropertyList list = Dictionary{{"a", Array{100.0, -4e-7, 0.1234567, Array()}}, {"B", Bytes()}};
    EXPECT_THAT(PropertyListText::document(list),
                testing::EndsWith("<dict>\n\t<key>B</key>\n\t<data>\n\t\n\t</data>\n\t<key>a</key>\n\t<array>\n"
                                  "\t\t<real>100</real>\n\t\t<real>0</real>\n\t\t<real>0.123457</real>\n\t\t<array/>\n"
                                  "\t</array>\n</dict>\n</plist>\n"));
}

TEST(PropertyList, TextDropsWhatXMLForbids) {
    // The key's literal is split after \x01 because the e that follows is a hexadecimal digit and
    // would otherwise join the escape.
    const PropertyList list = Dictionary{{"k\x01"
                                          "ey",
                                          "Lead\x02\tline\n\xff"}};
    const auto parsed = PropertyList::parse(asBytes(PropertyListText::document(list)));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(*parsed == (Dictionary{{"key", "Lead\tline\n\xef\xbf\xbd"}}));
}

// Each level is an array that holds the next one twice.
Bytes doublingList(uint8_t levels) {
    // Object n is an array of 3 bytes whose two references both name object n + 1, and the last
    // object is an empty array. Objects start after the 8 bytes of the header, so object n lies at
    // 8 + 3n. These offsets are stored in one byte each, which holds up to 82 levels.
    ByteWriter list(std::endian::big);
    list.putText("bplist00");
    for (uint8_t next = 1; next <= levels; ++next) list.put<uint8_t>(0xA2).put<uint8_t>(next).put<uint8_t>(next);
    const int64_t table = list.put<uint8_t>(0xA0).size();
    for (int level = 0; level <= levels; ++level) list.put<uint8_t>(static_cast<uint8_t>(8 + 3 * level));
    return list.put<uint64_t>(0x0101).put<uint64_t>(levels + 1).put<uint64_t>(0).put<uint64_t>(table).take();
}

TEST(PropertyList, RefusesWhatUnfoldsWithoutBound) {
    EXPECT_TRUE(PropertyList::parse(doublingList(3)));
    // The list takes fewer than 300 bytes but stands for 2 to the power of 60 innermost arrays if
    // each reference is unfolded. With 3 levels there are only 8.
    EXPECT_FALSE(PropertyList::parse(doublingList(60)));
    std::string deep;
    for (int level = 0; level < 300; ++level) deep = "<array>" + deep + "</array>";
    EXPECT_FALSE(PropertyList::parse(asBytes("<plist>" + deep + "</plist>")));
    // Values of a few bytes each, which take a few hundred in memory.
    const auto tiny = [](int64_t count) {
        std::string list = "<plist><array>";
        for (int64_t i = 0; i < count; ++i) list += "<true/>";
        return list + "</array></plist>";
    };
    EXPECT_TRUE(PropertyList::parse(asBytes(tiny(1000))));
    EXPECT_FALSE(PropertyList::parse(asBytes(tiny(3'000'000))));
}

}  // namespace
}  // namespace trell
