/*
 * Checks how effect and instrument choices are planned for a target format, written out as JSON,
 * and then applied to a song. A plan gives each listed device or track an id, its options and a
 * default; apply reads choices keyed by those ids, or by source device, and edits the song in
 * place, leaving warnings and to-do entries behind. TrackNumbers carries the ids across changes to
 * the track list, so it has to be taken while the tracks still stand as they were when the plan
 * was made. The effect tests build small songs of their own, while most instrument tests share one
 * fixture song.
 */
#include "devices/stock/Schema.h"
#include "passes/choices/FXPlan.h"
#include "passes/choices/InstPlan.h"
#include "support/Plugins.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

using enum DAWFormat;
using FXMap::Tier;

// The pointer returned is the one the channel holds, so a test can look at stock->target after
// apply, or match the plug-in by identity in the channel's list.
PluginPtr addStock(Channel& channel, const char* kind, const char* source, const Stock::Params& params = {}) {
    const PluginPtr plugin = addPlugin(channel, kind);
    plugin->stock = StockFX::newStock(kind, source, params);
    return plugin;
}

// The lane's target is what ties it to the plug-in, so a test can see whether a device's
// automation leaves the channel along with it.
void automate(Channel& channel, const PluginPtr& plugin) {
    channel.automation.emplace_back(makeLane(AutoKind::pluginParam, {{0, 1}}))->target.plugin = plugin;
}

// Keeps the options in their order, because the order is part of what the plan promises. It serves
// effect and instrument options alike, as both have a key.
template <class Option>
std::vector<std::string> keysOf(const std::vector<Option>& options) {
    std::vector<std::string> keys;
    for (const Option& option : options) keys.push_back(option.key);
    return keys;
}

TEST(EffectPlan, GradesEveryCandidateAndPutsTheDefaultFirst) {
    // Pins the Live edition, so that the outcome does not hang on the environment the tests run
    // in. It has to be set before the first plan is made.
    const ScopedVariable standardEdition("TRELL_LIVE_SUITE", "0");
    Project song;
    addStock(*addTrack(song, "Synth")->channel, "synth", "live.Drift");
    const ChannelPtr drums = addTrack(song, "Drums", TrackKind::audio)->channel;
    addPlugin(*drums, "Third party");
    addStock(*drums, "compressor", "live.Compressor2");
    addStock(*song.master, "delay", "live.Echo")->stock->target = "logic.Echo";

    const FXMap::Plan plan = FXMap::plan(song, logic);
    ASSERT_THAT(plan, SizeIs(2));
    // An id is the track's number and the plug-in's place on it, both counted from 1. The
    // third-party plug-in gets no row but still takes place 1, which makes the compressor 2.2. The
    // synth on track 1 has no row either, since instruments are planned elsewhere.
    EXPECT_EQ(plan[0].id + ' ' + plan[1].id, "2.2 master.1");
    const FXMap::Role best{Tier::A, "Simple auto make-up compressor", "Auto Gain on"};
    EXPECT_EQ(plan[0].options[0].best, best);
    EXPECT_THAT(plan[0].options[0].roles,
                ElementsAre(best, FXMap::Role{Tier::B, "Clean digital compressor", "Platinum Digital circuit"}));
    // The rated Tape Delay comes ahead of the Stereo Delay that the translation writes and that nobody rated.
    EXPECT_THAT(keysOf(plan[1].options), ElementsAre("logic.TapeDelay", "logic.Echo", "logic.StDelay", "drop"));
    // A target already set on the device shows up as chosen and leaves the default alone.
    EXPECT_EQ(plan[1].defaultKey, "logic.TapeDelay");
    EXPECT_EQ(plan[1].chosen, "logic.Echo");

    // Row 1 is the delay on the master. Echo is the very device the song came with, hence the
    // tier, yet it stands second in the list while the edition is pinned to one without it.
    const FXMap::Option echo = FXMap::plan(song, ableton).at(1).options.at(1);
    EXPECT_EQ(echo.label, "Echo (needs Live Suite)");
    EXPECT_EQ(echo.best.tier, Tier::same);
    EXPECT_THAT(FXMap::plan(song, reason), IsEmpty());
}

// Guards the device data against keys that no translation can produce: for each device with a
// native key, at least one stock kind must offer that key among its targets for the same
// application. The count must be exactly 1, so a kind that lists a key twice does not pass for it.
TEST(EffectPlan, NamesOnlyDevicesThatTheKitWrites) {
    for (const FXMap::Device& device : FXMap::data().devices) {
        if (device.nativeKey.empty()) continue;
        const auto isCandidate = [&](const auto& kind) {
            const auto keys = FXMap::targets({.kind = std::string(kind.first)}, device.application);
            return std::ranges::count(keys, device.nativeKey) == 1;
        };
        EXPECT_TRUE(std::ranges::any_of(StockFX::kinds(), isCandidate)) << device.nativeKey;
    }
}

TEST(EffectPreview, ShowsWhatIsSetAndWhatChanges) {
    using enum FXMap::ValueStatus;
    // A ratio of 100000 stands for a limiter and is shown as ∞:1. Logic's compressor ends at 30:1,
    // so that row is marked as changed and also gets a note, while the threshold of -12.5 dB
    // carries over as it is.
    const Stock stock = StockFX::newStock("compressor", "live.Compressor2", {{"threshold", -12.5}, {"ratio", 100000}});
    const FXMap::Preview preview = FXMap::values(stock, "logic.Compressor", 120);
    EXPECT_THAT(preview.rows, ElementsAre(FXMap::ValueRow{"threshold", "Threshold", "dB", "-12.5 dB", "-12.5 dB", same},
                                          FXMap::ValueRow{"ratio", "Ratio", "ratio", "∞:1", "30:1", changed}));
    EXPECT_THAT(preview.notes, Contains(HasSubstr("ratio")));
    // On its own device the same ratio fits, so nothing changes.
    EXPECT_EQ(FXMap::values(stock, "live.Compressor2", 120).rows.at(1).status, same);

    // The values sit at the edges of the formatting: 0.49 is still off, 999 Hz stays in Hz while
    // 2500 becomes 2.5 kHz, a single beat has no plural, and an enum value without a name, here 3,
    // falls back to the plain number.
    const std::tuple<double, const char*, const char*> texts[] = {
        {0.49, "bool", "off"},    {1, "beats", "1 beat"},      {2500, "Hz", "2.5 kHz"},
        {999, "Hz", "999 Hz"},    {2.5, "enum", "Studio FET"}, {3, "enum", "3"},
        {0.25, "-1..1", "+25 %"}, {90, "deg", "90°"},          {1e15, "dB", "1e+15"}};
    for (auto [value, unit, text] : texts) EXPECT_EQ(FXMap::fmt(value, unit, "circuit"), text);
}

// The rows are the delay on First, then the delay and the gate on Second. The first delay takes
// its target from the "devices" entry for live.Delay. The second has the same source but is
// dropped, because a choice by id goes before one by device. The gate's choice is a Live device,
// which Logic cannot take, so it stays with a warning.
TEST(EffectChoices, ChangeExactlyTheDevicesThatThePlanNamedEvenAfterTracksAreInserted) {
    Project song;
    const ChannelPtr first = addTrack(song, "First")->channel;
    const ChannelPtr second = addTrack(song, "Second")->channel;
    const PluginPtr kept = addStock(*first, "delay", "live.Delay");
    automate(*second, addStock(*second, "delay", "live.Delay"));
    const PluginPtr gate = addStock(*second, "gate", "live.Gate");
    automate(*second, gate);
    const Json rows = Json::parse(FXMap::planJSON("song", logic, FXMap::plan(song, logic))).value()["effects"];
    const auto id = [&](size_t row) { return rows.elements().at(row)["id"].text().value(); };
    const Json choices = Json::Object{{"effects", Json::Object{{id(0), ""}, {id(1), "drop"}, {id(2), "live.Gate"}}},
                                      {"devices", Json::Object{{"live.Delay", "logic.TapeDelay"}}}};
    // Has to come before the insertion: it ties the ids of the plan to the tracks as they were
    // then. Numbers taken afterwards would make 2.1 mean the gain device on the new track.
    const TrackNumbers numbers(song);
    const PluginPtr inserted = addStock(*addTrack(song, "Inserted")->channel, "gain", "");
    // Moves the new track from the end to second place, so that Second is now the third track
    // while its ids still begin with 2.
    std::swap(song.tracks[1], song.tracks[2]);

    FXMap::apply(song, logic, choices, numbers);

    EXPECT_EQ(kept->stock->target, "logic.TapeDelay");
    EXPECT_THAT(song.tracks[1]->channel->plugins, ElementsAre(inserted));
    EXPECT_THAT(second->plugins, ElementsAre(gate));
    // Of the two lanes on Second, the one for the dropped delay went with it and the gate's stays.
    EXPECT_THAT(second->automation, SizeIs(1));
    EXPECT_THAT(
        song.warnings,
        ElementsAre(
            "effect choice 'live.Gate' for 'gate' on 'Second' is not a logic device for gate; the default is used"));
    ASSERT_THAT(song.todo, SizeIs(1));
    EXPECT_EQ(song.todo[0]->track + ": " + song.todo[0]->problem, "Second: left out by your choice when converting");
}

// Applies no choices at all, so what is written is the default alone. The same source can end
// differently by edition: a Logic Tape Delay becomes Echo with Suite, and keeps the translated
// device without it.
TEST(EffectChoices, WriteARatedDeviceWhereTheTranslatedOneIsNotRated) {
    const struct {
        const char* source;
        DAWFormat target;
        const char* suite;
        const char* written;  // empty: the translated device
    } cases[] = {
        {"live.Echo", logic, "0", "logic.TapeDelay"},
        {"live.Delay", logic, "0", ""},
        {"logic.TapeDelay", ableton, "1", "live.Echo"},
        {"logic.TapeDelay", ableton, "0", ""},
        {"", ableton, "1", ""},
    };
    for (const auto& row : cases) {
        const ScopedVariable edition("TRELL_LIVE_SUITE", row.suite);
        Project song;
        const PluginPtr delay = addStock(*addTrack(song, "Echoes")->channel, "delay", row.source);
        FXMap::apply(song, row.target, Json::Object{}, TrackNumbers(song));
        EXPECT_EQ(delay->stock->target, row.written) << row.source << " to " << rawValue(row.target);
        // The plan must announce the same default that apply has just used, or the user would be
        // shown one device and get another.
        EXPECT_EQ(FXMap::plan(song, row.target).at(0).defaultKey,
                  *row.written ? row.written : FXMap::translatedKey(*delay->stock, row.target));
    }
}

// Choices come either as a map from id to key or as a plan's own list of rows, where "chosen" is
// what counts and "default" is not taken as a choice. An empty object is no choice and stays
// silent, but content that yields no effect, such as a misspelt "Effects", is warned about. An
// unknown id costs only that one choice: 9.9 is reported while 1.1 is still applied.
TEST(Choices, AreReadFromAPlanPassedBackAndSaidWhereNoneIsApplied) {
    const struct {
        const char* choices;
        DAWFormat target;
        const char* written;  // the delay's target afterwards
        const char* warning;  // empty: none
    } cases[] = {
        {R"({"effects": {"1.1": "logic.TapeDelay"}})", logic, "logic.TapeDelay", ""},
        {R"({"source": "a.als", "target": "logic", "effects": [{"id": "1.1", "default": "logic.StereoDelay",
            "chosen": "logic.TapeDelay"}]})",
         logic, "logic.TapeDelay", ""},
        {"{}", logic, "", ""},
        {R"({"source": "a.als", "target": "logic", "effects": [{"id": "1.1", "default": "logic.StereoDelay"}]})", logic,
         "", "the effect choices name no effect, so none is applied"},
        {R"({"Effects": {"1.1": "drop"}, "devices": ["live.Delay"]})", logic, "",
         "the effect choices name no effect, so none is applied"},
        {R"({"effects": {"1.1": "drop"}})", dawproject, "",
         "effect choices are taken by Logic projects and Live sets only; none is applied to a DAWproject"},
        {R"({"effects": {"9.9": "drop", "1.1": "logic.TapeDelay"}})", logic, "logic.TapeDelay",
         "the effect choices name effect 9.9, which the song does not have: that choice is not applied"},
        {R"({"effects": {"1.1": "logic.TapeDelay"}})", ableton, "",
         "effect choice 'logic.TapeDelay' for 'delay' on 'Echoes' is not an ableton device for delay; the default is "
         "used"},
    };
    for (const auto& row : cases) {
        Project song;
        const PluginPtr delay = addStock(*addTrack(song, "Echoes")->channel, "delay", "live.Delay");
        FXMap::apply(song, row.target, Json::parse(row.choices).value(), TrackNumbers(song));
        EXPECT_EQ(delay->stock->target, row.written) << row.choices;
        if (*row.warning) {
            EXPECT_THAT(song.warnings, ElementsAre(HasSubstr(row.warning))) << row.choices;
        } else {
            EXPECT_THAT(song.warnings, IsEmpty()) << row.choices;
        }
    }
}

// Instrument rows are identified by track number alone, and the tests rely on the order built
// here: 1 Audio, 2 Piano with a sampler, 3 Pad with a stock synth, 4 Lead with a missing Audio
// Unit, 5 Lost, which has no plug-in but a to-do entry saying that its instrument is gone.
struct Instruments : testing::Test {
    Instruments() {
        plugins.addAU({"aumu:Syn1:ACME", "Acme Audio: Synth One"});
        plugins.addVST3("Keys", {{classID('A'), "Keys", "Acme Audio", "Instrument"}});
        addTrack(song, "Audio", TrackKind::audio);
        const SamplerPtr sampler = std::make_shared<Sampler>("/x/Piano.wav");
        sampler->keyLo = 36;
        sampler->keyHi = 96;
        addPlugin(channel("Piano"), "Piano")->sampler = sampler;
        addStock(channel("Pad"), "synth", "live.Drift");
        Channel& lead = channel("Lead");
        // The note effect comes first, so the instrument on Lead is plugins[1], with Verb after
        // it. A replacement has to land between the two.
        addPlugin(lead, "Arp", PluginRole::noteFX);
        automate(lead, addAU(lead, "Old", "aumu:Old1:ACME"));
        addPlugin(lead, "Verb");
        channel("Lost");
        Todo::add(song, {.track = "Lost", .kind = "instrument", .what = "Alchemy", .problem = "gone"});
    }

    // Adds a new track at each call and does not look one up by name; channelAt finds an existing
    // track by its number, counted from 1.
    Channel& channel(const char* name) { return *addTrack(song, name)->channel; }
    const Channel& channelAt(size_t number) const { return *song.tracks.at(number - 1)->channel; }
    void choose(DAWFormat target, std::string_view choices) {
        InstMap::apply(song, target, Json::parse(choices).value(), TrackNumbers(song));
    }

    // Takes effect beyond the object itself: InstMap is never handed it, yet lists the plug-ins
    // added to it. It therefore has to live as long as the test.
    InstalledPlugins plugins;
    Project song;
};

TEST_F(Instruments, ArePlannedWithTheirDefaultOutcome) {
    const auto summary = [&](DAWFormat target) {
        std::vector<std::string> lines;
        for (const auto& row : InstMap::plan(song, target)) {
            lines.push_back(row.id + '|' + row.source + '|' + row.defaultLabel + '|' + rawValue(row.status));
        }
        return lines;
    };
    // The audio track has no row. The Audio Unit that is not installed is left out for Logic but
    // kept for Live.
    EXPECT_THAT(summary(logic), ElementsAre("2|sampler|Sampler|converted", "3|live.Drift|Retro Synth|converted",
                                            "4|au:aumu:Old1:ACME|Left out|left out", "5||Left out|left out"));
    EXPECT_THAT(summary(ableton), ElementsAre("2|sampler|Simpler|converted", "3|live.Drift|Drift|kept",
                                              "4|au:aumu:Old1:ACME|Old|kept", "5||Left out|left out"));
    const InstMap::Plan plan = InstMap::plan(song, logic);
    // Key 36 is C1 in this naming, and 96 lies 60 semitones or five octaves above it, at C6.
    EXPECT_EQ(plan[0].detail, "Piano.wav, keys C1 to C6");
    EXPECT_THAT(keysOf(plan[1].options), ElementsAre("keep", "drop"));
    EXPECT_THAT(keysOf(plan[3].options), ElementsAre("keep", "logic.RetroSynth"));

    EXPECT_THAT(keysOf(InstMap::installed(ableton)), ElementsAre("au:aumu:Syn1:ACME", "vst3:" + classID('A')));
    // A key that matches nothing installed is its own label. A class ID made from 'a' still finds
    // the plug-in registered with 'A', so letter case does not matter.
    const std::pair<std::string, const char*> labels[] = {{"au:aumu:Syn1:ACME", "Synth One"},
                                                          {"au:aumu:Gone:ACME", "au:aumu:Gone:ACME"},
                                                          {"vst3:" + classID('a'), "Keys"},
                                                          {"native:v1.2", "v1.2"},
                                                          {"live.StereoGain", "Utility"}};
    for (const auto& [key, label] : labels) EXPECT_EQ(InstMap::keyLabel(key), label);
}

TEST(InstalledInstruments, ListEachKeyOnceInItsFirstPlace) {
    InstalledPlugins plugins;
    // Two components whose codes are registered alike: a three-letter code is padded with a space.
    plugins.addAU({"aumu:Syn :ACME", "Acme Audio: Synth B"});
    plugins.addAU({"aumu:Syn:ACME", "Acme Audio: Synth A"});
    plugins.addVST3("Keys", {{classID('A'), "Keys", "Acme Audio", "Instrument"}});
    std::vector<std::string> rows;
    // The two components share one key, so they make one row. Its label is Synth A, although that
    // component was added second.
    for (const auto& row : InstMap::installed(DAWFormat::ableton)) rows.push_back(row.key + "|" + row.label);
    EXPECT_THAT(rows, ElementsAre("au:aumu:Syn :ACME|Synth A", "vst3:" + classID('A') + "|Keys"));
}

// "keep" for track 2 wins over the "devices" entry that would drop samplers. Tracks 4 and 5 get an
// instrument loaded: on Lead it takes the place of the old one, on Lost it is added to an empty
// channel.
TEST_F(Instruments, AreReplacedInPlaceAndPutOnTheTodoList) {
    const PluginPtr pad = channelAt(3).plugins[0];
    choose(
        logic,
        R"({"instruments": {"2": "keep", "3": "logic.RetroSynth", "4": "au:aumu:Syn1:ACME", "5": "au:aumu:samp:appl"},
                      "devices": {"sampler": "drop"}})");

    EXPECT_THAT(channelAt(2).plugins, SizeIs(1));
    // The same plug-in object must still be there: choosing a stock device does not swap the
    // plug-in for another.
    EXPECT_THAT(channelAt(3).plugins, ElementsAre(pad));
    ASSERT_THAT(channelAt(4).plugins, SizeIs(3));
    EXPECT_EQ(channelAt(4).plugins[1]->pluginID, "aumu:Syn1:ACME");
    // The lane moved a parameter of the replaced plug-in and would mean nothing on the new one.
    EXPECT_THAT(channelAt(4).automation, IsEmpty());
    ASSERT_THAT(song.todo, SizeIs(2));
    // The entry that Lost already had is extended and not doubled; the second entry is the new one
    // for Lead.
    EXPECT_EQ(song.todo[0]->problem, "gone; AUSampler is loaded instead by your choice, at its default sound");
    EXPECT_EQ(song.todo[1]->action,
              "Set up Synth One (Acme Audio) to sound like the original, or load the original instrument again.");
}

TEST_F(Instruments, AreDroppedBySourceAndKeptWhenTheChoiceCannotBeLoaded) {
    const std::string choices =
        R"({"devices": {"sampler": "drop"}, "instruments": {"4": "vst3:)" + classID('a') + "\"}}";
    choose(logic, choices);
    EXPECT_THAT(channelAt(2).plugins, IsEmpty());
    EXPECT_EQ(channelAt(4).plugins[1]->name, "Old");
    EXPECT_THAT(song.warnings,
                ElementsAre(HasSubstr("for track 'Lead' is not an instrument Logic can load on this Mac")));

    // Runs on the song as the Logic call left it. Live can load the VST3, and the plug-in gets the
    // class ID as it was registered, not as the choice spelt it.
    choose(ableton, choices);
    EXPECT_EQ(channelAt(4).plugins[1]->pluginID, classID('A'));
}

TEST_F(Instruments, ForTracksTheSongLacksAreSaid) {
    choose(logic, R"({"instruments": {"40": "drop", "41": "drop", "4": ""}})");
    EXPECT_THAT(song.warnings, ElementsAre("the instrument choices name tracks 40, 41, which the song does not have: "
                                           "those choices are not applied"));
    EXPECT_EQ(channelAt(4).plugins[1]->name, "Old");
}

TEST_F(Instruments, ThatNameNoTrackAreSaidToBeUnread) {
    // A plan passed back untouched lists rows but chooses nothing, so the song stays as it is and
    // the warning says what form choices take.
    const std::string plan = InstMap::planJSON("a.als", logic, InstMap::plan(song, logic));
    choose(logic, plan);
    EXPECT_THAT(song.warnings,
                ElementsAre(HasSubstr("the instrument choices name no instrument, so none is applied: they are "
                                      "\"instruments\" (plan ids to choice keys)")));
    EXPECT_EQ(channelAt(4).plugins[1]->name, "Old");
}

}  // namespace
}  // namespace trell
