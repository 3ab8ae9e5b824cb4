/*
 * Compares DAWproject work with common command line tools: packaging long audio files against zip
 * storing them, and converting a song of many notes against xmllint parsing its document. The
 * songs are built in memory, and the ratios set our time over the other tool's on the same data.
 */
#include <fmt/core.h>

#include "Benchmark.h"
#include "audio/Wav.h"
#include "files/ZipReader.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "platform/Output.h"
#include "support/Songs.h"

namespace trell {
namespace {

// Eight files of 128 MiB of quiet stereo, 24 bits at 48 kHz: almost eight minutes each.
std::vector<Path> longAudio(const Path& folder) {
    const WavFormat format{48000, 2, 24};
    // Rounds down to whole frames. With 6 bytes a frame, 134,217,728 becomes 22,369,621 frames, or
    // 134,217,726 bytes.
    const int64_t dataBytes = (int64_t{128} << 20) / format.frameBytes() * format.frameBytes();
    Bytes file = wavHeader(format, dataBytes);
    const size_t header = file.size();
    file.resize(header + static_cast<size_t>(dataBytes), 0);
    // Marks one byte in every 4096 with the low 8 bits of its block number, so the data is not all
    // zeros; the pattern repeats after 256 blocks, or 1 MiB.
    for (size_t i = header; i < file.size(); i += 4096) file[i] = static_cast<uint8_t>(i >> 12);
    std::vector<Path> files;
    for (int i = 0; i < 8; ++i) {
        file[header] = static_cast<uint8_t>(i);  // eight different takes, which are stored each
        files.push_back(folder / fmt::format("take {}.wav", i + 1));
        writeNewFile(files.back(), file);
    }
    return files;
}

const Benchmark dawproject("dawproject", [] {
    const Scratch folder;
    const std::vector<Path> files = longAudio(folder.path());
    Project song;
    const TrackPtr track = song.tracks.emplace_back(std::make_shared<Track>("Takes", TrackKind::audio));
    double start = 0;
    for (const Path& file : files) {
        // Each clip starts 1800 after the one before, so the eight start at 0, 1800 and so on up
        // to 12,600.
        track->audioClips.push_back(std::make_shared<AudioClip>(start, 1800, file));
        start += 1800;
    }

    const Path zipped = folder / "takes.zip";
    // With -0 zip stores without compressing, and -j leaves out the folder names.
    std::vector<std::string> zipCommand{"zip", "-0", "-q", "-j", zipped.string()};
    for (const Path& file : files) zipCommand.push_back(file.string());
    const double theirs = bestRun(zipCommand, zipped).seconds;

    const Path output = folder / "takes.dawproject";
    const auto package = [&] {
        std::filesystem::remove(output);
        const WorkFolder work;
        DAWprojectWriter::write(song, output, work.path(), {});
    };
    reportAtMost("packaging 1 GiB of audio: time against zip -0", bestSeconds(package) / theirs, 1.5);
    // Packages once more, because the row above has used up the peak measured along with its time.
    // The eight files come to 1024 MiB, so the goal of 200 rules out holding them all in memory.
    reportAtMost("packaging 1 GiB of audio: megabytes", peakMegabytesOf(package), 200);
});

// Reading a song of many notes, nearly all of its document, against xmllint reading the document alone.
const Benchmark dawprojectRead("dawproject-read", [] {
    const Scratch folder;
    Project song = songOfNotes(1'280'000);
    const Path project = folder / "Notes.dawproject";
    {
        // The inner scope ends the work folder's life before anything is timed.
        const WorkFolder work;
        DAWprojectWriter::write(song, project, work.path(), {});
    }
    keepInput(project);
    // xmllint gets the document already unpacked, while our time includes opening the package and
    // writing the MIDI file.
    const Path document = folder.write("project.xml", ZipReader(project).read("project.xml", int64_t{1} << 31));
    const ProgramResult ours = bestConversion(project, folder / "Notes.mid");
    const ProgramResult theirs = bestRun({"xmllint", "--noout", "--huge", document.string()});
    reportAtMost("1.28 million notes from DAWproject to MIDI: time against xmllint on its document",
                 ours.seconds / theirs.seconds, 0.5);
});

}  // namespace
}  // namespace trell
