// Songs whose samples are far larger than the songs: what a conversion holds of them, and what it unpacks for a
// target that plays none, or for a plan.
#include <fmt/core.h>

#include "Benchmark.h"
#include "audio/Wav.h"
#include "platform/FileSystem.h"
#include "support/Grooveboxes.h"
#include "support/TrackerSongs.h"

namespace trell {
namespace {

constexpr int64_t sampleBytes = 500 << 20;
constexpr int rate = 44100;

// Sixteen-bit stereo noise, which no coder makes much smaller.
Bytes noiseWav(int64_t bytes) {
    Bytes pcm(static_cast<size_t>(bytes / 4 * 4));
    uint32_t state = 12345;
    for (uint8_t& byte : pcm) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return wavFile({rate, 2, 16}, pcm);
}

Bytes flacOf(const Path& folder, const Bytes& wav) {
    writeNewFile(folder / "noise.wav", wav);
    bestRun({"flac", "--silent", "-0", "-o", folder / "noise.flac", folder / "noise.wav"}, folder / "noise.flac", 1);
    const MappedFile flac(folder / "noise.flac");
    return toBytes(flac.bytes());
}

// Four instruments of one sample each, one note of each on a track of its own.
Path renoiseSong(const Path& path, const RenoiseAudio& audio) {
    Tracker::Song song = trackerSong({{0, "C-4 00"}});
    song.instruments.clear();
    for (int instrument = 0; instrument < 4; ++instrument) {
        song.instruments.push_back({.name = fmt::format("Noise {}", instrument + 1),
                                    .samples = {Tracker::SampleInfo{.loopMode = Tracker::LoopMode::off}}});
    }
    song.patterns.front().tracks.front().lines = trackerLines({{0, "C-4 00, C-4 01, C-4 02, C-4 03"}});
    return writeRenoiseSong(song, path, audio);
}

const Benchmark media("media", [] {
    const Scratch folder;
    Path digitakt, renoise;
    {  // the samples are let go before the tool runs, which would start from this process's memory
        const Bytes wav = noiseWav(sampleBytes);
        digitakt = keepInput(writeOneSampleProject(folder / "Noise.dt2prj", "noise.wav", wav));
        const Bytes flac = flacOf(folder.path(), wav);
        renoise =
            keepInput(renoiseSong(folder / "Noise.xrns", [&](size_t, size_t) { return std::pair("flac", flac); }));
    }
    const Path small = keepInput(renoiseSong(folder / "Small.xrns", {}));

    for (const auto& [song, name] : {std::pair(digitakt, "a Digitakt II project of one 500 MiB sample"),
                                     std::pair(renoise, "a Renoise song of four 500 MiB FLAC samples")}) {
        for (const std::string target : {"dawproject", "reason"}) {
            const ProgramResult run = bestConversion(song, folder / ("out." + target), 1);
            reportAtMost(fmt::format("{} to {}: peak memory in MB", name, target), run.peakMegabytes, 1500);
        }
    }
    const double played = bestConversion(small, folder / "small.mid").seconds;
    const double unplayed = bestConversion(renoise, folder / "out.mid").seconds;
    reportAtMost("the Renoise song to MIDI: time against the same with one-second samples", unplayed / played, 3);
    const ProgramResult plan = bestPlan(renoise, folder / "out.als", folder / "plan.json");
    reportAtMost("its effect plan for Live: time against its conversion to MIDI", plan.seconds / unplayed, 3);
});

}  // namespace
}  // namespace trell
