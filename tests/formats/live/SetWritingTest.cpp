#include <fmt/format.h>

#include <bit>
#include <random>
#include <thread>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "devices/stock/LiveCatalogue.h"
#include "devices/stock/Schema.h"
#include "files/Gzip.h"
#include "formats/live/format/Values.h"
#include "formats/live/read/AbletonReader.h"
#include "formats/live/write/AbletonWriter.h"
#include "formats/live/write/ClipEnvelopes.h"
#include "formats/live/write/Clips.h"
#include "formats/live/write/DeviceWriter.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/PluginDevices.h"
#include "formats/live/write/TrackWriter.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Unicode.h"
#include "support/Mixes.h"
#include "support/Plugins.h"
#include "support/RichSong.h"
#include "support/Songs.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace AbletonWriter;

// A home without Live, where Live Suite's devices may be used.
struct StandInSuiteHome : StandInHome {
    // As a member it is set after the base has put up its home, and it goes before that home does.
    ScopedVariable suite{"TRELL_LIVE_SUITE", "1"};
};

LoadedFile written(const Path& set) {
    auto loaded = XmlDocument::parse(Gzip::decompress(readFile(set), int64_t{1} << 30));
    const XmlElement root = loaded.root();
    // The root is taken before the document is moved into the result, so the element has to stay
    // good when its document moves. The two travel together because the elements are read long
    // after this function has returned.
    return {std::move(loaded), root};
}

// Every target id once, and all below the set's counter.
void expectIdsSound(const XmlElement& root) {
    // One pool of numbers serves all three kinds of target, so an AutomationTarget and a Pointee
    // with the same id count as a clash. A target without an Id reads as -1, and a second such
    // target would then be reported as a repeat.
    std::set<int64_t> seen;
    int64_t highest = -1;
    for (const XmlElement& element : root.iterAll()) {
        const std::string_view name = element.name();
        if (name != "AutomationTarget" && name != "ModulationTarget" && name != "Pointee") continue;
        const int64_t id = std::stoll(std::string(element.attr("Id").value_or("-1")));
        EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice";
        highest = std::max(highest, id);
    }
    // NextPointeeId is taken as present: a set without it would end the test here. The comparison
    // is strict, because the counter is the next id to be given out: with a highest id of 41 the
    // counter must be 42 or more.
    EXPECT_LT(highest, std::stoll(std::string(*root.value("LiveSet/NextPointeeId"))));
}

// Every parameter's value lies within its controller range, which Live reads as the parameter's range. Gives how many
// were looked at.
int expectValuesInTheirRanges(const XmlElement& root, const std::string& file) {
    int seen = 0;
    for (const XmlElement& element : root.iterAll()) {
        const XmlElement range = element.child("MidiControllerRange");
        const auto manual = element.value("Manual");
        // Elements with just one of the two, and below those whose value or ends are not numbers,
        // are passed over and not counted. A caller that wants to know that something was checked
        // has to look at the returned count.
        if (!range || !manual) continue;
        const auto value = parseDouble(*manual);
        const auto low = parseDouble(range.value("Min").value_or(""));
        const auto high = parseDouble(range.value("Max").value_or(""));
        if (!value || !low || !high) continue;
        // The slack grows with the range: a parameter from 20 to 20000 may stray by 0.02, one from
        // 0 to 1 by 0.000001. The 1.0 keeps the slack above zero for ranges that lie close to
        // zero.
        const double slack = 1e-6 * std::max({std::abs(*low), std::abs(*high), 1.0});
        // The ends are sorted first, so a range whose Min is greater than its Max, as a reversed
        // controller has, is still read as the span between the two.
        EXPECT_TRUE(*value >= std::min(*low, *high) - slack && *value <= std::max(*low, *high) + slack)
            << file << ": " << element.name() << " " << *value << " outside " << *low << " to " << *high;
        ++seen;
    }
    return seen;
}

// Makes a plug-in of one of Live's own devices from its class name. The class must be a key of
// StockFX::liveKind, since the looked-up kind is used without a check, and the id is the Live
// prefix followed by that class.
PluginPtr stockPlugin(std::string_view deviceClass) {
    const std::string kind(*lookUp(StockFX::liveKind, deviceClass));
    auto plugin = std::make_shared<Plugin>(std::string(deviceClass));
    plugin->pluginID = std::string(StockFX::livePrefix) + std::string(deviceClass);
    plugin->sourceApp = "Ableton Live 12";
    plugin->stock = StockFX::newStock(kind, plugin->pluginID, {});
    // The role comes from the lists of kinds: instruments are asked first, then note effects, and
    // whatever is in neither list counts as an audio effect. A new kind of instrument that is
    // missing from instrumentKinds would therefore end up as an audio effect.
    plugin->role = contains(StockFX::instrumentKinds, kind) ? PluginRole::instrument
                   : contains(StockFX::noteFXKinds, kind)   ? PluginRole::noteFX
                                                            : PluginRole::audioFX;
    return plugin;
}

// Settings printed where they stand among elements are the text of the same settings made as elements.
TEST(LiveSetWriting, PrintsSettingsAsTheSetPrintsElements) {
    // The expected text comes from building the same Clip out of real elements, so the test holds
    // no copy of the format: if serialise changes its spacing, PrintedChildren has to follow it.
    const XmlDocument asElements("Clip");
    const XmlElement clip = asElements.root();
    add(clip, "LomId", 0);
    const XmlElement loop = add(clip, "Loop");
    add(loop, "LoopStart", 0.25);
    // Nothing but an Id on KeyTrack and a Time on each Note: elements without a Value, the other
    // shape that the printer has to match beside the plain name and value.
    const XmlElement key = add(loop, "KeyTrack", std::nullopt, {{"Id", "3"}});
    add(key, "Note", std::nullopt, {{"Time", "0"}});
    add(key, "Note", std::nullopt, {{"Time", "1"}});
    add(key, "Empty");
    add(clip, "Name", "x").setAttr("Extra", "y");
    add(clip, "On", true);

    const XmlDocument asPrinted("Clip");
    PrintedChildren printed(asPrinted.root());
    printed.value("LomId", 0);
    printed.open("Loop");
    printed.value("LoopStart", 0.25);
    printed.open("KeyTrack", R"(Id="3")");
    // Ready-made lines go in as one text with a line break between them and none at the end, and
    // they must come out as the two Note elements added one by one above.
    printed.lines("<Note Time=\"0\" />\n<Note Time=\"1\" />");
    printed.empty("Empty");
    // The first close ends KeyTrack and the second ends Loop. They have to balance the two opens,
    // or Name and On would land inside Loop and the texts would differ.
    printed.close();
    printed.close();
    // A real element between printed values: it can still be given an attribute afterwards, and it
    // must keep its place after Loop and before On. The flush that follows comes before the
    // comparison, as the value of On is printed last.
    printed.add("Name", "x").setAttr("Extra", "y");
    printed.value("On", true);
    printed.flush();

    EXPECT_EQ(asPrinted.serialise(), asElements.serialise());
}

TEST(LiveSetWriting, WritesNumbersAndCodesAsLiveDoes) {
    // Numbers are written with at most twelve decimals, no exponent and no trailing zeros. So
    // 1e-13 becomes 0, -3.0000000000001 becomes -3 as it is within 1e-12 of a whole number, and
    // 0.0000001 is written out in full. Infinity gives 0, and a negative zero loses its sign.
    const std::pair<double, const char*> numbers[] = {
        {120, "120"},
        {0.75, "0.75"},
        {1e-13, "0"},
        {-0.5, "-0.5"},
        {1e15, "1000000000000000"},
        {INFINITY, "0"},
        {0.1234567890123, "0.123456789012"},
        {-3.0000000000001, "-3"},
        {-0.0, "0"},
        {0.0000001, "0.0000001"},
        {-1.5e-12, "-0.000000000002"},
        {123456.5, "123456.5"},
    };
    for (auto [value, text] : numbers) EXPECT_EQ(num(value), text) << value;
    // The text has 301 digits, too long for the table above, so fmt supplies it. It shows that
    // very large numbers are also written out whole, with no exponent.
    EXPECT_EQ(num(-1e300), fmt::format("{:.0f}", -1e300));
    // Short texts are found by a quicker road than rounding to twelve decimals: both give the same, on each side of
    // the magnitude where the quicker road ends and for the fractions a set holds most (beats, gains, cents).
    std::mt19937_64 draw(7);
    for (int i = 0; i < 200000; ++i) {
        // Powers of two from 2^-16 to 2^13, as the drawn exponent 0 to 29 is lowered by 16.
        // Multiplied by a fraction between 0 and 1 in steps of a millionth, they give values from
        // tiny to some thousands.
        const double magnitude = std::ldexp(1.0, static_cast<int>(draw() % 30) - 16);
        const double fraction = static_cast<double>(draw() % 1000001) / 1e6;
        // A whole number below 2^20 divided by a power of two up to 2^23, which a double holds
        // exactly. Such values can have more than twelve decimals and so bring cases that lie
        // right on a rounding edge.
        const double dyadic = std::ldexp(static_cast<double>(draw() % 1048576), -static_cast<int>(draw() % 24));
        // Two of the values aim at edges: 4096 less at most a billionth sits just under a whole
        // number, and the shift by two clears the sign and the top bit of the exponent, which
        // leaves any bit pattern as a finite number from 0 to below 2, many of them extremely
        // small.
        for (const double value : {magnitude * fraction, -magnitude * fraction, dyadic, fraction * 100,
                                   4096 - fraction * 1e-9, std::bit_cast<double>(draw() >> 2)}) {
            // The slow road that num is held to: twelve decimals, then the trailing zeros taken
            // off. The decimal point ends that loop, so 100.000000000000 shrinks to 100 and not to
            // 1.
            std::string text = fmt::format("{:.12f}", value);
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
            // Values within 1e-12 of a whole number are written as that number. A value such as
            // -1e-13 rounds to negative zero, which prints as -0, hence the last correction below.
            const double whole = std::nearbyint(value);
            if (std::abs(value - whole) < 1e-12 && std::abs(whole) < 1e15) text = fmt::format("{:.0f}", whole);
            if (text == "-0") text = "0";
            // ASSERT and not EXPECT, as one broken rule could otherwise report over a million
            // failures (200000 rounds of six values). Seventeen digits are enough to find the
            // exact double again.
            ASSERT_EQ(num(value), text) << fmt::format("{:.17g}", value);
        }
    }

    // The expected codes follow 99 times the power of two of the denominator, plus the numerator
    // less one: 6/8 gives 99 * 3 + 5 = 302 and 15/16 gives 99 * 4 + 14 = 410. Numerators are held
    // within 1 to 99, so 0/4 gives 198 and 150/4 gives 198 + 98 = 296. A denominator of 0 counts
    // as 1.
    const std::tuple<int, int, int> meters[] = {{4, 4, 201},   {3, 4, 200}, {6, 8, 302},   {7, 8, 303}, {2, 2, 100},
                                                {15, 16, 410}, {0, 4, 198}, {150, 4, 296}, {4, 0, 3},   {4, 1, 3}};
    for (auto [numerator, denominator, code] : meters)
        EXPECT_EQ(LiveFormat::meterCode({numerator, denominator}), code) << numerator << "/" << denominator;

    // The four characters are read as one number with the first character highest: aumu is
    // 0x61756D75. Shorter codes are filled up with spaces (0x20) at the end, as the two-letter
    // case shows.
    EXPECT_EQ(fourCCInt("aumu"), 1635085685);
    EXPECT_EQ(fourCCInt(""), 538976288);
    EXPECT_EQ(fourCCInt("ab"), 0x61622020);
    // Ids are unsigned 32-bit numbers. Spaces around them are ignored, and -1 is taken as its
    // unsigned twin 4294967295, but 4294967296 no longer fits and gives none, as does text with
    // anything left over after the digits.
    const std::pair<const char*, std::optional<int64_t>> ids[] = {
        {" 42 ", 42}, {"-1", 4294967295}, {"4294967296", std::nullopt}, {"4x", std::nullopt}, {"", std::nullopt}};
    for (auto [text, id] : ids) EXPECT_EQ(auParamID(text), id) << text;
    // The version is split into numbers so that versions compare number by number: 12.10 then
    // comes after 12.2, which it would not as text.
    EXPECT_EQ(schemaKey("12.1_345"), (std::vector<int64_t>{12, 1, 345}));

    const Scratch folder;
    EXPECT_EQ(liveCRC(folder.write("abc", "abc")), 51931);
    EXPECT_EQ(liveCRC(folder.write("digits", "123456789")), 0xFEE8);
    // A file that is not there gives 0 and no error.
    EXPECT_EQ(liveCRC(folder / "missing"), 0);
}

TEST(LiveSetWriting, ATrackWrittenInAnothersPlacePlaysThroughItsMix) {
    // Both ways of being heard are run, since a copy that took the volume and pan but lost the
    // sends-only state would pass the first round and fail the second.
    for (const Heard heard : {Heard::throughItsOutput, Heard::throughItsSendsAlone}) {
        Project song;
        const TrackPtr drums = addTrack(song, "Drums");
        Channel& source = giveEveryMixField(song, *drums, heard);
        addPlugin(source, "Kit", PluginRole::instrument);
        addPlugin(source, "Chorus");
        source.automation = {makeLane(AutoKind::volume, {{0, 0.5}})};
        // The filter says which plug-ins come along: Kit is an instrument and stays behind, while
        // Chorus goes into the copy. The mix and the automation are not subject to it.
        const ChannelPtr copy = AbletonWriter::channelLike(
            source, [](const PluginPtr& plugin) { return plugin->role != PluginRole::instrument; });
        expectMixLike(*copy, mixOf(source), "a Live track written in another's place");
        ASSERT_THAT(copy->plugins, SizeIs(1));
        EXPECT_EQ(copy->plugins[0]->name, "Chorus");
        // The lanes are compared as pointers, so the copy has to hold the very lanes of the source
        // and not equal ones made anew.
        EXPECT_EQ(copy->automation, source.automation);
    }
}

TEST(LiveSetWriting, KeepsOneNotePerKeyAndClipsApart) {
    const std::vector<Note> notes = {{.time = 0, .duration = 1, .key = 60},
                                     {.time = 0, .duration = 2, .key = 60},
                                     {.time = 4, .duration = 2, .key = 60},
                                     {.time = 5.5, .duration = 1, .key = 60},
                                     {.time = 8, .duration = 1, .key = 62}};
    // Two notes are touched: of the two that start at 0 on key 60 one goes, and the one at 4 with
    // a length of 2 runs into the note at 5.5. The first of these is the single stacked note. The
    // note on key 62 meets nothing.
    EXPECT_EQ(overlapCut(notes), 2);
    EXPECT_EQ(stackedNotes(notes), 1);
    const auto [kept, cut] = keyNotes({notes.begin(), notes.begin() + 4});
    ASSERT_EQ(kept.size(), 3U);
    // Of the notes that start together the longer one stays, with its length of 2. The note at 4
    // is then shortened to 5.5 - 4 = 1.5. The cut count of 2 covers both the dropped and the
    // shortened note.
    EXPECT_EQ(kept[0].duration, 2);
    EXPECT_EQ(kept[1].duration, 1.5);
    EXPECT_EQ(cut, 2);

    // Start and length of each clip. The first is cut from 8 beats to 4 where the next begins; of
    // the two that start at 4 the later one in the list wins, which is why the second result has a
    // length of 2; the clip at 10 is left alone.
    const std::vector<std::pair<double, double>> clips = {{0, 8}, {4, 4}, {4, 2}, {10, 1}};
    const auto laid = trimmed(
        clips, [](auto c) { return c.first; }, [](auto c) { return c.second; }, [](auto) { return 0; });
    ASSERT_EQ(laid.size(), 3U);
    EXPECT_EQ(laid[0].length, 4);
    EXPECT_EQ(laid[1].item.second, 2);

    // Of two markers with the same first value the earlier one stays.
    EXPECT_EQ(cleanMarkers({{0, 0}, {0, 1}, {4, 2}}), (std::vector<WarpMarker>{{0, 0}, {4, 2}}));
    // A line that starts below zero in its second value is cut where it crosses zero: from -1 at 0
    // to 1 at 4 that is halfway, at 2. Where the crossing falls on a marker that is there already,
    // as at 4 in the next case, it is not doubled.
    EXPECT_EQ(cleanMarkers({{0, -1}, {4, 1}}), (std::vector<WarpMarker>{{2, 0}, {4, 1}}));
    EXPECT_EQ(cleanMarkers({{0, -1}, {4, 0}}), (std::vector<WarpMarker>{{4, 0}}));
}

// The part of a track lane that a clip from `start` of `length` beats holds, if any.
AutomationPtr sliceLane(const Automation& lane, double start, double length) {
    // One span goes in, so the first entry of the result belongs to it. That entry is the list of
    // lanes for the clip, and it is empty where the lane has nothing to say there.
    const auto slices = trackMidiSlices({lane.copy()}, {{start, length}});
    return slices.front().empty() ? nullptr : slices.front().front();
}

TEST(LiveSetWriting, CutsTrackLanesIntoClipSlices) {
    const AutoTarget cc{.kind = AutoKind::midiCC, .controller = 7};
    // The ramp climbs 10 for each beat, from 10 at beat 2 to 90 at beat 10. A clip from 4 to 8
    // therefore starts at 10 + 2 * 10 = 30 and ends at 70, with times counted from the start of
    // the clip, although the lane has no point at either place.
    const Automation ramp(cc, {{.time = 2, .value = 10}, {.time = 10, .value = 90}});
    const AutomationPtr part = sliceLane(ramp, 4, 4);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->points, (std::vector<AutoPoint>{{.time = 0, .value = 30}, {.time = 4, .value = 70}}));
    EXPECT_EQ(part->defaultValue, 30);

    // A lane whose first point comes after the clip has no value to give it, unless it has a
    // default: then the clip gets one point that holds.
    const Automation late(cc, {{.time = 20, .value = 5}});
    EXPECT_FALSE(sliceLane(late, 0, 4));
    const Automation lateWithDefault(cc, {{.time = 20, .value = 5}}, 64);
    const AutomationPtr held = sliceLane(lateWithDefault, 0, 4);
    ASSERT_EQ(held->points.size(), 1U);
    EXPECT_TRUE(held->points[0].hold);

    // The clips leave a gap from beat 4 to 8. The point at 6 lies in that gap: it counts as lost
    // when it brings a new value (20 after 10) and does not when it repeats the one before (10
    // after 10).
    const std::vector<ClipSpan> clips = {{0, 4}, {8, 4}};
    const Automation gapChange(cc, {{.time = 1, .value = 10}, {.time = 6, .value = 20}, {.time = 9, .value = 20}});
    const Automation gapRepeat(cc, {{.time = 1, .value = 10}, {.time = 6, .value = 10}, {.time = 9, .value = 20}});
    EXPECT_TRUE(laneOutside(gapChange, clips));
    EXPECT_FALSE(laneOutside(gapRepeat, clips));
    // Controller 7 has slot 9, two further on. MIDI controllers end at 127, so 128 has no slot.
    EXPECT_EQ(controllerSlot(Automation(cc, {})), 9);
    EXPECT_FALSE(controllerSlot(Automation({.kind = AutoKind::midiCC, .controller = 128}, {})));
}

TEST(LiveSetWriting, WritesASongThatReadsBack) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    // The 90 at beat 32 repeats the one at 16, and the 4/4 at beat 8 the one at 0. Such repeats
    // are not written, which makes three tempo points out of four and two meter points out of
    // three.
    song.tempo = {{0, 120}, {16, 90}, {32, 90}, {64, 140}};
    song.meter = {{0, 4, 4}, {8, 4, 4}, {16, 3, 4}};
    song.markers = {{4.0000001, "Verse"}, {4.0000004, "Twice"}, {-2, "Early"}};
    const TrackPtr reverb = addTrack(song, "Reverb", TrackKind::returnTrack);
    const TrackPtr group = addTrack(song, "Band", TrackKind::group);
    auto keys = std::make_shared<Track>("Keys", TrackKind::instrument);
    group->children.push_back(keys);
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 60}, {.time = 1, .duration = 1, .key = 64}});
    keys->channel->sends.push_back({reverb, 0.5, SendMode::pre});
    // A gain of 2 is 20 * log10(2) = 6.02 dB, just above the +6 dB where Live's fader ends. It
    // prints as +6.0, so the warning seems to name the same number twice.
    keys->channel->volume = 2;
    keys->channel->automation.push_back(makeLane(AutoKind::pan, {{.time = 0, .value = -1}, {.time = 4, .value = 1}}));
    AutoTarget cc{.kind = AutoKind::midiCC, .controller = 7};
    // The lane reaches beyond the only clip of Keys, which ends at beat 4. The part from 2 to 4
    // goes into the clip and reads back as a lane of that clip, not of the track.
    keys->channel->automation.push_back(
        std::make_shared<Automation>(cc, std::vector<AutoPoint>{{.time = 2, .value = 10}, {.time = 10, .value = 90}}));
    // The main track has no clips to hold its controller lanes.
    song.master->automation.push_back(
        std::make_shared<Automation>(cc, std::vector<AutoPoint>{{.time = 0, .value = 64}}));
    const TrackPtr drums = addTrack(song, "Loop", TrackKind::audio);
    auto clip = std::make_shared<AudioClip>(8, 4, writeSineWav(folder / "media/Loop.wav", 1.0));
    clip->name = "Loop";
    drums->audioClips.push_back(clip);
    // The same clip object stands both in the arrangement and in launcher slot 3.
    drums->slots.emplace(3, clip);
    // A copy of the loop elsewhere is placed once, as the loop.
    createFolders(folder / "media/copy");
    copyToNewFile(clip->file, folder / "media/copy/Again.wav");
    drums->audioClips.push_back(std::make_shared<AudioClip>(12, 4, folder / "media/copy/Again.wav"));

    const Path out = folder / "out/Song.als";
    const Counts counts = write(song, out);
    EXPECT_EQ(counts.at("tracks"), 4);
    // The counts are of what was written, not of what the song holds. The four tracks include the
    // return and the group, while the copied sound adds nothing to audio_files, since its bytes
    // equal those of the first.
    EXPECT_EQ(counts.at("tempo_points"), 3);
    EXPECT_EQ(counts.at("meter_points"), 2);
    EXPECT_EQ(counts.at("locators"), 2);
    EXPECT_EQ(counts.at("audio_files"), 1);
    EXPECT_EQ(counts.at("slot_clips"), 1);
    EXPECT_EQ(std::ranges::count_if(song.warnings, [](auto& w) { return w.find("stand-in") != w.npos; }), 1);
    EXPECT_TRUE(contains(song.warnings, std::string("Keys: volume +6.0 dB clamped to Live's +6 dB")));
    EXPECT_TRUE(std::ranges::any_of(song.warnings, [](const std::string& w) {
        return w.starts_with("1 track-level MIDI controller lane not written");
    }));
    EXPECT_TRUE(isRegularFile(folder / "out/Samples/Imported/Loop.wav"));
    EXPECT_THAT(listFolder(folder / "out/Samples/Imported"), SizeIs(1));

    const LoadedFile set = written(out);
    expectIdsSound(set.root);
    const XmlElement ls = set.root.child("LiveSet");
    // Slot 3 asks for four scenes, yet the set is filled up to eight.
    EXPECT_EQ(ls.child("Scenes").kids().size(), 8U);
    EXPECT_EQ(ls.child("SendsPre").kids().front().attr("Value"), "true");
    const auto tempo =
        ls.child("MainTrack/AutomationEnvelopes/Envelopes").kids().front().all("Automation/Events/FloatEvent");
    EXPECT_EQ(tempo.size(), 5U);

    const Project back = AbletonReader::read(out);
    ASSERT_GE(back.tracks.size(), 3U);
    // Reverb was added to the song first, but a set holds its returns after its other tracks, so
    // Band is the first to read back, with Keys still inside it.
    EXPECT_EQ(back.tracks[0]->name, "Band");
    ASSERT_EQ(back.tracks[0]->children.size(), 1U);
    const Track& backKeys = *back.tracks[0]->children[0];
    EXPECT_EQ(backKeys.name, "Keys");
    EXPECT_EQ(backKeys.midiClips.at(0)->notes.size(), 2U);
    EXPECT_EQ(backKeys.midiClips.at(0)->automation.size(), 1U);
    ASSERT_EQ(backKeys.channel->sends.size(), 1U);
    EXPECT_NEAR(backKeys.channel->sends[0].gain, 0.5, 1e-9);
    EXPECT_EQ(back.meter.size(), 2U);
    EXPECT_EQ(back.markers.size(), 2U);

    // The first write has left its file there, and a second one to the same path stops before it
    // can replace it.
    EXPECT_TRUE(errorOf([&] { write(song, out); }).starts_with("Refusing to overwrite existing file"));
}

// Sets written at once into one folder each place their samples under a name of their own; a sample is named as
// what it holds; and a Samples link is written through only where it leads somewhere that may be written.
TEST(LiveSetWriting, PlacesSamplesUnderFreeNamesAsWhatTheyHold) {
    const StandInSuiteHome home;
    const Scratch folder;
    const Path take = writeSineWav(folder / "media/Take.wav", 0.05);
    std::filesystem::copy_file(take, folder / "media/Take.aif");  // a WAV file that only its name calls AIFF
    const auto songOf = [&](const Path& sample) {
        Project song;
        addTrack(song, "Take", TrackKind::audio)->audioClips.push_back(std::make_shared<AudioClip>(0, 1, sample));
        return song;
    };

    std::vector<std::thread> runs;
    // Sized before any thread starts, so that no thread can make it grow while another writes.
    // Each thread sets just its own element and makes its own song, so the folder on disk is all
    // that they share.
    std::vector<std::string> failures(6);
    for (size_t run = 0; run < failures.size(); ++run) {
        // The run number is captured by value, because the loop goes on counting while the thread
        // works. The failures are gathered as texts and looked at once all threads have been
        // joined.
        runs.emplace_back([&, run] {
            Project song = songOf(take);
            failures[run] = errorOf([&] { write(song, folder / fmt::format("out/Set {}.als", run)); });
        });
    }
    for (std::thread& run : runs) run.join();
    EXPECT_THAT(failures, testing::Each(std::string("no error")));
    // All six sets want to place a Take.wav. Six files mean that none took or replaced the file of
    // another, which a test for a free name followed by a separate copy could not promise.
    EXPECT_THAT(listFolder(folder / "out/Samples/Imported"), SizeIs(6));

    Project misnamed = songOf(folder / "media/Take.aif");
    write(misnamed, folder / "named/Set.als");
    EXPECT_THAT(listFolder(folder / "named/Samples/Imported"), ElementsAre(folder / "named/Samples/Imported/Take.wav"));

    createFolders(folder / "dangling");
    // The target of the link is never created. The error has to name the link, as the missing
    // folder behind it is not what the user sees beside the set.
    std::filesystem::create_directory_symlink(folder / "gone", folder / "dangling/Samples");
    Project dangling = songOf(take);
    EXPECT_EQ(
        errorOf([&] { write(dangling, folder / "dangling/Set.als"); }),
        "cannot write the samples: " + (folder / "dangling/Samples").string() + " is a link to something missing");
    createFolders(folder / "Song.logicx/Media");
    createFolders(folder / "packaged");
    // The set itself lies outside the Logic project, and only its Samples folder leads into it.
    // The check must therefore follow the link, and the project's Media folder must still be empty
    // after the refusal.
    std::filesystem::create_directory_symlink(folder / "Song.logicx/Media", folder / "packaged/Samples");
    Project packaged = songOf(take);
    EXPECT_THAT(errorOf([&] { write(packaged, folder / "packaged/Set.als"); }),
                StartsWith("Refusing to write inside a Logic project: "));
    EXPECT_THAT(listFolder(folder / "Song.logicx/Media"), IsEmpty());
}

// A scene launched sets the tempo and time signature it has; a tempo beyond Live's is held at its end, and said.
TEST(LiveSetWriting, KeepsScenesTempiAndSaysWhatTempoItHolds) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    // Three tempos lie outside the range of 20 to 999: both of the song's and the 1000 of the
    // scene Slow. They are told in one warning, sorted by value, which is why 5 comes before 1000
    // and 1200 although the song has 1200 first.
    song.tempo = {{0, 1200}, {8, 5}};
    song.scenes = {{"Intro"}, {"Fast", 130, std::pair(6, 8)}, {"Slow", 1000}};
    addTrack(song, "Keys")->slots = {{1, std::make_shared<MidiClip>(0, 4)}};
    write(song, folder / "Scenes.als");
    EXPECT_THAT(song.warnings, Contains("3 tempos outside Live's 20 to 999 bpm held at the nearest: 5 to 20, 1000 to "
                                        "999, 1200 to 999"));

    const Project back = AbletonReader::read(folder / "Scenes.als");
    ASSERT_THAT(back.scenes, SizeIs(8));
    // A scene without a tempo or meter must read back without one. A default filled in here would
    // make launching Intro change the tempo of the song.
    EXPECT_EQ(back.scenes[0].bpm, std::nullopt);
    EXPECT_EQ(back.scenes[0].meter, std::nullopt);
    EXPECT_EQ(back.scenes[1].bpm, 130);
    EXPECT_EQ(back.scenes[1].meter, std::pair(6, 8));
    EXPECT_EQ(back.scenes[2].bpm, 999);
    EXPECT_THAT(back.tempo, ElementsAre(TempoPoint{0, 999}, TempoPoint{8, 20}));
}

TEST(LiveSetWriting, WritesEveryKindOfDeviceFromTheStandIn) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    for (const auto& [deviceClass, kind] : StockFX::liveKind) {
        const TrackPtr track = addTrack(song, std::string(deviceClass));
        track->channel->plugins.push_back(stockPlugin(deviceClass));
    }
    const TrackPtr eqTrack = addTrack(song, "EQ", TrackKind::audio);
    auto eq = std::make_shared<Plugin>("EQ Eight");
    // Given as bands and not as a stock device, so it is counted under eqs and not under
    // stock_devices.
    eq->eq = Eq{.bands = {{.type = EqBandType::bell, .freq = 400, .gain = 3}}};
    eqTrack->channel->plugins.push_back(eq);

    const Path sound = writeSineWav(folder / "media/Tone.wav", 0.2);
    const TrackPtr sampled = addTrack(song, "Sampled");
    addMidiClip(*sampled, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    auto sampler = std::make_shared<Plugin>("Tone");
    sampler->role = PluginRole::instrument;
    sampler->sampler = std::make_shared<Sampler>(sound);
    sampler->sampler->velVolume = 0.5;
    sampler->enabled = false;
    sampled->channel->plugins.push_back(sampler);

    const TrackPtr kit = addTrack(song, "Kit", TrackKind::group);
    addMidiClip(*kit, 0, 4, {{.time = 0, .duration = 1, .key = 36}, {.time = 1, .duration = 1, .key = 38}});
    auto arp = stockPlugin("MidiArpeggiator");
    kit->channel->plugins.push_back(arp);
    // Two children with a drum pad each make the group a drum machine: it is written as one track
    // with a Drum Rack, and its clip stays whole on that track.
    for (const auto& [name, note] : {std::pair("Kick", 36), std::pair("Snare", 38)}) {
        auto pad = std::make_shared<Track>(name, TrackKind::instrument);
        pad->drumPad = DrumPad{.note = note};
        auto padSampler = std::make_shared<Plugin>(name);
        padSampler->role = PluginRole::instrument;
        padSampler->sampler = std::make_shared<Sampler>(sound);
        pad->channel->plugins.push_back(padSampler);
        kit->children.push_back(pad);
    }

    const Path out = folder / "Devices.als";
    const Counts counts = write(song, out);
    for (const std::string& warning : song.warnings)
        EXPECT_EQ(warning.find("not written"), std::string::npos) << warning;
    // One more than the table, for the arpeggiator on Kit. The three samplers are Tone and the two
    // pads.
    EXPECT_EQ(counts.at("stock_devices"), std::ssize(StockFX::liveKind) + 1);
    EXPECT_EQ(counts.at("eqs"), 1);
    EXPECT_EQ(counts.at("samplers"), 3);
    EXPECT_EQ(counts.at("drum_racks"), 1);

    const LoadedFile set = written(out);
    expectIdsSound(set.root);
    expectValuesInTheirRanges(set.root, "Devices.als");
    // Both stay empty unless the loop finds a track of that name, and the checks below then fail
    // on missing devices.
    XmlElement kitTrack, sampledTrack;
    for (const XmlElement& track : set.root.child("LiveSet/Tracks").kids()) {
        if (track.value("Name/EffectiveName") == "Kit") kitTrack = track;
        if (track.value("Name/EffectiveName") == "Sampled") sampledTrack = track;
    }
    // The Drum Rack plays after the MIDI effects; a switched-off sampler stays off.
    const auto kitDevices = kitTrack.child("DeviceChain/DeviceChain/Devices").kids();
    ASSERT_EQ(kitDevices.size(), 2U);
    EXPECT_EQ(kitDevices[0].name(), "MidiArpeggiator");
    EXPECT_EQ(kitDevices[1].name(), "DrumGroupDevice");
    // The set counts drum notes downwards from 128: the kick on note 36 is stored as 128 - 36 =
    // 92.
    EXPECT_EQ(kitDevices[1].value("Branches/DrumBranch/BranchInfo/ReceivingNote"), "92");
    const XmlElement simpler = sampledTrack.child("DeviceChain/DeviceChain/Devices/OriginalSimpler");
    EXPECT_EQ(simpler.value("On/Manual"), "false");
    EXPECT_EQ(simpler.value("VolumeAndPan/VolumeVelScale/Manual"), "0.5");
    EXPECT_EQ(simpler.value("VolumeAndPan/Volume/Manual"), "-11.4");

    const Project back = AbletonReader::read(out);
    int stocks = 0;
    for (const TrackPtr& track : back.allTracks()) {
        for (const PluginPtr& plugin : track->channel->plugins) stocks += plugin->stock.has_value();
    }
    // At least, because other devices of the song may read back as stock devices too.
    EXPECT_GE(stocks, std::ssize(StockFX::liveKind));
}

// A set does not say what rate it plays at, so Redux is written and read against one rate, whatever the song's.
TEST(LiveSetWriting, KeepsABitcrushersSettingsWhateverTheSongsRate) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    // A rate given on purpose: if it took part in the conversion on one side alone, the
    // downsampling of 13 would come back as another number.
    song.sampleRate = 44100;
    const std::pair<double, double> settings[] = {{1, 8}, {13, 24}};  // downsampling, bits
    for (const auto& [downsample, bits] : settings) {
        auto crusher = std::make_shared<Plugin>("Bitcrusher");
        crusher->pluginID = "logic.Bitcrusher";
        crusher->stock =
            StockFX::newStock("bitcrusher", crusher->pluginID, {{"downsample", downsample}, {"bits", bits}});
        addTrack(song, fmt::format("x{}", downsample))->channel->plugins.push_back(crusher);
    }
    write(song, folder / "Crushed.als");
    EXPECT_THAT(song.warnings, Contains(HasSubstr("bit depth above 16 as 16 (Redux's deepest)")));
    const Project back = AbletonReader::read(folder / "Crushed.als");
    ASSERT_THAT(back.tracks, SizeIs(2));
    for (size_t i = 0; i < 2; ++i) {
        const Stock& read = back.tracks[i]->channel->plugins.at(0)->stock.value();
        EXPECT_NEAR(read.params.at("downsample"), settings[i].first, 1e-6);
        // The 24 bits of the second track come back as 16, as the warning above says, while the 8
        // bits of the first come back as they were.
        EXPECT_EQ(read.params.at("bits"), std::min(settings[i].second, 16.0));
    }
}

TEST(LiveSetWriting, StandInHoldsEveryValueWithinItsRange) {
    // The folder that stands for App-Resources.
    const Path standIn = standInTemplate().parent_path().parent_path().parent_path();
    // The sum makes sure that the test has looked at something: with a wrong folder or renamed
    // elements there would be no values to check and no failure either.
    int seen = 0;
    for (const Path& file : filesBelow(standIn)) {
        const LoadedFile loaded = written(file);
        seen += expectValuesInTheirRanges(loaded.root, file.filename().string());
    }
    EXPECT_GT(seen, 300);
}

// Lists that Live 12 fills in every set of its own, and the sequencers of audio, come whole into a written set.
TEST(LiveSetWriting, HoldsTheListsAndSequencersOfLiveTwelvesOwnSets) {
    const StandInHome home;
    const Scratch folder;
    Project song;
    addTrack(song, "Keys");
    addTrack(song, "Voice", TrackKind::audio);
    write(song, folder / "Lists.als");
    const LoadedFile set = written(folder / "Lists.als");
    const XmlElement live = set.root.child("LiveSet");
    // Each path is paired with the number of children it must have. A list that came over empty or
    // in part is then told by its path.
    const std::pair<const char*, size_t> lists[] = {
        {"NoteAlgorithms/ArpeggiateAlgorithm/NamedKeyMidiRemoteables", 5},
        {"NoteAlgorithms/RhythmAlgorithm/NamedKeyMidiRemoteables", 14},
        {"NoteAlgorithms/PitchFilterAlgorithm/PitchClasses", 12},
        {"NoteAlgorithms/TimeWarpAlgorithm/Breakpoints", 3},
        {"NoteAlgorithms/StacksAlgorithm/Sequence", 1},
        {"NoteAlgorithms/ShapeAlgorithm/ShapeLevels", 21},
        {"ExpressionLanes", 5},
        {"MainTrack/DeviceChain/FreezeSequencer", 1},
        {"PreHearTrack/DeviceChain/AutomationLanes/AutomationLanes", 1},
    };
    for (auto [path, count] : lists) EXPECT_EQ(live.child(path).kids().size(), count) << path;
    EXPECT_TRUE(live.child("MainTrack/DeviceChain/FreezeSequencer/AudioSequencer/Sample"));
    EXPECT_EQ(live.value("MainTrack/DeviceChain/Mixer/TempoAutomationViewTop"), "200");
    int sequencers = 0;
    for (const XmlElement element : set.root.iterAll()) {
        if (element.name() == "AutomationLanes" && element.parent().name() == "AutomationLanes") {
            EXPECT_TRUE(element.child("AutomationLane")) << element.parent().parent().parent().name();
        }
        // A sequencer is known by what it holds and not by its name, so the freezing sequencers
        // are found along with the main ones.
        if (!element.child("Sample/ArrangerAutomation")) continue;
        ++sequencers;
        for (const char* name :
             {"TransientEnvelopeModulationTarget", "ComplexProFormantsModulationTarget",
              "ComplexProEnvelopeModulationTarget", "PitchViewScrollPosition", "SampleOffsetModulationScrollPosition"})
            EXPECT_TRUE(element.child(name))
                << element.parent().parent().name() << "/" << element.name() << " " << name;
    }
    EXPECT_EQ(sequencers, 4);  // the audio track's two, the MIDI track's freezing one and the main track's
}

// The stand-in holds every preset and path that the rich song needs: nothing is lost for want of one.
TEST(LiveSetWriting, WritesTheRichSongAndReadsItBack) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song = richSong(folder / "media");
    // Not const, because the counts are read with []: a count that is missing then reads as 0 and
    // fails its check, where at() would throw and end the test.
    Counts counts = write(song, folder / "Rich.als");
    EXPECT_EQ(counts["samplers"], 3);
    EXPECT_EQ(counts["eqs"], 1);
    EXPECT_EQ(counts["external_instruments"], 1);
    const Project back = AbletonReader::read(folder / "Rich.als");
    const std::vector<std::string>* lists[] = {&song.warnings, &back.warnings};
    for (const std::vector<std::string>* warnings : lists) {
        for (const std::string& warning : *warnings)
            EXPECT_TRUE(warning.find("preset") == std::string::npos || warning.find("stand-in") != std::string::npos)
                << warning;
    }
    std::vector<std::string> names, backNames;
    for (const TrackPtr& track : song.tracks) names.push_back(track->name);
    for (const TrackPtr& track : back.tracks) backNames.push_back(track->name);
    EXPECT_EQ(backNames, names);
    const LoadedFile rich = written(folder / "Rich.als");
    expectIdsSound(rich.root);
    expectValuesInTheirRanges(rich.root, "Rich.als");
}

TEST(LiveSetWriting, KeepsHowClipsNotesAndDevicesSoundThroughASet) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    const Path wav = writeSineWav(folder / "media/Voice.wav", 8.0);
    const TrackPtr voice = addTrack(song, "Voice", TrackKind::audio);
    auto warped = std::make_shared<AudioClip>(4, 8, wav);
    warped->followsTempo = true;
    warped->transpose = -12.2;
    warped->fadeIn = 1;  // seconds: 2 beats at 120 bpm
    warped->fadeOut = 0.25;
    voice->audioClips.push_back(warped);
    auto unwarped = std::make_shared<AudioClip>(16, 4, wav);
    unwarped->transpose = 3;
    unwarped->fadeIn = 0.004;
    // The clip is 4 beats long, which at 120 bpm is 2 seconds, and so the fade of 60 seconds reads
    // back as 2.
    unwarped->fadeOut = 60;  // no longer than the clip
    voice->audioClips.push_back(unwarped);
    PluginPtr drive = stockPlugin("Overdrive");
    // Values in the device's own terms. They must come back as they are, which fails if the writer
    // and the reader do not convert by the same rule in opposite directions.
    drive->stock->params.insert_or_assign("band_freq", 343.9);
    drive->stock->params.insert_or_assign("band_width", 0.5);
    drive->stock->params.insert_or_assign("dynamics", 1);
    voice->channel->plugins.push_back(drive);
    const TrackPtr keys = addTrack(song, "Keys");
    // The velocity range reaches further down than the velocity itself (23 - 48 is below zero). It
    // has to be kept as it is and not cut to what can sound.
    addMidiClip(*keys, 0, 4,
                {{.time = 0, .duration = 1, .key = 60, .velocity = 23, .velocityRange = -48, .chance = 0.5}});
    auto sampler = std::make_shared<Plugin>("Sampler");
    sampler->role = PluginRole::instrument;
    sampler->sampler = std::make_shared<Sampler>(wav);
    sampler->sampler->bendRange = 12;
    keys->channel->plugins.push_back(sampler);

    write(song, folder / "Sound.als");
    const Project back = AbletonReader::read(folder / "Sound.als");
    ASSERT_THAT(back.tracks, SizeIs(2));
    const auto& clips = back.tracks[0]->audioClips;
    ASSERT_THAT(clips, SizeIs(2));
    EXPECT_NEAR(clips[0]->transpose, -12.2, 1e-9);
    EXPECT_NEAR(clips[0]->fadeIn, 1, 1e-9);
    EXPECT_NEAR(clips[0]->fadeOut, 0.25, 1e-9);
    EXPECT_EQ(clips[1]->transpose, 3);
    EXPECT_NEAR(clips[1]->fadeIn, 0.004, 1e-12);
    EXPECT_NEAR(clips[1]->fadeOut, 2, 1e-9);
    const Plugin& backDrive = *back.tracks[0]->channel->plugins.at(0);
    ASSERT_TRUE(backDrive.stock);
    EXPECT_NEAR(backDrive.stock->params.at("band_freq"), 343.9, 1e-9);
    EXPECT_EQ(backDrive.stock->params.at("band_width"), 0.5);
    EXPECT_EQ(backDrive.stock->params.at("dynamics"), 1);
    const Note& note = back.tracks[1]->midiClips.at(0)->notes.at(0);
    EXPECT_EQ(std::tuple(note.velocity, note.velocityRange, note.chance), std::tuple(23, -48, 0.5));
    const Plugin& backSampler = *back.tracks[1]->channel->plugins.at(0);
    ASSERT_TRUE(backSampler.sampler);
    EXPECT_EQ(backSampler.sampler->bendRange, 12);
}

TEST(LiveSetWriting, RoutesTracksWhereLiveTakesTheirAudioIn) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    const TrackPtr bus = addTrack(song, "Bus", TrackKind::returnTrack);
    const TrackPtr band = addTrack(song, "Band", TrackKind::group);
    const TrackPtr keys = std::make_shared<Track>("Keys", TrackKind::audio);
    band->children.push_back(keys);
    const TrackPtr bass = addTrack(song, "Bass", TrackKind::audio);
    const TrackPtr kick = addTrack(song, "Kick", TrackKind::audio);
    keys->channel->output = bus;   // from inside a group to a return
    bass->channel->output = band;  // into a group that does not hold it
    kick->channel->sendsOnly = true;
    write(song, folder / "Routed.als");

    const LoadedFile set = written(folder / "Routed.als");
    // Filled by name from the written file, along with the ids, as the test takes no id of a track
    // for granted: the target of Keys is put together from the id that Bus turns out to have.
    std::map<std::string, std::pair<std::string, std::string>> routings;
    std::map<std::string, std::string> ids;
    for (const XmlElement track : set.root.child("LiveSet/Tracks").kids()) {
        const std::string name(*track.value("Name/EffectiveName"));
        ids[name] = *track.attr("Id");
        const XmlElement routing = track.child("DeviceChain/AudioOutputRouting");
        routings[name] = {std::string(*routing.value("Target")), std::string(*routing.value("UpperDisplayString"))};
    }
    EXPECT_EQ(routings["Keys"], std::pair("AudioOut/Track." + ids["Bus"] + "/TrackIn", std::string("Bus")));
    // A track cannot play into a group that does not hold it, so Bass goes to the main track and
    // the song gets a warning. Keys shows that leaving its own group for a return does work.
    EXPECT_EQ(routings["Bass"], std::pair(std::string("AudioOut/Main"), std::string("Master")));
    EXPECT_EQ(routings["Kick"], std::pair(std::string("AudioOut/None"), std::string("Sends Only")));
    EXPECT_THAT(song.warnings, Contains(StartsWith("1 tracks play into groups or instrument tracks that do not hold")));
}

TEST(LiveSetWriting, LeavesOutMutedClipsThatCoverClipsThatPlay) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    // Over the playing clip by less than a millionth of a beat, by two beats, and apart from it.
    for (const double start : {4 - 1e-7, 2.0, 10.0}) {
        addMidiClip(*keys, start, 4, {{.time = 0, .duration = 1, .key = 62}});
        keys->midiClips.back()->muted = true;
    }
    const Counts counts = write(song, folder / "Muted.als");
    EXPECT_EQ(counts.at("midi_clips"), 3);
    EXPECT_TRUE(contains(song.warnings, std::string("Keys: 1 muted clip left out (it overlaps clips that play)")));
}

// Live plays one arrangement clip of a track at a time: a clip ends where the next begins, and the notes it holds
// past there never play, which is said with the clip.
TEST(LiveSetWriting, SaysTheNotesOfAClipThatTheNextOneCuts) {
    const StandInSuiteHome home;
    const Scratch folder;
    // Notes at 0, 4, 8 and so on within the clip, so the number lost at a cut is easy to count: a
    // clip of four notes cut at 8 keeps those at 0 and 4 and loses those at 8 and 12.
    const auto everyFour = [](int count) {
        std::vector<Note> notes;
        for (int k = 0; k < count; ++k) notes.push_back({.time = 4.0 * k, .duration = 1, .key = 60});
        return notes;
    };
    // The written numbers take in both clips: 2 + 4 = 6 for the cut at 8, 3 + 4 = 7 for the cut
    // just before the note at 12, and all 8 where the second clip starts right at the end of the
    // first.
    const struct {
        double nextStart;
        int64_t written;
        std::string warning;
    } cases[] = {
        {8, 6, "Keys: 2 notes left out where the next clip starts and cuts its clip ('A' cut at beat 8: 2)"},
        // A hair over the last note of A, as a region that overlaps the next one's start.
        {12 - 0.007, 7,
         "Keys: 1 note left out where the next clip starts and cuts its clip ('A' cut at beat 11.993: 1)"},
        {16, 8, ""},
    };
    for (const auto& each : cases) {
        Project song;
        const TrackPtr keys = addTrack(song, "Keys");
        addMidiClip(*keys, 0, 16, everyFour(4));
        keys->midiClips.back()->name = "A";
        addMidiClip(*keys, each.nextStart, 16, everyFour(4));
        const Path set = folder / fmt::format("Cut at {}.als", each.nextStart);
        const Counts counts = write(song, set);
        EXPECT_EQ(counts.at("notes"), each.written) << each.nextStart;
        const Project back = AbletonReader::read(set);
        // Counted again from the file, so that the number the writer gives and what the set really
        // holds cannot drift apart.
        int64_t heard = 0;
        for (const MidiClipPtr& clip : back.tracks.at(0)->midiClips) heard += std::ssize(clip->notes);
        EXPECT_EQ(heard, each.written) << each.nextStart;
        if (each.warning.empty()) {
            EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("the next clip starts"))));
        } else {
            EXPECT_THAT(song.warnings, Contains(StartsWith(each.warning))) << each.nextStart;
        }
    }
    // Two clips cut on one track are said in one line, and one covered whole with the notes it held.
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    // The clips at 0 and 8 each run 8 beats into the next one and lose two of their four notes.
    // The one at 16 is not cut but covered whole by the short clip added below, which starts at
    // the same beat and comes later, and so it is dropped.
    for (const double start : {0.0, 8.0, 16.0}) addMidiClip(*keys, start, 16, everyFour(4));
    addMidiClip(*keys, 16, 2, everyFour(1));
    write(song, folder / "Two cut.als");
    EXPECT_THAT(song.warnings, Contains("Keys: 1 fully overlapped clip dropped, with its 4 notes"));
    EXPECT_THAT(song.warnings,
                Contains("Keys: 4 notes left out where the next clip starts and cuts their clips (a "
                         "clip cut at beat 8: 2; a clip cut at beat 16: 2): Live plays one arrangement clip "
                         "of a track at a time"));
}

// An audio clip that the next one cuts is said with where it is cut and how much of it is not heard.
TEST(LiveSetWriting, SaysTheAudioClipsThatTheNextOneCuts) {
    const StandInSuiteHome home;
    const Scratch folder;
    const Path wav = writeSineWav(folder / "media/Tone.wav", 8.0);
    Project song;
    const TrackPtr take = addTrack(song, "Take", TrackKind::audio);
    // The long clip is cut at 2, where the short one starts, and does not go on when that ends at
    // 4: all of 2 to 8 goes unplayed, the 6 beats of the warning. The short clip ends well before
    // the last one begins and needs no warning.
    const std::tuple<const char*, double, double> clips[] = {{"long", 0, 8}, {"short", 2, 2}, {"after", 8, 1}};
    for (const auto& [name, start, length] : clips) {
        auto clip = std::make_shared<AudioClip>(start, length, wav);
        clip->name = name;
        take->audioClips.push_back(clip);
    }
    write(song, folder / "Cut audio.als");
    EXPECT_THAT(song.warnings, Contains("Take: 1 audio clip cut where the next clip starts ('long' cut at beat 2, 6 "
                                        "beats of it unplayed): Live plays one arrangement clip of a track at a time"));
    EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("'short' cut"))));
}

TEST(LiveSetWriting, CountsTheNotesItShortensInTheirNumber) {
    const StandInSuiteHome home;
    const Scratch folder;
    const struct {
        int overlaps;
        std::string problem;
    } cases[] = {
        {1, "1 note overlapped a later note on the same key; Live holds one note per key, so it ends where"},
        {2, "2 notes overlapped a later note on the same key; Live holds one note per key, so they end where"}};
    for (const auto& each : cases) {
        Project song;
        const TrackPtr keys = addTrack(song, "Keys");
        std::vector<Note> notes;
        for (int k = 0; k < each.overlaps; ++k) {
            // Each round adds one pair on one key: the first note, from 4k to 4k + 2, is cut at 4k
            // + 1, and the second ends before the next round begins. The number of rounds is thus
            // the number of shortened notes.
            notes.push_back({.time = 4.0 * k, .duration = 2, .key = 60});
            notes.push_back({.time = 4.0 * k + 1, .duration = 2, .key = 60});
        }
        addMidiClip(*keys, 0, 8, notes);
        write(song, folder / fmt::format("Overlaps {}.als", each.overlaps));
        // However many notes are shortened, they make one entry. Shortening is not losing, so no
        // warning may say that notes were left out.
        ASSERT_EQ(song.todo.size(), 1U) << each.overlaps;
        EXPECT_THAT(song.todo[0]->problem, StartsWith(each.problem));
        EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("left out"))));
    }
    // Two notes of a key that start together are one in Live, which is said.
    Project song;
    // The two notes are equally long, so length cannot choose between them and the last one is
    // kept.
    addMidiClip(*addTrack(song, "Keys"), 0, 4,
                {{.time = 0, .duration = 1, .key = 60, .velocity = 100},
                 {.time = 0, .duration = 1, .key = 60, .velocity = 32}});
    write(song, folder / "Stacked.als");
    EXPECT_THAT(song.warnings, Contains("Keys: 1 note left out: it starts with another note of its key, and Live holds "
                                        "one note per key (the longest, or the last, is kept)"));
}

// Each track holds a slot for every scene and a send for every return; a small song that asks for millions of them
// is refused before the work.
TEST(LiveSetWriting, RefusesMoreSlotsAndSendsThanTheLimit) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project scenes;
    // Slot 99999 asks for 100000 scenes, and eleven tracks with a slot for each make 1.1 million.
    // In the other song 1001 returns with a send to each of 1001 make 1002001. Both get there with
    // very little in the song itself.
    for (int i = 0; i < 11; ++i) addTrack(scenes, "Track " + std::to_string(i));
    addMidiClip(*scenes.tracks[0], 0, 4, {});
    scenes.tracks[0]->slots.emplace(99'999, scenes.tracks[0]->midiClips.front());
    Project returns;
    for (int i = 0; i < 1001; ++i) addTrack(returns, "Return " + std::to_string(i), TrackKind::returnTrack);
    for (Project* song : {&scenes, &returns}) {
        EXPECT_THAT(errorOf([&] { write(*song, folder / "Slots.als"); }), StartsWith("too many clip slots and sends"));
        EXPECT_FALSE(isRegularFile(folder / "Slots.als"));
    }
}

// A set of millions of notes, as looped clips unrolled make, is refused before it is written, and its notes in the
// arrangement and the launcher count together.
TEST(LiveSetWriting, RefusesMoreNotesThanASetIsWrittenWith) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    const TrackPtr track = addTrack(song, "Keys");
    // Half of the limit lies in the arrangement and half plus one in the launcher, so neither
    // place is over the limit alone. The notes all start together on one key, of which Live would
    // hold a single one, and still each is counted.
    std::vector<Note> notes(static_cast<size_t>(Limits::liveSetNotes / 2), Note{.time = 0, .duration = 1, .key = 60});
    addMidiClip(*track, 0, 4, notes);
    notes.push_back(notes.back());
    addMidiClip(*track, 4, 4, notes);
    // The second clip is moved to the launcher: put into a slot first, then taken out of the
    // arrangement, where it would be counted again.
    track->slots.emplace(0, track->midiClips.back());
    track->midiClips.pop_back();
    // Caught by hand, as the test asks for more than the message: the error also has to say that
    // it is a refusal.
    try {
        write(song, folder / "Notes.als");
        ADD_FAILURE() << "written";
    } catch (const ConversionError& error) {
        EXPECT_TRUE(error.refused());
        EXPECT_EQ(error.message(),
                  fmt::format("too many notes for a Live set (the limit is {})", Limits::liveSetNotes));
    }
    EXPECT_THAT(folder.names(), IsEmpty());
}

TEST(LiveSetWriting, RefusesMoreTracksThanASetIsWrittenWith) {
    const Scratch folder;
    Project song;
    // From 0 up to and including 3000, which makes 3001 tracks, one more than is allowed.
    for (int n = 0; n <= 3000; ++n) addTrack(song, "Track", TrackKind::midi);
    EXPECT_EQ(errorOf([&] { write(song, folder / "Many.als"); }),
              "Live writer: 3001 tracks are more than the 3000 a set is written with here");
    // A song that no set is written with is refused, as the other limits refuse theirs.
    try {
        write(song, folder / "Many.als");
    } catch (const ConversionError& error) {
        EXPECT_TRUE(error.refused());
    }
    EXPECT_THAT(folder.names(), IsEmpty());
}

TEST(LiveSetWriting, SplitsDrumMachinesIntoPadTracksWhenAsked) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    const TrackPtr kit = addTrack(song, "Kit", TrackKind::group);
    addMidiClip(*kit, 0, 4, {{.time = 0, .duration = 1, .key = 36}, {.time = 1, .duration = 1, .key = 38}});
    for (const auto& [name, note] : {std::pair("Kick", 36), std::pair("Snare", 38)}) {
        auto pad = std::make_shared<Track>(name, TrackKind::instrument);
        pad->drumPad = DrumPad{.note = note};
        kit->children.push_back(pad);
    }
    // The last argument asks for the split, and no template is named. The clip's notes on 36 and
    // 38 then go to the pads that have those notes, one each.
    const Counts counts = write(song, folder / "Pads.als", std::nullopt, true);
    EXPECT_FALSE(counts.contains("drum_racks"));
    // The clips that the pads get are there for the writing alone. The caller's song must come
    // back as it was, or a second write of it would find the notes both on the group and on its
    // pads.
    EXPECT_TRUE(kit->children[0]->midiClips.empty()) << "the split is undone";
    const Project back = AbletonReader::read(folder / "Pads.als");
    ASSERT_EQ(back.tracks.size(), 1U);
    ASSERT_EQ(back.tracks[0]->children.size(), 2U);
    for (const TrackPtr& pad : back.tracks[0]->children) {
        ASSERT_EQ(pad->midiClips.size(), 1U) << pad->name;
        EXPECT_EQ(pad->midiClips[0]->notes.size(), 1U) << pad->name;
    }
}

// A VST3 MIDI effect, installed, that Live loads only in an instrument's place.
PluginPtr installedArp(InstalledPlugins& installed) {
    installed.addVST3("Arp", {{classID('A'), "Arp", "Acme", "Fx"}});
    auto arp = std::make_shared<Plugin>("Arp");
    arp->format = PluginFormat::vst3;
    arp->role = PluginRole::noteFX;
    arp->vendor = "Acme";
    arp->pluginID = classID('A');
    return arp;
}

TEST(LiveSetWriting, PlaysAMIDIEffectOnATrackOfItsOwn) {
    const StandInSuiteHome home;
    InstalledPlugins installed;
    const Scratch folder;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    // A track that is played by MIDI has no place for audio, so this clip is dropped, and the
    // warning at the end has to say so.
    keys->audioClips.push_back(std::make_shared<AudioClip>(0, 4, writeSineWav(folder / "Take.wav")));
    keys->channel->plugins.push_back(installedArp(installed));

    const Counts counts = write(song, folder / "Routed.als");
    EXPECT_EQ(counts.at("midi_fx_routed"), 1);
    const LoadedFile set = written(folder / "Routed.als");
    const auto tracks = set.root.child("LiveSet/Tracks").kids();
    ASSERT_EQ(tracks.size(), 2U);
    // The effect's track comes first and is sent nowhere but to its sends, as it makes notes and
    // no sound to hear. Keys follows and takes its MIDI from the output of the effect on track 1,
    // shown under the name of that plug-in.
    EXPECT_EQ(tracks[0].value("Name/EffectiveName"), "Keys (Arp)");
    EXPECT_EQ(tracks[0].value("DeviceChain/AudioOutputRouting/UpperDisplayString"), "Sends Only");
    EXPECT_EQ(tracks[0].child("DeviceChain/DeviceChain/Devices/PluginDevice").value("PluginDesc/Vst3PluginInfo/Name"),
              "Arp");
    EXPECT_EQ(tracks[1].value("Name/EffectiveName"), "Keys");
    EXPECT_EQ(tracks[1].value("DeviceChain/MidiInputRouting/Target"), "MidiIn/Track.1/DeviceOut.0.-1");
    EXPECT_EQ(tracks[1].value("DeviceChain/MidiInputRouting/LowerDisplayString"), "Arp");
    EXPECT_TRUE(std::ranges::any_of(song.warnings,
                                    [](const std::string& w) { return w.starts_with("Keys: 1 audio clip dropped"); }));
}

// A drum machine written as one track with a Drum Rack, and a track whose MIDI effect plays on a track of its own,
// are heard where they were: through their sends alone.
TEST(LiveSetWriting, ATrackWrittenInAnothersPlaceIsHeardThroughItsSendsAlone) {
    const StandInSuiteHome home;
    InstalledPlugins installed;
    const Scratch folder;
    Project song;
    const TrackPtr kit = addTrack(song, "Kit", TrackKind::group);
    addMidiClip(*kit, 0, 4, {{.time = 0, .duration = 1, .key = 36}});
    auto pad = std::make_shared<Track>("Kick", TrackKind::instrument);
    pad->drumPad = DrumPad{.note = 36};
    kit->children.push_back(pad);
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    keys->channel->plugins.push_back(installedArp(installed));
    // Set on the two tracks that are not written as they stand. All three tracks that come of them
    // must have no output, as a single one that went to the main track would be heard twice or too
    // loud.
    for (const TrackPtr& track : {kit, keys}) track->channel->sendsOnly = true;

    EXPECT_EQ(write(song, folder / "Heard.als").at("drum_racks"), 1);
    const LoadedFile set = written(folder / "Heard.als");
    std::map<std::string, std::string> outputs;
    for (const XmlElement& track : set.root.child("LiveSet/Tracks").kids())
        outputs[std::string(*track.value("Name/EffectiveName"))] =
            track.value("DeviceChain/AudioOutputRouting/Target").value_or("");
    EXPECT_EQ(outputs, (std::map<std::string, std::string>{
                           {"Kit", "AudioOut/None"}, {"Keys (Arp)", "AudioOut/None"}, {"Keys", "AudioOut/None"}}));
}

// Where a track is written as another, or as several, the written track that plays its MIDI takes its MIDI input,
// and a track takes another's MIDI from the written track that plays it.
struct MidiInputCase {
    const char* taker;
    const char* target;  // of the written track of that name that holds MIDI clips or an instrument
    const char* upper;
    const char* lower;
};

void expectMidiInputs(const Path& set, const std::vector<MidiInputCase>& cases, const Project& song) {
    const LoadedFile loaded = written(set);
    for (const MidiInputCase& expected : cases) {
        // A group and the track made for its clips can have the same name, so all MIDI tracks of
        // that name are gathered and one of them has to match. Groups are left out, since it is
        // the MIDI track that takes the input.
        std::vector<std::string> targets;
        for (const XmlElement& track : loaded.root.child("LiveSet/Tracks").kids()) {
            if (track.name() != "MidiTrack" || track.value("Name/EffectiveName") != expected.taker) continue;
            const XmlElement routing = track.child("DeviceChain/MidiInputRouting");
            targets.push_back(fmt::format("{} {} {}", routing.value("Target").value_or(""),
                                          routing.value("UpperDisplayString").value_or(""),
                                          routing.value("LowerDisplayString").value_or("")));
        }
        EXPECT_THAT(targets, Contains(fmt::format("{} {} {}", expected.target, expected.upper, expected.lower)))
            << expected.taker << "\n"
            << testing::PrintToString(song.warnings);
    }
}

TEST(LiveSetWriting, TracksWrittenForADrumMachineOrAGroupsClipsTakeItsMIDIInput) {
    const StandInSuiteHome home;
    const Scratch folder;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 36}});
    // A drum machine written as one MIDI track with a Drum Rack.
    const TrackPtr kit = addTrack(song, "Kit", TrackKind::group);
    kit->midiFrom = keys;
    auto pad = std::make_shared<Track>("Kick", TrackKind::instrument);
    pad->drumPad = DrumPad{.note = 36};
    auto padSampler = std::make_shared<Plugin>("Kick");
    padSampler->role = PluginRole::instrument;
    padSampler->sampler = std::make_shared<Sampler>(writeSineWav(folder / "media/Tone.wav", 0.2));
    pad->channel->plugins.push_back(padSampler);
    kit->children.push_back(pad);
    // A group whose own clips go onto a track inside it, which also plays the group's MIDI to others.
    const TrackPtr band = addTrack(song, "Band", TrackKind::group);
    addMidiClip(*band, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    band->midiFrom = keys;
    band->midiFromBeforeEffects = true;
    // Band has a clip and a child that is no drum pad, so it stays a group, and its clip goes onto
    // a track of its own.
    band->children.push_back(std::make_shared<Track>("Lead", TrackKind::instrument));
    // A group without clips of its own has no track that could take MIDI in: that is said.
    const TrackPtr bus = addTrack(song, "Bus", TrackKind::group);
    bus->midiFrom = keys;
    bus->children.push_back(std::make_shared<Track>("Pad", TrackKind::instrument));
    // Echo takes its MIDI from the group, which has no MIDI to give once written. The target has
    // to be track 4, the one that holds the group's clips, and not track 3.
    addTrack(song, "Echo")->midiFrom = band;

    EXPECT_EQ(write(song, folder / "Kit.als").at("drum_racks"), 1);
    // Keys 1, Kit 2, the group Band 3 and its clips' track 4, Lead 5, Bus 6, Pad 7, Echo 8.
    expectMidiInputs(folder / "Kit.als",
                     {{"Kit", "MidiIn/Track.1/PostFxOut", "Keys", "Post FX"},
                      {"Band", "MidiIn/Track.1/PreFxOut", "Keys", "Pre FX"},
                      {"Echo", "MidiIn/Track.4/PostFxOut", "Band", "Post FX"}},
                     song);
    EXPECT_THAT(song.warnings, Contains(StartsWith("1 track takes its MIDI from a track that is not written as a MIDI "
                                                   "track, or is written as an audio track or a group")));
}

// Keys plays its MIDI effect on a track of its own, Keys (Arp), which has its notes; its instrument track takes the
// effect's output. The MIDI before the effect is that of Keys (Arp); after it, the effect's output.
TEST(LiveSetWriting, TakesMIDIFromATrackWhoseEffectPlaysOnATrackOfItsOwn) {
    const StandInSuiteHome home;
    InstalledPlugins installed;
    const Scratch folder;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    keys->channel->plugins.push_back(installedArp(installed));
    const TrackPtr after = addTrack(song, "After");
    after->midiFrom = keys;
    const TrackPtr before = addTrack(song, "Before");
    before->midiFrom = keys;
    before->midiFromBeforeEffects = true;

    write(song, folder / "Layered.als");
    expectMidiInputs(folder / "Layered.als",
                     {{"After", "MidiIn/Track.1/DeviceOut.0.-1", "Keys (Arp)", "Arp"},
                      {"Before", "MidiIn/Track.1/PreFxOut", "Keys (Arp)", "Pre FX"}},
                     song);
    EXPECT_THAT(song.warnings, Not(Contains(HasSubstr("MIDI from a track"))));
    const Project back = AbletonReader::read(folder / "Layered.als");
    // The layered track does not read back as one: the set has four tracks, and After and Before
    // both take their MIDI from the first, where the notes and the effect are. The choice of
    // before or after the effect is kept apart in its own flag.
    ASSERT_THAT(back.tracks, SizeIs(4));
    EXPECT_EQ(back.tracks[2]->midiFrom.lock(), back.tracks[0]);
    EXPECT_EQ(back.tracks[3]->midiFrom.lock(), back.tracks[0]);
    EXPECT_TRUE(back.tracks[3]->midiFromBeforeEffects);
}

TEST(LiveSetWriting, TakesOnlyTheLayoutOfATemplatesTracks) {
    const StandInSuiteHome home;
    const Scratch folder;
    LoadedFile stand = written(standInTemplate());
    const XmlElement events =
        stand.root.child("LiveSet/Tracks/MidiTrack/DeviceChain/MainSequencer/ClipTimeable/ArrangerAutomation/Events");
    ASSERT_TRUE(events);
    // A clip is planted in the template's MIDI track, from which the song's tracks are laid out.
    // If it came along, the set would have more clips than the one on Keys, and Bass would not be
    // empty.
    add(events, "MidiClip", std::nullopt, {{"Id", "0"}, {"Time", "0"}});
    // Stored as plain XML although it is named .als: a template does not have to be gzipped.
    const Path templateFile = folder.write("Template.als", stand.doc.serialise());

    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    addMidiClip(*keys, 0, 4, {{.time = 0, .duration = 1, .key = 60}});
    addTrack(song, "Bass");
    write(song, folder / "Out.als", templateFile);
    const LoadedFile out = written(folder / "Out.als");
    EXPECT_EQ(
        out.root
            .all("LiveSet/Tracks/MidiTrack/DeviceChain/MainSequencer/ClipTimeable/ArrangerAutomation/Events/MidiClip")
            .size(),
        1U);
}

TEST(LiveSetWriting, BuildsPlugInDevicesElementByElement) {
    const StandInSuiteHome home;
    InstalledPlugins installed;
    const std::string cid = "ABCDEF0123456789ABCDEF0123456789";
    installed.addVST3("Verb", {{cid, "Verb", "Acme", "Fx"}});
    const Scratch folder;
    Project song;
    const TrackPtr keys = addTrack(song, "Keys");
    // One byte more than a line of the buffer holds, so that the break between lines is tested: 40
    // bytes as 80 hex digits, then the last byte on a line of its own.
    addAU(*keys->channel, "Synth One", "aumu:Syn1:ACME")->state = Bytes(41, 0xAB);
    auto verb = std::make_shared<Plugin>("Verb");
    verb->format = PluginFormat::vst3;
    verb->vendor = "Acme";
    verb->pluginID = cid;
    keys->channel->plugins.push_back(verb);
    // The id is the highest unsigned 32-bit number, and the set writes it as the signed number
    // with the same bits, -1. The first point at 1.7 is above the parameter's range and is held at
    // 1.
    AutoTarget parameter{.kind = AutoKind::pluginParam, .plugin = verb, .paramID = "4294967295", .paramName = "Mix"};
    keys->channel->automation.push_back(std::make_shared<Automation>(
        parameter, std::vector<AutoPoint>{{.time = 0, .value = 1.7}, {.time = 4, .value = 0.2}}));

    const Counts counts = write(song, folder / "Plugins.als");
    EXPECT_EQ(counts.at("devices"), 2);
    EXPECT_EQ(counts.at("vst3_devices"), 1);
    EXPECT_EQ(counts.at("automation_lanes"), 1);
    const LoadedFile set = written(folder / "Plugins.als");
    expectIdsSound(set.root);
    const XmlElement devices = set.root.child("LiveSet/Tracks/MidiTrack/DeviceChain/DeviceChain/Devices");
    const XmlElement au = devices.child("AuPluginDevice/PluginDesc/AuPluginInfo");
    EXPECT_EQ(au.value("ComponentType"), "1635085685");
    std::string pairs;
    for (int i = 0; i < 40; ++i) pairs += "AB";
    EXPECT_EQ(au.child("Preset/AuPreset/Buffer").text(), "\n" + pairs + "\nAB\n");  // 40 bytes to a line
    const XmlElement vst3 = devices.child("PluginDevice");
    const XmlElement info = vst3.child("PluginDesc/Vst3PluginInfo");
    EXPECT_EQ(info.value("NumAudioInputs"), "1");
    EXPECT_EQ(info.value("DeviceType"), "2");
    // The 32 hex digits of the class id are stored as four signed 32-bit numbers of eight digits
    // each. The first, 0xABCDEF01, has its top bit set and is negative, while the second,
    // 0x23456789, is 591751049.
    EXPECT_EQ(info.value("Uid/Fields.0"), std::to_string(static_cast<int32_t>(0xABCDEF01U)));
    EXPECT_EQ(info.value("Uid/Fields.1"), "591751049");
    const XmlElement entry = vst3.child("ParameterList/PluginFloatParameter");
    EXPECT_EQ(entry.value("ParameterId"), "-1");
    EXPECT_EQ(entry.value("ParameterName"), "Mix");
    EXPECT_EQ(entry.value("ParameterValue/Manual"), "1");
    // A plug-in's side-chain is on, as Live holds it, with nothing routed in.
    EXPECT_EQ(vst3.value("SideChain/OnOff/Manual"), "true");
    EXPECT_EQ(vst3.value("SideChain/RoutedInput/Routable/Target"), "AudioIn/None");
    EXPECT_EQ(song.todo.size(), 1U) << "the VST3 is written without its settings";
}

TEST(LiveSetWriting, SaysWhyADeviceIsNotWritten) {
    const Scratch home;
    const ScopedVariable homeVariable("HOME", home.path().string());
    // A Live whose Reverb preset lacks a parameter that the writer sets, and whose default set is the stand-in's.
    const Path resources = home / "Applications/Ableton Live 12 Suite.app/Contents/App-Resources";
    createFolders(resources / "Builtin/Templates");
    copyToNewFile(standInTemplate(), resources / defaultSetPath);
    home.write(resources / "Core Library/Defaults/Audio Effects/Reverb.adv",
               "<Ableton MinorVersion=\"12.0_1\"><Reverb><LastPresetRef/><On><Manual Value=\"true\"/></On>"
               "<UserName Value=\"\"/></Reverb></Ableton>");
    // Makes sure that the set found is the one just copied. If a real Live were found instead, its
    // whole Reverb preset would make the test fail for another reason.
    ASSERT_EQ(findTemplate(), resources / defaultSetPath);

    Project song;
    const TrackPtr track = addTrack(song, "Vox", TrackKind::audio);
    track->channel->plugins.push_back(stockPlugin("Reverb"));
    const TrackPtr sampled = addTrack(song, "Sampled");
    auto sampler = std::make_shared<Plugin>("Lost");
    sampler->role = PluginRole::instrument;
    // The file is never made, and neither is High.wav below. A sampler without its main sample is
    // not written at all, while one that lacks a zone is written without that zone, so the count
    // of samplers is 1.
    sampler->sampler = std::make_shared<Sampler>(home / "nowhere.wav");
    sampled->channel->plugins.push_back(sampler);
    const TrackPtr zoned = addTrack(song, "Zoned");
    auto multi = std::make_shared<Plugin>("Multi");
    multi->role = PluginRole::instrument;
    multi->sampler = std::make_shared<Sampler>(writeSineWav(home / "media/Low.wav", 0.1));
    multi->sampler->zones.push_back(std::make_shared<SampleZone>(home / "media/High.wav"));
    zoned->channel->plugins.push_back(multi);
    const Counts counts = write(song, home / "Set.als");
    EXPECT_EQ(counts.at("samplers"), 1);
    EXPECT_TRUE(std::ranges::any_of(song.warnings, [](const std::string& w) {
        return w.starts_with("'Multi' on 'Zoned': sample zone 1 (High.wav) left out: its sample could not be placed");
    }));
    EXPECT_TRUE(std::ranges::any_of(song.warnings, [](const std::string& w) {
        return w.starts_with("'Reverb' on 'Vox': not written: Live's Reverb preset has no ");
    }));
    EXPECT_TRUE(std::ranges::any_of(song.warnings, [](const std::string& w) {
        return w.starts_with("'Lost' on 'Sampled': sampler not written: its sample could not be placed in the set");
    }));
    // This Live has no preset for Simpler, and no warning may put the blame on that: the samplers
    // are told of by their samples alone.
    EXPECT_FALSE(
        std::ranges::any_of(song.warnings, [](const std::string& w) { return w.find("Simpler preset") != w.npos; }));
}

// A device of a class that Live changed is read by the version its preset was saved with: the set is saved as the
// newest of them, where it is newer than the set's own.
TEST(LiveSetWriting, TakesTheVersionOfANewerPreset) {
    const Scratch home;
    const ScopedVariable homeVariable("HOME", home.path().string());
    const Path standIn = standInTemplate().parent_path().parent_path().parent_path();
    const Path resources = home / "Applications/Ableton Live 12 Suite.app/Contents/App-Resources";
    createFolders(resources / "Builtin/Templates");
    copyToNewFile(standInTemplate(), resources / defaultSetPath);
    // A preset of the stand-in's, saved by another version of Live.
    const auto preset = [&](std::string_view deviceClass,
                            const std::vector<std::pair<const char*, const char*>>& version) {
        const std::string relative(*lookUp(StockFX::livePresets, deviceClass));
        const std::optional<LoadedFile> file = loadLive12(standIn / relative);
        ASSERT_TRUE(file) << relative;
        file->root.removeAttributes();
        for (const auto& [attribute, value] : version) file->root.setAttr(attribute, value);
        home.write(resources / relative, file->doc.serialise());
    };
    preset("MidiArpeggiator", {{"MinorVersion", "12.0_1"}, {"Creator", "Ableton Live 12.0"}});
    preset("AutoFilter2",
           {{"MinorVersion", "12.2_20000"}, {"SchemaChangeCount", "3"}, {"Creator", "Ableton Live 12.2"}});

    Project song;
    addTrack(song, "Arp")->channel->plugins.push_back(stockPlugin("MidiArpeggiator"));
    addTrack(song, "Filter", TrackKind::audio)->channel->plugins.push_back(stockPlugin("AutoFilter2"));
    EXPECT_EQ(write(song, home / "Set.als").at("stock_devices"), 2);
    const LoadedFile set = written(home / "Set.als");
    // The three attributes must come from the same preset, the newer one of AutoFilter2. A version
    // of one and a change count of the other would describe a Live that there never was.
    EXPECT_EQ(set.root.attr("MinorVersion"), "12.2_20000");
    EXPECT_EQ(set.root.attr("SchemaChangeCount"), "3");
    EXPECT_EQ(set.root.attr("Creator"), "Ableton Live 12.2");
}

TEST(LiveSetWriting, TunesEachSampleZoneByItsRootKeyAndCentsWithinHalfASemitone) {
    const StandInSuiteHome home;
    Project song;
    const TrackPtr track = addTrack(song, "Keys");
    auto multi = std::make_shared<Plugin>("Multi");
    multi->role = PluginRole::instrument;
    multi->sampler = std::make_shared<Sampler>(writeSineWav(home.folder / "media/Main.wav"));
    // Zone tuning in semitones, and the root key and cents its part is written with (the sampler's root key is 60).
    const std::tuple<double, int, double> cases[] = {
        {-24, 84, 0}, {-0.9297, 61, 7.03}, {0.4, 60, 40}, {1, 59, 0}, {-72, 127, 0}};
    for (const auto& [tune, root, cents] : cases) {
        auto zone = std::make_shared<SampleZone>(writeSineWav(home.folder / fmt::format("media/{}.wav", tune)));
        zone->tune = tune;
        multi->sampler->zones.push_back(zone);
    }
    track->channel->plugins.push_back(multi);
    write(song, home.folder / "Set.als");
    const LoadedFile set = written(home.folder / "Set.als");
    const std::vector<XmlElement> parts = set.root.descendants("MultiSamplePart");
    ASSERT_EQ(parts.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The first part is the sampler's own sample, so the zones begin at the second. The 99
        // stands in for a missing Detune and is near none of the expected cents.
        const auto& [tune, root, cents] = cases[i];
        EXPECT_EQ(parts[i + 1].value("RootKey"), std::to_string(root)) << tune;
        EXPECT_NEAR(std::stod(std::string(parts[i + 1].value("Detune").value_or("99"))), cents, 1e-9) << tune;
    }
    EXPECT_THAT(song.warnings, Contains(HasSubstr("sample zone 5 (-72.wav) plays 5 semitones off")));
}

// One name on a Mac's disk: two clips would play one sound.
TEST(LiveSetWriting, SamplesGetNamesThatDifferWhereCaseAndCompositionDoNotCount) {
    StandInSuiteHome home;
    const Scratch folder;
    Project song;
    const TrackPtr track = addTrack(song, "Tones", TrackKind::audio);
    // The same word three times: with an accented letter, in capitals, and with a plain e followed
    // by a combining accent. They are different bytes, but one name to a disk that ignores case
    // and composition.
    const char* names[] = {"Caf\u00e9", "CAF\u00c9", "Cafe\u0301"};
    for (int i = 0; i < 3; ++i) {
        // Each tone has a pitch of its own, so the files differ in content. Equal sounds would be
        // placed once, and the test would not reach the naming.
        const Path tone = writeSineWav(folder / "media" / (std::string(names[i]) + ".wav"), 0.5, 220.0 * (i + 1));
        track->audioClips.push_back(std::make_shared<AudioClip>(4 * i, 4, tone));
    }
    const Path out = folder / "out/Song.als";
    EXPECT_EQ(write(song, out).at("audio_files"), 3);
    std::set<std::string> placed;
    for (const Path& file : listFolder(folder / "out/Samples/Imported")) placed.insert(Unicode::folded(fileName(file)));
    EXPECT_THAT(placed, SizeIs(3));

    // The names in the set are checked as well as those on disk: three files would be of no use if
    // two clips pointed to the same one. Both are folded first, so that names that only look
    // different count as one.
    std::set<std::string> referenced;
    const LoadedFile set = written(out);
    for (const XmlElement& element : set.root.iterAll()) {
        if (element.name() == "RelativePath") referenced.insert(Unicode::folded(*element.attr("Value")));
    }
    EXPECT_THAT(referenced, SizeIs(3));
}

}  // namespace
}  // namespace trell
