/*
 * Checks what becomes of plug-ins that are not installed: resolve either loads a newer version in
 * their place or takes them off the channel, with a warning and a to-do entry for each. It edits
 * the song in place, so a second call works on what the first one left.
 */
#include "passes/PluginCheck.h"
#include "support/Plugins.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell::PluginCheck {
namespace {

// The song asks for Syn1 while only Syn2 is installed. The members are built in the order they are
// declared, so the song has to stand before lead, and lead before synth; the constructor's body
// can then use synth.
struct MissingUnit : testing::Test {
    MissingUnit() {
        plugins.addAU({"aumu:Syn2:ACME", "Acme: Synth One Mk2"});
        synth->presetName = "Warm";
    }

    InstalledPlugins plugins;
    Project song;
    const ChannelPtr lead = addTrack(song, "Lead")->channel;
    const PluginPtr synth = addAU(*lead, "Synth One", "aumu:Syn1:ACME");
};

TEST_F(MissingUnit, IsReplacedByItsNewerVersionOnce) {
    resolve(song, {});
    // After the first call the plug-in carries an installed ID, so this one finds nothing to do. A
    // second warning would show that it was replaced twice.
    resolve(song, {});

    EXPECT_EQ(synth->pluginID, "aumu:Syn2:ACME");
    EXPECT_THAT(asText(synth->state.value()), HasSubstr("<string>Synth One Mk2</string>"));
    EXPECT_THAT(song.warnings, ElementsAre("plug-in 'Synth One' on 'Lead' replaced by installed 'Synth One Mk2' "
                                           "(settings reset: the old state does not fit the new version)"));
    const Todo& entry = *song.todo.at(0);
    EXPECT_EQ(entry.problem,
              "not installed on this Mac; the installed 'Synth One Mk2' is loaded instead, at its default settings");
    EXPECT_EQ(entry.action, Todo::actions("instrument_default"));
    EXPECT_EQ(entry.what + '/' + entry.preset, "Synth One/Warm");
}

TEST_F(MissingUnit, IsLeftOutWhenAsked) {
    const PluginPtr apples = addAU(*lead, "AUDelay", "aufx:dely:appl");
    addAU(*song.master, "Limit", "aufx:Lim1:ACME", PluginRole::audioFX);
    resolve(song, {.replace = false});

    // Apple's unit stays although the fixture never registers it.
    EXPECT_THAT(lead->plugins, ElementsAre(apples));
    EXPECT_THAT(song.warnings, ElementsAre("plug-in 'Synth One' on 'Lead' left out: not installed on this Mac",
                                           "plug-in 'Limit' on 'Master' left out: not installed on this Mac"));
    EXPECT_EQ(song.todo.at(0)->problem, "not installed on this Mac, left out");
}

TEST_F(MissingUnit, IsLeftOutWhenTwoUnitsCouldReplaceIt) {
    // With Mk2 and Free both fitting the name there is no single successor, so neither is loaded,
    // even though replacing is on.
    plugins.addAU({"aumu:Free:ACME", "Acme: Synth One Free"});
    resolve(song, {});
    EXPECT_THAT(lead->plugins, IsEmpty());
    EXPECT_THAT(song.warnings, ElementsAre("plug-in 'Synth One' on 'Lead' left out: not installed on this Mac"));
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_EQ(song.todo[0]->what + '/' + song.todo[0]->preset, "Synth One/Warm");
    EXPECT_EQ(song.todo[0]->problem, "not installed on this Mac, left out");
}

TEST_F(MissingUnit, StaysForLiveIfItIsAMIDIEffectWithATwin) {
    plugins.addVST3("Arp", {{classID('A'), "Arp", "Acme", "Instrument"}});
    addAU(*song.master, "Arp", "aumi:Arp1:ACME", PluginRole::noteFX)->vendor = "Acme";
    // The VST3 with the same name and vendor is the twin. The option alone decides: the effect
    // stays with it, and the next call, without it, removes the same plug-in.
    resolve(song, {.liveMidiFX = true});
    EXPECT_THAT(song.master->plugins, SizeIs(1));
    resolve(song, {.liveMidiFX = false});
    EXPECT_THAT(song.master->plugins, IsEmpty());
}

}  // namespace
}  // namespace trell::PluginCheck
