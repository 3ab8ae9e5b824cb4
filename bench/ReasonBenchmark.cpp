#include "Benchmark.h"
#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/reason/write/ReasonWriter.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/Songs.h"
#include "support/Sounds.h"

namespace trell {
namespace {

// Eight tracks of one-bar clips, each with a few notes.
Project songOfClips(int clips) {
    Project song;
    for (int t = 0; t < 8; ++t) {
        auto track = std::make_shared<Track>("Track " + std::to_string(t + 1), TrackKind::instrument);
        for (int c = t; c < clips; c += 8) {
            auto clip = std::make_shared<MidiClip>(4.0 * (c / 8), 4);
            for (int n = 0; n < 8; ++n) clip->notes.push_back({.time = 0.5 * n, .duration = 0.25, .key = 36 + n});
            track->midiClips.push_back(clip);
        }
        song.tracks.push_back(track);
    }
    return song;
}

const Benchmark reason("reason", [] {
    constexpr int clips = 400;
    const Scratch folder;
    const auto written = [&](int count, const char* name) {
        Project song = songOfClips(count);
        ReasonWriter::write(song, folder / name);
        return folder / name;
    };
    const Path small = written(clips, "small.reason");
    const Path large = written(10 * clips, "large.reason");
    const Path output = folder / "out.mid";
    const double read = bestConversion(small, output, 5).seconds;
    reportAtMost("Reason to MIDI, ten times the clips: time", bestConversion(large, output).seconds / read, 12);

    const Path smallMidi = writeMidiFile(songOfClips(clips), folder / "small.mid");
    const Path largeMidi = writeMidiFile(songOfClips(10 * clips), folder / "large.mid");
    const Path song = folder / "out.reason";
    const double write = bestConversion(smallMidi, song, 5).seconds;
    reportAtMost("MIDI to Reason, ten times the clips: time", bestConversion(largeMidi, song).seconds / write, 12);
});

// A tracker song as its readers make it: sample instruments that play a note on every beat for half an hour.
Project trackerSong(const Path& folder, int tracks) {
    Project song;
    song.tempo = {{0, 120}};
    for (int t = 0; t < tracks; ++t) {
        const TrackPtr track = addTrack(song, "Channel " + std::to_string(t + 1));
        const PluginPtr sampler = addPlugin(*track->channel, "Sampler", PluginRole::instrument);
        sampler->sampler = std::make_shared<Sampler>(writeWav(folder / ("sample " + std::to_string(t + 1) + ".wav"),
                                                              {sineWave(220.0 * (t + 1), 0.5, 22050)}, 22050));
        std::vector<Note> notes;
        for (int beat = 0; beat < 3600; ++beat) notes.push_back({static_cast<double>(beat), 0.5, 60 + beat % 12});
        addMidiClip(*track, 0, 3600, std::move(notes));
    }
    return song;
}

// Every track's rendering is a recording of the whole song; what the recordings may hold bounds the memory.
const Benchmark trackerToReason("reason-tracker", [] {
    const Scratch folder;
    double seconds = 0;
    const double peak = peakMegabytesOf([&] {
        Project song = trackerSong(folder.path(), 6);
        const WorkFolder work;
        const double start = secondsNow();
        ReasonWriter::write(song, folder / "tracker.reason", work.path());
        seconds = secondsNow() - start;
    });
    reportAtMost("half an hour of six sample instruments to Reason: seconds", seconds, 60);
    reportAtMost("the same: peak memory in MB", peak, 1000);
});

// A module as its reader makes it: each of 96 tracks one sample instrument (a second of stereo at 44.1 kHz) on one
// channel, playing 60 notes of eight keys over 15 seconds, one track after another through the song.
Project moduleSong(const Path& folder) {
    Project song;
    song.tempo = {{0, 120}};
    for (int t = 0; t < 96; ++t) {
        const Path sample = folder / ("sample " + std::to_string(t + 1) + ".wav");
        if (!pathExists(sample)) {
            const Signal wave = sineWave(110.0 * (1 + t % 12), 1);
            writeWav(sample, {wave, wave});
        }
        const TrackPtr track = addTrack(song, "Channel " + std::to_string(t % 8 + 1) + " - " + std::to_string(t + 1));
        addPlugin(*track->channel, "Sampler", PluginRole::instrument)->sampler = std::make_shared<Sampler>(sample);
        std::vector<Note> notes;
        for (int n = 0; n < 60; ++n) notes.push_back({0.5 * n, 0.5, 60 + 3 * (n % 8)});
        addMidiClip(*track, 2.0 * t, 30, std::move(notes));
    }
    return song;
}

// The same module to Reason and to DAWproject, as whole conversions: Reason plays each sample instrument as one
// recording, DAWproject as rendered clips.
const Benchmark moduleToReason("reason-module", [] {
    const Scratch folder;
    Project song = moduleSong(folder.path());
    const WorkFolder work;
    DAWprojectWriter::write(song, folder / "module.dawproject", work.path(), {});
    const Path module = keepInput(folder / "module.dawproject");
    const double dawproject = bestConversion(module, folder / "out.dawproject").seconds;
    const double reason = bestConversion(module, folder / "out.reason").seconds;
    reportAtMost("96 sample instruments of a module to Reason: time against the same to DAWproject",
                 reason / dawproject, 3);
});

}  // namespace
}  // namespace trell
