// A small song of every format that is read, converted to every format that is written by the built program, and
// read back.

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/Text.h"
#include "pipeline/Converter.h"
#include "pipeline/FormatTable.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"
#include "platform/Output.h"
#include "support/Grooveboxes.h"
#include "support/LogicProjects.h"
#include "support/ModuleFiles.h"
#include "support/Program.h"
#include "support/Songs.h"
#include "support/Testing.h"
#include "support/TrackerSongs.h"

namespace trell {
namespace {

// Counts the notes held by the MIDI clips of all tracks; the test compares this number before and
// after a conversion.
int64_t notesOf(const Project& song) {
    int64_t notes = 0;
    for (const TrackPtr& track : song.allTracks()) {
        for (const MidiClipPtr& clip : track->midiClips) notes += std::ssize(clip->notes);
    }
    return notes;
}

// Hands back the output path so that sources can use the call in place. A failed run is reported
// here but does not stop the caller.
Path converted(const Path& input, const Path& output) {
    const ProgramResult run = runTrell({input.string(), output.string()});
    EXPECT_EQ(run.exitCode, 0) << input << " -> " << output << ": " << run.err;
    return output;
}

// The notes that a report says were left out: the count before "note" or "notes" in what it did not carry over, and in
// its warnings that say something was left out or dropped.
int64_t notesSaidLeftOut(const Json& report) {
    int64_t said = 0;
    const auto count = [&](const std::string& line) {
        const std::vector<std::string> words = split(line, ' ');
        // Starts at the second word, because the number is looked for in the word before.
        for (size_t i = 1; i < words.size(); ++i) {
            // The prefix also matches "notes" and forms with punctuation, such as "notes,". From
            // "3 notes left out" the count is 3.
            if (!words[i].starts_with("note")) continue;
            const std::string& number = words[i - 1];
            // all_of is true for an empty word, on which std::stoll would throw, so emptiness is
            // checked first. A word that is no plain number, as in "the notes", adds nothing.
            if (!number.empty() && std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; }))
                said += std::stoll(number);
        }
    };
    for (const Json& item : report["dropped"].elements()) count(item.text().value_or(""));
    for (const Json& warning : report["warnings"].elements()) {
        const std::string line = warning.text().value_or("");
        // Other warnings may mention a number of notes that were kept, and counting those would
        // make the test expect too few. A line with both phrases is still counted once.
        if (containsText(line, "left out") || containsText(line, "dropped")) count(line);
    }
    return said;
}

Path elektronProject(const Path& path) {
    ElektronImage image(ElektronImage::Device::digitoneII);
    image.setMeta(0, {.name = "A", .masterLength = 16});
    image.setTrackDefaults(0, 0, 60, 100, 14, 16);
    image.setTrig(0, 0, 0);
    image.setTrig(0, 0, 8);
    return writeElektronProject(path, image.bytes(), {.kind = 15});
}

Path polyendProject(const Path& folder) {
    PolyendProject project(folder);
    PolyendPattern pattern;
    // Two steps with notes give the song something to count.
    pattern.steps[{0, 0}] = {.note = 48, .inst = 0};
    pattern.steps[{0, 8}] = {.note = 50, .inst = 0};
    project.project(19, 120, {1}).pattern(1, pattern).pti("1 Tone.pti", {.audio = Bytes(2000, 1)});
    // This source is a folder rather than a single file, so the folder's path is what goes to the
    // program. The pattern is stored under number 1, the one that the project lists.
    return project.folder();
}

// One song of each format that is read, made by its own builder or, for those we write, by our writer.
std::vector<std::pair<std::string, Path>> sources(const Scratch& folder) {
    // The MIDI song comes first because the dawproject, ableton and reason sources are converted
    // from it by the program. A writer that fails for one of them therefore shows up while the
    // sources are still being made.
    const Path midi = writeMidiFile(songOfNotes(8), folder / "song.mid");
    const auto file = [&](const char* name, const Bytes& bytes) { return folder.write(name, bytes); };
    return {
        {"midi", midi},
        {"dawproject", converted(midi, folder / "song.dawproject")},
        {"ableton", converted(midi, folder / "song.als")},
        {"reason", converted(midi, folder / "song.reason")},
        {"logic", LogicFixture::writeOneRegionPackage(folder / "song.logicx")},
        {"renoise", writeRenoiseSong(trackerSong({{0, "C-4 00 40"}, {4, "E-4 00 40"}}), folder / "song.xrns")},
        {"mod", file("song.mod", protrackerModule({{0, 0, 428, 1}, {8, 0, 381, 1}}))},
        {"med", file("song.med", octamedModule())},
        {"xm", file("song.xm", oneNoteXM())},
        {"it", file("song.it", oneNoteIT())},
        {"s3m", file("song.s3m", oneNoteS3M())},
        {"elektron", elektronProject(folder / "song.dn2prj")},
        {"polyend", polyendProject(folder / "Polyend song")},
    };
}

TEST(EveryConversion, EachSourceReachesEachTargetAndReadsBack) {
    const Scratch folder;
    const auto songs = sources(folder);
    // A format added to the table without a song here makes the sizes differ and stops the test,
    // so it cannot go untested unnoticed.
    ASSERT_EQ(songs.size(), formatTable().size());
    for (const auto& [name, song] : songs) {
        const WorkFolder work;
        const int64_t before = notesOf(Converter::read(song, work.path()));
        // A source that reads as having no notes would let an empty output pass as complete.
        ASSERT_GT(before, 0) << name;
        for (const FormatRow& target : formatTable()) {
            // Some formats are only read, so they serve as sources but not as targets.
            if (!target.write) continue;
            // The name holds both source and target, so each pair gets a file of its own in the
            // shared folder and no run meets the output of an earlier one.
            const Path output =
                folder / fmt::format("{} to {}.{}", name, rawValue(target.format), target.extensions.front());
            const Path report = folder / fmt::format("{} to {}.json", name, rawValue(target.format));
            const ProgramResult run = runTrell({song.string(), output.string(), "--report", report.string()});
            // Without a successful run there may be no report or output to read, so the test ends
            // here.
            ASSERT_EQ(run.exitCode, 0) << name << " -> " << output.filename() << ": " << run.err;
            const WorkFolder again;
            const int64_t leftOut = notesSaidLeftOut(Json::parse(readText(report)).value());
            // With 8 notes before and 2 said to be left out, 6 must be read back. A loss that the
            // report keeps quiet about fails the check, and so does one that it claims but that
            // did not happen.
            EXPECT_EQ(notesOf(Converter::read(output, again.path())), before - leftOut)
                << name << " -> " << output.filename() << ", " << leftOut << " said to be left out";
        }
    }
}

}  // namespace
}  // namespace trell
