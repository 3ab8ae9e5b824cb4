#include "platform/XmlWriter.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Every byte, malformed UTF-8 and a character XML 1.0 forbids.
std::string awkwardText() {
    std::string text;
    for (int byte = 1; byte < 256; ++byte) text += static_cast<char>(byte);
    return text + "\xEF\xBF\xBE caf\xC3\xA9";
}

TEST(XmlWriter, WritesWhatTheTreeWouldAndTakesBuiltElements) {
    const XmlDocument tree("Song");
    const XmlElement root = tree.root().setAttr("name", awkwardText());
    const XmlElement part = root.append("Part").setAttr("id", "1");
    part.append("Empty");
    part.append("Note").setAttr("key", "60").setAttr("text", "a<b & \"c\"\t\r\n");
    root.append("Tail");

    XmlWriter xml("  ", true);
    {
        const XmlWriter::Element song = xml.element("Song");
        song.attr("name", awkwardText());
        xml.copy(part);
        xml.element("Tail");
    }
    EXPECT_EQ(std::move(xml).finish(), tree.serialise("  ", true));
}

TEST(XmlWriter, RefusesAttributesAfterChildrenAndOpenElements) {
    XmlWriter xml("\t", false);
    const XmlWriter::Element song = xml.element("Song");
    xml.element("Part");
    EXPECT_THROW(song.attr("late", "1"), std::logic_error);
    EXPECT_THROW(std::move(xml).finish(), std::logic_error);
}

}  // namespace
}  // namespace trell
