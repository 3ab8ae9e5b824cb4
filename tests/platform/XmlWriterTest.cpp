/*
 * Checks a streaming XML writer against a tree of the same document: most tests build both and
 * compare the writer's text with what the tree serialises. A writer's element stays open as long
 * as its Element object lives, so the braces in the tests shape the nesting, and finish() comes
 * after the scope that holds the root. Long output is compared between a writer that keeps its
 * text and one that hands it to a sink. The last test makes calls in the wrong order.
 */
#include <fmt/core.h>

#include <cstring>
#include <memory>
#include <numeric>

#include "platform/XmlWriter.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Every byte, malformed UTF-8 and a character XML 1.0 forbids.
std::string awkwardText() {
    std::string text;
    // The counter is an int because one of a single byte would wrap after 255 and never reach 256.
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
            // The odd text replaces the middle byte: length 5 with & gives xx&xx, and a two-byte
            // character makes the value one byte longer. Length 0 stays empty.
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
                // The last note has the key 64 and is passed over here, since madeLeaf writes it
                // below as ready text.
                if (note.attr("key") == "60") xml.leaf("Note", {{"time", *note.attr("time")}, {"key", "60"}});
            }
            xml.madeLeaf(R"(<Note time="1.25" key="64" />)");
        }
        xml.element("Tail");
    }
    EXPECT_EQ(textOf(std::move(xml).finish()), tree.serialise("  ", true));
}

TEST(XmlWriter, LaysOutRunsOfMadeElementsAsTheTreeWould) {
    // Runs longer than the writer settles at once, at depths whose indent is shorter and longer than sixteen bytes.
    const XmlDocument tree("Song");
    XmlElement parent = tree.root();
    std::vector<XmlElement> levels;
    // levels[9] is ten levels below the root, so its notes are indented by 22 spaces, and those of
    // levels[2] by 8.
    for (int depth = 0; depth < 10; ++depth) levels.push_back(parent = parent.append("Level"));
    std::vector<int> keys(150);
    std::iota(keys.begin(), keys.end(), 0);
    for (const size_t depth : {9, 2}) {
        for (const int key : keys) levels[depth].append("Note").setAttr("key", std::to_string(key));
    }
    levels[9].append("Notes");

    XmlWriter xml("  ", true);
    const auto run = [&](const std::vector<int>& items) {
        // The callback writes at the pointer and returns where it stopped. The longest element,
        // with key 149, takes 18 of the 32 bytes.
        xml.madeLeaves(items, 32, [](char* at, int key) {
            const std::string element = "<Note key=\"" + std::to_string(key) + "\" />";
            std::memcpy(at, element.data(), element.size());
            return at + element.size();
        });
    };
    {
        const XmlWriter::Element song = xml.element("Song");
        std::vector<std::unique_ptr<XmlWriter::Element>> open;
        while (open.size() < 10) open.push_back(std::make_unique<XmlWriter::Element>(xml, "Level"));
        run(keys);
        {
            const XmlWriter::Element none = xml.element("Notes");
            run({});  // leaves the element without children
        }
        while (open.size() > 3) open.pop_back();
        // Popping from the back has closed the seven innermost levels, so this run lands in
        // levels[2].
        run(keys);
    }
    EXPECT_EQ(textOf(std::move(xml).finish()), tree.serialise("  ", true));
}

TEST(XmlWriter, HandsALongDocumentToItsSinkAPieceAtATime) {
    const auto write = [](XmlWriter& xml) {
        const XmlWriter::Element song = xml.element("Song");
        for (int part = 0; part < 500; ++part) {
            const XmlWriter::Element element = xml.element("Part");
            element.attr("id", part);
            std::vector<int> keys(200, part);
            xml.madeLeaves(keys, 40, [](char* at, int key) { return fmt::format_to(at, "<Note key=\"{}\" />", key); });
            xml.leaf("End", {{"name", "a & b"}});
        }
    };
    XmlWriter whole("  ", true);
    write(whole);
    const XmlText text = std::move(whole).finish();

    std::string handed;
    std::vector<size_t> pieces;
    constexpr size_t pieceBytes = 1 << 20;
    const auto take = [&](XmlText& piece) {
        handed.append(piece.data(), piece.size());
        pieces.push_back(piece.size());
        piece.clear();
    };
    XmlWriter sunk("  ", true, {take, pieceBytes});
    write(sunk);
    EXPECT_THAT(std::move(sunk).finish(), IsEmpty());
    EXPECT_EQ(handed, textOf(text));
    // The notes alone take about 2.28 million bytes with their indents and line ends. Two pieces
    // hold 2,097,152, so at least three are needed.
    EXPECT_GT(text.size(), 2 * pieceBytes);
    EXPECT_GT(pieces.size(), 2);
    for (const size_t piece : pieces) EXPECT_LE(piece, pieceBytes);
}

TEST(XmlWriter, RefusesAttributesAfterChildrenAndOpenElements) {
    XmlWriter xml("\t", false);
    const XmlWriter::Element song = xml.element("Song");
    // The temporary Element closes at the semicolon, yet Song now has a child and its start tag
    // takes no more attributes.
    xml.element("Part");
    EXPECT_THROW(song.attr("late", "1"), std::logic_error);
    EXPECT_THROW(std::move(xml).finish(), std::logic_error);
}

}  // namespace
}  // namespace trell
