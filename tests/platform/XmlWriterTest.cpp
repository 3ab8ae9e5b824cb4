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
    const XmlElement notes = root.append("Notes").setAttr("count", "-12");
    // Values of every length up to a few words, each with and without a byte that needs an escape or is not ASCII.
    for (const std::string_view odd : {"", "&", "<", "\"", "\x01", "\xC3\xA9", "\x7F"}) {
        for (size_t length = 0; length < 20; ++length) {
            std::string value(length, 'x');
            if (length > 0 && !odd.empty()) value.replace(length / 2, 1, odd);
            notes.append("Note").setAttr("time", value).setAttr("key", "60");
        }
    }
    notes.append("Note").setAttr("time", "1.25").setAttr("key", "64");
    root.append("Tail");

    XmlWriter xml("  ", true);
    {
        const XmlWriter::Element song = xml.element("Song");
        song.attr("name", awkwardText());
        xml.copy(part);
        {
            const XmlWriter::Element written = xml.element("Notes");
            written.attr("count", int64_t{-12});
            for (const XmlElement note : notes.kids()) {
                if (note.attr("key") == "60") xml.leaf("Note", {{"time", *note.attr("time")}, {"key", "60"}});
            }
            xml.madeLeaf(R"(<Note time="1.25" key="64" />)");
        }
        xml.element("Tail");
    }
    EXPECT_EQ(textOf(std::move(xml).finish()), tree.serialise("  ", true));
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
