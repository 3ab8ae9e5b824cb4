/*
 * Checks how plug-in names and IDs are normalised, and how the lists of Audio Units and VST3
 * classes are put together from bundles and from the caches of Live, Reason and Bitwig.
 * InstalledPlugins sets up the bundles and host records for a case, and the queries then read
 * them. Several cases plant conflicting or damaged entries to show which source wins and what is
 * skipped.
 */
#include <future>

#include "base/Text.h"
#include "devices/plugins/AudioUnits.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/HostCaches.h"
#include "devices/plugins/InstalledVST3.h"
#include "devices/plugins/NameKeys.h"
#include "platform/FileSystem.h"
#include "platform/PropertyList.h"
#include "support/Plugins.h"
#include "support/Testing.h"

namespace trell::VST3Twins {
namespace {

TEST(PluginNames, ReduceToKeysAndIdentifiers) {
    EXPECT_EQ(normName("Comp-X 3 é"), "compx3");
    // Company words are dropped only from the end: Ltd Audio keeps its first word, while Co Inc
    // leaves nothing.
    const std::pair<const char*, const char*> makers[] = {
        {"Acme & Co. KG", "acme"}, {"Ltd Audio", "ltdaudio"}, {"Co Inc", ""}};
    for (auto [maker, key] : makers) EXPECT_EQ(normVendor(maker), key);

    EXPECT_EQ(wavesVST3Name(" Waves: Example (m->s)\n"), "Example Mono/Stereo");
    for (const char* name : {"Example", "Example (x)", "Waves: (m)"}) EXPECT_FALSE(wavesVST3Name(name)) << name;
    EXPECT_EQ(shellVersion("/a/WaveShell1-VST3 14.12.vst3"), (ShellVersion{14, 12}));
    EXPECT_FALSE(shellVersion("WaveShell-VST3 9.vst"));

    // The ID is 16 bytes in hex: VST, the four-character code, then the lowercased name, cut at
    // nine bytes (my plugin) or filled up with zeros. An é refuses the name even when it stands
    // after the ninth byte.
    EXPECT_EQ(juceVST2CID("Abcd", "My Plugin X"), "565354416263646D7920706C7567696E");
    EXPECT_EQ(juceVST2CID("Abcd", "Zz"), "565354416263647A7A00000000000000");
    EXPECT_FALSE(juceVST2CID("Abcd", "Long name é"));
    EXPECT_FALSE(juceVST2CID("abc", "Zz"));
    // Digits are read in pairs: 0G is skipped, 1f gives 0x1F, and the last a has no partner.
    EXPECT_EQ(hex("0G1fa"), Bytes{0x1F});
    EXPECT_EQ(PluginCheck::string(PluginCheck::fourCC("abc")), "abc ");
    EXPECT_EQ(PluginCheck::string(0x8E616263), "éabc");
}

TEST(Bundles, AreFoundThreeFoldersDownAndRunNothingOutsideThemselves) {
    InstalledPlugins plugins;
    // Three folders down is still searched, a fourth is not. The ID 123 is too short, so that
    // class is left out, and the lowercase ID comes back in capitals.
    plugins.addVST3("a/b/c/Deep", {{classID('a'), "Deep", "", "Fx"}, {"123", "Short", "", "Fx"}});
    plugins.addBareVST3("a/b/c/d/Too deep");
    plugins.folder().write("VST3/File.vst3", "");
    // Three steps up from the executable folder lead out of the bundle to the File.vst3 beside it,
    // so exe stays empty because of where the path goes.
    plugins.folder().write(
        plugins.addBareVST3("Sly") + "/Contents/Info.plist",
        PropertyList(PropertyList::Dictionary{{"CFBundleExecutable", "../../../File.vst3"}}).serialiseBinary());

    ASSERT_THAT(scan(), SizeIs(2));
    EXPECT_EQ(scan()[0].exe, "");
    EXPECT_FALSE(scan()[0].classes);
    EXPECT_NE(scan()[1].exe, "");
    EXPECT_THAT(*scan()[1].classes, ElementsAre(VST3Class{classID('A'), "Deep", "Factory"}));
}

TEST(AudioUnits, ComeFromTheComponentBundles) {
    InstalledPlugins plugins;
    plugins.addAU({"aumu:Big1:ACME", "Acme: Big: Synth"});
    plugins.addAU({"aumu:Big1:ACME", "Acme: Duplicate"});
    plugins.addAU({"aumu:abc:Solo", "Solo:Synth"});
    plugins.addAU({"aufx:Verb:ACME", "Acme: Verb"});

    // Without a space after the colon, Solo:Synth is not split into maker and name, whereas Acme:
    // Big: Synth is split at its first colon. The three-letter subtype is padded with a space.
    const PluginCheck::AU solo{{"aumu", "abc ", "Solo"}, "Solo:Synth", ""};
    EXPECT_THAT(PluginCheck::installedAll("aumu"),
                ElementsAre(PluginCheck::AU{{"aumu", "Big1", "ACME"}, "Big: Synth", "Acme"}, solo));
    EXPECT_EQ(PluginCheck::auNames({"aumu", "Big1", "ACME"}, "Big").value().name, "Big: Synth");
    EXPECT_FALSE(PluginCheck::auNames({"aumu", "Big1", "ACME"}, "big"));
    const PropertyList state = PropertyList::parse(PluginCheck::freshState(solo)).value();
    // The type's four characters are stored as one big-endian integer: aumu is 0x61756D75 =
    // 1635085685.
    EXPECT_EQ(state["type"].integer(), 1635085685);
    EXPECT_EQ(state["subtype"].integer(), 0x61626320);
}

TEST(InstalledVST3, TrustsLiveThenTheBundlesThenBitwig) {
    InstalledPlugins plugins;
    plugins.tellLive(plugins.addVST3("Both", {{classID('A'), "Scanned", "Z", "Instrument"}}),
                     {{classID('A'), "beta", "acme", "instr"}});
    // Live's record with the trailing 2 overrules the bundle, which declares the same class: B
    // does not count as installed.
    plugins.tellLive(plugins.addVST3("Broken", {{classID('B'), "Broken", "Z", "Instrument"}}),
                     {{classID('B'), "Broken", "Z", "instr"}}, 2);
    plugins.addVST3("Declared",
                    {{classID('C'), "Alpha", "Acme", "Instrument|Synth"}, {classID('D'), "Verb", "Acme", "Fx"}});
    plugins.tellBitwig(plugins.addBareVST3("Acme Synth"), {{classID('e'), "Cached", "Éclair", "Instrument"}});
    plugins.tellBitwig("/gone.vst3", {{classID('F'), "Gone", "Z", "Instrument"}});
    plugins.tellLive("/gone.vst3", {{classID('F'), "Gone", "Z", "instr"}});

    for (const char digit : std::string("aCDE")) EXPECT_TRUE(installed(classID(digit), "", "")) << digit;
    EXPECT_FALSE(installed(classID('B'), "Broken", "Z"));
    EXPECT_FALSE(installed(classID('F'), "Gone", "Z"));
    // A bundle that declares no classes can match by its file name, here maker plus name. Declared
    // lists its classes, so its file name proves nothing.
    EXPECT_TRUE(installed(classID('0'), "Synth", "Acme Ltd"));
    EXPECT_FALSE(installed(classID('0'), "Declared", "Acme"));
    // Live's name and maker replace the bundle's in this list, so A appears as beta, while classOf
    // below answers with the bundle's Scanned. The order ignores case.
    EXPECT_THAT(installedInstruments(),
                ElementsAre(VST3Class{classID('C'), "Alpha", "Acme"}, VST3Class{classID('A'), "beta", "acme"},
                            VST3Class{classID('E'), "Cached", "Éclair"}));
    EXPECT_EQ(classOf(classID('a')).value().name, "Scanned");
    EXPECT_FALSE(classOf(classID('F')));
}

TEST(HostCaches, ChooseTheNewestFileInTheHomeFolder) {
    InstalledPlugins plugins;
    plugins.tellReason("/a.vst3", {classID('A'), "Synth", "Acme"});
    plugins.tellLive("/a.vst3", {});
    plugins.tellBitwig("/a.vst3", {{classID('A')}});
    const Scratch home;
    // The other file is empty and written second, so taking the latest written one would give no
    // records. Nor would plain text order do for Reason and Live, since it puts 9 after 12.
    const auto place = [&](const char* source, const Path& folder, const char* chosen, const char* other) {
        home.write("Library" / folder / chosen, readFile(plugins.folder() / source));
        home.write("Library" / folder / other, "");
    };
    place("reason.dat", "Application Support/Propellerhead Software/Reason/Caches", "__PluginDatabase_v12-arm64.dat",
          "__PluginDatabase_v9-arm64.dat");
    place("live.db", "Application Support/Ableton/Live Database", "Live-plugins-12.db", "Live-plugins-9.db");
    place("bitwig", "Caches/Bitwig", "vst3-metadata-x-arm64", "vst3-metadata-x");
    const ScopedVariable variables[] = {{"HOME", home.path().string()},
                                        {"TRELL_REASON_PLUGINDB", {}},
                                        {"TRELL_LIVE_PLUGINDB", {}},
                                        {"TRELL_BITWIG_CACHE", {}}};

    EXPECT_THAT(reasonDB(), SizeIs(1));
    EXPECT_THAT(liveDB(), SizeIs(1));
    EXPECT_THAT(bitwigCache(), SizeIs(1));
}

TEST(HostCaches, PassOverDamagedRecords) {
    InstalledPlugins plugins;
    // The length field is all ones, far more than the file holds; the valid record for C further
    // on must still be found.
    plugins.folder().write("reason.dat", "PLCHPLCK\xFF\xFF\xFF\xFF");
    plugins.tellReason("/a.component", {classID('A'), "Unit", "Acme"});
    plugins.tellReason("/b.vst3", {classID('b'), "Lower", "Acme"});
    plugins.tellReason("/c.vst3", {classID('C'), "Synth", "Acme"});
    plugins.tellReason("/dd.vst3", {classID('D'), "synth", "Acme Inc"});
    plugins.folder().write("bitwig", std::string_view("\0\0\3\xEC\x08\xFF\xFF\xFF\xFF", 9));
    plugins.tellBitwig("/a.vst3", {{"123", "Short"}});
    plugins.folder().write("live.db", "not a database");

    ASSERT_THAT(reasonDB(), SizeIs(1));
    // C and D both reduce to the key synth|acme, and the first one stays. The component and the
    // class with the lowercase ID are left out.
    EXPECT_EQ(reasonDB().at("synth|acme").cid, classID('C'));
    EXPECT_THAT(bitwigCache(), IsEmpty());
    EXPECT_THAT(liveDB(), IsEmpty());
}

TEST(Inventories, GiveThreadsTheSameCompleteAnswer) {
    constexpr int count = 40;
    InstalledPlugins plugins;
    for (int i = 0; i < count; ++i) {
        // The numbers 1000 to 1039 have four digits, which suits a unit's subtype and also
        // replaces the first four digits of the class ID, so no two entries merge.
        const std::string number = std::to_string(1000 + i);
        plugins.addAU({"aumu:" + number + ":ACME", "Acme: " + number});
        plugins.addVST3(number, {{classID('0').replace(0, 4, number), number, "Acme", "Instrument"}});
    }
    const auto ask = [] { return std::pair(PluginCheck::installedAll("aumu"), installedInstruments()); };
    // std::launch::async ensures a second thread; the default policy may delay the call until
    // get(), when the first answer is already complete.
    auto other = std::async(std::launch::async, ask);
    const auto answer = ask();

    EXPECT_THAT(answer.first, SizeIs(count));
    EXPECT_THAT(answer.second, SizeIs(count));
    EXPECT_EQ(other.get(), answer);
}

}  // namespace
}  // namespace trell::VST3Twins
