#include "Benchmark.h"
#include "support/ModuleFiles.h"

namespace trell {
namespace {

// Modules of many minutes, against the time that a player takes to render them to audio.
const Benchmark modules("modules", [] {
    const Scratch folder;
    const std::vector<Path> songs = {
        folder.write("long.xm", oneNoteXM(255)),
        folder.write("long.mod", protrackerModule({{0, 0, 428, 1}, {32, 1, 214, 1, 0xA, 0x02}}, 128))};
    double converting = 0;
    for (const Path& song : songs) converting += bestConversion(song, folder / "out.mid").seconds;
    std::vector<std::string> render = {"openmpt123", "--quiet", "--render", "--force"};
    for (const Path& song : songs) render.push_back(song);
    const double rendering = bestRun(render, {}, 1).seconds;
    reportAtMost("modules to MIDI: time against a player rendering them", converting / rendering, 0.2);
});

}  // namespace
}  // namespace trell
