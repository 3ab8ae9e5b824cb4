/*
 * Builds small songs whose sampler tracks play synthesized recordings, runs SampleChords::apply on
 * them and checks what it did: the chord tracks put after their sources, the mutes, the root files
 * and the to-do entries. Each test first fills the fixture's song and scratch folder through
 * sampleTrack and chordSample. apply then changes the song in place, so whatever a test needs from
 * before has to be copied before the call. The last argument of apply decides whether a chord
 * recognised by its sound alone is converted too.
 */
#include "devices/sampler/SamplerVoice.h"
#include "passes/SampleChords.h"
#include "pipeline/FormatTable.h"
#include "support/Mixes.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Low enough that the separation can tell the tones of a chord apart.
constexpr int rate = 8000;

// googletest builds a new fixture for each test, so the song starts empty. scratch has to stay
// declared before work, whose initializer uses it: members are initialized in the order of their
// declaration.
struct ChordSong : testing::Test {
    Scratch scratch;
    Path work = scratch / "work";
    Project song;

    // Key i becomes a one-beat note at beat 2 * i, so {60, 67} plays at beats 0 and 2, and the
    // eight-beat clip has room for four keys. The returned pointer is the song's own track, so a
    // test sees through it the mute that apply sets later.
    TrackPtr sampleTrack(const std::string& name, const Path& sample, const std::vector<int>& keys) {
        auto track = std::make_shared<Track>(name, TrackKind::instrument);
        auto plugin = std::make_shared<Plugin>("Sampler");
        plugin->role = PluginRole::instrument;
        plugin->sampler = std::make_shared<Sampler>(sample);
        track->channel->plugins.push_back(plugin);
        auto clip = std::make_shared<MidiClip>(0, 8);
        for (size_t i = 0; i < keys.size(); ++i) clip->notes.push_back({2.0 * static_cast<double>(i), 1, keys[i]});
        track->midiClips.push_back(clip);
        song.tracks.push_back(track);
        return track;
    }

    Path chordSample(const std::string& name, const std::vector<int>& keys) {
        return writeWav(scratch / "samples" / name, {chordWave(keys, 1, rate)}, rate, 24);
    }

    // Partials 4, 5 and 6 of one fundamental: a short major chord that repeats exactly, as a pitched sound does.
    Path justChordSample(const std::string& name, double fundamental) {
        // A sine of 0 Hz is silence of the same length as the tones, 0.12 s or 960 frames, so the
        // partials can be added into it without reading past either signal.
        Signal chord = sineWave(0, 0.12, rate);
        for (const int partial : {4, 5, 6}) {
            // At a level of 0.3 each, the three partials add up to 0.9 at most and stay below full
            // scale.
            const Signal tone = sineWave(fundamental * partial, 0.12, rate, 0.3);
            std::ranges::transform(chord, tone, chord.begin(), std::plus());
        }
        return writeWav(scratch / "samples" / name, {chord}, rate, 24);
    }

    // Reads the first clip only; at(0) throws, and so fails the test, when the track has none.
    std::vector<int> keysOf(const Track& track) const {
        std::vector<int> keys;
        for (const Note& note : track.midiClips.at(0)->notes) keys.push_back(note.key);
        return keys;
    }
};

TEST_F(ChordSong, TurnsANamedChordSampleIntoMIDIChordsPlayedByItsRoot) {
    const TrackPtr strings = sampleTrack("Strings", chordSample("01 Strings Cmaj.wav", {60, 64, 67}), {60, 67});
    EXPECT_EQ(SampleChords::apply(song, writerHolds(DAWFormat::logic), work, false), 1);
    ASSERT_THAT(song.tracks, SizeIs(2));
    const TrackPtr chord = song.tracks[1];
    EXPECT_EQ(chord->name, "Strings chord");
    // Note 60 plays the sample as recorded and gives its own tones 60, 64 and 67; note 67 lies
    // seven semitones higher and gives 67, 71 and 74.
    EXPECT_THAT(keysOf(*chord), ElementsAre(60, 64, 67, 67, 71, 74));
    EXPECT_TRUE(strings->channel->mute);
    EXPECT_FALSE(chord->channel->mute);

    ASSERT_THAT(chord->channel->plugins, SizeIs(1));
    const SamplerPtr root = chord->channel->plugins[0]->sampler;
    ASSERT_TRUE(root);
    EXPECT_EQ(fileName(root->file), "01 Strings Cmaj root.wav");
    const auto wav = SamplerAudio::SampleFrames::open(root->file);
    ASSERT_TRUE(wav);
    const SamplerAudio::Zones zones{{root, wav}};
    // The separated root has to follow the keyboard: it is rendered at its own key 60 and
    // transposed up to 67 and 71.
    for (const int key : {60, 67, 71}) {
        const auto sound = SamplerAudio::renderSound(zones, {key, 127, -1}, rate);
        // The pitch is measured over 2000 frames (a quarter second) after the first 400, which
        // leaves the attack out. The tolerance of 1 % is about 17 cents, far less than the 6 %
        // between neighbouring keys, so a wrong tone fails.
        EXPECT_NEAR(pitchOf(std::span(sound[0]).subspan(rate / 20, rate / 4), rate), ChordDetect::keyFrequency(key),
                    ChordDetect::keyFrequency(key) * 0.01)
            << key;
    }
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_EQ(song.todo[0]->what, "chord C");
    EXPECT_THAT(song.todo[0]->problem, StartsWith("the sampled chord C (01 Strings Cmaj.wav) is here as a MIDI chord, "
                                                  "played by its own sound: the root C separated from the sample"));
    EXPECT_THAT(song.todo[0]->problem, testing::EndsWith("; the sample stays on \"Strings\", muted"));
}

TEST_F(ChordSong, PlaysTheChordThroughTheSamplesMix) {
    const TrackPtr strings = sampleTrack("Strings", chordSample("01 Strings Cmaj.wav", {60, 64, 67}), {60, 67});
    Channel& channel = giveEveryMixField(song, *strings);
    channel.mute = false;  // a muted sample's chord stays muted: this one is soloed and heard
    // Taken before apply, which mutes the source channel; read afterwards it would no longer be
    // the mix that the chord should have.
    const Mix source = mixOf(channel);
    ASSERT_EQ(SampleChords::apply(song, writerHolds(DAWFormat::logic), work, false), 1);
    const TrackPtr chord = song.tracks.at(1);
    ASSERT_EQ(chord->name, "Strings chord");
    expectMixLike(*chord->channel, source, "a sampled chord's track");
    EXPECT_TRUE(strings->channel->mute);
}

TEST_F(ChordSong, SharesOneSeparationAndNumbersRootFilesOfOtherSamples) {
    const Path sample = chordSample("Am chord.wav", {57, 60, 64});
    sampleTrack("Pad", sample, {60});
    sampleTrack("Pad 2", sample, {62})->channel->mute = true;
    // The same file name and the same sound in another folder: root files are told apart by the
    // path of their sample, so this one must get a number and not overwrite or share the first.
    const Path twin = writeWav(scratch / "other" / "Am chord.wav", {chordWave({57, 60, 64}, 1, rate)}, rate, 24);
    sampleTrack("Pad 3", twin, {60});
    EXPECT_EQ(SampleChords::apply(song, writerHolds(DAWFormat::dawproject), work, false), 3);
    std::vector<std::string> roots;
    for (const TrackPtr& track : song.tracks) {
        if (track->name.ends_with(" chord")) roots.push_back(fileName(track->channel->plugins.at(0)->sampler->file));
    }
    EXPECT_THAT(roots, ElementsAre("Am chord root.wav", "Am chord root.wav", "Am chord root 2.wav"));
    // Each chord track follows its source, so the order is Pad, Pad chord, Pad 2, Pad 2 chord, and
    // index 3 belongs to the second pair.
    EXPECT_TRUE(song.tracks[3]->channel->mute);  // the chord of the muted track
}

TEST_F(ChordSong, LeavesMIDITargetsWithoutAnInstrument) {
    sampleTrack("Keys", chordSample("Gmaj.wav", {55, 59, 62}), {60});
    SampleChords::apply(song, writerHolds(DAWFormat::midi), work, false);
    ASSERT_THAT(song.tracks, SizeIs(2));
    EXPECT_THAT(song.tracks[1]->channel->plugins, IsEmpty());
    EXPECT_THAT(song.todo.at(0)->problem, HasSubstr("played by no instrument (a MIDI file holds the notes only)"));
    EXPECT_THAT(song.todo.at(0)->problem, testing::EndsWith("(a MIDI file cannot mute a track: mute it by hand)"));
}

TEST_F(ChordSong, KeepsChordsItCannotCarryAndSuspectsUnnamedOnes) {
    const TrackPtr arpeggiated = sampleTrack("Arp", chordSample("Dmaj.wav", {50, 54, 57}), {60});
    auto arp = std::make_shared<Plugin>("Arpeggiator");
    arp->role = PluginRole::noteFX;
    // The arpeggiator goes in front of the sampler, where it changes the notes before they sound;
    // spelled-out chords would come out of it differently.
    arpeggiated->channel->plugins.insert(arpeggiated->channel->plugins.begin(), arp);
    // Key 38 is a D. Its partials 4, 5 and 6 lie near keys 62, 66 and 69, which is D major, while
    // the file name says nothing of a chord.
    sampleTrack("Guess", justChordSample("Texture.wav", ChordDetect::keyFrequency(38)), {60});
    sampleTrack("Guess again", scratch / "samples" / "Texture.wav", {62});
    EXPECT_EQ(SampleChords::apply(song, writerHolds(DAWFormat::ableton), work, false), 0);
    std::vector<std::string> problems;
    for (const TodoPtr& entry : song.todo) problems.push_back(entry->problem);
    // Two tracks play Texture.wav, yet the suspicion is told once.
    EXPECT_THAT(problems, ElementsAre("a chord sample, kept as a sample: it plays through a MIDI effect (an arpeggio)",
                                      StartsWith("possible chord (D)")));

    // The first run converted nothing, so the same song can be run again; its entries are cleared
    // so that back() is one of the second run. The two Texture tracks now count, and the
    // arpeggiated one still does not.
    song.todo.clear();
    EXPECT_EQ(SampleChords::apply(song, writerHolds(DAWFormat::ableton), work, true), 2);
    EXPECT_THAT(song.todo.back()->problem, HasSubstr("(recognised by its sound alone: its name does not say so)"));
}

TEST(SampleChords, NamesSamplesWithoutTheirNumber) {
    // A leading number goes only when it is a word of its own with a name after it: "808" is the
    // whole name, and "12x" is no number.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/03 Strings Cmaj.wav", "Strings Cmaj"}, {"/a/808.wav", "808"}, {"/a/12x y.aif", "12x y"}};
    for (auto [file, stem] : cases) EXPECT_EQ(SampleChords::stem(file), stem) << file;
}

}  // namespace
}  // namespace trell
