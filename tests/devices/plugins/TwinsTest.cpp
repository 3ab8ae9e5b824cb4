/*
 * Finds the VST3 class that matches an Audio Unit and carries the unit's saved state into a preset
 * for it. The search draws on bundle declarations, marks in executables, Waves shells and host
 * caches, and the Twin it returns names the rule that matched. twinPreset then writes the state in
 * the layout its maker uses, and presetChunks reads it back so that the cases can compare bytes.
 * The preset reader is also given damaged offsets, counts and sizes.
 */
#include "base/ByteWriter.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/InstalledVST3.h"
#include "devices/plugins/StateTransfer.h"
#include "devices/plugins/Twins.h"
#include "devices/plugins/VST3Preset.h"
#include "platform/PropertyList.h"
#include "support/Plugins.h"
#include "support/Testing.h"

namespace trell::VST3Twins {
namespace {

using namespace std::string_literals;

constexpr int version = InstalledPlugins::unitVersion;
const std::string juceCID = "ABCDEF019182FAEB41434D454A756365";  // ACME, Juce
const std::string vst2CID = "5653544F6C64316F6C64000000000000";  // Old1, "old"

// Sends a state through twinPreset and reads the chunks back. An empty result means either that no
// preset was made or that it could not be read; callers cannot tell which.
std::optional<PresetChunks> carried(const std::string& cid, PropertyList::Dictionary state) {
    const auto preset = twinPreset(cid, PropertyList(std::move(state)).serialiseBinary(), version);
    return preset ? presetChunks(*preset) : std::nullopt;
}

TEST(Twins, AreDeclaredByTheirBundle) {
    InstalledPlugins plugins;
    plugins.addAU({"aumu:Syn1:ACME", "Acme: Synth One"});
    const std::string bundle = plugins.addVST3(
        "A", {{classID('A'), "SynthOne", "ACME GmbH", "Instrument"}, {classID('B'), "Synth One", "Acme", "Fx"}});

    // SynthOne and ACME GmbH match because names are compared in reduced form. The unit type then
    // chooses between the classes: aumu takes the instrument, aufx the effect.
    EXPECT_EQ(find("aumu:Syn1:ACME", "Synth One", "Acme"),
              (Twin{{classID('A'), "SynthOne", "ACME GmbH"}, Rule::moduleinfo, bundle, version}));
    EXPECT_EQ(find("aufx:Syn1:ACME", "Synth One", "Acme").value().cid, classID('B'));
    // A music effect fits both classes.
    for (const char* id : {"aumf:Syn1:ACME", "aumu:Syn1:appl", "augn:Syn1:ACME", "aumu:Syn1", "aumu:Syn1:ksWV"}) {
        EXPECT_FALSE(find(id, "Synth One", "Acme")) << id;
    }
}

TEST(Twins, AreRecognisedInJuceExecutablesAndGetTheirState) {
    InstalledPlugins plugins;
    plugins.addAU({"aufx:Old1:ACME", "Acme: Old", "..jucePluginState.."});
    // The ID lies in the executable as 16 raw bytes; its last eight, ACME and Juce, are the unit's
    // maker and subtype.
    plugins.addBareVST3("New", ".." + std::string(asText(hex(juceCID))));
    plugins.addBareVST3("Old", "JUCEPrivateData %06X %08X Acme");

    const Twin modern = find("aufx:Juce:ACME", "New", "").value();
    const Twin legacy = find("aufx:Old1:ACME", "Old", "").value();
    EXPECT_EQ(std::pair(modern.rule, modern.cid), std::pair(Rule::juce, juceCID));
    EXPECT_EQ(std::pair(legacy.rule, legacy.cid), std::pair(Rule::juceVST2, vst2CID));
    EXPECT_FALSE(find("aufx:Else:ACME", "Old", "Acme"));

    const PropertyList::Dictionary state{{"jucePluginState", toBytes("saved")}};
    const Bytes chunk = carried(modern.cid, state).value().comp;
    EXPECT_THAT(chunk, SizeIs(5 + 60));
    EXPECT_TRUE(asText(chunk).starts_with("saved") && asText(chunk).ends_with("JUCEPrivateData"));
    // Numbers are big-endian. 0xD9 = 217 counts what follows it: 20 bytes of this head, 128 zeros,
    // the 4-byte length and the 65-byte chunk. A chunk of another size changes both lengths.
    const Bytes head = hex("56737457"
                           "00000008"
                           "00000001"
                           "00000000"
                           "43636E4B"
                           "000000D9"
                           "46424368"
                           "00000002"
                           "4F6C6431"
                           "00010203"
                           "00000000");
    EXPECT_EQ(carried(legacy.cid, state).value().comp,
              ByteWriter(std::endian::big).putBytes(head).putZeros(128).put<uint32_t>(65).putBytes(chunk).take());
    EXPECT_FALSE(carried(classID('A'), state));
}

TEST(Twins, AreConfirmedCorrectedOrRuledOutByBitwig) {
    InstalledPlugins plugins;
    plugins.tellBitwig("/same.vst3", {{classID('A'), "Synth"}, {classID('B'), "Synth"}});
    plugins.tellBitwig("/only.vst3", {{classID('C'), "Other"}});
    plugins.tellBitwig("/two.vst3", {{classID('C'), "Synth"}, {classID('D'), "Synth"}});
    const auto checked = [](const char* bundle) { return cacheCheck({{classID('A')}, Rule::juce, bundle}, "Synth"); };

    EXPECT_EQ(checked("/unknown.vst3").value().idSource, "");
    EXPECT_EQ(checked("/same.vst3"), (Twin{{classID('A')}, Rule::juce, "/same.vst3", 0, "bitwig"}));
    // A bundle's single class replaces the ID even under another name, and the last field keeps
    // the old ID. With two classes named Synth, neither of them A, there is no way to choose.
    EXPECT_EQ(checked("/only.vst3"), (Twin{{classID('C')}, Rule::juce, "/only.vst3", 0, "bitwig", classID('A')}));
    EXPECT_FALSE(checked("/two.vst3"));
}

TEST(Twins, OfWavesAreServedByAShell) {
    InstalledPlugins plugins;
    plugins.addAU({"aufx:Eq1M:ksWV", "Waves: Eq (m)", "", "WaveShell1-AU 9.2"});
    const std::string own = plugins.addBareVST3("WaveShell1-VST3 9.2");
    const std::string newest = plugins.addBareVST3("WaveShell1-VST3 14.0");
    plugins.tellBitwig(own, {{classID('A'), "Verb Stereo"}});
    const std::string cid = juceVST2CID("Eq1M", "Eq Mono").value();

    // The unit from shell 9.2 gets the VST3 shell 9.2 although 14.0 is present; Cmp1, which has no
    // installed unit, gets the newest. Verb takes its ID from Bitwig's list instead of a computed
    // one.
    EXPECT_EQ(find("aufx:Eq1M:ksWV", "Eq (m)", ""), (Twin{{cid, "Eq Mono", "Waves"}, Rule::waves, own, version}));
    EXPECT_EQ(find("aufx:Cmp1:ksWV", "Comp (s)", "").value().bundle, newest);
    EXPECT_EQ(find("aufx:Vrb1:ksWV", "Verb (s)", "").value().cid, classID('A'));
    EXPECT_TRUE(installed(cid, "", ""));
    // A computed ID is not enough to count as installed: find gives Cmp1 a twin, but no unit with
    // that code is present.
    EXPECT_FALSE(installed(juceVST2CID("Cmp1", "Comp Stereo").value(), "", ""));
}

TEST(Twins, OfMIDIEffectsAndForReasonFollowTheHostsOwnLists) {
    InstalledPlugins plugins;
    plugins.addAU({"aumi:Arp1:ACME", "Acme: Arp"});
    plugins.addBareVST3("Scaler 3");
    plugins.tellLive(plugins.addBareVST3("X"),
                     {{classID('A'), "Arp", "Acme", "instr"}, {classID('B'), "Arp", "Acme", "audiofx"}});
    plugins.tellReason("/w.vst3", {classID('C'), "Eq Mono", "Waves Inc"});

    EXPECT_EQ(midiFxTwin("aumi:Sc3M:ScMs", "", "").value().rule, Rule::midiFX);
    EXPECT_FALSE(midiFxTwin("aumi:S2lc:eMai", "Arp", "Acme"));
    // The name passed in matches nothing in Live's list; Arp and Acme come from the installed
    // unit. Of the two classes with that name, the instrument is taken.
    const Twin scanned = midiFxTwin("aumi:Arp1:ACME", "short", "").value();
    EXPECT_EQ(std::pair(scanned.rule, scanned.cid), std::pair(Rule::liveScan, classID('A')));
    EXPECT_FALSE(midiFxTwin("aufx:Arp1:ACME", "Arp", "Acme"));
    EXPECT_EQ(reasonTwin("aufx:Eq1M:ksWV", "Eq (m)", "").value().cid, classID('C'));
    EXPECT_FALSE(reasonTwin("aumi:Eq1M:ksWV", "Eq (m)", ""));
}

TEST(StateTransfer, KnowsEachMakersLayout) {
    const auto component = [](PropertyList::Dictionary state) {
        return std::string(asText(carried(vst2CID, state).value().comp));
    };
    // Each line end becomes one carriage return, which leaves 6 + 5 = 11 bytes, the big-endian
    // 0x0B in front. The s suffix keeps the zero bytes in the literal.
    EXPECT_TRUE(component({{"soundtoys-data", "WIDGET\r\na\nb\r"}}).ends_with("\0\0\0\x0BWIDGET\ra\rb\r"s));

    const auto waves = [](char length, char form) {
        // A length of 30 is the size of the whole blob: 4 + 4 + 4 + 8 + 4 + 6. The transfer turns
        // form 4 into 3 and appends the bypass element without counting it; 31 does not fit the
        // data and is refused.
        return "\0\0\0"s + length + "\0\0\0"s + form + "\0\0\0\1........\0\0\0\2XPstab"s;
    };
    EXPECT_EQ(component({{"manufacturer", 1802721110}, {"Waves_XPst", toBytes(waves(30, 4))}}),
              waves(30, 3) + "<Bypass Version=\"1\" Bypass=\"0\" />\n");
    EXPECT_FALSE(carried(vst2CID, {{"manufacturer", 1802721110}, {"Waves_XPst", toBytes(waves(31, 4))}}));

    const Bytes archive = toBytes("22 serialization::archive 1");
    EXPECT_EQ(carried(classID('A'), {{"manufacturer", 1098019957}, {"Controller State", archive}}),
              (PresetChunks{archive, archive}));
    const std::string list = "<?xml<key>plugin-state</key>";
    // The text has 28 bytes, 0x1C, and this length is little-endian, unlike the Soundtoys one
    // above.
    EXPECT_EQ(component({{"manufacturer", 1298753899}, {"data", toBytes(list)}}), "\x1C\0\0\0"s + list);
    EXPECT_EQ(component({{"data0", toBytes("<SynthMaster")}}),
              "\xFF\xC9\x9A\x3B\0\0\0\0\1\0\0\0\0\0\0\0\x0C\0\0\0\0\0\0\0<SynthMaster\0\0\0\0"s);
    EXPECT_FALSE(twinPreset(vst2CID, toBytes("no list"), 0));
}

TEST(VST3Preset, ReadsOnlyChunksThatLieInsideIt) {
    // Added to any positive offset or size, this value overflows int64_t, so a bounds check must
    // not rely on their sum.
    constexpr int64_t huge = std::numeric_limits<int64_t>::max();
    const Bytes preset = vstPreset(classID('A'), asBytes("comp"), asBytes("co"));
    const auto damaged = [&](auto field, int64_t value) {
        Bytes bytes = preset;
        store(bytes, field, value);
        return presetChunks(bytes);
    };
    // The head takes 48 bytes, the data 4 + 2, the list's head 8 and two entries 40. The list
    // starts at 54, so its count is at 58, and the second entry has its offset at 86 and its size
    // at 94. A count of 3 would need 20 bytes more than there are.
    ASSERT_THAT(preset, SizeIs(96 + 6));
    EXPECT_EQ(presetChunks(preset), (PresetChunks{toBytes("comp"), toBytes("co")}));
    EXPECT_FALSE(damaged(Field<int64_t>{40}, huge));
    EXPECT_FALSE(damaged(Field<int32_t>{58}, 3));
    // Damage to the second entry costs only the controller chunk; the component is still read.
    for (const int64_t offset : {86, 94})
        EXPECT_EQ(damaged(Field<int64_t>{offset}, huge), PresetChunks{toBytes("comp")});
}

// Only a chunk of some bytes is a state; an empty preset names a component of none.
TEST(VST3Preset, HasAStateOnlyWhereAChunkHoldsBytes) {
    const Bytes empty = emptyVSTPreset(classID('A'));
    ASSERT_THAT(empty, SizeIs(48 + 8 + 20));  // the head, the list's head and one entry
    EXPECT_EQ(presetChunks(empty), PresetChunks{});
    EXPECT_FALSE(vstpresetHasState(empty));
    EXPECT_FALSE(vstpresetHasState(vstPreset(classID('A'), {}, {})));
    // A controller chunk alone is enough to count as a state.
    const Bytes preset = vstPreset(classID('A'), {}, asBytes("co"));
    EXPECT_TRUE(vstpresetHasState(preset));
    EXPECT_FALSE(vstpresetHasState(ByteView(preset).first(preset.size() - 1)));  // the list runs past the end
    Bytes negative = preset;
    store(negative, Field<int64_t>{40}, -1);
    EXPECT_FALSE(vstpresetHasState(negative));
}

}  // namespace
}  // namespace trell::VST3Twins
