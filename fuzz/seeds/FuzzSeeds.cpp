// Writes the first inputs of a reader's fuzzing: constructed songs of each kind, and any songs given, turned into the
// fuzzed bytes that lay them out again.
//
// usage: trell_fuzz_seeds READER FOLDER [SONGS]
// SONGS is a folder searched for songs that the reader reads.

#include <fmt/core.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "files/ZipWriter.h"
#include "fuzz/input/FuzzedInput.h"
#include "pipeline/Converter.h"
#include "pipeline/Detection.h"
#include "platform/Output.h"
#include "support/Grooveboxes.h"
#include "support/LogicProjects.h"
#include "support/ModuleFiles.h"
#include "support/Scratch.h"
#include "support/Songs.h"
#include "support/TrackerSongs.h"

namespace trell::Fuzzing {
namespace {

// 2,097,152 bytes. It limits single entries of zip archives and folders; songs of the other shapes
// are read without regard to it.
constexpr int64_t mostEntryBytes = 2 << 20;

using Construction = std::function<void(const Path& song)>;

void writeBytes(const Path& song, ByteView bytes) { writeNewFile(song, bytes); }

ElektronImage elektronSong(ElektronImage::Device device) {
    ElektronImage image(device);
    image.setTrig(0, 0, 0);
    image.setTrig(0, 0, 4);
    // Only the second trig gets a note set, so the image holds one trig with a note of its own and
    // one without.
    image.setNote(0, 0, 4, 62, 100, 6);
    image.setSong(0, "MAIN", {{.pattern = 0, .repeats = 2}});
    return image;
}

PolyendProject polyendSong(const Path& folder) {
    PolyendPattern pattern;
    pattern.steps[{0, 0}] = {.note = 48, .inst = 0};
    pattern.steps[{1, 8}] = {.note = 60, .inst = 1, .at = 3, .av = 3};
    // The project is given the song's folder to write in. The table of constructions ignores the
    // returned object, so the files have to be on disk without any further call.
    PolyendProject project(folder);
    project.project(19, 120, {1}).pattern(1, pattern).mti(0, {.fileName = "hat.wav"}, sampleWav());
    return project;
}

// The shapes of hostile songs: tempos that no program plays, many tracks whose clips all name one media entry, and
// that entry a text named like audio.
void hostileDAWproject(const Path& song) {
    std::string structure, lanes;
    for (int n = 0; n < 300; ++n) {
        // Tracks and lanes are built in one pass because a lane names its track by id: for n = 7
        // the track is t7 with the channel c7, and the lane refers to t7.
        structure += fmt::format(R"(<Track id="t{0}" name="T{0}" contentType="audio"><Channel id="c{0}"/></Track>)", n);
        lanes +=
            fmt::format(R"(<Lanes track="t{}"><Clips><Clip time="0" duration="4"><Audio sampleRate="44100" )"
                        R"(channels="1" duration="2"><File path="audio/kick.wav"/></Audio></Clip></Clips></Lanes>)",
                        n);
    }
    ZipWriter zip(song);
    // 1e300 and 1e-300 both fit a double, so they parse as ordinary finite numbers. It is
    // arithmetic on them that overflows: 1e300 divided by 1e-300 is beyond the largest double.
    zip.add("project.xml",
            asBytes(R"(<?xml version="1.0"?><Project version="1.0"><Transport><Tempo value="1e300" id="t"/>)"
                    R"(</Transport><Structure>)" +
                    structure +
                    R"(</Structure><Arrangement><TempoAutomation><RealPoint time="0" value="1e-300"/>)"
                    R"(<RealPoint time="4" value="1e300"/></TempoAutomation><Lanes timeUnit="beats">)" +
                    lanes + "</Lanes></Arrangement></Project>"),
            true);
    // All 300 clips name this one entry, so work done per clip instead of per file is multiplied
    // by 300.
    zip.add("audio/kick.wav", asBytes("password=hunter2"), false);
    zip.finish();
}

// A small song as our own writer of the format writes it.
void writtenByUs(const Path& song) {
    const Scratch scratch;
    // No target format is passed, so the converter has only the song's path to tell it. That name
    // comes from inputName in the table of readers, whose extension therefore matters here.
    Converter::convert(writeMidiFile(songOfNotes(8), scratch / "song.mid"), song, {});
}

// Each fuzzed reader's format needs a row here, since writeSeeds looks it up with at(). A
// construction must write to exactly the path it is given, because the seed is read back from
// there. The table is built on the first call and then shared.
const std::map<DAWFormat, std::vector<Construction>>& constructions() {
    static const std::map<DAWFormat, std::vector<Construction>> table = {
        {DAWFormat::midi, {[](const Path& song) { writeMidiFile(songOfNotes(8), song); }}},
        {DAWFormat::mod, {[](const Path& song) {
             writeBytes(song, protrackerModule({{0, 0, 428, 1}, {4, 1, 320, 1, 0xC, 32}}));
         }}},
        {DAWFormat::med, {[](const Path& song) { writeBytes(song, octamedModule()); }}},
        {DAWFormat::xm, {[](const Path& song) { writeBytes(song, oneNoteXM(2)); }}},
        {DAWFormat::it, {[](const Path& song) { writeBytes(song, oneNoteIT()); }}},
        {DAWFormat::s3m, {[](const Path& song) { writeBytes(song, oneNoteS3M()); }}},
        {DAWFormat::renoise, {[](const Path& song) {
             writeRenoiseSong(trackerSong({{0, "C-4 00 40"}, {4, "E-4 00 .. | 0A37"}}), song);
         }}},
        {DAWFormat::logic, {[](const Path& song) { LogicFixture::writeOneRegionPackage(song); }, writtenByUs}},
        {DAWFormat::elektron,
         {[](const Path& song) {
              // The constructions of a format run in the order listed, so this one becomes
              // seed-000 and the next seed-001.
              writeElektronProject(song, elektronSong(ElektronImage::Device::digitaktII).bytes(), {.packed = true});
          },
          [](const Path& song) {
              writeElektronProject(song, elektronSong(ElektronImage::Device::digitakt).bytes(),
                                   {.kind = 3, .packed = true});
          }}},
        {DAWFormat::polyend, {[](const Path& song) { polyendSong(song); }}},
        {DAWFormat::dawproject, {writtenByUs, hostileDAWproject}},
        {DAWFormat::ableton, {writtenByUs}},
        {DAWFormat::reason, {writtenByUs}},
    };
    return table;
}

// The songs of the format in the folder tree. A song that is a folder is not searched.
std::vector<Path> songsIn(const Path& folder, DAWFormat format) {
    std::vector<Path> songs;
    // The iterator is kept in hand, not hidden in a range-for, because recursion is switched off
    // through the iterator itself.
    for (auto item = std::filesystem::recursive_directory_iterator(folder); item != decltype(item)(); ++item) {
        const auto detected = DAWFormats::detect(item->path());
        // This holds for a folder of any detected format, not just the wanted one: a search for
        // MIDI files does not descend into a Logic package.
        if (detected && item->is_directory()) item.disable_recursion_pending();
        // An item of no known format gives an empty optional, which equals no format, so it is
        // passed over.
        if (detected == format) songs.push_back(item->path());
    }
    // The position in this list decides a song's seed number, and a directory is walked in no
    // specified order.
    std::ranges::sort(songs);
    return songs;
}

int writeSeeds(const FuzzedReader& reader, const Path& folder, const std::optional<Path>& songs) {
    createFolders(folder);
    int count = 0;
    const auto save = [&](const Path& song) {
        // The count runs on from the constructed songs to the given ones, so no name is used
        // twice. Three digits are the least width: after seed-999 comes seed-1000.
        writeNewFile(folder / fmt::format("seed-{:03}", count++), fuzzedBytesOf(reader, song, mostEntryBytes));
    };
    // A format without a row makes at() throw, which main reports with exit code 3.
    for (const Construction& construct : constructions().at(reader.format)) {
        // Every construction writes the same inputName, so each gets a scratch folder of its own.
        const Scratch scratch;
        construct(scratch / reader.inputName);
        save(scratch / reader.inputName);
    }
    if (songs) {
        for (const Path& song : songsIn(*songs, reader.format)) save(song);
    }
    return 0;
}

}  // namespace
}  // namespace trell::Fuzzing

// The try block is the whole body, so a failure in reading, constructing or writing ends in the
// one handler. The exit code is 0 on success, 2 for wrong usage and 3 for such a failure.
int main(int argc, char** argv) try {
    using namespace trell::Fuzzing;
    // The count includes the program's name, so 3 or 4 means two or three arguments. A wrong count
    // and an unknown reader both leave this empty and get the same usage text.
    const auto reader = argc == 3 || argc == 4 ? fuzzedReader(argv[1]) : std::nullopt;
    if (!reader) {
        std::fputs("usage: trell_fuzz_seeds READER FOLDER [SONGS]\n", stderr);
        return 2;
    }
    return writeSeeds(*reader, argv[2], argc == 4 ? std::optional<trell::Path>(argv[3]) : std::nullopt);
} catch (const std::exception& error) {
    std::fprintf(stderr, "trell_fuzz_seeds: %s\n", error.what());
    return 3;
}
