/*
 * Checks how a path is matched to a format, and what the format table states about its writers.
 * The detection tests pair paths in a scratch folder with the expected answer, where std::nullopt
 * means that no format fits. The table test holds each format's row against the record that
 * writerHolds gives for it.
 */
#include "pipeline/Detection.h"
#include "pipeline/FormatTable.h"
#include "platform/Output.h"
#include "support/ModuleFiles.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Detection, LetsAModulesContentWinOverItsName) {
    const Scratch folder;
    // Recognised content beats the name, so xm.mod gives xm. An existing .mod with unknown content
    // gives no format, a missing one goes by its extension, and noise.xm stays xm despite its
    // text.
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
    // Only tracker/project.mt and the empty folder plain exist here, so the other names are judged
    // with no file behind them.
    const std::pair<Path, std::optional<DAWFormat>> cases[] = {
        {folder / "Song.MID", DAWFormat::midi},   {folder / "a.DT2PRJ", DAWFormat::elektron},
        {folder / "tune.MMD3", DAWFormat::med},   {folder / "x.logicx", DAWFormat::logic},
        {folder / "tracker", DAWFormat::polyend}, {project, DAWFormat::polyend},
        {folder / "plain", std::nullopt},         {folder / "song.txt", std::nullopt},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(DAWFormats::detect(path), format) << path;
}

// The passes ask a writer's record of what it holds: each writer has one, of its own format, and a format that is only
// read holds nothing.
TEST(FormatTable, StatesWhatEachWriterHolds) {
    for (const DAWFormat format : allCases<DAWFormat>()) {
        const FormatRow& row = formatRow(format);
        // Fails both for a writer without a record and for a record without a writer.
        EXPECT_EQ(row.holds.has_value(), row.write != nullptr) << rawValue(format);
        EXPECT_EQ(writerHolds(format).format, format);
        EXPECT_EQ(writerHolds(format).faderMax.has_value(), row.holds && !row.holds->notesOnly) << rawValue(format);
    }
    // ElementsAre fixes the order of the targets as well as their number.
    EXPECT_THAT(DAWFormats::targets(), ElementsAre(DAWFormat::logic, DAWFormat::dawproject, DAWFormat::ableton,
                                                   DAWFormat::midi, DAWFormat::reason));
    EXPECT_FALSE(writerHolds(DAWFormat::xm).controllerLanes);
}

}  // namespace
}  // namespace trell
