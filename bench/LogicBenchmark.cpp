/*
 * Builds Logic packages of 2,000 and 20,000 regions in a scratch folder and times their conversion
 * to MIDI. The ratio of the two times may reach 12, so work that grows much faster than the region
 * count goes over the limit.
 */
#include "Benchmark.h"
#include "support/LogicProjects.h"

namespace trell {
namespace {

using namespace LogicFixture;

// One instrument track whose regions each play a sequence of their own.
Path projectOfRegions(const Path& path, int regions) {
    std::vector<Bytes> records = {strip({.kind = 0x43, .key = 0}),
                                  object({.number = 10, .name = "Keys", .stripRef = 1}), row(0, 10)};
    Bytes placements;
    for (int i = 0; i < regions; ++i) {
        const int number = 100 + i;
        records.push_back(sequence(number, "Riff", 3840));
        Bytes notes;
        for (int n = 0; n < 8; ++n) {
            const Bytes one = note(n * 480, 60 + n, 100, 240);
            notes.insert(notes.end(), one.begin(), one.end());
        }
        records.push_back(events(number, notes));
        // Regions lie end to end: eight notes 480 ticks apart fill 3,840 ticks, so region 2 has
        // number 102 and starts at tick 7,680. The placements gather here and go into one record
        // after the loop.
        const Bytes one = placement({.row = 1, .tick = int64_t{i} * 3840, .content = number});
        placements.insert(placements.end(), one.begin(), one.end());
    }
    records.push_back(events(1, placements));
    return writePackage(path, {projectData(records)});
}

const Benchmark logic("logic", [] {
    const Scratch folder;
    const Path small = projectOfRegions(folder / "small.logicx", 2000);
    const Path large = projectOfRegions(folder / "large.logicx", 20000);
    const Path output = folder / "out.mid";
    const double once = bestConversion(small, output, 5).seconds;
    reportAtMost("Logic to MIDI, ten times the regions: time", bestConversion(large, output).seconds / once, 12);
});

}  // namespace
}  // namespace trell
