/*
 * Checks the rendering of sampler tracks to audio files, and the audio tracks that stand in for
 * them. A test builds a song in the fixture, renders it into a work folder, and then looks at the
 * clips, file names, summaries and failures, or measures pitch and level in the files themselves.
 * Note positions are in beats and source positions in seconds; at 120 bpm a beat is half a second.
 * Most samples are tones at 8 kHz, so half a second is 4000 frames.
 */
#include <fmt/core.h>

#include "devices/sampler/SamplerAudio.h"
#include "platform/FileSystem.h"
#include "support/Mixes.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

struct SamplerSong : testing::Test {
    Scratch scratch;
    Path sample = writeWav(scratch / "samples" / "Tone.wav", {sineWave(440, 1, 8000)}, 8000);
    Project song;

    // Adds a track to the song whose notes each sound for half a second, whatever their length,
    // since the sampler is a one-shot with that hold. Key 69 is the root and plays the tone at its
    // own 440 Hz. The sample path is read at the call, so a test that wants another sample has to
    // set it first.
    TrackPtr samplerTrack(const std::string& name, const std::vector<Note>& notes) {
        auto track = std::make_shared<Track>(name, TrackKind::instrument);
        auto plugin = std::make_shared<Plugin>("Sampler");
        plugin->role = PluginRole::instrument;
        plugin->sampler = std::make_shared<Sampler>(sample);
        plugin->sampler->gated = false;
        plugin->sampler->hold = 0.5;
        plugin->sampler->rootKey = 69;
        track->channel->plugins.push_back(plugin);
        auto clip = std::make_shared<MidiClip>(0, 16);
        clip->notes = notes;
        track->midiClips.push_back(clip);
        song.tracks.push_back(track);
        return track;
    }

    // A drum machine whose pads, a kick on key 36 and a snare on 38, choke each other: the song's one track.
    struct Kit {
        TrackPtr group, kick, snare;
    };
    Kit kickAndSnare() {
        Kit kit{std::make_shared<Track>("Drums", TrackKind::group), samplerTrack("Kick", {}),
                samplerTrack("Snare", {})};
        // Both pads were added to the song as tracks by the helper; replacing the list leaves them
        // reachable through the group alone.
        song.tracks = {kit.group};
        kit.group->children = {kit.kick, kit.snare};
        // Triggered by key 36, playing the root key 69, in choke group 1, which the snare shares.
        kit.kick->drumPad = DrumPad{36, 69, 1};
        kit.snare->drumPad = DrumPad{38, 69, 1};
        return kit;
    }

    SamplerAudio::Rendered render() { return SamplerAudio::plan(song, TempoMap(song.tempo), scratch / "work"); }
    // The names in the order that the folder listing gives them; the tests compare that order too.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const Path& file : listFolder(scratch / "work" / "sampler_audio")) names.push_back(fileName(file));
        return names;
    }
};

TEST_F(SamplerSong, RendersEachVoiceOnceAndMixesOverlaps) {
    // The first two notes are alone and alike, so they can share a file. The third sounds from
    // beat 12 to 13 and the fourth starts at 12.5, so these two overlap and are mixed into one
    // clip.
    const TrackPtr track = samplerTrack("Lead", {{0, 1, 69}, {8, 1, 69}, {12, 1, 69}, {12.5, 1, 72}});
    const SamplerAudio::Rendered rendered = render();
    ASSERT_TRUE(rendered.tracks.contains(track->serial()));
    const Track& audio = *rendered.tracks.at(track->serial());
    EXPECT_EQ(audio.kind, TrackKind::audio);
    ASSERT_THAT(audio.audioClips, SizeIs(3));
    EXPECT_EQ(audio.audioClips[0]->file, audio.audioClips[1]->file);
    EXPECT_DOUBLE_EQ(audio.audioClips[1]->start, 8);
    EXPECT_DOUBLE_EQ(audio.audioClips[0]->length, 1);  // half a second at 120 bpm
    EXPECT_THAT(fileName(audio.audioClips[2]->file), "Tone - Lead voices1.wav");
    // The second voice starts a quarter of a second into the mix and lasts half a second: 0.25 +
    // 0.5.
    EXPECT_DOUBLE_EQ(*audio.audioClips[2]->srcEnd, 0.75);
    EXPECT_THAT(files(), ElementsAre("Tone - Lead n69 v100.wav", "Tone - Lead voices1.wav"));
    ASSERT_THAT(rendered.summary, SizeIs(1));
    EXPECT_THAT(rendered.summary[0], HasSubstr("on 1 track (Lead)"));
    EXPECT_THAT(rendered.summary[0], HasSubstr("(not rendered: the sampler's voice limit"));
    EXPECT_THAT(rendered.failures, IsEmpty());
    EXPECT_THAT(song.warnings, IsEmpty());

    const auto mix = SamplerAudio::readWAV(audio.audioClips[2]->file);
    ASSERT_TRUE(mix);
    // The first 1600 frames are 0.2 seconds, before the second voice comes in, so just the root
    // pitch is measured.
    EXPECT_NEAR(pitchOf(std::span(mix->data[0]).first(1600), 8000), 440, 3);
}

TEST_F(SamplerSong, NamesTheFilesOfTracksNamedAlike) {
    samplerTrack("Lead", {{0, 1, 69}});
    samplerTrack("Lead", {{0, 1, 69}});
    EXPECT_THAT(render().tracks, SizeIs(2));
    // The number agrees with the track's place in the song, counted from 0: the second track gets
    // 1.
    EXPECT_THAT(files(), ElementsAre("Tone - Lead 1 n69 v100.wav", "Tone - Lead n69 v100.wav"));
}

TEST_F(SamplerSong, CountsOnPastNamesThatAreTaken) {
    samplerTrack("Lead", {{0, 1, 69}});
    // Takes both the plain name and the one with the track's number, so that a further count has
    // to be added.
    scratch.write("work/sampler_audio/Tone - Lead n69 v100.wav", "another track's");
    scratch.write("work/sampler_audio/Tone - Lead 0 n69 v100.wav", "and another's");
    const SamplerAudio::Rendered rendered = render();
    ASSERT_THAT(rendered.tracks, SizeIs(1));
    EXPECT_EQ(fileName(rendered.tracks.begin()->second->audioClips.at(0)->file), "Tone - Lead 0 n69 v100 2.wav");
    // The file that was there keeps its text; the rendering goes round it.
    EXPECT_EQ(readText(scratch / "work/sampler_audio/Tone - Lead n69 v100.wav"), "another track's");
}

TEST_F(SamplerSong, SkipsSoundsTooLongToRender) {
    sample = writeWav(scratch / "samples" / "Fast.wav", {sineWave(440, 0.1, 96000)}, 96000);
    // At 120 bpm, 14400 beats are two hours, or 691 million frames at 96 kHz. The short note is
    // there to show that one refused sound does not cost the track its others.
    const TrackPtr track = samplerTrack("Drone", {{0, 14400, 69}, {1, 0.5, 72}});
    // Makes the clip long enough to hold the whole note.
    track->midiClips[0]->length = 20000;
    // Gated and looped, the sound lasts as long as its note, where a one-shot would end after its
    // hold.
    track->channel->plugins[0]->sampler->gated = true;
    track->channel->plugins[0]->sampler->loop = true;
    const SamplerAudio::Rendered rendered = render();
    ASSERT_THAT(rendered.tracks, SizeIs(1));
    EXPECT_THAT(rendered.tracks.begin()->second->audioClips, SizeIs(1));
    EXPECT_THAT(rendered.failures, ElementsAre("sampler track 'Drone': 1 note not written as audio (its sound would "
                                               "be too long to render)"));
}

TEST_F(SamplerSong, LeavesOutWhatWouldPassTheConversionsLimit) {
    // Each sound is half a second, 4000 samples: two files fit, and a voice already written costs nothing more.
    const TrackPtr lead = samplerTrack("Lead", {{0, 1, 69, 100}, {4, 1, 69, 90}, {8, 1, 69, 80}, {12, 1, 69, 100}});
    const TrackPtr pad = samplerTrack("Pad", {{0, 1, 69}});
    const SamplerAudio::Rendered rendered =
        SamplerAudio::plan(song, TempoMap(song.tempo), scratch / "work", nullptr, 8000);
    ASSERT_TRUE(rendered.tracks.contains(lead->serial()));
    std::vector<double> starts;
    for (const AudioClipPtr& clip : rendered.tracks.at(lead->serial())->audioClips) starts.push_back(clip->start);
    EXPECT_THAT(starts, ElementsAre(0, 4, 12));
    // The budget is shared by the whole song, so the first track has left nothing for this one.
    EXPECT_FALSE(rendered.tracks.contains(pad->serial()));
    EXPECT_THAT(files(), ElementsAre("Tone - Lead n69 v100.wav", "Tone - Lead n69 v90.wav"));
    EXPECT_THAT(rendered.failures,
                ElementsAre(StartsWith("sampler track 'Lead': 1 note not written as audio: its 0.5 seconds of "
                                       "rendered sound would pass the limit on all sampler audio of one conversion "
                                       "(8000 samples"),
                            StartsWith("sampler track 'Pad': 1 note not written as audio: its 0.5 seconds")));
}

TEST_F(SamplerSong, NamesEachFileAfterTheSliceItPlays) {
    const TrackPtr track = samplerTrack("Kick", {{0, 1, 69}, {4, 1, 70}, {8, 1, 71}});
    Sampler& chop = *track->channel->plugins[0]->sampler;
    chop.file = writeWav(scratch / "samples" / "Chop slice 1.wav", {sineWave(440, 1, 8000)}, 8000);
    // Narrowed to one key, so that the other two notes fall to the zones below, on 68 + 2 = 70 and
    // 68 + 3 = 71.
    chop.keyLo = chop.keyHi = 69;
    for (int slice = 2; slice <= 3; ++slice) {
        auto zone = std::make_shared<SampleZone>(
            writeWav(scratch / "samples" / fmt::format("Chop slice {}.wav", slice), {sineWave(440, 1, 8000)}, 8000));
        zone->keyLo = zone->keyHi = 68 + slice;
        zone->rootKey = 69;
        chop.zones.push_back(zone);
    }
    EXPECT_THAT(render().tracks, SizeIs(1));
    EXPECT_THAT(files(), ElementsAre("Chop slice 1 - Kick n69 v100.wav", "Chop slice 2 - Kick n70 v100.wav",
                                     "Chop slice 3 - Kick n71 v100.wav"));
}

TEST_F(SamplerSong, SaysWhatItCouldNotRender) {
    // A one-shot without a hold makes no sound, which is reported like a failure.
    samplerTrack("Silent", {{0, 1, 69}})->channel->plugins[0]->sampler->hold = 0;
    samplerTrack("Broken", {{0, 1, 69}})->channel->plugins[0]->sampler->file = scratch / "none.wav";
    const TrackPtr partly = samplerTrack("Partly", {{0, 1, 69}});
    // A missing file in an additional zone leaves the rest playing, so this track is still
    // rendered, though it is named among the failures. For the main file, as in the track before,
    // nothing is left to play.
    partly->channel->plugins[0]->sampler->zones.push_back(std::make_shared<SampleZone>(scratch / "none.wav"));
    const SamplerAudio::Rendered rendered = render();
    EXPECT_THAT(rendered.tracks, SizeIs(1));
    // The order is not that of the tracks: the partly rendered one comes before the broken one.
    EXPECT_THAT(rendered.failures,
                ElementsAre(testing::EndsWith(": Silent"), testing::EndsWith("the other zones are): Partly"),
                            testing::EndsWith(": Broken")));
}

// A work file that cannot be written is no fault of the song: the run fails with its cause.
TEST_F(SamplerSong, FailsWithTheCauseOfAFileItCannotWrite) {
    samplerTrack("Lead", {{0, 1, 69}});
    // Puts a file where the folder for the renderings has to be made, so creating that folder
    // fails.
    scratch.write("work/sampler_audio", "not a folder");
    EXPECT_THAT(errorOf([&] { render(); }), AllOf(HasSubstr("work/sampler_audio"), HasSubstr("File exists")));
}

TEST_F(SamplerSong, GivesPadsTheirGroupsNotesAndChokesThem) {
    const auto [group, kick, snare] = kickAndSnare();
    auto clip = std::make_shared<MidiClip>(0, 8);
    // The snare comes half a beat after the kick, at 0.25 seconds, while the kick would sound for
    // 0.5. The choke group cuts it there, which leaves 2000 frames.
    clip->notes = {{0, 0.5, 36}, {0.5, 0.5, 38}};
    group->midiClips.push_back(clip);
    const SamplerAudio::Rendered rendered = render();
    ASSERT_THAT(rendered.tracks, SizeIs(2));
    const Track& kickAudio = *rendered.tracks.at(kick->serial());
    ASSERT_THAT(kickAudio.audioClips, SizeIs(1));
    EXPECT_DOUBLE_EQ(*kickAudio.audioClips[0]->srcEnd, 0.25);  // cut by the snare
    EXPECT_THAT(SamplerAudio::readWAV(kickAudio.audioClips[0]->file)->data[0], SizeIs(2000));
    const Track& snareAudio = *rendered.tracks.at(snare->serial());
    EXPECT_DOUBLE_EQ(*snareAudio.audioClips.at(0)->srcEnd, 0.5);
    EXPECT_THAT(rendered.summary.back(), StartsWith("drum pads written as audio from their drum machine's notes "
                                                    "(Kick, Snare)"));
}

TEST_F(SamplerSong, WritesLauncherClipsAsLoopsOfTheirLength) {
    const TrackPtr track = samplerTrack("Loop", {});
    // Takes away the empty arrangement clip from the helper, so the launcher clip is the one thing
    // to render.
    track->midiClips.clear();
    auto clip = std::make_shared<MidiClip>(0, 4, "A");
    clip->loop = true;
    clip->notes = {{0, 1, 69}};
    track->slots.emplace(2, Clip(clip));
    // The sound lasts 3 seconds in a clip of 2, so its last second runs into the next pass. The
    // sample is just one second long and has to loop to last that long.
    track->channel->plugins[0]->sampler->hold = 3;
    track->channel->plugins[0]->sampler->loop = true;
    const SamplerAudio::Rendered rendered = render();
    ASSERT_THAT(rendered.tracks, SizeIs(1));
    const Track& audio = *rendered.tracks.begin()->second;
    ASSERT_TRUE(audio.slots.contains(2));
    const AudioClipPtr slot = audio.slots.at(2).audio();
    // Two passes are written, 8 beats or 4 seconds. The first starts from silence, the second has
    // the tail of the first mixed in, and the loop from 2 to 4 repeats the second alone.
    EXPECT_DOUBLE_EQ(slot->length, 8);
    EXPECT_EQ(slot->loopStart, 2);
    EXPECT_EQ(slot->srcEnd, 4);
    EXPECT_EQ(slot->name, "A");
    // The file counts slots from 1, so slot 2 is named slot3.
    EXPECT_EQ(fileName(slot->file), "Tone - Loop slot3.wav");
    EXPECT_THAT(SamplerAudio::readWAV(slot->file)->data[0], SizeIs(32000));
    EXPECT_THAT(rendered.summary, Contains(HasSubstr("1 with sounds running past the clip's end")));
}

// A launcher clip that plays a lead-in before its loop loops its rendering from the same place.
TEST_F(SamplerSong, LoopsALauncherClipsRenderingFromItsLoopStart) {
    const TrackPtr track = samplerTrack("Loop", {});
    track->midiClips.clear();
    auto clip = std::make_shared<MidiClip>(0, 8, "A");
    clip->loop = true;
    clip->loopStart = 4;
    // Both sounds end within a beat, well before the clip does. With no tail to carry over, one
    // pass is enough and the length stays 8 beats, with the loop start at beat 4 given as 2
    // seconds.
    clip->notes = {{0, 0.5, 69}, {4, 0.5, 69}};
    track->slots.emplace(0, Clip(clip));
    const SamplerAudio::Rendered rendered = render();
    ASSERT_THAT(rendered.tracks, SizeIs(1));
    const AudioClipPtr slot = rendered.tracks.begin()->second->slots.at(0).audio();
    EXPECT_EQ(std::tuple(slot->length, slot->srcStart, slot->srcEnd, slot->loopStart),
              std::tuple(8.0, 0.0, std::optional(4.0), std::optional(2.0)));
}

// What a looped launcher clip plays over its first `seconds`: its file from the start, and then, again and again, from
// its loop start to its end.
Signal playedLoop(const AudioClip& clip, double seconds) {
    const auto wav = SamplerAudio::readWAV(clip.file);
    // An empty signal fails the length check in expectHeard, so a file that cannot be read does
    // not pass unnoticed.
    if (!wav || !clip.srcEnd) return {};
    const auto frame = [&](double at) { return static_cast<size_t>(std::lround(at * wav->rate)); };
    const size_t end = std::min(frame(*clip.srcEnd), wav->data[0].size()), from = frame(clip.loopStart.value_or(0));
    Signal played;
    // After the last frame the position goes back to the loop start, not to 0: with the loop from
    // 2 to 4 seconds, frame 31999 is followed by 16000. A loop start at or past the end gives an
    // empty signal instead of reading outside the file.
    for (size_t i = 0, at = 0; i < frame(seconds) && from < end; ++i, at = at + 1 < end ? at + 1 : from)
        played.push_back(wav->data[0][at]);
    return played;
}

// Each (second, pitch) of `heard` is what sounds around that second of `played`, at 8 kHz; a pitch of 0 is silence.
void expectHeard(const Signal& played, const std::vector<std::pair<double, double>>& heard, const std::string& what) {
    // Nine seconds at 8 kHz. The windows below reach 0.1 seconds to either side, so the times must
    // keep that distance from both ends and from any change of sound.
    ASSERT_THAT(played, SizeIs(72000)) << what;
    for (const auto& [at, pitch] : heard) {
        const auto window = std::span(played).subspan(static_cast<size_t>((at - 0.1) * 8000), 1600);
        if (pitch == 0) {
            EXPECT_LT(rmsOf(window), 0.01) << what << " at " << at;
        } else {
            EXPECT_GT(rmsOf(window), 0.1) << what << " at " << at;
            EXPECT_NEAR(pitchOf(window, 8000), pitch, 5) << what << " at " << at;
        }
    }
}

// A clip of 4 seconds whose loop is its last 2, at 120 bpm: its lead-in plays once, and then the loop again and again,
// with the sounds that run on from each pass into the next.
TEST_F(SamplerSong, PlaysALauncherClipsLeadInOnceAndThenItsLoop) {
    struct Case {
        const char* what;
        bool mono;
        double hold;
        std::vector<Note> notes;
        std::vector<std::pair<double, double>> heard;  // seconds from the launch, and the pitch then; 0 is silence
    };
    // Keys 69, 72 and 81: the root, three semitones above it and an octave above it.
    const double a = 440, c = 523.25, high = 880;
    // The clip's loop runs from 2 to 4 seconds, so later passes start at 4, 6 and 8. In the first
    // case the note at 3 seconds sounds until 4.5, into the next pass. In the second, the
    // lead-in's sound ends at 2.5 and must not come back at 4.25. In the third, the note at 3
    // would last until 6, but the first note of the next pass cuts it at 4.5.
    const Case cases[] = {
        {"a sound that runs past the end",
         false,
         1.5,
         {{0, 0.5, 81}, {6, 0.5, 69}},
         {{0.75, high}, {2.25, 0}, {3.75, a}, {4.25, a}, {4.75, 0}, {5.75, a}, {6.25, a}, {6.75, 0}, {8.25, a}}},
        {"a lead-in sound that runs into the loop",
         false,
         1,
         {{3, 0.5, 81}, {5, 0.5, 69}},
         {{2.1, high}, {3, a}, {4.25, 0}, {5, a}, {6.25, 0}, {7, a}, {8.25, 0}}},
        {"a voice cut by the loop's first note",
         true,
         3,
         {{0, 0.5, 81}, {5, 0.5, 69}, {6, 0.5, 72}},
         {{1, high}, {2.75, a}, {3.5, c}, {4.25, c}, {4.75, a}, {5.5, c}, {6.25, c}, {6.75, a}, {8.25, c}}},
    };
    for (const Case& test : cases) {
        // The cases share one song, so the track of the case before has to go.
        song.tracks.clear();
        const TrackPtr track = samplerTrack("Loop", {});
        track->midiClips.clear();
        Sampler& sampler = *track->channel->plugins[0]->sampler;
        // The tone is one second long, and without the loop the longer holds would run out of
        // sample.
        sampler.loop = true;
        sampler.mono = test.mono;
        sampler.hold = test.hold;
        auto clip = std::make_shared<MidiClip>(0, 8, "A");
        clip->loop = true;
        clip->loopStart = 4;
        clip->notes = test.notes;
        track->slots.emplace(0, Clip(clip));
        const SamplerAudio::Rendered rendered = render();
        ASSERT_THAT(rendered.tracks, SizeIs(1)) << test.what;
        expectHeard(playedLoop(*rendered.tracks.begin()->second->slots.at(0).audio(), 9), test.heard, test.what);
    }
}

// A pad's sound at the end of a loop is cut by the first note of its choke group in the next pass of the loop.
TEST_F(SamplerSong, ChokesAPadAtTheNextPassOfALoopAfterALeadIn) {
    const auto [group, kick, snare] = kickAndSnare();
    auto clip = std::make_shared<MidiClip>(0, 8);
    clip->loop = true;
    clip->loopStart = 4;
    // The kick at beat 6 starts at 3 seconds and would last until 6. The snare at beat 5 comes
    // round again at 2.5 + 2 = 4.5 seconds and cuts it, so the kick is heard at 4.25 and gone by
    // 4.75.
    clip->notes = {{0, 0.5, 38}, {5, 0.5, 38}, {6, 0.5, 36}};
    group->slots.emplace(0, Clip(clip));
    kick->channel->plugins[0]->sampler->loop = true;
    kick->channel->plugins[0]->sampler->hold = 3;
    const SamplerAudio::Rendered rendered = render();
    ASSERT_TRUE(rendered.tracks.contains(kick->serial()));
    expectHeard(playedLoop(*rendered.tracks.at(kick->serial())->slots.at(0).audio(), 9),
                {{2.25, 0}, {3.75, 440}, {4.25, 440}, {4.75, 0}, {5.75, 440}, {6.25, 440}, {6.75, 0}, {8.25, 440}},
                "kick");
}

TEST_F(SamplerSong, PansTheNewChannelByTheSamplersPan) {
    const TrackPtr track = samplerTrack("Lead", {{0, 1, 69}});
    track->channel->pan = 0.8;
    track->channel->plugins[0]->sampler->pan = 0.5;
    AutoTarget target{AutoKind::pan};
    track->channel->automation = {
        std::make_shared<Automation>(target, std::vector<AutoPoint>{{0, -0.2}, {4, 0.9}}),
        std::make_shared<Automation>(AutoTarget{AutoKind::pluginParam}, std::vector<AutoPoint>{{0, 1}})};
    const SamplerAudio::Rendered rendered = render();
    const Track& audio = *rendered.tracks.at(track->serial());
    // The two pans are added and held within the range: 0.8 + 0.5 ends at 1.
    EXPECT_EQ(audio.channel->pan, 1);
    // The automation of a plug-in parameter is not carried over to the audio track.
    ASSERT_THAT(audio.channel->automation, SizeIs(1));
    // Each point of the pan automation is shifted by the sampler's 0.5 too: -0.2 becomes 0.3, and
    // 0.9 is held at 1.
    EXPECT_DOUBLE_EQ(audio.channel->automation[0]->points[0].value, 0.3);
    EXPECT_EQ(audio.channel->automation[0]->points[1].value, 1);
}

TEST_F(SamplerSong, PlaysTheRenderingThroughItsTracksMix) {
    for (const Heard heard : {Heard::throughItsOutput, Heard::throughItsSendsAlone}) {
        song.tracks.clear();
        const TrackPtr track = samplerTrack("Lead", {{0, 1, 69}});
        // Recorded before the rendering, so that the new channel is compared with the mix of the
        // instrument track as it was set up.
        const Mix source = mixOf(giveEveryMixField(song, *track, heard));
        const SamplerAudio::Rendered rendered = render();
        const Channel& audio = *rendered.tracks.at(track->serial())->channel;
        expectMixLike(audio, source, "a sampler's rendering", {.pan = true, .audioChannels = true});
        EXPECT_EQ(audio.audioChannels, 2);
    }
}

}  // namespace
}  // namespace trell
