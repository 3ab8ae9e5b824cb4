/*
 * Checks how text fields in Logic records are decoded, then runs two parsers over the same built
 * files: one yields a list of records, the other can also serialize what it parsed. Small helpers
 * turn a refusal into its message, so one table can set both parsers' answers side by side. The
 * files share a layout: a 24-byte header with the length of the rest at offset 16, then the
 * records end to end.
 */
#include "formats/logic/format/ProjectData.h"
#include "formats/logic/format/RecordView.h"
#include "support/LogicProjects.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace LogicFixture;

std::string readerError(const Bytes& file) {
    return errorOf([&] { Logic::ProjectDataFile::parse(file); });
}
std::string writerError(const Bytes& file) {
    return errorOf([&] { Logic::LogicProjectData::parse(file); });
}

Bytes withByte(Bytes file, size_t at, uint8_t value) {
    file.at(at) = value;
    return file;
}

// Logic writes names as UTF-8, its older versions as Latin-1; a field of fixed width may have cut a name.
TEST(RecordView, NamesAreUTF8OrElseLatin1) {
    using namespace std::literals;
    // In the last two names the high byte cannot be UTF-8: E5 needs continuation bytes but meets
    // "r", and A5 is a continuation byte with no lead. The width of 32 exceeds every name here, so
    // a short view must still give its whole text.
    const std::pair<std::string_view, const char*> names[] = {
        {"\xE3\x82\xB3\xE3\x83\xB3\xE3\x83\x97 A", "コンプ A"}, {"Sp\xE5r", "Spår"}, {"\xA5Output 1", "¥Output 1"}};
    for (auto [bytes, expected] : names) EXPECT_EQ(Logic::RecordView(asBytes(bytes)).name(0, 32), expected);
    // The sv suffix keeps the zero bytes, where a plain char pointer would end at the first. In
    // the first field the character after the zero must not show up.
    const std::pair<std::string_view, const char*> fields[] = {
        {"Aux \xE3\x82\xB3\xE3\x83\xB3\0\xE3\x83\xB3\0\0"sv, "Aux コン"},
        {"12345678\xE3\x82\xB3\xE3\x83\xB3\xE3\x83"sv, "12345678コン"},  // cut in the third character
        {"0123456789abcde\xE9"sv, "0123456789abcdeé"},                   // Latin-1 that fills the field
        {"\xA5Output 1\0\0\0\0\0\0\0"sv, "¥Output 1"},
    };
    for (auto [bytes, expected] : fields) {
        ASSERT_EQ(bytes.size(), 16u) << expected;
        EXPECT_EQ(Logic::RecordView(asBytes(bytes)).cString(0, 16), expected);
    }
}

TEST(ProjectData, BothParsersRefuseWhatIsNotARecordList) {
    const Bytes two = projectData({record("gnoS", 40), record("karT", 36)});
    Bytes longer = two;
    longer.push_back(0);
    Bytes overrun = two;
    // The first record starts at 24 and holds its size at offset 28; 1000 reaches far past the
    // file's 100 bytes.
    put32(overrun, 24 + 28, 1000);
    const Bytes empty = projectData({});
    // A record that is itself a blob: a 24-byte header whose length at offset 16 is 12, then 12
    // bytes, 36 in all.
    Bytes nested = projectData({Bytes{0x23, 0x47, 0xC0, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  12, 0,
                                      0,    0,    0,    0,    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    // The parsers part ways on two files: the reader refuses an empty list and a nested blob, the
    // writer takes both. Where both name an offset it is the same one, 24 being 0x18.
    const std::tuple<Bytes, const char*, const char*> cases[] = {
        {empty, "not a Logic ProjectData file", "no error"},
        {withByte(two, 0, 0), "not a Logic ProjectData file", "ProjectData: bad magic"},
        {longer, "ProjectData length mismatch", "ProjectData: root length mismatch"},
        {withByte(two, 24, 0x7F), "ProjectData desync at 24", "ProjectData: desync at 0x18"},
        {overrun, "ProjectData record overruns file", "ProjectData: bad record size at 0x18"},
        {nested, "ProjectData desync at 24", "no error"},
    };
    for (const auto& [file, reader, writer] : cases) {
        EXPECT_EQ(readerError(file), reader);
        EXPECT_EQ(writerError(file), writer);
    }
}

TEST(ProjectData, ReaderKeepsEveryRecordWholeInFileOrder) {
    const Bytes file = projectData({record("gnoS", 40), record("karT", 36), record("gnoS", 50)});
    const auto records = Logic::ProjectDataFile::parse(file);
    ASSERT_THAT(records, SizeIs(3));
    EXPECT_EQ(std::string(records[0].tag) + std::string(records[1].tag) + std::string(records[2].tag), "gnoSkarTgnoS");
    EXPECT_EQ(records[1].raw.size(), 36u);
    EXPECT_EQ(records[2].raw.size(), 50u);
}

TEST(ProjectData, WriterGivesBackTheBytesItParsed) {
    const Bytes nestedRecord{0x23, 0x47, 0xC0, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  12, 0,
                             0,    0,    0,    0,    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const Bytes& file : {projectData({}), projectData({record("gnoS", 40), nestedRecord, record("karT", 36)})}) {
        const Logic::LogicProjectData data = Logic::LogicProjectData::parse(file);
        EXPECT_EQ(data.serialize(), file);
    }
    Logic::LogicProjectData data = Logic::LogicProjectData::parse(projectData({record("gnoS", 40)}));
    EXPECT_EQ(data.records.at(0)->tag, "gnoS");
    // A new record takes its tag and its whole bytes, header included. Serializing must then work
    // out the root length afresh, 84 instead of 40.
    data.records.push_back(std::make_shared<Logic::LXRecord>(Logic::LXRecord{"karT", record("karT", 44)}));
    EXPECT_EQ(data.serialize(), projectData({record("gnoS", 40), record("karT", 44)}));
}

TEST(ProjectData, WriterRefusesAHeaderCutShort) {
    // The good record ends at 24 + 40 = 64, or 0x40. The 20 bytes added there are too few to reach
    // a size field at offset 28, and the root length is patched to 60 so that the length check
    // passes and the record check is the one that fails.
    Bytes file = projectData({record("gnoS", 40)});
    file.resize(file.size() + 20, 0x41);
    put32(file, 16, static_cast<uint32_t>(file.size() - 24));
    EXPECT_EQ(writerError(file), "ProjectData: truncated record at 0x40");
}

}  // namespace
}  // namespace trell
