#include <fmt/core.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <tuple>

#include "base/ConversionError.h"
#include "base/Limits.h"
#include "platform/Environment.h"
#include "platform/TextEncoding.h"
#include "platform/Xml.h"
#include "platform/XmlNodes.h"
#include "support/Program.h"
#include "support/ResourceLimit.h"
#include "support/Sanitizers.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Xml, ChildFollowsTheFirstOfEachNameAndAllFollowsEvery) {
    const auto document = XmlDocument::parse(toBytes("<a>text<a/><a><b id='1'><b id='2'/></b></a><ab/></a>"));
    const XmlElement root = document.root();
    EXPECT_FALSE(root.child("a/b"));
    EXPECT_THAT(root.all("a//b/"), SizeIs(1));
    EXPECT_EQ(root.child(""), root);
    EXPECT_THAT(root.kids(), SizeIs(3));
    EXPECT_THAT(root.iterAll(), SizeIs(5));
    EXPECT_THAT(root.descendants("a"), SizeIs(2));
    EXPECT_EQ(root.descendants("b").at(1).attr("id"), "2");
    EXPECT_THAT(root.child("a").iterAll(), IsEmpty());
}

TEST(Xml, GathersTheElementsOfANameThatHoldAnythingAsItParses) {
    const std::pair<const char*, std::vector<std::string_view>> cases[] = {
        {"b", {"0", "1", "3", "4", "5"}}, {"bc", {"6"}}, {"c", {}}, {"", {}}};
    for (const auto& [name, expected] : cases) {
        const Bytes bytes = toBytes("<b id='0'><a><b id='1'>t</b><b id='2'/><b id='3'><b id='4'><c/></b></b></a>"
                                    "<b id='5'><a/></b><bc id='6'><c/></bc></b>");
        const auto document = XmlDocument::parse(DecodedBytes(bytes.begin(), bytes.end()), name);
        std::vector<std::string_view> ids;
        for (const XmlElement element : document.gathered()) ids.push_back(element.attr("id").value_or(""));
        EXPECT_EQ(ids, expected) << name;
    }
}

TEST(Xml, VisitsAlongAPathWhatAllGivesInItsOrder) {
    const auto document =
        XmlDocument::parse(toBytes("<r><a><b id='1'/>t<b id='2'><b id='x'/></b></a><c/><a><b id='3'/></a><a/></r>"));
    const XmlElement root = document.root();
    for (const std::string_view path : {"a/b", "/a//b/", "a", "", "a/c", "b"}) {
        std::vector<XmlElement> visited;
        root.forEachAlong(path, [&](XmlElement element) { visited.push_back(element); });
        EXPECT_EQ(visited, root.all(path)) << path;
    }
    std::vector<std::string_view> ids;
    root.forEachAlong("a/b", [&](XmlElement b) { ids.push_back(b.attr("id").value_or("")); });
    EXPECT_THAT(ids, ElementsAre("1", "2", "3"));
}

TEST(Xml, WalksAndMatchesNamesWhole) {
    const auto document = XmlDocument::parse(toBytes("<r><a x='1' xy='2' y='3'><b><c/></b>t<ab/></a><b/><a/></r>"));
    const XmlElement root = document.root();
    std::vector<std::string_view> walked;
    root.walkBelow([&](XmlElement element) {
        walked.push_back(element.name());
        return !element.named("b");
    });
    EXPECT_THAT(walked, ElementsAre("a", "b", "ab", "b", "a"));
    const XmlElement a = root.child("a");
    EXPECT_TRUE(a.named("a"));
    for (const char* other : {"", "ab", "A"}) EXPECT_FALSE(a.named(other)) << other;
    EXPECT_EQ(a.child("b/c").parent(), a.child("b"));
    EXPECT_EQ(a.nextSibling("a"), root.kids().back());
    EXPECT_FALSE(a.child("a"));
    // Asked in any order, each attribute is found by its whole name.
    const std::string_view names[] = {"y", "xy", "x", "z"};
    std::optional<std::string_view> found[std::size(names)];
    a.attrs(names, found);
    EXPECT_THAT(found, ElementsAre("3", "2", "1", std::nullopt));
    // The same as texts ending at their zero byte: the first of a name counts, and a name that is not there is null.
    const auto repeated = XmlDocument::parse(toBytes("<a xy='2' x='1' x='0' xyz='4' y=''/>"));
    using testing::StrEq;
    EXPECT_THAT(repeated.root().attrTexts(names), ElementsAre(StrEq(""), StrEq("2"), StrEq("1"), testing::IsNull()));
    EXPECT_THAT(XmlElement().attrTexts(names), testing::Each(testing::IsNull()));
    // Asked in the document's order, with one left out and names repeated after their first.
    const std::string_view inOrder[] = {"x", "xy", "y", "z"};
    const auto ordered = XmlDocument::parse(toBytes("<a x='1' xy='2' xy='3' z='4' x='5' y='6'/>"));
    EXPECT_THAT(ordered.root().attrTexts(inOrder), ElementsAre(StrEq("1"), StrEq("2"), StrEq("6"), StrEq("4")));
    // So is each child, the first of its name, and only among the children.
    const std::string_view kidNames[] = {"b", "ab", "a", "c"};
    EXPECT_THAT(root.firstKids(kidNames), ElementsAre(root.kids().at(1), XmlElement(), a, XmlElement()));
    // Names of any first byte, asked together.
    const auto other = XmlDocument::parse(toBytes("<r><_a/><Zb/><\u00e9c/><zd/></r>"));
    const std::string_view otherNames[] = {"zd", "\u00e9c", "_a", "Zb", "Z"};
    const auto otherKids = other.root().firstKids(otherNames);
    for (size_t index = 0; index + 1 < std::size(otherNames); ++index)
        EXPECT_EQ(otherKids[index].name(), otherNames[index]) << otherNames[index];
    EXPECT_FALSE(otherKids[4]);
}

// A document in the charset that it declares, as older programs write them.
TEST(Xml, ReadsTheCharsetThatTheDocumentDeclares) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"windows-1252", "Caf\xE9 \xC5 \x80"},
        {"ISO-8859-1", "Caf\xE9 \xC5"},
        {"UTF-8", "Caf\xC3\xA9 \xC3\x85"},
        {"utf-8", "Caf\xC3\xA9 \xC3\x85"},
    };
    for (const auto& [charset, name] : cases) {
        const std::string text =
            fmt::format("<?xml version=\"1.0\" encoding='{}'?><Track name=\"{}\"/>", charset, name);
        const XmlDocument document = XmlDocument::parse(asBytes(text));
        const std::string_view expected = charset == "windows-1252" ? "Caf\u00e9 \u00c5 \u20ac" : "Caf\u00e9 \u00c5";
        EXPECT_EQ(document.root().attr("name"), expected) << charset;
    }
    // Wide forms of Unicode, told by a byte-order mark or by the declaration's first bytes.
    const auto wide = [](std::string_view text, int width, bool bigEndian) {
        std::string bytes;
        for (const char ascii : text) {
            std::string unit(static_cast<size_t>(width), '\0');
            unit[bigEndian ? unit.size() - 1 : 0] = ascii;
            bytes += unit;
        }
        return bytes;
    };
    for (const int width : {2, 4}) {
        for (const bool bigEndian : {false, true}) {
            std::string mark = wide("\xFF", width, bigEndian);
            mark[bigEndian ? mark.size() - 2 : 1] = '\xFE';
            for (const std::string& start : {mark, wide("<?xml version='1.0'?>", width, bigEndian)}) {
                const XmlDocument document =
                    XmlDocument::parse(asBytes(start + wide("<Track name='Caf\xE9'/>", width, bigEndian)));
                EXPECT_EQ(document.root().attr("name"), "Caf\u00e9") << width << bigEndian << start.size();
            }
        }
    }
}

// Names that share a start, as a device's settings do, of lengths on both sides of the steps a comparison takes.
TEST(Xml, TellsNamesThatShareAStartApart) {
    const char* const present[] = {"Sett", "Settin", "Setting", "Setting1", "Setting12", "Setting1234", "Setting12345"};
    std::string text = "<r>";
    for (const std::string_view name : present) text += fmt::format("<{0} {0}='{1}'/>", name, name.size());
    const auto document = XmlDocument::parse(toBytes(text + "</r>"));
    const XmlElement root = document.root();
    for (const std::string_view name : present) {
        EXPECT_EQ(root.child(name).attr(name), std::to_string(name.size())) << name;
        EXPECT_THAT(root.descendants(name), SizeIs(1)) << name;
    }
    for (const char* absent :
         {"Set", "Settim", "Settings", "Setting13", "Setting123", "Setting1235", "Setting12X45", "Setting123456"}) {
        EXPECT_FALSE(root.child(absent)) << absent;
        EXPECT_THAT(root.descendants(absent), IsEmpty()) << absent;
        EXPECT_FALSE(root.child("Setting1234").attr(absent)) << absent;
    }
    EXPECT_EQ(root.child("Setting1").nextSibling("Setting12345").attr("Setting12345"), "12");
}

// A path is followed step by step, each step a whole name: the first child of that name, of names that share a start
// with it, with empty steps left out.
TEST(Xml, FollowsPathsByWholeNames) {
    const auto document = XmlDocument::parse(toBytes(
        "<r><ab><c i='1'/></ab><a><b i='2'/><bc i='3'/></a><a><b i='4'/><c i='5'/></a><abc><d i='6'/></abc></r>"));
    const XmlElement root = document.root();
    const std::pair<const char*, const char*> cases[] = {{"a/b", "2"},        {"ab/c", "1"},      {"a/bc", "3"},
                                                         {"abc/d", "6"},      {"a//b/", "2"},     {"/a/b", "2"},
                                                         {"a/c", nullptr},    {"a/b/c", nullptr}, {"a/bcd", nullptr},
                                                         {"abcd/d", nullptr}, {"ab/", nullptr},   {"b/c", nullptr}};
    for (auto [path, id] : cases) {
        const XmlElement found = root.child(path);
        EXPECT_EQ(found.attr("i"), id ? std::optional<std::string_view>(id) : std::nullopt) << path;
        EXPECT_EQ(XmlChildIndex(root).child(path), found) << path;
    }
    EXPECT_EQ(root.child("ab/").name(), "ab");
    EXPECT_EQ(root.child("//"), root);
}

// An index of the children answers as `child` does: the first of each name, among names that share their first bytes,
// of one byte and of several steps.
TEST(Xml, ChildIndexFindsWhatChildFinds) {
    const auto document = XmlDocument::parse(
        toBytes("<r>t<a i='1'/><ab><c/></ab><a/><S/><Se/><Set/><Setting0 i='2'/><Setting1/><Mix/><b><b/></b></r>"));
    const XmlElement root = document.root();
    const XmlChildIndex index(root);
    for (const char* path : {"a",       "ab",       "ab/c", "ab//c", "ab/", "S",   "Se", "Set", "Setting0", "Setting1",
                             "Setting", "Settings", "Mix",  "Mi",    "b",   "b/b", "c",  "",    "/a",       "x/c"})
        EXPECT_EQ(index.child(path), root.child(path)) << path;
    EXPECT_EQ(index.child("a").attr("i"), "1");
    EXPECT_EQ(index.child("Setting0").attr("i"), "2");
    EXPECT_FALSE(XmlChildIndex(XmlElement()).child("a"));
}

// The child index walks a node's children back from the first, whose previous-sibling link goes round to the last:
// a tree whose previous-sibling links lie elsewhere than they are read fails the check, which finds the probe's nodes
// through the other links alone.
TEST(Xml, TheLayoutCheckHoldsThePreviousSiblingLinks) {
    using namespace XmlNodes;
    const XmlDocument made("r");  // the library's memory is set up first
    std::string probe(layoutProbe);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer_inplace(probe.data(), probe.size()));
    ASSERT_TRUE(layoutMatches(document));
    const pugi::xml_node text = document.document_element().first_child(), f = text.next_sibling(),
                         g = f.next_sibling();
    const std::tuple<const char*, pugi::xml_node, pugi::xml_node> links[] = {
        {"of the first child, round to the last", text, f},
        {"of the last child", g, text},
    };
    for (const auto& [what, node, wrong] : links) {
        char* const field =
            reinterpret_cast<char*>(node.internal_object()) + offsetof(NodeFields, previousSiblingCyclic);
        void* kept = nullptr;
        std::memcpy(&kept, field, sizeof kept);
        void* const moved = wrong.internal_object();
        std::memcpy(field, &moved, sizeof moved);
        EXPECT_FALSE(layoutMatches(document)) << what;
        std::memcpy(field, &kept, sizeof kept);
    }
    EXPECT_TRUE(layoutMatches(document));
}

TEST(Xml, SettingsFallBackWhenMissingOrMalformed) {
    const auto document =
        XmlDocument::parse(toBytes("<r><N Value='2.5'/><Unit Value='2dB'/><B Value='True'/><None/></r>"));
    const XmlElement root = document.root();
    EXPECT_EQ(root.dbl("N", 7), 2.5);
    for (const char* path : {"Unit", "None", "Gone/N"}) EXPECT_EQ(root.dbl(path, 7), 7) << path;
    EXPECT_FALSE(root.boolean("B", true));
    EXPECT_TRUE(root.boolean("None", true));
}

TEST(Xml, AnyTextGivesAWellFormedDocument) {
    const XmlDocument document("r");
    document.root().setAttr("name", std::string("<\"&\x01\0\t\n\xFF", 8)).append("t").setText("a\x1B<b");
    const std::string text = document.serialise();
    EXPECT_EQ(runProgram({"xmllint", "--noout", "-"}, text).exitCode, 0) << text;

    const auto back = XmlDocument::parse(toBytes(text));
    EXPECT_EQ(back.root().attr("name"), "<\"&\t\n\uFFFD");
    EXPECT_EQ(back.root().child("t").text(), "a<b");
}

TEST(Xml, DocumentsMadeOnSeveralThreadsLiveAndDieInAnyOrder) {
    // Together more than one block of the parser's memory, and given back in another order than taken.
    const auto build = [](int elements) {
        XmlDocument document("r");
        for (int index = 0; index < elements; ++index) document.root().append("e").setAttr("i", std::to_string(index));
        return document;
    };
    std::vector<std::string> lasts(4);
    std::vector<std::thread> threads;
    for (size_t thread = 0; thread < lasts.size(); ++thread) {
        threads.emplace_back([&, thread] {
            std::vector<XmlDocument> kept;
            for (int round = 0; round < 20; ++round) {
                XmlDocument document = build(20'000);
                if (round % 3 == 0) kept.push_back(std::move(document));
            }
            kept.erase(kept.begin());
            lasts[thread] = std::string(kept.back().root().kids().back().attr("i").value_or(""));
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_THAT(lasts, testing::Each(testing::Eq("19999")));
}

// Printed elements must come out as the elements themselves would, wherever the printer's pieces of text end: the
// filler, which ends in a question mark of its own, moves their mark across the ends of its pieces.
TEST(Xml, PrintedElementsAreWrittenAsTheElementsWouldBe) {
    const auto build = [](size_t filler, bool printed) {
        XmlDocument document("Set");
        document.root().append("Filler").setAttr("Value", std::string(filler, 'x') + "?");
        const XmlElement list = document.root().append("Tracks").append("Notes");
        if (printed) {
            list.appendPrinted("<Note Time=\"0\" />\n<Note Time=\"0.5\" Mark=\"a?b\" />\n<Note Time=\"1\" />");
        } else {
            list.append("Note").setAttr("Time", "0");
            list.append("Note").setAttr("Time", "0.5").setAttr("Mark", "a?b");
            list.append("Note").setAttr("Time", "1");
        }
        const XmlElement after = document.root().append("After").append("Notes");
        if (printed) {
            after.appendPrinted("<Note Time=\"2\" />");
        } else {
            after.append("Note").setAttr("Time", "2");
        }
        return document;
    };
    for (size_t filler = 0; filler < 4200; ++filler) {
        const XmlDocument printed = build(filler, true);
        const XmlDocument elements = build(filler, false);
        ASSERT_EQ(printed.serialise(), elements.serialise()) << filler;
        ASSERT_EQ(printed.serialiseMapped().view(), elements.serialise()) << filler;
        std::string part = "<Part>\n", expected = part;
        printed.root().child("Tracks").serialiseInto(part, "  ", 1);
        elements.root().child("Tracks").serialiseInto(expected, "  ", 1);
        ASSERT_EQ(part, expected) << filler;
    }
    const XmlDocument printed = build(0, true);
    EXPECT_THAT(printed.root().child("Tracks/Notes").kids(), IsEmpty());
    EXPECT_FALSE(printed.root().child("Tracks/Notes/Note"));

    // A song's CDATA is written as it stands, and text in it that looks like printed elements stays text.
    const auto song =
        XmlDocument::parse(toBytes("<Set><State><![CDATA[<?trell-printed <a/>?>]]></State><Notes/></Set>"));
    song.root().child("Notes").appendPrinted("<Note />");
    EXPECT_EQ(song.serialise(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Set>\n\t<State><![CDATA[<?trell-printed "
                                "<a/>?>]]></State>\n\t<Notes>\n\t\t<Note />\n\t</Notes>\n</Set>\n");
}

TEST(Xml, RejectsBrokenAndBottomlessDocuments) {
    std::string deep;
    for (const char* tag : {"<a>", "</a>"}) {
        for (int i = 0; i < 100'000; ++i) deep += tag;
    }
    EXPECT_THAT(errorOf([&] { XmlDocument::parse(toBytes(deep)); }), StartsWith("too many levels"));
    for (const char* text : {"", "<a><b></a>"}) {
        EXPECT_THAT(errorOf([&] { XmlDocument::parse(toBytes(text)); }), StartsWith("not valid XML"));
    }
}

int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A document that is built and torn down piece by piece, as the tracks of a set are, holds only what it keeps.
TEST(Xml, GivesBackTheMemoryOfWhatIsRemoved) {
    const XmlDocument kept("kept");
    const XmlDocument scratch("scratch");
    const int64_t before = residentBytes();
    for (int round = 0; round < 200; ++round) {
        const XmlElement part = scratch.root().append("part");
        for (int i = 0; i < 2000; ++i) part.append("element").setAttr("Value", fmt::format("text {}", i));
        kept.root().append("mark");
        part.remove();
    }
    EXPECT_LT(residentBytes() - before, 16 << 20);
}

// How the parse of a text ends: "refused: ..." for a document that it declines, as "failed: ..." for one it cannot
// read.
std::string endingOf(std::string_view text) {
    try {
        XmlDocument::parse(asBytes(text));
    } catch (const ConversionError& error) {
        return (error.refused() ? "refused: " : "failed: ") + error.message();
    }
    return "no error";
}

// The nodes that a document of so many bytes may hold parsed.
int64_t nodeLimit(int64_t documentBytes) {
    return (Limits::parsedXmlBytes - documentBytes) / Limits::parsedXmlNodeBytes;
}

std::string refusedNodes(int64_t documentBytes) {
    return fmt::format("refused: too many XML elements, attributes and texts (the limit is {})",
                       nodeLimit(documentBytes));
}

// A short file can unpack to tens of millions of tiny elements, attributes or texts that each take memory to parse:
// they are counted as the parser makes them, in the text it parses, and refused past the memory that one document may
// take, however much the run has.
TEST(Xml, RefusesMoreNodesThanADocumentMayTakeParsed) {
    const int64_t many = nodeLimit(0);
    std::string elements = "<a>", attributes = "<a", texts = "<a>";
    for (int64_t i = 0; i < many; ++i) elements += "<b/>";
    for (int64_t i = 0; i < many; ++i) attributes += fmt::format(" b{}=\"\"", i % 10);
    for (int64_t i = 0; i < many / 2; ++i) texts += "<b/>x";
    // UTF-7, whose "<" and ">" come as "+ADw-" and "+AD4-": the bytes read hold none of them.
    const std::string declaration = "<?xml version='1.0' encoding='windows-65000'?>";
    std::string base64 = declaration + "+ADw-a+AD4-";
    for (int64_t i = 0; i < many / 2; ++i) base64 += "+ADw-b/+AD4-x";
    // Each with the length of the text that is parsed.
    const std::pair<std::string, int64_t> cases[] = {
        {elements + "</a>", std::ssize(elements) + 4},
        {attributes + "/>", std::ssize(attributes) + 2},
        {texts + "</a>", std::ssize(texts) + 4},
        {base64 + "+ADw-/a+AD4-", std::ssize(declaration) + std::ssize(texts) + 4},
    };
    for (const auto& [text, parsedBytes] : cases) {
        EXPECT_EQ(endingOf(text), refusedNodes(parsedBytes)) << text.substr(0, 60);
    }
}

// A document too short to hold too many is not counted; a longer one is counted to the last node, wherever it lies.
TEST(Xml, CountsTheNodesOfALongDocumentExactly) {
    constexpr int64_t length = 40 << 20;
    // Counted: the document's start, the two "<" of its element, its text and each "=" of the text.
    const auto document = [](int64_t nodes) {
        std::string text = "<a>" + std::string(static_cast<size_t>(nodes - 4), '=');
        text += std::string(static_cast<size_t>(length - std::ssize(text) - 4), ' ');
        return text + "</a>";
    };
    EXPECT_EQ(endingOf(document(nodeLimit(length))), "no error");
    EXPECT_EQ(endingOf(document(nodeLimit(length) + 1)), refusedNodes(length));
}

// Decoded in one piece of its own length, and refused before that when it would be longer than a document may be.
TEST(Xml, DecodesADeclaredCharsetInOnePieceWithinTheLimit) {
    std::string text = "<?xml version='1.0' encoding='windows-1252'?><a>";
    for (int i = 0; i < 100'000; ++i) text += "<b n='\xE9\x80'/>";
    text += "</a>";
    const auto decoded = decodeAs(text, "windows-1252", 4 << 20);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->capacity(), decoded->size());
    const XmlDocument document = XmlDocument::parse(asBytes(text));
    EXPECT_THAT(document.root().kids(), SizeIs(100'000));
    EXPECT_EQ(document.root().kids().back().attr("n"), "\u00e9\u20ac");

    const std::string refused =
        "the text decoded from windows-1252 is longer than 1 MiB, the most that one document may be";
    try {
        decodeAs(text, "windows-1252", 1 << 20);
        ADD_FAILURE() << "decoded";
    } catch (const ConversionError& error) {
        EXPECT_TRUE(error.refused());
        EXPECT_EQ(error.message(), refused);
    }
    EXPECT_FALSE(decodeAs(text, "no-such-charset", 4 << 20));
}

TEST(Xml, RefusesElementsNestedDeeperThanTheLimit) {
    const auto nested = [](int levels, const char* inside) {
        std::string open, close;
        for (int level = 0; level < levels; ++level) {
            open += "<a>";
            close += "</a>";
        }
        return open + inside + "<!-- x --></a>" + close.substr(4) + "<?p?>";
    };
    const std::string refused = fmt::format("too many levels of XML elements (the limit is {})", Limits::nestingDepth);
    const std::pair<std::string, std::string> cases[] = {
        {nested(Limits::nestingDepth, "text"), "no error"},
        {nested(Limits::nestingDepth - 1, "<b/><c>text</c>"), "no error"},
        {nested(Limits::nestingDepth, "<b/>"), refused},
        {nested(Limits::nestingDepth + 1, ""), refused},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(errorOf([&] { XmlDocument::parse(toBytes(text)); }), expected) << text.size();
    }
}

// A long document grows its mapped text many times over, and comes out as the measured one does.
TEST(XmlDocument, SerialisesALongDocumentInOnePass) {
    XmlDocument document("Set");
    const XmlElement list = document.root().append("Notes");
    for (int i = 0; i < 200'000; ++i) list.append("Note").setAttr("Time", std::to_string(i)).setAttr("Key", "60");
    const std::string measured = document.serialise("\t", true);
    ASSERT_GT(measured.size(), size_t{1} << 20);  // past the first pages
    EXPECT_EQ(document.serialiseMapped("\t", true).view(), measured);
}

}  // namespace
}  // namespace trell
