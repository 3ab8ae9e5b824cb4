/*
 * Renders short synthetic signals through sampler zones and measures pitch, level and single
 * frames, so the expected values follow from simple arithmetic. Planning is tested apart from
 * rendering: triggers are sorted, then turned into entries that say how long each note sounds and
 * whether something cuts it. The last tests cover the fade at a note's end and the mixing of audio
 * clips into one recording. Zones share their sampler by pointer, so a test can change settings
 * between two renderings of the same zones.
 */
#include "base/Numbers.h"
#include "devices/sampler/SamplerVoice.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using SamplerAudio::PlanEntry;
using SamplerAudio::Trigger;
using SamplerAudio::VoiceSound;

// With the default root key 69, a trigger on key 69 plays the signal at its own pitch. The samples
// are stored as floats, so a value such as 0.99 comes back only approximately.
SamplerAudio::Zone zoneOf(const Signal& signal, int rate, int rootKey = 69) {
    auto sampler = std::make_shared<Sampler>("/s/tone.wav");
    sampler->rootKey = rootKey;
    return {sampler, std::make_shared<const SamplerAudio::SampleFrames>(
                         rate, 16, std::vector<std::vector<float>>{{signal.begin(), signal.end()}})};
}

double levelOf(const SamplerAudio::Channels& sound) { return rmsOf(sound.at(0)); }

TEST(SamplerVoice, PlaysAtThePitchOfKeyTuningAndRate) {
    const SamplerAudio::Zones zones{zoneOf(sineWave(440, 1, 48000), 48000)};
    // Key 81 is twelve semitones above the root 69, which doubles 440 to 880 Hz. Tuning by -12
    // below takes the octave back.
    EXPECT_NEAR(pitchOf(SamplerAudio::renderSound(zones, {81, 127, -1}, 48000)[0], 48000), 880, 2);
    zones[0].sampler->tune = -12;
    EXPECT_NEAR(pitchOf(SamplerAudio::renderSound(zones, {81, 127, -1}, 48000)[0], 48000), 440, 1);

    // A 44.1 kHz zone in a 48 kHz rendering keeps its pitch.
    const SamplerAudio::Zones mixed{zoneOf(sineWave(440, 1, 48000), 48000), zoneOf(sineWave(440, 1), 44100)};
    // Takes the first zone out of reach of key 69. The second zone sounds alone, yet the rendering
    // still runs at the first zone's 48 kHz.
    mixed[0].sampler->keyHi = 59;
    const SamplerAudio::Channels sound = SamplerAudio::renderSound(mixed, {69, 127, -1}, 96000);
    EXPECT_NEAR(pitchOf(sound[0], 48000), 440, 1);
    // The frame count computed beforehand has to agree with what is really rendered.
    EXPECT_EQ(std::ssize(sound[0]), SamplerAudio::renderFrames(mixed, {69, 127, -1}, 96000));
    EXPECT_NEAR(static_cast<double>(sound[0].size()), 48000, 2);
}

TEST(SamplerVoice, ScalesLevelByVelocityAndVolume) {
    const SamplerAudio::Zones zones{zoneOf(sineWave(440, 0.5), 44100)};
    // The later levels are divided by this one, so the level of the sine itself drops out.
    const double full = levelOf(SamplerAudio::renderSound(zones, {69, 127, -1}, 20000));
    EXPECT_NEAR(levelOf(SamplerAudio::renderSound(zones, {69, 64, -1}, 20000)) / full, std::pow(64 / 127.0, 2), 1e-6);
    // Velocity 0 plays as 1 rather than as silence.
    EXPECT_NEAR(levelOf(SamplerAudio::renderSound(zones, {69, 0, -1}, 20000)) / full, std::pow(1 / 127.0, 2), 1e-6);
    zones[0].sampler->volume = -6;
    // Velocity 200 counts as 127, so only the -6 dB, a factor of about 0.501, remain.
    EXPECT_NEAR(levelOf(SamplerAudio::renderSound(zones, {69, 200, -1}, 20000)) / full, gainFromDB(-6), 1e-6);
    zones[0].sampler->keyLo = 70;
    // A key outside the zone gives a channel without frames, not a silent one.
    EXPECT_THAT(SamplerAudio::renderSound(zones, {69, 127, -1}, 20000)[0], IsEmpty());
}

TEST(SamplerVoice, ShapesTheEnvelopeAndFreezesItAtNoteOff) {
    // A constant signal makes the envelope visible: each output frame is 0.5 times the envelope at
    // that moment.
    const Signal flat(44100, 0.5);
    const SamplerAudio::Zones zones{zoneOf(flat, 44100)};
    Sampler& sampler = *zones[0].sampler;
    sampler.attack = 0.1;
    sampler.decay = 0.2;
    sampler.sustain = 0.5;
    // The attack covers 4410 frames, so frame 2205 is at half level, 0.5 * 0.5. The decay takes
    // the next 8820 frames; at frame 8820 it has gone halfway from 1 to 0.5, and 0.5 * 0.75 is
    // 0.375.
    const auto sound = SamplerAudio::renderSound(zones, {69, 127, -1}, 44100)[0];
    EXPECT_NEAR(sound[2205], 0.25, 1e-3);   // halfway up
    EXPECT_NEAR(sound[8820], 0.375, 1e-3);  // halfway down to the sustain
    EXPECT_NEAR(sound[20000], 0.25, 1e-9);
    // The note-off at frame 2205 stops the envelope where it is. The rendering adds no release;
    // the level just stays.
    const auto released = SamplerAudio::renderSound(zones, {69, 127, 2205}, 44100)[0];
    EXPECT_NEAR(released[30000], released[2205], 1e-9);

    sampler.gated = false;
    sampler.attack = 0;
    sampler.hold = 0.1;
    sampler.decay = 0.1;
    // As a one-shot it holds for 4410 frames and then falls to 0 by frame 8820, passing half level
    // at 6615. The sustain of 0.5 is still set but has no effect.
    const auto shot = SamplerAudio::renderSound(zones, {69, 127, -1}, 44100)[0];
    EXPECT_EQ(shot[4000], 0.5);
    EXPECT_NEAR(shot[6615], 0.25, 1e-3);
    EXPECT_EQ(shot[9000], 0);
}

TEST(SamplerVoice, LoopsAndReverses) {
    Signal ramp(100);
    // Each value names its source frame, so an output of 0.75 means frame 75 was played.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i) / 100;
    const SamplerAudio::Zones zones{zoneOf(ramp, 1000, 69)};  // held as floats
    Sampler& sampler = *zones[0].sampler;
    // Without a loop the sound ends with the sample's 100 frames, although 500 are allowed.
    EXPECT_EQ(SamplerAudio::renderFrames(zones, {69, 127, -1}, 500), 100);
    sampler.loop = true;
    sampler.loopStart = 0.5;
    // The loop covers source frames 50 to 99. Output frame 100 goes back to 50, and frame 175 lies
    // 75 frames further on, one full round of 50 plus 25, at source frame 75.
    const auto looped = SamplerAudio::renderSound(zones, {69, 127, -1}, 500)[0];
    ASSERT_THAT(looped, SizeIs(500));
    EXPECT_NEAR(looped[100], 0.5, 1e-9);
    EXPECT_NEAR(looped[175], 0.75, 1e-9);
    sampler.reverse = true;
    const auto backwards = SamplerAudio::renderSound(zones, {69, 127, -1}, 500)[0];
    EXPECT_NEAR(backwards[0], 0.99, 1e-6);
    EXPECT_NEAR(backwards[100], 0.99, 1e-6);  // a reversed loop takes the whole region
    sampler.loop = false;
    sampler.start = 0.8;
    sampler.end = 0.2;  // the whole sample
    EXPECT_THAT(SamplerAudio::renderSound(zones, {69, 127, -1}, 500)[0], SizeIs(100));
}

// At 120 beats per minute one beat lasts half a second, and a rate of 1000 makes milliseconds of
// frames. The notes are not cleared between calls, so they collect over a whole test.
struct Plan {
    Sampler sampler{"/s/a.wav"};
    TempoMap tempo{{{0, 120}}};
    SamplerAudio::Notes notes;

    std::vector<PlanEntry> of(std::vector<Trigger> triggers, const std::vector<double>& cuts = {}, bool arp = false,
                              std::optional<double> wrap = std::nullopt) {
        // Planning works on sorted triggers. The list was taken by value, so the caller's order
        // stays untouched.
        SamplerAudio::sortTrigs(triggers);
        return SamplerAudio::notePlan({sampler, tempo, 1000, arp, wrap}, triggers, cuts, notes);
    }
};

TEST(SamplerVoice, PlansHowLongEachNoteSounds) {
    Plan plan;
    plan.sampler.release = 0.25;
    const auto gated = plan.of({{0, 60, 1, 100}});
    ASSERT_THAT(gated, SizeIs(1));
    // One beat held is 0.5 s, and the release adds 0.25 s.
    EXPECT_DOUBLE_EQ(gated[0].want, 0.75);
    EXPECT_EQ(gated[0].held, 0.5);
    EXPECT_EQ(gated[0].v.off, -1);

    plan.sampler.attack = 1;  // released while rising
    // The key goes up after 0.5 s of a 1 s attack, so the entry carries frame 500 as its note-off.
    // Above, the attack was already over and the entry has -1.
    EXPECT_EQ(plan.of({{0, 60, 1, 100}})[0].v.off, 500);

    plan.sampler.gated = false;
    plan.sampler.attack = 0;
    plan.sampler.hold = 0.2;
    plan.sampler.decay = 0.3;
    EXPECT_DOUBLE_EQ(plan.of({{0, 60, 1, 100}})[0].want, 0.5);
    // The cut at beat 0.25 falls at 0.125 s and ends the first note there. The second starts after
    // the cut and gets its full hold and decay, 0.5 s.
    const auto choked = plan.of({{0, 60, 1, 100}, {4, 60, 1, 100}}, {0.25});
    EXPECT_DOUBLE_EQ(choked[0].want, 0.125);
    EXPECT_TRUE(choked[0].cut);
    EXPECT_DOUBLE_EQ(choked[1].want, 0.5);
    // A cut at the very start of a note does not silence it; the cut only counts when it comes
    // round again after 0.1 s.
    EXPECT_DOUBLE_EQ(plan.of({{0, 60, 1, 100}}, {0}, false, 0.1)[0].want, 0.1);  // the next pass's cut

    plan.sampler.hold = plan.sampler.decay = 0;
    // A one-shot with neither hold nor decay has no length and gets no entry.
    EXPECT_THAT(plan.of({{0, 60, 1, 100}}), IsEmpty());
}

TEST(SamplerVoice, CutsMonoVoicesAndReducesArpeggiatedChords) {
    Plan plan;
    plan.sampler.mono = true;
    // Of the three notes that start together only key 67 is kept. The note on beat 1 then limits
    // it to 0.5 s.
    const auto mono = plan.of({{0, 64, 1, 100}, {0, 60, 1, 100}, {0, 67, 1, 100}, {1, 60, 1, 100}});
    ASSERT_THAT(mono, SizeIs(2));
    EXPECT_EQ(mono[0].v.key, 67);
    EXPECT_DOUBLE_EQ(mono[0].want, 0.5);

    plan.sampler.mono = false;
    const auto arp = plan.of({{0, 60, 2, 100}, {0, 64, 4, 100}, {0, 67, 4, 100}}, {}, true);
    ASSERT_THAT(arp, SizeIs(1));
    EXPECT_EQ(arp[0].v.key, 67);
    EXPECT_THAT(plan.notes, ElementsAre(HasSubstr("the arpeggio")));

    // 14400 beats are 7200 s, cut to 3600 s.
    const auto held = plan.of({{0, 60, 14400, 100}});
    EXPECT_EQ(held[0].want, 3600);
    EXPECT_TRUE(plan.notes.contains("sounds longer than 60 minutes (cut there)"));
}

TEST(SamplerVoice, FadesTheReleaseOrAtLeastTheCut) {
    Sampler sampler("/s/a.wav");
    sampler.release = 1;
    EXPECT_EQ(SamplerAudio::fadeOut(sampler, 1.0, false, 2, 2, 2), 1);
    // The cut at 1.7 leaves 0.7 s of the 1 s release that began at 1.0, and the fade takes that.
    // Cut at 1.3, the fade is only 5 ms, and with no release time given it is 0.
    EXPECT_NEAR(SamplerAudio::fadeOut(sampler, 1.0, true, 1.7, 2, 1.7), 0.7, 1e-12);
    EXPECT_EQ(SamplerAudio::fadeOut(sampler, 1.0, true, 1.3, 2, 1.3), 0.005);
    EXPECT_EQ(SamplerAudio::fadeOut(sampler, std::nullopt, true, 1.3, 2, 1.3), 0);
}

TEST(SamplerVoice, MixesAnAudioTrackDown) {
    const Scratch scratch;
    const Path file = writeWav(scratch / "a.wav", {Signal(100, 0.5)}, 1000);
    Track track("Audio", TrackKind::audio);
    // Each clip lasts 0.2 beats, which is 0.1 s or 100 frames. The second starts 50 frames after
    // the first, so the mix has 150 frames and the clips add up to 1 where they overlap, as at
    // frame 60. The 0.05 s fade covers the last 50 frames and ends at 0.5 / 50.
    for (const double beat : {0.0, 0.1}) {
        auto clip = std::make_shared<AudioClip>(beat + 1, 0.2, file);
        clip->srcEnd = 0.1;
        clip->fadeOut = beat == 0 ? 0.0 : 0.05;
        track.audioClips.push_back(clip);
    }
    const auto mix = SamplerAudio::mixdown(track, TempoMap({{0, 120}}));
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->start, 1);
    ASSERT_THAT(mix->data[0], SizeIs(150));
    EXPECT_DOUBLE_EQ(mix->data[0][60], 1);
    EXPECT_DOUBLE_EQ(mix->data[0][149], 0.5 / 50);
    EXPECT_DOUBLE_EQ(mix->length, 0.3);
    // A recording longer than all the sampler audio of a conversion may be (1000 s at 192 kHz) is not made.
    const Path fast = writeWav(scratch / "fast.wav", {Signal(100, 0.5)}, 192000);
    Track apart("Apart", TrackKind::audio);
    // Beat 2000 lies at 1000 s, so the 0.1 s of the second clip take the mix just past the limit.
    for (const double beat : {0.0, 2000.0}) {
        auto clip = std::make_shared<AudioClip>(beat, 0.2, fast);
        clip->srcEnd = 0.1;
        apart.audioClips.push_back(clip);
    }
    EXPECT_FALSE(SamplerAudio::mixdown(apart, TempoMap({{0, 120}})));
    track.audioClips[0]->file = scratch / "missing.wav";
    // One file that cannot be read refuses the whole mix, not just its clip.
    EXPECT_FALSE(SamplerAudio::mixdown(track, TempoMap({{0, 120}})));
}

}  // namespace
}  // namespace trell
