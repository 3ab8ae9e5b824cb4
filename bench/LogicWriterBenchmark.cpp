#include "Benchmark.h"
#include "audio/Wav.h"
#include "formats/logic/write/LogicWriter.h"
#include "support/Scratch.h"

namespace trell {
namespace {

// Half instrument tracks with a region of notes, half audio tracks with a clip of one shared recording, `beats` long.
Project songOfTracks(int tracks, const Path& recording, double beats = 2) {
    Project song;
    for (int i = 0; i < tracks; ++i) {
        if (i % 2 == 0) {
            auto track = std::make_shared<Track>("Keys " + std::to_string(i), TrackKind::instrument);
            auto clip = std::make_shared<MidiClip>(i, 4, "");
            for (int n = 0; n < 16; ++n) clip->notes.push_back({n * 0.25, 0.25, 60 + n % 12, 100});
            track->midiClips.push_back(clip);
            song.tracks.push_back(track);
        } else {
            auto track = std::make_shared<Track>("Voice " + std::to_string(i), TrackKind::audio);
            track->audioClips.push_back(std::make_shared<AudioClip>(i, beats, recording));
            song.tracks.push_back(track);
        }
    }
    return song;
}

const Benchmark logicWriter("logicwrite", [] {
    const Scratch folder;
    const Path recording = folder.write("take.wav", wavFile({44100, 2, 24}, Bytes(44100 * 6 * 2, 0)));
    int runs = 0;
    const auto write = [&](int tracks) {
        return bestSeconds([&] {
            Project song = songOfTracks(tracks, recording);
            LogicWriter::write(song, folder / ("out" + std::to_string(runs++) + ".logicx"), folder.path());
        });
    };
    const double small = write(20);
    reportAtMost("Logic writer, ten times the tracks: time", write(200) / small, 15);

    // Half a minute of audio on each of 100 tracks, 800 MB as 24-bit WAV files: streamed, never in memory at once.
    const Path longer = folder.write("long.wav", wavFile({44100, 2, 24}, Bytes(44100 * 6 * 30, 0)));
    Project song = songOfTracks(200, longer, 60);
    reportAtMost("Logic writer, 50 minutes of audio: megabytes",
                 peakMegabytesOf([&] { LogicWriter::write(song, folder / "long.logicx", folder.path()); }), 100);
});

}  // namespace
}  // namespace trell
