/*
 * Checks the text of the to-do list that a conversion leaves for the user: the label of a device,
 * the name of its preset and the whole rendered page. Entries are added to the song in mixed
 * order, and render() sorts them into groups.
 */
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(Todo, LabelsDevicesAsTheUserKnowsThem) {
    const struct {
        PluginFormat format;
        const char *name, *vendor, *id, *app, *label;
    } cases[] = {
        {PluginFormat::native, "AdLimit", "", "", "Logic Pro", "Adaptive Limiter"},
        {PluginFormat::native, "AutoFilter2", "Ableton", "live.AutoFilter2", "Ableton Live 12", "Auto Filter"},
        {PluginFormat::native, "Sweep", "Ableton", "live.AutoFilter2", "Ableton Live 12", "Sweep"},
        {PluginFormat::au, "Pad", "Acme Audio", "", "", "Pad (Acme Audio)"},
        {PluginFormat::au, "Pad", "Acme", "", "", "Pad"},
        {PluginFormat::au, "Pad", " APPLE", "", "", "Pad"},
    };
    for (const auto& row : cases) {
        Plugin plugin(row.name);
        plugin.format = row.format;
        plugin.vendor = row.vendor;
        plugin.pluginID = row.id;
        plugin.sourceApp = row.app;
        EXPECT_EQ(Todo::label(plugin), row.label);
    }
}

TEST(Todo, NamesOnlyRealPresets) {
    // Only the last extension is removed, whatever its case. A name that then says no more than
    // Default, or is a marker like the second, counts as no preset.
    const std::pair<const char*, const char*> cases[] = {
        {" Default.aupreset ", ""}, {"#custom#", ""}, {"Warm Pad.EXS", "Warm Pad"}, {"Lead.pst.adg", "Lead.pst"}};
    for (auto [stored, expected] : cases) {
        Plugin plugin("Pad");
        plugin.presetName = stored;
        EXPECT_EQ(Todo::presetOf(plugin), expected);
    }
}

TEST(Todo, RendersGroupsInTrackOrderWithBetaFirst) {
    Project song;
    song.sourceFormat = DAWFormat::xm;
    addTrack(song, "Bass");
    const PluginPtr delay = addPlugin(*addTrack(song, "Lead")->channel, "Delay");
    delay->presetName = "Dub";
    // No track has this name, so its group comes after those of the song's tracks.
    Todo::add(song, {"Gone", "send level", "A", "lost"});
    const TodoPtr first = Todo::plugin(song, "Lead", *delay, "missing", Carried::defaultState, "covered");
    // The repeated item returns the entry held, which keeps its advice about default settings.
    EXPECT_EQ(Todo::plugin(song, "Lead", *delay, "missing"), first);
    Todo::add(song, {"", "project", "Swing", "not kept"});
    Todo::add(song, {"", "beta", "Import", "listen"});
    Todo::audioMissing(song, "Bass", "b.wav");
    song.lost = {"2 things"};
    // The first warning is the text passed as covered by the effect's item, so the notes leave it
    // out.
    song.warnings = {"covered", "a note"};

    EXPECT_EQ(Todo::render(song, {"a.xm", "XM", "a.als", "Live"}),
              "To do after converting a.xm (XM) to a.als (Live)\n\n" + std::string(Todo::betaLine) + R"(

Tick each item off once it is done in the new project.

WHOLE PROJECT
  [ ] Beta Import: listen.
  [ ] Project Swing: not kept.

TRACK "Bass"
  [ ] Audio file b.wav: not found, so its clips on this track are left out.
      -> Find the file (or a replacement) and put it back on the track.

TRACK "Lead"
  [ ] Effect Delay, preset "Dub": missing.
      -> The effect is loaded but at its default settings: set it up again.

TRACK "Gone"
  [ ] Send Level A: lost.

ALSO NOT CARRIED OVER
  - 2 things

NOTES FROM THE CONVERSION
  - a note
)");
}

}  // namespace
}  // namespace trell
