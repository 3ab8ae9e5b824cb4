#include "pipeline/Detection.h"
#include "pipeline/FormatTable.h"
#include "platform/Output.h"
#include "support/ModuleFiles.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Detection, LetsAModulesContentWinOverItsName) {
    const Scratch folder;
    const std::pair<Path, std::optional<DAWFormat>> cases[] = {
        {folder.write("xm.mod", oneNoteXM()), DAWFormat::xm},
        {folder.write("it", oneNoteIT()), DAWFormat::it},
        {folder.write("mod.tune", protrackerModule({})), DAWFormat::mod},
        {folder.write("tune.bin", octamedModule()), DAWFormat::med},
        {folder.write("noise.mod", "not a module"), std::nullopt},
        {folder / "missing.mod", DAWFormat::mod},
        {folder.write("noise.xm", "not a module"), DAWFormat::xm},
        {folder.write("empty", ""), std::nullopt},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(DAWFormats::detect(path), format) << path;
}

TEST(Detection, TrustsOtherExtensionsInAnyCaseAndKnowsAPolyendFolder) {
    const Scratch folder;
    const Path project = folder.write("tracker/project.mt", "");
    createFolders(folder / "plain");
    const std::pair<Path, std::optional<DAWFormat>> cases[] = {
        {folder / "Song.MID", DAWFormat::midi},   {folder / "a.DT2PRJ", DAWFormat::elektron},
        {folder / "tune.MMD3", DAWFormat::med},   {folder / "x.logicx", DAWFormat::logic},
        {folder / "tracker", DAWFormat::polyend}, {project, DAWFormat::polyend},
        {folder / "plain", std::nullopt},         {folder / "song.txt", std::nullopt},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(DAWFormats::detect(path), format) << path;
}

// A route to a format that is not writable is refused before any writer is looked for.
TEST(FormatTable, HasAWriterForEachWritableFormatAndNoOther) {
    for (const DAWFormat format : allCases<DAWFormat>()) {
        EXPECT_EQ(static_cast<bool>(formatRow(format).write), isWritable(format)) << rawValue(format);
    }
}

}  // namespace
}  // namespace trell
