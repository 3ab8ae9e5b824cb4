/*
 * Checks how the notes of a drum-machine group are shared out to its pad tracks, and how such a
 * group is judged as a rack or folded into one sampler. The tests start from a small kit, call a
 * DrumPads function on the song or the group, and look at the tracks, warnings or results. Calls
 * that change the tracks for a while hand back a Restore whose end of scope undoes the change, so
 * the changed state has to be read while that object lives.
 */
#include "devices/sampler/DrumPads.h"
#include "support/Testing.h"

namespace trell {
namespace {

// Note i starts at beat i / 4 and lasts to the next, so 16 keys fill the clip's four beats.
MidiClipPtr clipOf(std::vector<int> keys, double start = 0) {
    auto clip = std::make_shared<MidiClip>(start, 4, "beat");
    for (size_t i = 0; i < keys.size(); ++i) clip->notes.push_back({0.25 * static_cast<double>(i), 0.25, keys[i]});
    return clip;
}

// `note` is the key in the group's clip that triggers the pad; `play` is the key that then sounds
// on the pad's own track.
TrackPtr padOf(std::string name, int note, int play = 60) {
    auto pad = std::make_shared<Track>(std::move(name), TrackKind::instrument);
    pad->drumPad = DrumPad{note, play};
    auto plugin = std::make_shared<Plugin>("Sampler");
    plugin->role = PluginRole::instrument;
    // Reads the name from the pad, since `name` has been moved from by now.
    plugin->sampler = std::make_shared<Sampler>("/s/" + pad->name + ".wav");
    pad->channel->plugins.push_back(plugin);
    return pad;
}

// The group's clip has two kicks, one snare and a key 40 that no pad answers to. The song reaches
// the pads only as the group's children.
struct Kit {
    Project song;
    TrackPtr group = std::make_shared<Track>("Drums", TrackKind::group);
    TrackPtr kick = padOf("Kick", 36);
    TrackPtr snare = padOf("Snare", 38);

    Kit() {
        group->children = {kick, snare};
        group->midiClips.push_back(clipOf({36, 38, 36, 40}));
        song.tracks.push_back(group);
    }
};

TEST(DrumPads, SplitsTheGroupsNotesAndPutsThemBack) {
    Kit kit;
    kit.group->slots.emplace(0, Clip(clipOf({38})));
    // Fills the same slot as the group's launcher clip, so the group's note 38 there finds its
    // place taken.
    kit.snare->slots.emplace(0, Clip(clipOf({60})));
    const MidiClipPtr original = kit.group->midiClips[0];
    {
        const Restore restore = DrumPads::split(kit.song, "Live", true);
        EXPECT_TRUE(kit.group->midiClips.empty());
        ASSERT_THAT(kit.kick->midiClips, SizeIs(1));
        EXPECT_THAT(kit.kick->midiClips[0]->notes, SizeIs(2));
        // The group's key 36 arrives as the pad's play key.
        EXPECT_EQ(kit.kick->midiClips[0]->notes[0].key, 60);
        // The group has 4 notes in its arrangement clip and 1 in the launcher. Both 36s and the 38
        // of the arrangement reach a pad, hence 3 of 5. Slot 0 is reported as scene 1.
        EXPECT_THAT(kit.song.warnings,
                    ElementsAre("drum machine 'Drums': 'Snare' has its own launcher clips in scenes 1; the group's "
                                "notes for them left out",
                                "drum machine 'Drums': Live gets each pad's notes on its own track (3 of 5 notes; the "
                                "group's pad routing is not recreated)"));
        EXPECT_TRUE(kit.group->slots.empty());
    }
    // Compares pointers, so it is the same clip object that has to come back, not an equal copy.
    EXPECT_THAT(kit.group->midiClips, ElementsAre(original));
    EXPECT_THAT(kit.group->slots, SizeIs(1));
    EXPECT_TRUE(kit.kick->midiClips.empty());
    EXPECT_EQ(kit.snare->slots.at(0).midi()->notes[0].key, 60);
}

// A pad's part of a looped launcher clip launches from the same beat as the group's clip.
TEST(DrumPads, PadsLaunchTheGroupsClipsFromWhereTheyStart) {
    Kit kit;
    const MidiClipPtr launched = clipOf({36, 38});
    launched->loop = true;
    launched->launchStart = 2;
    kit.group->slots.emplace(0, Clip(launched));
    // Has to outlive the loop below: at its end the pads would lose the slots they were given.
    const Restore restore = DrumPads::split(kit.song, "Live", true);
    for (const TrackPtr& pad : {kit.kick, kit.snare}) {
        const MidiClip& part = *pad->slots.at(0).midi();
        EXPECT_EQ(std::pair(part.loop, part.launchStart), std::pair(true, 2.0)) << pad->name;
    }
}

TEST(DrumPads, WarnsOfNotesWithoutAPad) {
    Kit kit;
    DrumPads::unpaddedWarnings(kit.song, "Logic's Drum Machine Designer");
    EXPECT_THAT(kit.song.warnings, ElementsAre("drum machine 'Drums': 1 of 4 notes are on keys without a pad (silent "
                                               "in Logic's Drum Machine Designer)"));
}

TEST(DrumPads, PlaysPadsAtTheirSamplersRootKey) {
    Kit kit;
    kit.kick->drumPad->play = 60;
    kit.kick->channel->plugins[0]->sampler->rootKey = 36;
    kit.kick->midiClips.push_back(clipOf({60, 62}));
    kit.snare->channel->plugins[0]->sampler->rootKey = 36;
    // Moved down by 60 - 36 = 24, this note would land on key -14, so the whole pad stays as it
    // is.
    kit.snare->midiClips.push_back(clipOf({10}));
    {
        const Restore restore = DrumPads::playAtRoot(kit.song);
        // The play key drops by 24 to the root, the pad's notes drop with it (62 becomes 38), and
        // 24 semitones of tune make up for it, so the pitch stays the same.
        EXPECT_EQ(kit.kick->drumPad->play, 36);
        EXPECT_EQ(kit.kick->channel->plugins[0]->sampler->tune, 24);
        EXPECT_EQ(kit.kick->midiClips[0]->notes[1].key, 38);
        EXPECT_EQ(kit.snare->drumPad->play, 60);  // its key 10 would leave the range
    }
    EXPECT_EQ(kit.kick->drumPad->play, 60);
    EXPECT_EQ(kit.kick->channel->plugins[0]->sampler->tune, 0);
    EXPECT_EQ(kit.kick->midiClips[0]->notes[1].key, 62);
}

TEST(DrumPads, SaysWhyAGroupIsNoRack) {
    Kit kit;
    EXPECT_EQ(DrumPads::rackProblem(*kit.group), std::nullopt);
    kit.snare->kind = TrackKind::audio;
    EXPECT_EQ(DrumPads::rackProblem(*kit.group), "'Snare' is not an instrument track");

    Kit nested;
    auto sub = std::make_shared<Track>("Toms", TrackKind::group);
    sub->stack = StackKind::summing;
    sub->children = {padOf("Tom", 40)};
    // A summing sub-group may carry the parent's notes for its own pads. This copy holds the one
    // note on key 40, at beat 0.75.
    sub->midiClips.push_back(DrumPads::keepKeys(*nested.group->midiClips[0], {40}));
    nested.group->children.push_back(sub);
    EXPECT_EQ(DrumPads::rackProblem(*nested.group), std::nullopt);
    // The parent has no such note at beat 3, so the sub-group no longer just repeats it.
    sub->midiClips[0]->notes.push_back({3, 0.25, 40});
    EXPECT_EQ(DrumPads::rackProblem(*nested.group), "the sub-group 'Toms': it has notes of its own");
    // The extra note is still there, but the kind of stack is what gets reported.
    sub->stack = StackKind::folder;
    EXPECT_EQ(DrumPads::rackProblem(*nested.group), "'Toms' is not a pad");
}

TEST(DrumPads, FoldsAKitIntoOneSampler) {
    Kit kit;
    kit.snare->channel->volume = 0.5;
    kit.snare->channel->plugins[0]->sampler->loop = true;
    kit.snare->drumPad->choke = 1;
    const DrumPads::Kit folded = DrumPads::kitSampler(*kit.group, kit.group->children);
    ASSERT_TRUE(folded.sampler);
    // The first pad becomes the sampler itself, the second its one additional zone.
    EXPECT_EQ(folded.sampler->file, "/s/Kick.wav");
    EXPECT_EQ(folded.sampler->keyLo, 36);
    // The root moves by the pad's note less its play key, which keeps the pitch: 60 becomes 36.
    EXPECT_EQ(folded.sampler->rootKey, 60 + 36 - 60);
    ASSERT_THAT(folded.sampler->zones, SizeIs(1));
    // The channel's gain turns into decibels on the zone: 20 * log10(0.5) = -6.0206.
    EXPECT_NEAR(folded.sampler->zones[0]->volume, -6.0206, 1e-4);
    EXPECT_THAT(folded.notes, ElementsAre("the loop / reverse setting of the pads 'Snare' (the kit plays every pad "
                                          "with the first pad's)",
                                          "the choke groups (pads that cut each other off)"));

    // With no pad left to sound there is no sampler, and the snare's loop and choke group are no
    // longer reported either.
    kit.kick->channel->mute = kit.snare->channel->mute = true;
    const DrumPads::Kit silent = DrumPads::kitSampler(*kit.group, kit.group->children);
    EXPECT_FALSE(silent.sampler);
    EXPECT_THAT(silent.notes, ElementsAre("the muted pads 'Kick', 'Snare' (left out of the kit, as in the song)"));

    kit.kick->midiClips.push_back(clipOf({60, 61}));
    const DrumPads::KitClips clips = DrumPads::kitClips(*kit.group, kit.group->children);
    ASSERT_THAT(clips.clips, SizeIs(2));
    // The kick's own clip speaks in play keys, so its 60 is translated to the pad's note 36. The
    // mutes set above do not keep the clip out.
    EXPECT_EQ(clips.clips[1]->notes.at(0).key, 36);
    EXPECT_EQ(clips.leftOut, 1);
}

}  // namespace
}  // namespace trell
