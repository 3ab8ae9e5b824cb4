/*
 * Times how fast SamplerAudio plans and renders one sampler track of 5,000 notes. The song and its
 * stereo sample are made once, outside the timing.
 */
#include "Benchmark.h"
#include "devices/sampler/SamplerAudio.h"
#include "support/Sounds.h"

namespace trell {
namespace {

// A sampler track that plays a note every 60 ms for five minutes, on two octaves of keys at four velocities.
Project fiveMinutesOfNotes(const Path& sample) {
    constexpr int notes = 5000;
    constexpr double minutes = 5;
    Project song;
    auto track = std::make_shared<Track>("Keys", TrackKind::instrument);
    auto plugin = std::make_shared<Plugin>("Sampler");
    plugin->role = PluginRole::instrument;
    plugin->sampler = std::make_shared<Sampler>(sample);
    plugin->sampler->release = 0.05;
    track->channel->plugins.push_back(plugin);
    // At 120 bpm this gives 600 beats, so the notes start 0.12 beats apart.
    const double beats = minutes * 60 * song.bpm() / 60;
    auto clip = std::make_shared<MidiClip>(0, beats);
    for (int i = 0; i < notes; ++i) {
        // Steps of 7 through 24 keys touch each key once before the pattern repeats, and
        // velocities cycle through 40, 69, 98 and 127.
        clip->notes.push_back({beats * i / notes, 0.1, 48 + (i * 7) % 24, 40 + 29 * (i % 4)});
    }
    track->midiClips.push_back(clip);
    song.tracks.push_back(track);
    return song;
}

const Benchmark sampler("sampler", [] {
    const Scratch folder;
    const Path sample = writeWav(folder / "tone.wav", {sineWave(220, 1), sineWave(330, 1)}, 44100, 24);
    const Project song = fiveMinutesOfNotes(sample);
    int run = 0;
    // The counter gives each run a folder of its own, so no run meets the files of an earlier one.
    const double seconds = bestSeconds([&] {
        const SamplerAudio::Rendered rendered =
            SamplerAudio::plan(song, TempoMap(song.tempo), folder / std::to_string(++run));
        if (rendered.tracks.size() != 1) throw std::runtime_error("the track was not rendered");
    });
    reportAtLeast("a five-minute sampler track of 5,000 notes: times faster than it plays", 300 / seconds, 100);
});

}  // namespace
}  // namespace trell
