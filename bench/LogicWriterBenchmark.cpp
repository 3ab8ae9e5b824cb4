#include <fmt/core.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "BenchSongs.h"
#include "Benchmark.h"
#include "audio/Wav.h"
#include "devices/stock/Schema.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/logic/write/LogicWriter.h"
#include "platform/FileSystem.h"
#include "support/Scratch.h"
#include "support/Songs.h"
#include "support/Sounds.h"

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

// Eight tracks that each lay one four-second loop of their own 75 times, five minutes of song.
Path loopSong(const Path& folder) {
    Project song;
    for (int t = 0; t < 8; ++t) {
        const Path loop = writeSineWav(folder / fmt::format("loop {}.wav", t + 1), 4.0, 110.0 * (t + 1));
        const TrackPtr track = addTrack(song, fmt::format("Loop {}", t + 1), TrackKind::audio);
        for (int n = 0; n < 75; ++n) track->audioClips.push_back(std::make_shared<AudioClip>(n * 8.0, 8.0, loop));
    }
    const WorkFolder work;
    DAWprojectWriter::write(song, folder / "Loops.dawproject", work.path(), {});
    return folder / "Loops.dawproject";
}

const Benchmark logicLoops("logicwrite-loops", [] {
    const Scratch folder;
    const Path song = keepInput(loopSong(folder.path()));
    const double toLogic = bestConversion(song, folder / "Loops.logicx").seconds;
    const double toProject = bestConversion(song, folder / "Loops again.dawproject").seconds;
    reportAtMost("eight loops laid 75 times each to Logic: time against the same to DAWproject", toLogic / toProject,
                 3);
    reportAtMost("the same: audio files in the package",
                 std::ssize(listFolder(folder / "Loops.logicx/Media/Audio Files")), 8);
});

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

// Audio clips laid one after another on `tracks` tracks, each track playing pieces of a recording of its own.
Path audioClips(const Path& folder, const std::string& name, int clips, int tracks = 16) {
    Project song;
    for (int t = 0; t < tracks; ++t) {
        const Path take = folder / fmt::format("take {}.wav", t + 1);
        if (!isRegularFile(take)) writeSineWav(take, 2.0, 110.0 * (t + 1));
        const TrackPtr track = addTrack(song, fmt::format("Take {}", t + 1), TrackKind::audio);
        for (int c = t; c < clips; c += tracks) {
            auto clip = std::make_shared<AudioClip>(c / tracks * 2.0, 1.0, take);
            clip->srcStart = (c % 4) * 0.25;
            track->audioClips.push_back(clip);
        }
    }
    const WorkFolder work;
    DAWprojectWriter::write(song, folder / (name + ".dawproject"), work.path(), {});
    return folder / (name + ".dawproject");
}

// The instructions of converting each song of a series to Logic, or none where they can't be counted.
std::optional<std::vector<double>> instructionsToLogic(const std::vector<Path>& series, const Path& folder) {
    std::vector<double> counts;
    for (const Path& song : series) {
        const auto counted =
            instructionsOf({trellProgram(), song, folder / "counted.logicx"}, folder / "counted.logicx");
        if (!counted) return std::nullopt;
        counts.push_back(*counted);
    }
    return counts;
}

// The largest growth of the instructions from one size of a series to the next, twice the size.
void reportDoubling(const std::string& what, const std::vector<Path>& series, const Path& folder) {
    const auto counts = instructionsToLogic(series, folder);
    if (!counts || counts->size() < 2) return;
    double most = 0;
    for (size_t i = 1; i < counts->size(); ++i) most = std::max(most, (*counts)[i] / (*counts)[i - 1]);
    reportAtMost(what, most, 2.1);
}

// One song of each count, made by `make` from its path and count and kept beside the results.
template <typename Make>
std::vector<Path> keptSeries(const Scratch& folder, std::string_view stem, std::initializer_list<int> counts,
                             Make make) {
    std::vector<Path> series;
    for (const int count : counts) {
        series.push_back(keepInput(make(folder / fmt::format("{} {}.dawproject", stem, count), count)));
    }
    return series;
}

const Benchmark logicScale("logicwrite-scale", [] {
    const Scratch folder;
    std::vector<Path> tracks, clips;
    for (const int count : {256, 512, 1024, 2048}) {
        tracks.push_back(keepInput(instrumentTracks(folder / fmt::format("Tracks {}.dawproject", count), count)));
        clips.push_back(
            keepInput(audioClips(folder.path(), fmt::format("Clips {}", count * 75 / 16), count * 75 / 16)));
    }
    const Path& most = tracks.back();
    reportAtMost("2,048 instrument tracks with notes and a volume lane to Logic: time against the same to DAWproject",
                 bestConversion(most, folder / "Tracks.logicx").seconds /
                     bestConversion(most, folder / "Tracks again.dawproject").seconds,
                 3);
    const Path& longest = clips.back();
    reportAtMost("9,600 audio clips on 16 tracks to Logic: time against the same to DAWproject",
                 bestConversion(longest, folder / "Clips.logicx").seconds /
                     bestConversion(longest, folder / "Clips again.dawproject").seconds,
                 3);
    reportDoubling("the tracks to Logic, 256 to 2,048: instructions for twice the tracks, at most", tracks,
                   folder.path());
    reportDoubling("the audio clips to Logic, 1,200 to 9,600: instructions for twice the clips, at most", clips,
                   folder.path());
});

// The instructions of a series of songs to Logic, and of the largest to DAWproject.
void reportClipSeries(const std::string& shape, const std::vector<Path>& series, const Path& folder) {
    const auto logic = instructionsToLogic(series, folder);
    if (!logic) return;
    const std::vector<double>& counts = *logic;
    const auto project =
        instructionsOf({trellProgram(), series.back(), folder / "counted.dawproject"}, folder / "counted.dawproject");
    reportAtMost(shape + ", 40,000 clips to Logic: instructions against the same to DAWproject",
                 counts.back() / *project, 3);
    constexpr const char* sizes[] = {"5,000", "10,000", "20,000", "40,000"};
    for (size_t i = 1; i < counts.size(); ++i) {
        reportAtMost(fmt::format("the same, {} to {} clips: instructions for twice the clips", sizes[i - 1], sizes[i]),
                     counts[i] / counts[i - 1], 2.1);
    }
}

// Many regions of one file: its records are found by their file and region numbers, never by a walk of the file's
// other regions.
const Benchmark logicClips("logicwrite-clips", [] {
    const Scratch folder;
    std::vector<Path> one, sixteen;
    for (const int count : {5000, 10000, 20000, 40000}) {
        one.push_back(keepInput(audioClips(folder.path(), fmt::format("Cuts {}", count), count, 1)));
        sixteen.push_back(keepInput(audioClips(folder.path(), fmt::format("Takes {}", count), count)));
    }
    reportClipSeries("one track playing cuts of one file", one, folder.path());
    reportClipSeries("16 tracks each playing one file", sixteen, folder.path());
});

// Tracks that each send to one return and hold a built-in compressor: each strip takes a send and an insert record.
Path sendingTracks(const Path& path, int tracks) {
    Project song;
    const TrackPtr verb = addTrack(song, "Verb", TrackKind::returnTrack);
    for (int t = 0; t < tracks; ++t) {
        const TrackPtr track = addTrack(song, fmt::format("Keys {}", t + 1));
        track->channel->sends.push_back({verb, 0.5, SendMode::post});
        addPlugin(*track->channel, "Compressor")->stock = StockFX::newStock("compressor", "", {{"ratio", 4}});
    }
    const WorkFolder work;
    DAWprojectWriter::write(song, path, work.path(), {});
    return path;
}

// The slot records of every strip are placed in one walk of the records, not one walk for each strip.
const Benchmark logicSends("logicwrite-sends", [] {
    const Scratch folder;
    reportDoubling(
        "500 to 4,000 tracks with a send and an insert, to Logic: instructions for twice the tracks, at most",
        keptSeries(folder, "Sends", {500, 1000, 2000, 4000}, sendingTracks), folder.path());
});

// Tracks that each hold ten Audio Unit effects of a maker whose plug-ins are not installed: one to-do entry each.
Path missingEffects(const Path& path, int tracks) {
    Project song;
    for (int t = 0; t < tracks; ++t) {
        const TrackPtr track = addTrack(song, fmt::format("Track {}", t + 1));
        for (int e = 0; e < 10; ++e) {
            const PluginPtr effect = addPlugin(*track->channel, fmt::format("Effect {}", e + 1));
            effect->format = PluginFormat::au;
            effect->pluginID = fmt::format("aufx:Fx{:02}:ACME", e);
        }
    }
    const WorkFolder work;
    DAWprojectWriter::write(song, path, work.path(), {});
    return path;
}

const Benchmark logicTodo("logicwrite-todo", [] {
    const Scratch folder;
    reportDoubling("5,000 to 20,000 effects not installed, to Logic: instructions for twice the effects, at most",
                   keptSeries(folder, "Effects", {500, 1000, 2000}, missingEffects), folder.path());
});

}  // namespace
}  // namespace trell
