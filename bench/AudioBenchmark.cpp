/*
 * Measures audio work: how far rendering ten minutes at another rate raises this process's memory,
 * and how long decoding FLAC to WAV takes against the flac program. Both inputs are generated
 * noise, and both decoders write to the same output path, which is removed before each run.
 */
#include <cmath>

#include "Benchmark.h"
#include "audio/AudioIO.h"
#include "audio/Flac.h"
#include "audio/Wav.h"
#include "platform/FileSystem.h"

namespace trell {
namespace {

Path stereoNoise(const Path& file, int seconds) {
    // The two noise sources differ in colour and seed, so the channels amerge joins are not copies
    // of each other.
    bestRun({"ffmpeg", "-f", "lavfi", "-i", "anoisesrc=c=brown:s=1[a];anoisesrc=c=pink:s=2[b];[a][b]amerge[out0]", "-t",
             std::to_string(seconds), file},
            file, 1);
    return file;
}

const Benchmark audio("audio", [] {
    const Scratch folder;
    const Path output = folder / "out.wav";
    const Path tenMinutes = stereoNoise(folder / "long.wav", 600);
    reportAtMost("rendering ten minutes at another rate: megabytes",
                 peakMegabytesOf([&] { AudioIO::renderWAV(tenMinutes, output, {44100}, 24); }), 100);

    const Path flac = folder / "minute.flac";
    bestRun({"flac", "-8", "-o", flac, stereoNoise(folder / "minute.wav", 60)}, flac, 1);
    const double theirs = bestRun({"flac", "-d", "-o", output, flac}, output, 5).seconds;
    const auto decodeToWAV = [&] {
        std::filesystem::remove(output);
        const Flac::Decoded sound = Flac::decode(readFile(flac));
        writeNewFile(output, wavFile({sound.rate, sound.channels, sound.bits}, sound.pcm));
    };
    reportAtMost("FLAC to WAV, one minute: time against flac -d", bestSeconds(decodeToWAV, 5) / theirs, 2);
});

}  // namespace
}  // namespace trell
