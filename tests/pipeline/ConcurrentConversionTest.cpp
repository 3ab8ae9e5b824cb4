// Conversions on several threads of one process share nothing but the kit's tables.

#include <thread>

#include "pipeline/Converter.h"
#include "support/Grooveboxes.h"
#include "support/ModuleFiles.h"
#include "support/Songs.h"
#include "support/Testing.h"
#include "support/TrackerSongs.h"

namespace trell {
namespace {

ElektronImage beat() {
    ElektronImage image(ElektronImage::Device::digitaktII);
    // One trig, and a song row that plays its pattern four times, so the conversion has both a
    // note and an arrangement to work on.
    image.setTrig(0, 0, 0);
    image.setSong(0, "MAIN", {{.pattern = 0, .repeats = 4}});
    return image;
}

// A small song in a format that our own writer writes.
Path writtenByUs(const Scratch& folder, const std::string& name) {
    // The name's extension picks the writer: "set.als" is first written as "set.als.mid" and then
    // converted to "set.als".
    Converter::convert(writeMidiFile(songOfNotes(200), folder / (name + ".mid")), folder / name);
    return folder / name;
}

TEST(Converter, ConversionsAtOnceGiveWhatEachGivesAlone) {
    const Scratch folder;
    const Path songs[] = {writeMidiFile(songOfNotes(20'000), folder / "notes.mid"),
                          folder.write("tune.xm", oneNoteXM(16)),
                          writeRenoiseSong(trackerSong({{0, "C-4 00 40"}, {8, "E-4 00 20"}}), folder / "song.xrns"),
                          writeElektronProject(folder / "beat.dt2prj", beat().bytes()),
                          writtenByUs(folder, "arrangement.dawproject"),
                          writtenByUs(folder, "set.als"),
                          writtenByUs(folder, "rack.reason")};
    // Outputs are named by stem and round. The stems of the songs have to differ, or two threads
    // would write to one file.
    const auto output = [&](size_t index, std::string_view round) {
        return folder / (fileStem(songs[index]) + std::string(round) + ".mid");
    };

    std::vector<ConversionResult> alone;
    for (size_t i = 0; i < std::size(songs); ++i) alone.push_back(Converter::convert(songs[i], output(i, "-alone")));
    // Sized before a thread starts: each one writes to its own element, and the vector never
    // moves, so no lock is needed.
    std::vector<ConversionResult> together(std::size(songs));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(songs); ++i) {
        // i is captured by value, because the loop goes on counting while the thread runs.
        threads.emplace_back([&, i] { together[i] = Converter::convert(songs[i], output(i, "-together")); });
    }
    // Results and files are complete only after the joins, so the comparison has to wait for them.
    for (std::thread& thread : threads) thread.join();

    for (size_t i = 0; i < std::size(songs); ++i) {
        EXPECT_EQ(together[i].written, alone[i].written) << songs[i];
        EXPECT_EQ(together[i].warnings, alone[i].warnings) << songs[i];
        EXPECT_EQ(readText(output(i, "-together")), readText(output(i, "-alone"))) << songs[i];
    }
}

}  // namespace
}  // namespace trell
