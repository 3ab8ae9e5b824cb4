#include <fmt/core.h>
#include <pugixml.hpp>

#include "BenchSongs.h"
#include "Benchmark.h"
#include "files/Gzip.h"
#include "formats/live/write/AbletonWriter.h"
#include "pipeline/Converter.h"
#include "platform/FileSystem.h"
#include "support/RealSongs.h"
#include "support/Scratch.h"

namespace trell {
namespace {

// Writes a string as pugixml's documents save themselves.
struct TextOut : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// What no writer of a set can avoid: serialising its document, indented as Live's are, and packing it as the
// project's gzip does. Parsing the set first is not counted; the part's seconds are the program's output.
const Floor liveWriteFloor("live-write", [](const Path& set) {
    const DecodedBytes xml = Gzip::decompress(readFile(set), int64_t{1} << 32);
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size())) throw std::runtime_error("not a Live set");
    size_t packed = 0;
    const double seconds = floorPart([&] {
        TextOut out;
        document.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
        packed = Gzip::compress(asBytes(out.text)).size();
    });
    if (packed == 0) throw std::runtime_error("nothing packed");
    fmt::print("{}\n", seconds);
});

// The fewest seconds of writing the song as a Live set, the song read anew (and not timed) for each run.
double writerSeconds(const Path& song, const Path& set) {
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < 3; ++run) {
        const WorkFolder work;
        Project read = Converter::read(song, work.path());
        std::filesystem::remove_all(set);
        const double start = secondsNow();
        AbletonWriter::write(read, set);
        best = std::min(best, secondsNow() - start);
    }
    return best;
}

// The Live writer against the floor of the set it writes, in time and, where valgrind is at hand, in instructions.
void weighWriter(const std::string& what, const Path& song, const Path& folder) {
    const Path set = folder / "Written.als";
    const double seconds = writerSeconds(song, set);
    const double floor = bestFloorPart("live-write", set);
    reportAtMost(
        fmt::format("{} to Live: the writer's time against serialising and packing its set ({:.2f} s)", what, seconds),
        seconds / floor, 2);
    const auto writer = instructionsOf({trellProgram(), song, set}, set, "trell::AbletonWriter::writeScoped*");
    const auto floorCount = instructionsOf({benchProgram(), "--floor", "live-write", set}, {}, "trell::floorPart*");
    if (writer && floorCount) reportAtMost("the same in instructions", *writer / *floorCount, 2);
}

const Benchmark liveWriter("livewrite", [] {
    const Scratch folder;
    weighWriter("254 tracks of 64 clips and a volume lane each",
                keepInput(automatedTracks(folder / "Clips.dawproject", 254)), folder.path());
    weighWriter("2,048 instrument tracks with notes and a volume lane",
                keepInput(instrumentTracks(folder / "Tracks.dawproject", 2048)), folder.path());
    const Path shared = realSongsFolder() / "logic/Projekt.logicx";
    if (isFolder(shared)) weighWriter("the real Projekt.logicx", shared, folder.path());
});

}  // namespace
}  // namespace trell
