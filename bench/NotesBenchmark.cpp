#include "Benchmark.h"
#include "support/Songs.h"

namespace trell {
namespace {

// A Live set spends most of its text on notes, each an element of eight attributes: a long song of them against the
// same song to DAWproject, whose writer prints its time line as it goes.
const Benchmark notes("notes", [] {
    constexpr int noteCount = 1'280'000;
    const Scratch folder;
    const Path song = keepInput(writeMidiFile(songOfNotes(noteCount), folder / "Notes.mid"));
    const ProgramResult live = bestConversion(song, folder / "Notes.als");
    const ProgramResult project = bestConversion(song, folder / "Notes.dawproject");
    reportAtMost("1.28 million notes to Live: time against the same to DAWproject", live.seconds / project.seconds,
                 1.5);
});

}  // namespace
}  // namespace trell
