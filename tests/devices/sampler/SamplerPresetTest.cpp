/*
 * Builds samplers, writes them as property-list presets and checks either the parsed list or the
 * sampler read back from the bytes. The zone checks go from a changed sampler through the written
 * bytes to the parsed first zone, so they see what a reader of the preset gets. A preset carries
 * the instrument's own keys and also a "tavrin-sampler" dictionary, and without that dictionary no
 * sampler is read back. The last test leaves the format aside and checks zone listing, key and
 * velocity ranges and velocity gain directly.
 */
#include <fmt/core.h>

#include "devices/sampler/SamplerPreset.h"
#include "platform/PropertyList.h"
#include "support/Testing.h"

namespace trell {
namespace {

using SamplerPreset::SampleEntry;

PropertyList parsed(const Bytes& preset) { return PropertyList::parse(preset).value(); }

// The result refers into the list passed in, so that list has to outlive the use of the zone.
const PropertyList& firstZone(const PropertyList& top) {
    return top["Instrument"]["Layers"].elements().at(0)["Zones"].elements().at(0);
}

// The change is applied to a fresh sampler before writing. With the default of 1000 frames a
// fraction reads directly as a frame number: 0.25 becomes 250.
PropertyList zoneOf(const std::function<void(Sampler&)>& change, int64_t frames = 1000) {
    Sampler sampler("/s/a.wav");
    change(sampler);
    // The parsed list is a temporary that dies with this statement. Returning by value copies the
    // zone out before that happens.
    return firstZone(parsed(SamplerPreset::preset(sampler, {"a.wav", frames, {}}, "", {})));
}

TEST(SamplerPreset, WritesOneZoneWithTheKeysItNeeds) {
    Sampler sampler("/s/a.wav");
    const PropertyList top = parsed(SamplerPreset::preset(sampler, {"media/a.wav", 1000, {}}, "", {}));
    std::vector<std::string> keys;
    for (const auto& [key, value] : firstZone(top).members()) keys.push_back(key);
    // The match covers order and completeness, so one more key in a plain zone fails here. An
    // unchanged sampler has no window or loop keys.
    EXPECT_THAT(
        keys, ElementsAre("ID", "coarse tune", "enabled", "fine tune", "loop enabled", "pan", "root key", "waveform"));
    EXPECT_EQ(firstZone(top)["waveform"].integer(), 268435457);
    EXPECT_EQ(top["file-references"]["Sample:268435457"].text(), "media/a.wav");
    EXPECT_EQ(top["file-references"].members().size(), 1u);
    EXPECT_EQ(top["name"].text(), "Untitled");
    EXPECT_EQ(top["Instrument"]["name"].text(), "Default Instrument");
    EXPECT_EQ(top["voice count"].integer(), 64);
    EXPECT_EQ(top["Instrument"]["Layers"].elements().at(0)["Connections"].elements().size(), 9u);
}

TEST(SamplerPreset, PlacesTheSampleWindowAndLoopInFrames) {
    // With 1000 frames the window runs from 250 to 750. The loop start of 0.1 would be frame 100,
    // before the window, so it is moved up to 250.
    const PropertyList window = zoneOf([](Sampler& s) {
        s.start = 0.25;
        s.end = 0.75;
        s.loop = true;
        s.loopStart = 0.1;
    });
    EXPECT_EQ(window["sample start"].integer(), 250);
    EXPECT_EQ(window["sample end"].integer(), 750);
    EXPECT_EQ(window["loop start"].integer(), 250);
    EXPECT_EQ(window["loop end"].integer(), 750);
    // A start after the end is not a window, so no start is written.
    EXPECT_TRUE(zoneOf([](Sampler& s) { s.start = 0.8, s.end = 0.2; })["sample start"].isNull());
    // Zero frames must not give a negative loop end: the key is still written, as 0.
    const PropertyList empty = zoneOf([](Sampler& s) { s.loop = true; }, 0);
    EXPECT_TRUE(empty["sample start"].isNull());
    EXPECT_EQ(empty["loop end"].integer(), 0);
}

TEST(SamplerPreset, SplitsTuningAndClampsPanAndRoot) {
    // The coarse part is in semitones, the fine part in hundredths of one, and 100 * coarse + fine
    // gives the tuning back. Halves round to the even semitone: 1.5 becomes 2 and -50, while 2.5
    // becomes 2 and +50.
    const std::tuple<double, int, double> cases[] = {{1.5, 2, -50}, {2.5, 2, 50}, {-0.3, 0, -30}, {0.333, 0, 33.3}};
    for (auto [tune, coarse, fine] : cases) {
        const PropertyList zone = zoneOf([tune](Sampler& s) { s.tune = tune; });
        EXPECT_EQ(zone["coarse tune"].integer(), coarse) << tune;
        EXPECT_NEAR(zone["fine tune"].number().value(), fine, 1e-9) << tune;
    }
    // Pan is scaled by 100 and then limited, so 2 gives 100 and not 200.
    EXPECT_EQ(zoneOf([](Sampler& s) { s.pan = -1; })["pan"].number(), -100);
    EXPECT_EQ(zoneOf([](Sampler& s) { s.pan = 2; })["pan"].number(), 100);
    EXPECT_EQ(zoneOf([](Sampler& s) { s.rootKey = 130; })["root key"].integer(), 127);
}

TEST(SamplerPreset, WritesTheEnvelopeOfGatedAndOneShotSamplers) {
    // Returns the stages by value, because the list they come from is local to the lambda.
    const auto stages = [](const std::function<void(Sampler&)>& change) {
        Sampler sampler("/s/a.wav");
        change(sampler);
        const PropertyList top = parsed(SamplerPreset::preset(sampler, {"a.wav", 10, {}}, "", {}));
        return top["Instrument"]["Layers"].elements().at(0)["Envelopes"].elements().at(0)["Stages"].elements();
    };
    // A gated sampler ignores its hold, so this stage takes no time.
    EXPECT_EQ(stages([](Sampler& s) { s.hold = 0.2; })[2]["time"].number(), 0);
    // A one-shot uses the hold, falls to level 0 instead of a sustain, and gets hold plus decay,
    // 0.2 + 0.5 = 0.7, as the time of stage 5.
    const auto oneShot = stages([](Sampler& s) { s.gated = false, s.hold = 0.2, s.decay = 0.5; });
    EXPECT_EQ(oneShot[2]["time"].number(), 0.2);
    EXPECT_EQ(oneShot[4]["level"].number(), 0);
    EXPECT_NEAR(oneShot[5]["time"].number().value(), 0.7, 1e-9);
    EXPECT_EQ(stages([](Sampler& s) { s.release = 90; })[5]["time"].number(), 60);
    EXPECT_EQ(stages([](Sampler& s) { s.sustain = 1.5; })[4]["level"].number(), 1);
}

TEST(SamplerPreset, KeepsTheFullVolumeButLimitsTheGlobalGain) {
    Sampler sampler("/s/a.wav");
    // Below the limit of the binary block: both readable copies keep -120, and only the float
    // inside "data" stops at -90.
    sampler.volume = -120;
    const PropertyList top = parsed(SamplerPreset::preset(sampler, {"a.wav", 10, {}}, "", {}));
    EXPECT_EQ(top["gain"].number(), -120);
    EXPECT_EQ(top["tavrin-sampler"]["volume"].number(), -120);
    const Bytes data = top["data"].data().value();
    // Asserted, not just expected, because the next line indexes into the block.
    ASSERT_EQ(data.size(), 44u);
    // The float is stored with its high byte first. Widening each shifted byte to uint32_t keeps
    // the shift by 24 out of the sign bit of an int.
    const uint32_t word = uint32_t{data[16]} << 24 | uint32_t{data[17]} << 16 | uint32_t{data[18]} << 8 | data[19];
    EXPECT_EQ(std::bit_cast<float>(word), -90.0f);
}

TEST(SamplerPreset, ReadsBackWhatItWrote) {
    Sampler sampler("/s/a.wav");
    sampler.rootKey = 48;
    // One digit more than the preset keeps: 0.1234567 comes back as 0.123457.
    sampler.tune = 0.1234567;
    sampler.start = 0.1;
    sampler.loop = true;
    sampler.gated = false;
    sampler.hold = 0.3;
    sampler.volume = -3;
    sampler.velVolume = 0.5;
    sampler.velLinear = true;
    sampler.keyLo = 10;
    sampler.velLo = 0;
    sampler.bendRange = 60;
    auto zone = std::make_shared<SampleZone>("/s/b.wav");
    zone->rootKey = 72;
    zone->volume = 0;
    // Out of range on purpose, like the bend range of 60 above: reading back gives 127 here and 48
    // there.
    zone->keyLo = 200;
    sampler.zones.push_back(zone);

    const Bytes bytes =
        SamplerPreset::preset(sampler, {"media/a.wav", 100, "ref-a"}, "Keys", {{"media/b.wav", 50, "ref-b"}});
    const PropertyList top = parsed(bytes);
    EXPECT_EQ(firstZone(top)["ID"].integer(), 0);
    // A zone's gain is relative to the sampler's volume: 0 dB against -3 dB is written as 3, which
    // cancels the global gain.
    EXPECT_EQ(top["Instrument"]["Layers"].elements().at(0)["Zones"].elements().at(1)["gain"].number(), 3);

    const auto resolve = [](const std::string& ref) -> std::optional<Path> { return "/found/" + ref; };
    const SamplerPtr back = SamplerPreset::sampler(bytes, resolve);
    ASSERT_TRUE(back);
    // The resolver was handed the entry's third member, not its "media/a.wav" path.
    EXPECT_EQ(back->file, "/found/ref-a");
    EXPECT_EQ(back->rootKey, 48);
    EXPECT_EQ(back->tune, 0.123457);
    EXPECT_EQ(back->start, 0.1);
    EXPECT_TRUE(back->loop);
    EXPECT_FALSE(back->gated);
    EXPECT_EQ(back->hold, 0.3);
    EXPECT_EQ(back->volume, -3);
    EXPECT_EQ(back->velVolume, 0.5);
    // The linear velocity switch does not survive the round trip: it was set to true above.
    EXPECT_FALSE(back->velLinear);
    EXPECT_EQ(back->keyLo, 10);
    EXPECT_EQ(back->velLo, 0);
    EXPECT_EQ(back->bendRange, 48);
    ASSERT_THAT(back->zones, SizeIs(1));
    EXPECT_EQ(back->zones[0]->file, "/found/ref-b");
    EXPECT_EQ(back->zones[0]->rootKey, 72);
    EXPECT_EQ(back->zones[0]->keyLo, 127);
}

TEST(SamplerPreset, ReadsOnlyItsOwnDictionaryAndReportsZonesItCannotFind) {
    const auto resolve = [](const std::string& ref) -> std::optional<Path> {
        if (ref == "gone") return std::nullopt;
        return Path(ref);
    };
    Sampler sampler("/s/a.wav");
    sampler.zones = {std::make_shared<SampleZone>("/s/b.wav"), std::make_shared<SampleZone>("/s/c.wav")};
    // These entries give no separate reference, so the resolver receives the path itself, "gone"
    // or "c".
    const Bytes bytes = SamplerPreset::preset(sampler, {"a", 1, {}}, "", {{"gone", 1, {}}, {"c", 1, {}}});
    std::vector<std::string> notes;
    const SamplerPtr back = SamplerPreset::sampler(bytes, resolve, &notes);
    ASSERT_TRUE(back);
    // A zone whose sample is not found is dropped with a note, and the rest of the sampler is
    // still returned.
    ASSERT_THAT(back->zones, SizeIs(1));
    EXPECT_EQ(back->zones[0]->file, "c");
    EXPECT_THAT(notes, ElementsAre("sampler zone 1 left out: its sample 'gone' cannot be found"));

    const std::string xml = "<plist><dict><key>name</key><string>x</string></dict></plist>";
    // A valid list without the sampler's own dictionary gives a null result, and so do bytes that
    // are no list at all.
    EXPECT_FALSE(SamplerPreset::sampler(toBytes(xml), resolve));
    EXPECT_FALSE(SamplerPreset::sampler(toBytes("not a list"), resolve));
}

TEST(SamplerPreset, ReadsValuesOfTheWrongTypeAsDefaults) {
    // Wraps the given members in the smallest list that reads back as a sampler: the own
    // dictionary with just a file in it.
    const auto own = [](std::string_view members) {
        return toBytes(fmt::format("<plist><dict><key>tavrin-sampler</key><dict><key>file</key><string>f</string>{}"
                                   "</dict></dict></plist>",
                                   members));
    };
    const auto resolve = [](const std::string& ref) -> std::optional<Path> { return Path(ref); };
    // An integer is not taken as a switch, so gated keeps its default, true. Numbers are cut to
    // whole ones (61.9 to 61) and limited to 0 to 127.
    const SamplerPtr odd =
        SamplerPreset::sampler(own("<key>gated</key><integer>0</integer><key>root key</key><real>61.9</real>"
                                   "<key>key lo</key><integer>-5</integer><key>vel hi</key><integer>200</integer>"
                                   "<key>bend range</key><string>x</string>"),
                               resolve);
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->gated);
    EXPECT_EQ(odd->rootKey, 61);
    EXPECT_EQ(odd->keyLo, 0);
    EXPECT_EQ(odd->velHi, 127);
    EXPECT_EQ(odd->bendRange, 0);
    EXPECT_FALSE(SamplerPreset::sampler(own(""), resolve)->bendRange);
}

TEST(SamplerPreset, PicksZonesAndScalesVelocity) {
    auto sampler = std::make_shared<Sampler>("/s/a.wav");
    // Without zones the list holds the very same sampler object, not a copy.
    EXPECT_EQ(SamplerPreset::zoneList(sampler).at(0), sampler);
    sampler->zones.assign(3, std::make_shared<SampleZone>("/s/b.wav"));
    const auto list = SamplerPreset::zoneList(sampler);
    ASSERT_THAT(list, SizeIs(4));
    // With zones, the sampler's own sample and the three zones come back as four separate samplers
    // that have no zones of their own.
    for (const SamplerPtr& single : list) EXPECT_TRUE(single != sampler && single->zones.empty());

    sampler->velLo = 1;
    // Velocity 0 counts as 1, so it still meets a lower limit of 1.
    EXPECT_TRUE(SamplerPreset::inRange(*sampler, 60, 0));
    EXPECT_EQ(SamplerPreset::velGain(*sampler, 127), 1);
    // The default curve is the square of velocity / 127, here about 0.254.
    EXPECT_DOUBLE_EQ(SamplerPreset::velGain(*sampler, 64), (64 / 127.0) * (64 / 127.0));
    sampler->velVolume = 1;
    // With velVolume at 1 the quietest note is far louder than the square curve's 0.00006.
    EXPECT_NEAR(SamplerPreset::velGain(*sampler, 1), 0.00302, 1e-5);
    sampler->velLinear = true;
    // The linear switch takes precedence: velVolume is still 1 here.
    EXPECT_DOUBLE_EQ(SamplerPreset::velGain(*sampler, 64), 64 / 127.0);
}

}  // namespace
}  // namespace trell
