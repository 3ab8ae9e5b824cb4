/*
 * Times a 22,000-note MIDI file converted to MIDI against midicsv piped into csvmidi, then against
 * a file of ten times the notes.
 */
#include "Benchmark.h"
#include "support/Songs.h"

namespace trell {
namespace {

const Benchmark midi("midi", [] {
    constexpr int notesIn200KB = 22'000;
    const Scratch folder;
    const Path small = writeMidiFile(songOfNotes(notesIn200KB), folder / "small.mid");
    const Path large = writeMidiFile(songOfNotes(10 * notesIn200KB), folder / "large.mid");
    const Path output = folder / "out.mid";

    const ProgramResult ours = bestConversion(small, output, 9);
    // The shell takes the first argument after the script as $0, so $0 is the input and $1 the
    // output.
    const ProgramResult theirs = bestRun({"sh", "-c", R"(midicsv "$0" | csvmidi > "$1")", small, output}, output, 9);
    reportAtMost("MIDI to MIDI, 200 KB: time against midicsv | csvmidi", ours.seconds / theirs.seconds, 1);
    reportAtMost("ten times the notes: time", bestConversion(large, output).seconds / ours.seconds, 12);
});

}  // namespace
}  // namespace trell
