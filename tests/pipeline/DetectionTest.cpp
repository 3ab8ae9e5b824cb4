#include "pipeline/Detection.h"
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

}  // namespace
}  // namespace trell
