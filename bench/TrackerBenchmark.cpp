#include "Benchmark.h"
#include "support/TrackerSongs.h"

namespace trell {
namespace {

// Slides, volume changes, arpeggios and panned chords, so that every search for overlapping notes has work to do.
Path busySong(int lines, const Path& path) {
    constexpr const char* bar[] = {"C-4 00 | 0U08", ".. .. 40",   "E-4 00 | 0A37", "G-4 00 .. 20, C-5 00 .. 60",
                                   ".. .. 00",      "A-4 | 0G10", "OFF, OFF",      "D-4 00 | 0R04"};
    LineTexts texts;
    for (int line = 0; line < lines; ++line) texts[line] = bar[line % std::size(bar)];
    return writeRenoiseSong(trackerSong(texts, lines), path);
}

const Benchmark tracker("tracker", [] {
    constexpr int lines = 10'000;
    const Scratch folder;
    const Path output = folder / "out.mid";
    const double small = bestConversion(busySong(lines, folder / "small.xrns"), output, 5).seconds;
    const double large = bestConversion(busySong(10 * lines, folder / "large.xrns"), output, 5).seconds;
    reportAtMost("Renoise to MIDI, ten times the pattern lines: time", large / small, 12);
});

}  // namespace
}  // namespace trell
