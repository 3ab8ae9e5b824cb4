/*
 * Tests the path that automation lanes take into a Logic project and back. Lanes of the model are
 * scaled to raw values, turned into keyed 16-byte event words, merged into the holder record of a
 * channel and then decoded by the project's own reader, so most expectations compare what comes
 * back with what went in. The small tests build lanes and records by hand, while the larger ones
 * write a whole song, read it again and also check the warnings and the lists of what was lost.
 * Times in lanes are beats and times in events are ticks, 960 to the beat, so beat 4 is tick 3840.
 * The plug-in tests need the parameter list that auParams puts in the environment, so each calls
 * it before it looks up a parameter.
 */
#include <fmt/format.h>

#include "devices/stock/Schema.h"
#include "devices/stock/automation/StockLane.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/read/Automation.h"
#include "formats/logic/read/LogicReader.h"
#include "formats/logic/write/Automation.h"
#include "formats/logic/write/AutomationEvents.h"
#include "formats/logic/write/AutomationHolders.h"
#include "formats/logic/write/ClipLanes.h"
#include "formats/logic/write/CurveFitting.h"
#include "formats/logic/write/LogicWriter.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/Seeds.h"
#include "formats/logic/write/TrackNames.h"
#include "model/Curves.h"
#include "model/Project.h"
#include "support/LogicProjects.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Logic;
using namespace Logic::LogicAutomation;
using Points = std::vector<AutoPoint>;

// The default value is what the lane plays before its first point. Left empty, the lane has none,
// and the writer has to take the start from the first point instead, which StepsJumpsAndStarts
// checks.
AutomationPtr lane(AutoTarget target, Points points, std::optional<double> defaultValue = std::nullopt) {
    return std::make_shared<Automation>(std::move(target), std::move(points), defaultValue);
}

// Events as the reader decodes them from a holder.
std::vector<LogicRead::LaneEvent> decoded(const std::vector<KeyedEvent>& events) {
    // The sort keys are dropped here, so the words reach the reader in the order laneEvents gave
    // them. A wrong order there shows up as a failed comparison and isn't quietly sorted away.
    Bytes payload;
    for (const KeyedEvent& each : events) payload.insert(payload.end(), each.word.begin(), each.word.end());
    // A holder's payload is closed by an end event, so the hand-made one gets one as well before
    // it is framed as an event record.
    const Bytes end = LogicFixture::endEvent();
    payload.insert(payload.end(), end.begin(), end.end());
    return LogicRead::automationEvents(LogicFixture::events(1, payload));
}

// Goes from written words to the points a user would see: ramp points fold back into a ramp
// between two nodes, and words that only end a hold disappear. Set step for on/off lanes such as
// mute, and gain for volume, whose ramps are straight in gain and not in the raw value.
std::vector<LogicRead::LanePoint> readBack(const std::vector<KeyedEvent>& events, bool step = false,
                                           bool gain = false) {
    // Counts the curve words that the reader could not use. The check sits in this helper so that
    // a caller fails on a stray curve word even if the points look right.
    int64_t unread = 0;
    auto points = LogicRead::lanePoints(decoded(events), step, gain, unread);
    EXPECT_EQ(unread, 0) << "every curve word is honoured";
    return points;
}

// Counts the words between two nodes that only draw the ramp. They are told apart by a flag bit in
// byte 15 and not by their position, so nodes, hold ends and curve words must not carry that bit.
int64_t rampPoints(const std::vector<KeyedEvent>& events) {
    return std::ranges::count_if(events,
                                 [](const KeyedEvent& e) { return (e.word[15] & AutomationEvent::rampPoint) != 0; });
}

// A curve word has no time or value of its own. It is known by its mark and belongs to the event
// word directly before it.
bool isCurveWord(const KeyedEvent& event) { return event.word[CurveWord::mark.offset] == CurveWord::curveMark; }

// The word starts out zeroed, so shorter bytes leave zeros at its end. The copy has no bound of
// its own: the bytes must not be longer than one event word.
EventWord asWord(const Bytes& bytes) {
    EventWord word{};
    std::ranges::copy(bytes, word.begin());
    return word;
}

// Checks the scale from model values to Logic's raw range for several kinds of lane, including
// input outside the range, which has to be clamped and not wrapped.
TEST(LogicAutomationValues, FollowEachKindsScale) {
    // Pan has its centre at 64, so its halves differ in size: 0.5 gives 64 + 0.5 * 63 = 95.5,
    // while -1 gives 64 - 64 = 0. Pitch bend is shifted and divided by 128: (8191 + 8192) / 128 =
    // 127.9921875, and 4096 gives 96. Plug-in on/off is inverted, because Logic stores the bypass:
    // enabled is 0. Mute snaps to 0 or 1, and a controller value a hair below 64 becomes 64.
    const std::tuple<AutoKind, double, double> cases[] = {
        {AutoKind::volume, 1, 90},
        {AutoKind::send, 0, 0},
        {AutoKind::pan, -1, 0},
        {AutoKind::pan, 0, 64},
        {AutoKind::pan, 1, 127},
        {AutoKind::pan, 0.5, 95.5},
        {AutoKind::pan, 3, 127},
        {AutoKind::pluginEnabled, 1, 0},
        {AutoKind::pluginEnabled, 0, 1},
        {AutoKind::midiCC, 63.9995, 64},
        {AutoKind::midiCC, 200, 127},
        {AutoKind::channelPressure, -3, 0},
        {AutoKind::pitchBend, 8191, 127.9921875},
        {AutoKind::pitchBend, -9000, 0},
        {AutoKind::pitchBend, 4096, 96},
        {AutoKind::mute, 0.7, 1},
        {AutoKind::mute, 0.2, 0},
    };
    // The failure message names the kind through the enum's table of raw names, which is indexed
    // by the enum value, so a failing row can be found by its kind and input.
    for (const auto& [kind, x, expected] : cases)
        EXPECT_DOUBLE_EQ(value(kind, x), expected) << rawValues(AutoKind{})[size_t(kind)] << " " << x;
}

// Checks when a segment gets ramp points, how they are spaced and what the reader makes of them.
// The lanes here use id 10 or whatever the test passes through; only times, values and flags
// matter.
TEST(LogicLaneEvents, RampPointsDrawRampsAndCurves) {
    const auto events = [](AutoKind kind, Points points) {
        return laneEvents(*lane({kind}, std::move(points)), kind, 10, AutomationEvent::channelParameter);
    };
    // A full pan sweep over a bar: as many ramp points as a quarter of its ticks allow, evenly in value.
    const auto sweep = events(AutoKind::pan, {{0, -1}, {4, 1}});
    // Four beats are 3840 ticks. With a point every 4 ticks, 3840 / 4 = 960 steps leave 959 places
    // strictly between the two nodes.
    EXPECT_EQ(rampPoints(sweep), 959);
    const auto sweptBack = readBack(sweep);
    ASSERT_EQ(sweptBack.size(), 2u);
    EXPECT_FALSE(sweptBack[0].hold) << "a straight ramp";

    // Too small a change, or too short a span, has no ramp points and reads back as a step.
    for (const Points& points : {Points{{0, 0}, {4, 0.0004}}, Points{{0, -1}, {7.0 / 960, 1}}}) {
        // The first case spans a whole bar but changes pan by only 0.0004, about 0.025 in raw
        // value. The second sweeps the full range, but within 7 ticks. Neither point asks for a
        // hold, yet both read back as one, since a ramp is known by its ramp points.
        const auto step = events(AutoKind::pan, points);
        EXPECT_EQ(rampPoints(step), 0);
        EXPECT_TRUE(readBack(step).front().hold);
    }

    // A fade to silence: the ramp points lie evenly in gain, and the reader takes it as one straight gain ramp.
    const auto fade = events(AutoKind::volume, {{0, 1}, {1, 0}});
    // Decoding first gives each event its tick and raw value, so that the spacing can be checked
    // before the reader folds the ramp points away.
    const auto fadeEvents = decoded(fade);
    // One beat is 960 ticks: 239 ramp points at 4, 8 up to 956, plus the two nodes. The size is
    // asserted because the loop below depends on it to cover the whole fade.
    ASSERT_EQ(fadeEvents.size(), 241u) << "a ramp point every 4 ticks";
    for (size_t j = 1; j + 1 < fadeEvents.size(); ++j) {
        // Raw 90 is unity, and gain is the square of the value's share of it. At tick 720 the gain
        // must be 1 - 720 / 960 = 0.25, so the raw value there is 45. Points spaced evenly in raw
        // value would fail this.
        const double gain = std::pow(fadeEvents[j].value / 90, 2);
        EXPECT_NEAR(gain, 1 - fadeEvents[j].tick / 960, 1e-6) << j;
    }
    // Read with the gain flag, since in raw values these points form a bend. Two points coming
    // back means the whole fade was recognised as a single ramp.
    const auto fadeBack = readBack(fade, false, true);
    ASSERT_EQ(fadeBack.size(), 2u);
    EXPECT_FALSE(fadeBack[0].hold);

    // A Logic curve: the node carries its curve word, and the ramp points lie on the curve.
    const auto curve = events(AutoKind::pan, {{0, -1, false, std::nullopt, 30}, {4, 1}});
    // The curve word must be at index 1, right behind the first node, and the lines below index
    // it, so this is an assertion and not a mere expectation.
    ASSERT_TRUE(isCurveWord(curve.at(1)));
    // The amount is a signed byte, as curves can bend either way; the holder test below uses -20.
    // Without the cast a negative amount would read as a large positive one.
    EXPECT_EQ(int8_t(curve[1].word[6]), 30);
    EXPECT_EQ(curve[1].key, curve[0].key) << "the curve word sorts with its node";
    const auto curveBack = readBack(curve);
    ASSERT_EQ(curveBack.size(), 2u);
    EXPECT_EQ(curveBack[0].curve, 30);
    // Too short to draw: a bare node, and the curve is lost.
    const auto bare = events(AutoKind::pan, {{0, -1, false, std::nullopt, 30}, {4.0 / 960, 1}});
    // Four ticks leave no room for a ramp point in between, and a curve word without drawn points
    // would say something the lane does not play.
    EXPECT_TRUE(std::ranges::none_of(bare, isCurveWord));
}

// Checks the words around sudden changes. Logic would otherwise have nothing that marks how long a
// value lasts, so a hold is closed by a repeat of its value one tick before the next point.
TEST(LogicLaneEvents, StepsJumpsAndStarts) {
    // Reduces a lane to pairs of tick and raw value. Decoding attaches curve words to their nodes,
    // so they would not appear as pairs.
    const auto ticks = [](const std::vector<KeyedEvent>& events) {
        std::vector<std::pair<double, double>> out;
        for (const auto& event : decoded(events)) out.emplace_back(event.tick, event.value);
        return out;
    };
    using Ticks = std::vector<std::pair<double, double>>;
    // Builds the events of a lane whose target has the kind alone. The id 7 is arbitrary here, as
    // the comparisons look at ticks and values only.
    const auto of = [](AutoKind kind, Points points, std::optional<double> defaultValue = std::nullopt) {
        // MIDI lanes are sent under a controller status and the others under the channel parameter
        // status; the kind decides, and the same test in the writer decides whether a lane gets a
        // start at tick 0.
        const uint8_t status = isMIDI(kind) ? 0xB0 : AutomationEvent::channelParameter;
        return laneEvents(*lane({kind}, std::move(points), defaultValue), kind, 7, status);
    };
    // A step lane holds its value up to one tick before each change.
    EXPECT_EQ(ticks(of(AutoKind::mute, {{0, 0}, {2, 1}, {4, 0}})),
              (Ticks{{0, 0}, {1919, 0}, {1920, 1}, {3839, 1}, {3840, 0}}));
    // A jump: the earlier point moves one tick back, or goes where there is no room.
    EXPECT_EQ(ticks(of(AutoKind::pan, {{0, 0, true}, {2, 0, true}, {2, 1, true}})),
              (Ticks{{0, 64}, {1919, 64}, {1920, 127}}));
    // Both points lie at tick 0 and there is no tick -1 to move the first one to, so it is dropped
    // and only the value that lasts is written.
    EXPECT_EQ(ticks(of(AutoKind::pan, {{0, -1, true}, {0, 1, true}})), (Ticks{{0, 127}}));
    // A late start holds the first value from the song start, or the default; a controller starts where it starts.
    EXPECT_EQ(ticks(of(AutoKind::pan, {{4, 1, true}})), (Ticks{{0, 127}, {3840, 127}}));
    // The default -1 is raw 0. It is held from tick 0 to 3839, one tick before beat 4, so that no
    // ramp runs from the default up to 127.
    EXPECT_EQ(ticks(of(AutoKind::pan, {{4, 1, true}}, -1)), (Ticks{{0, 0}, {3839, 0}, {3840, 127}}));
    // A controller gets no word at tick 0: before its first point the lane says nothing, and an
    // invented start would change what the instrument hears.
    EXPECT_EQ(ticks(of(AutoKind::midiCC, {{4, 100, true}})), (Ticks{{3840, 100}}));
    // What plays at the song start of a lane that begins before it.
    EXPECT_EQ(ticks(of(AutoKind::midiCC, {{-1, 0, true}, {1, 50, true}})), (Ticks{{0, 0}, {959, 0}, {960, 50}}));
    // A lane without points and without a default gives no words at all, not even a start at tick
    // 0.
    EXPECT_TRUE(of(AutoKind::pan, {}).empty());
}

// A point that repeats the value before it is the song's own and reads back; the words that only end a hold, one
// tick before a change, are not points.
TEST(LogicLaneEvents, PointsThatRepeatAValueReadBack) {
    using Back = std::vector<std::tuple<double, double, bool>>;
    // Each row holds a kind, the points written, and the tick, raw value and hold expected back. A
    // segment between equal values comes back as a hold even when it was written as a ramp,
    // because there is no change to draw. In the second row the lane starts at beat 4, so a point
    // at tick 0 is added in front. The mute row has hold ends at 1919 and 3839, and neither may
    // come back as a point.
    const std::tuple<AutoKind, Points, Back> cases[] = {
        {AutoKind::pan,
         {{0, 0}, {2, 0}, {4, 0}, {8, 1}},
         {{0, 64, true}, {1920, 64, true}, {3840, 64, false}, {7680, 127, true}}},
        {AutoKind::pan,
         {{4, 0}, {6, 0}, {8, 1}},
         {{0, 64, true}, {3840, 64, true}, {5760, 64, false}, {7680, 127, true}}},
        {AutoKind::pan,
         {{0, 0, true}, {2, 0, true}, {4, 1, true}},
         {{0, 64, true}, {1920, 64, true}, {3840, 127, true}}},
        {AutoKind::mute, {{0, 0}, {2, 1}, {4, 0}}, {{0, 0, true}, {1920, 1, true}, {3840, 0, true}}},
    };
    for (const auto& [kind, points, expected] : cases) {
        Back back;
        const auto events = laneEvents(*lane({kind}, points), kind, 10, AutomationEvent::channelParameter);
        // Only mute is read as a step lane here; the pan rows must get their holds from the
        // missing ramp points.
        for (const auto& p : readBack(events, kind == AutoKind::mute)) back.emplace_back(p.tick, p.value, p.hold);
        EXPECT_EQ(back, expected) << points.size() << " points from beat " << points.front().time;
    }
}

// Checks how new events are merged into a holder that already has some: by time, with curve words
// kept next to their nodes, and with exactly one end event at the end.
TEST(LogicAutomationHolders, KeepTheirEventsInTimeOrderWithOneEnd) {
    // The existing payload is a node at tick 960 with a curve word, then the end event, then one
    // more event at 9999. Whatever follows the end event does not count as content and must not
    // survive the merge.
    Bytes payload;
    for (const Bytes& each : {LogicFixture::automationEvent(0x50, 7, 960, 90), LogicFixture::curveWord(-20),
                              LogicFixture::endEvent(), LogicFixture::automationEvent(0x50, 7, 9999, 1)})
        payload.insert(payload.end(), each.begin(), each.end());
    LXRecord holder{std::string(Tag::events), LogicFixture::events(5, payload)};
    // The two words are passed later one first, so the order found below comes from the sort and
    // not from the order of the arguments.
    setHolderEvents(holder, {word(0x50, 10, 1920, 64 * scaleUnit, 0), word(0x50, 10, 0, 64 * scaleUnit, 0)});
    const auto events = LogicRead::automationEvents(holder.raw);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].tick, 0);
    EXPECT_EQ(events[1].tick, 960);
    ASSERT_TRUE(events[1].curve);
    EXPECT_EQ(events[1].curve->amount, -20) << "a curve word stays behind its node";
    EXPECT_EQ(events[2].tick, 1920);
    // A record is a header of 36 bytes and slots of 16: the nodes at 0, 960 and 1920, the curve
    // word and the end event make five.
    EXPECT_EQ(std::ssize(holder.raw), 36 + 5 * 16) << "one end event, and what lay past it is gone";

    // Lanes merge by time, equal times in the order given, and a new curve word stays behind its node too.
    const EventWord curved = word(0x50, 10, 1920, 1, 0);
    // This second call merges into the result of the first, so the three earlier events must stay
    // in place. At tick 960 the old id 7 comes before the new id 11, and at 1920 the old id 10
    // comes before both new words.
    setHolderEvents(holder, {word(0x50, 11, 2880, 1, 0),
                             curved,
                             {timeKey(curved), asWord(LogicFixture::curveWord(9))},
                             word(0x50, 11, 960, 1, 0),
                             word(0x50, 12, 1920, 1, 0)});
    const auto merged = LogicRead::automationEvents(holder.raw);
    std::vector<std::pair<double, int>> order;
    for (const auto& event : merged) order.emplace_back(event.tick, event.id);
    EXPECT_EQ(order, (std::vector<std::pair<double, int>>{
                         {0, 10}, {960, 7}, {960, 11}, {1920, 10}, {1920, 10}, {1920, 12}, {2880, 11}}));
    // Index 4 is the new node at 1920 and index 3 the old one with the same id, so this also shows
    // that the curve word went to the right one of the two.
    ASSERT_TRUE(merged[4].curve);
    EXPECT_EQ(merged[4].curve->amount, 9);
    EXPECT_EQ(merged[1].curve->amount, -20);

    // Without an end event every whole slot stays; a piece of one does not.
    Bytes unended = LogicFixture::automationEvent(0x50, 9, 0, 1);
    // One whole event of 16 bytes and 7 bytes of a next slot. The rest is too short to be an event
    // and is cut off when the holder is rewritten.
    unended.resize(16 + 7);
    LXRecord unendedHolder{std::string(Tag::events), LogicFixture::events(5, unended)};
    // An empty list is a valid call: it adds nothing but still tidies the payload and closes it,
    // which leaves the one event plus an end event.
    setHolderEvents(unendedHolder, {});
    EXPECT_EQ(LogicRead::automationEvents(unendedHolder.raw).size(), 1u);
    EXPECT_EQ(std::ssize(unendedHolder.raw), 36 + 2 * 16);
}

// A root folder with entries for objects 5 and 6, and the karT rows of that folder.
LogicProjectData foldered() {
    using namespace LogicFixture;
    // The rows 0 and 9 are deliberately not those of the tracks, so that fixing them has something
    // to change. Each entry links a track object to the sequence of its holder: object 5 to
    // sequence 21 and object 6 to 22.
    Bytes entries = join({placement({.row = 0, .tick = 0, .child = 21, .objectRef = 5}),
                          placement({.row = 9, .tick = 0, .child = 22, .objectRef = 6}), endEvent()});
    // Makes a row that belongs to the folder's sequence. The sequence number is stored above the
    // low 18 bits of the field, so 20 has to be shifted before it is put there.
    const auto folderRow = [](int rank, int object) {
        Bytes row = LogicFixture::row(rank, object);
        put32(row, 8, 20u << 18);
        put16(row, 6, 23);
        return row;
    };
    // A sequence's rows end in a row of the header alone.
    const auto closing = [](int number) { return record("karT", 36, uint32_t(number) << 18, 23); };
    // The order of the records matters: a sequence is followed by its rows, the closing row and
    // its events. Object 5 has a second row ranked 0xFFFF, which must not replace its real rank of
    // 3.
    return LogicProjectData::parse(
        projectData({songRecord(), sequence(20, "Track Automation Root Folder"), folderRow(3, 5), folderRow(8, 6),
                     folderRow(0xFFFF, 5), closing(20), events(20, entries), sequence(21, "*Automation"), closing(21),
                     events(21, endEvent()), sequence(22, "*Automation"), closing(22), events(22, endEvent())}));
}

// Checks that the entries of the root folder get the rows of the tracks they belong to, and that a
// holder is found by its track object through the folder's entries.
TEST(LogicAutomationHolders, RowsFollowTheFoldersTracks) {
    LogicProjectData data = foldered();
    const auto roots = rootFolderEvents(data);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(RecordView(roots[0]->raw).sequenceNumber(), 20);
    // Rewrites the rows in place, so the record fetched before the call shows the new values.
    fixRowsImpl(data);
    const ByteReader entries(RecordView(roots[0]->raw).payload());
    // The stored row is the rank of the track's row plus one: rank 3 gives 4 for object 5, and
    // rank 8 gives 9 for object 6. The second entry lies one entry size further on.
    EXPECT_EQ(entries.at(PlacementEvent::track + 0), 4);
    EXPECT_EQ(entries.at(PlacementEvent::track + PlacementEvent::size), 9);
    const auto found = holders(data);
    ASSERT_EQ(found.size(), 2u);
    // The map is keyed by track object, and the record it gives is the event record of the child
    // sequence that the entry names.
    EXPECT_EQ(RecordView(found.at(6)->raw).sequenceNumber(), 22);
}

// Holders made together, for a whole write, are the records that making them one at a time gives.
TEST(LogicAutomationHolders, MadeTogetherAsOneAtATime) {
    // Two equal projects, parsed separately so that they share no records: one gets its holders in
    // a batch, the other one by one.
    LogicProjectData together = foldered();
    LogicProjectData apart = foldered();
    Holders holders(together);
    // Taken before any holder is asked for, to show that asking alone leaves the project's list of
    // records untouched.
    const size_t before = together.records.size();
    // Objects 7 and 8 have no holder yet, and 5 has one. The repeated 7 must find the holder made
    // for it earlier in the loop and not make a second.
    for (const int64_t object : {7, 5, 8, 7}) {
        const RecordPtr holder = holders.of(object);
        ASSERT_TRUE(holder) << object;
        // The same pointer has to come back, not just an equal record, since callers put events
        // into it before it is placed.
        EXPECT_EQ(holder, holders.of(object)) << object;
        holderFor(apart, object);
    }
    EXPECT_EQ(RecordView(holders.of(5)->raw).sequenceNumber(), 21) << "an object's own holder stays";
    EXPECT_EQ(together.records.size(), before) << "placed only at the end";
    // Must come after the last request: this is what puts the new records into the project, and
    // until then they exist only within the batch.
    holders.place();
    // Each made holder is framed as the others: its sequence, a closing row of its number, its events.
    const auto made = std::ranges::find(together.records, holders.of(7));
    // The lines below step back from this position, so a holder that was not placed has to stop
    // the test here.
    ASSERT_NE(made, together.records.end());
    const int64_t number = RecordView((*made)->raw).sequenceNumber();
    EXPECT_EQ(number, 3) << "the first free number";
    // Negative indices look at the records in front of the holder's events: the closing row is one
    // back, the sequence two back. The row is only a header, hence 36 bytes.
    EXPECT_EQ(made[-1]->tag, Tag::row);
    EXPECT_EQ(made[-1]->raw.size(), 36u);
    EXPECT_EQ(RecordView(made[-1]->raw).sequenceNumber(), number);
    EXPECT_EQ(made[-2]->tag, Tag::sequence);
    EXPECT_EQ(RecordView(made[-2]->raw).sequenceNumber(), number);
    // The count is asserted first, because the loop indexes both lists by the same position.
    ASSERT_EQ(together.records.size(), apart.records.size());
    for (size_t i = 0; i < apart.records.size(); ++i) {
        EXPECT_EQ(together.records[i]->tag, apart.records[i]->tag) << i;
        // Comparing the raw bytes covers the numbers given out, the new folder entries and the
        // order, so the two ways cannot drift apart unnoticed.
        EXPECT_EQ(together.records[i]->raw, apart.records[i]->raw) << i;
    }
}

// Removing the donor track must not renumber the rows in the root folder, as they are worked out
// afresh from the final tracks later on.
TEST(LogicAutomationHolders, RemovingTheDonorTrackLeavesTheFoldersRows) {
    LogicProjectData data = LogicProjectData::parse(loadSeeds().projectData);
    // The seed project's folder needs an entry before there is a row to look at, so a holder is
    // made for one of its tracks first.
    ASSERT_TRUE(holderFor(data, trackKeys(data).at("Audio 1")));
    const RecordPtr folder = rootFolderEvents(data).at(0);
    // The offset counts from the start of the raw record, so the header comes on top of the
    // field's place in the first entry.
    const int64_t track = RecordHeader::size + PlacementEvent::track.offset;
    // A small row number is planted that a removal could shift. The record is shared with the
    // project, so the change is seen by the call below.
    lxPut16(folder->raw, track, 2);
    ASSERT_TRUE(dropDonorTrack(data, true));
    EXPECT_EQ(ByteReader(folder->raw).at<uint16_t>(track), 2) << "the rows are set again when the tracks are final";
}

// Only event blocks name rows: other events that hold a small number where a block holds its row keep it.
TEST(LogicAutomationHolders, RemovingTheDonorTrackMovesOnlyEventBlocks) {
    LogicProjectData data = LogicProjectData::parse(loadSeeds().projectData);
    constexpr int64_t windows = 16;
    // A zeroed record with room for 16 slots. Its tag and payload length are filled in, so that it
    // parses as an event record even though no slot has the type of an event block.
    Bytes raw(size_t(RecordHeader::size + windows * PlacementEvent::size), 0);
    std::ranges::copy(Tag::events, raw.begin());
    lxPut32(raw, RecordHeader::payloadLength.offset, windows * PlacementEvent::size);
    // The slots hold 1 to 16 where a block would hold its row, so that a shift of the rows past
    // the removed track would alter some of them.
    for (int64_t i = 0; i < windows; ++i)
        lxPut16(raw, RecordHeader::size + i * PlacementEvent::size + PlacementEvent::track.offset, i + 1);
    const auto notes = std::make_shared<LXRecord>(LXRecord{std::string(Tag::events), raw});
    // The record stays shared with this test, and it has its own copy of the bytes, so the
    // untouched original can be compared with it afterwards.
    data.records.push_back(notes);
    ASSERT_TRUE(dropDonorTrack(data, true));
    EXPECT_EQ(notes->raw, raw);
}

// Gives the first lane of a kind, and for controllers optionally that of one number; without a
// number the first lane of the kind counts. The result is null when there is none, and it is owned
// by the channel, so the project that was read must outlive it.
const Automation* laneOf(const Channel& channel, AutoKind kind, std::optional<int> controller = std::nullopt) {
    for (const AutomationPtr& lane : channel.automation)
        if (lane->target.kind == kind && (!controller || lane->target.controller == controller)) return lane.get();
    return nullptr;
}

// Builds clips from pairs of start beat and lanes. Each is 8 beats long, so clips at 0 and 8 meet
// without a gap. The lanes are moved into the clips and sit in clip time, counted from the clip's
// own start.
TrackPtr instrumentTrack(std::string name, std::vector<std::pair<double, std::vector<AutomationPtr>>> clips) {
    auto track = std::make_shared<Track>(std::move(name), TrackKind::instrument);
    for (auto& [start, lanes] : clips) {
        auto clip = std::make_shared<MidiClip>(start, 8, "");
        // One note keeps the clip from being empty, so that it does not depend on its lanes alone.
        clip->notes.push_back({0, 1, 60, 90});
        clip->automation = std::move(lanes);
        track->midiClips.push_back(clip);
    }
    return track;
}

AutoTarget controller(int number, int channel = 0) {
    return {.kind = AutoKind::midiCC, .midiChannel = channel, .controller = number};
}

// A strip holds 12 sends, whose levels Logic automates at ids 28 to 39: the sends past them, and their lanes, are
// left out and said, so that no lane reads back under an id Logic does not know.
TEST(LogicAutomation, NoMoreSendsThanAStripHolds) {
    // Fourteen sends are made, two more than fit. Lanes go to sends 1, 12, 13 and 14, so two of
    // them are within the limit and two fall outside it.
    const Scratch scratch;
    Project song;
    const TrackPtr lead = instrumentTrack("Lead", {{0, {}}});
    song.tracks = {lead};
    for (int i = 1; i <= 14; ++i) {
        const auto hall = std::make_shared<Track>(fmt::format("Hall {}", i), TrackKind::returnTrack);
        song.tracks.push_back(hall);
        lead->channel->sends.push_back({hall, 0.5, SendMode::post});
        // Send 1 and send 12 test both ends of the range of ids, 28 and 39. Sends 13 and 14 would
        // get 40 and 41.
        if (i == 1 || i >= 12)
            lead->channel->automation.push_back(lane({.kind = AutoKind::send, .send = hall}, {{0, 0.25}, {8, 1}}));
    }
    const Counts counts = LogicWriter::write(song, scratch / "Sends.logicx", scratch.path());
    // Only the lanes of sends 1 and 12 count as written; the other two must turn up in the list of
    // losses instead.
    EXPECT_EQ(counts.at("automation_lanes"), 2);
    EXPECT_THAT(song.lost, Contains("2 sends on 'Lead' past the 12 that a Logic channel strip holds"));
    EXPECT_THAT(song.lost, Contains(HasSubstr("2 automation lanes of 1 track")));

    const Project back = LogicReader::read(scratch / "Sends.logicx");
    EXPECT_THAT(back.warnings, Not(Contains(HasSubstr("automation"))));
    EXPECT_THAT(back.lost, Not(Contains(HasSubstr("unknown id"))));
    const Channel& read = *back.tracks.at(0)->channel;
    ASSERT_EQ(read.sends.size(), 12U);
    EXPECT_EQ(read.sends.back().target.lock()->name, "Hall 12");
    std::vector<std::string> lanes;
    // The target holds its send weakly, so the track is locked to get its name; the project read
    // back keeps it alive.
    for (const AutomationPtr& each : read.automation)
        if (each->target.kind == AutoKind::send) lanes.push_back(each->target.send.lock()->name);
    EXPECT_THAT(lanes, testing::UnorderedElementsAre("Hall 1", "Hall 12"));
}

// Writes one song with lanes of many kinds, some of which Logic can't take, and checks the count,
// the reasons given and the values after reading. Eight lanes are written: six on Lead, with the
// two clip lanes of controller 1 joined into one, and two on the master.
TEST(LogicAutomation, EveryLaneKindReadsBack) {
    const Scratch scratch;
    Project song;
    const TrackPtr lead =
        instrumentTrack("Lead", {{0, {lane(controller(1), {{0, 0}, {4, 127}}), lane(controller(7), {{0, 20, true}})}},
                                 {8, {lane(controller(1), {{0, 127}, {4, 64}})}}});
    const auto hall = std::make_shared<Track>("Hall", TrackKind::returnTrack);
    const auto voice = std::make_shared<Track>("Voice", TrackKind::audio);
    song.tracks = {lead, voice, hall};
    lead->channel->sends = {{hall, 0.25, SendMode::post}};
    lead->channel->automation = {
        lane({.kind = AutoKind::send, .send = hall}, {{0, 0.25}, {8, 1}}),
        lane({.kind = AutoKind::pitchBend, .midiChannel = 1}, {{0, -8192}, {4, 8191}}),
        lane({.kind = AutoKind::channelPressure}, {{0, 0}, {2, 100}}),
        lane(controller(7), {{0, 100, true}}),
        lane(controller(74, 2), {{2, 90, true}}, 10),
    };
    // This plug-in has neither a format nor stock settings, so it gets no insert in Logic, and its
    // on/off lane has nothing to refer to.
    const auto comp = std::make_shared<Plugin>("Comp");
    voice->channel->plugins = {comp};
    voice->channel->automation = {lane(controller(1), {{0, 3}}),
                                  lane({.kind = AutoKind::pluginEnabled, .plugin = comp}, {{0, 1, true}})};
    auto loop = std::make_shared<AudioClip>(0, 1, writeSineWav(scratch / "Loop.wav"));
    loop->automation = {lane({AutoKind::volume}, {{0, 1}})};
    voice->audioClips = {loop};
    // An ease-in that a Logic curve draws, and an S-curve that none does.
    song.master->automation = {
        lane({AutoKind::pan}, {{0, 0, false, BezierCurve{0.6, 0.2, 0.9, 0.7}}, {4, -1}}),
        lane({AutoKind::volume}, {{0, 0.5, false, BezierCurve{0.5, 0, 0.5, 1}}, {8, 1}}),
    };

    const Counts counts = LogicWriter::write(song, scratch / "Lanes.logicx", scratch.path());
    // Controller 7 occurs both on the channel and in the first clip of Lead. They would share one
    // Logic parameter, so just one is written, and the value of 100 below shows that it is the
    // channel's.
    EXPECT_EQ(counts.at("automation_lanes"), 8);
    EXPECT_THAT(
        song.warnings,
        testing::IsSupersetOf({
            "midi_cc automation on 'Lead' not written: a lane for the same Logic parameter (status 0xb0 id 7) is "
            "already "
            "written",
            "1 MIDI controller lane on 'Voice' not written: not an instrument track (Logic 13 ignores MIDI lanes on "
            "audio and Aux channels)",
            "plug-in on/off automation on 'Voice' not written: the plug-in 'Comp' is not written to Logic",
            "1 audio clip automation lane not written (Logic has no clip lanes)",
            "1 curved automation segment written as Logic curves (the nearest Logic curve amount, at most 0.7 % of "
            "the "
            "segment's range from the original curve)",
            "1 curved automation segment written as 16 straight segments each (no Logic curve within 2 % of them)",
        }));
    // The lanes left out are counted where the user looks, beside the warnings that say why.
    EXPECT_THAT(
        song.lost,
        testing::UnorderedElementsAre(
            "3 automation lanes of 2 tracks with 3 points, not written to Logic (the warnings say why for each)",
            "1 audio clip automation lane (Logic has no clip lanes)"));

    const Project back = LogicReader::read(scratch / "Lanes.logicx");
    // Reading must not complain about anything the writer itself produced.
    EXPECT_THAT(back.warnings, Not(Contains(HasSubstr("automation"))));
    std::map<std::string, TrackPtr> byName;
    for (const TrackPtr& track : back.allTracks()) byName[track->name] = track;
    ASSERT_TRUE(byName.contains("Lead") && byName.contains("Hall"));
    const Channel& read = *byName["Lead"]->channel;
    // Samples a lane at beats and compares within a tolerance. Checking values between the points
    // catches a ramp that came back as a step, which a look at the points alone would miss.
    const auto expect = [&](const Automation* lane, std::vector<std::pair<double, double>> values, double near) {
        ASSERT_NE(lane, nullptr);
        for (const auto& [beat, expected] : values) EXPECT_NEAR(lane->valueAt(beat), expected, near) << beat;
    };
    const Automation* send = laneOf(read, AutoKind::send);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->target.send.lock(), byName["Hall"]);
    // Beat 4 is halfway between 0.25 and 1, so a straight send ramp is at 0.625 there.
    expect(send, {{0, 0.25}, {4, 0.625}, {8, 1}}, 0.01);
    const Automation* bend = laneOf(read, AutoKind::pitchBend);
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->target.midiChannel, 1);
    expect(bend, {{0, -8192}, {2, 0}, {4, 8191}}, 1);
    expect(laneOf(read, AutoKind::channelPressure), {{1, 50}, {2, 100}}, 0.1);
    expect(laneOf(read, AutoKind::midiCC, 7), {{0, 100}, {16, 100}}, 0);
    const Automation* brightness = laneOf(read, AutoKind::midiCC, 74);
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->target.midiChannel, 2);
    // At beat 1 the default of 10 still plays, and the point at beat 2 has switched to 90 by beat
    // 3.
    expect(brightness, {{1, 10}, {3, 90}}, 0);
    // The two clips' lanes as one, stepping at the border.
    expect(laneOf(read, AutoKind::midiCC, 1), {{2, 63.5}, {6, 127}, {8, 127}, {10, 95.5}, {12, 64}}, 0.1);
    const Automation* pan = laneOf(*back.master, AutoKind::pan);
    ASSERT_NE(pan, nullptr);
    // The fitted curve has to survive as an amount, not as many short segments.
    EXPECT_EQ(pan->points.front().logicCurve, 16);
    // Beat 1 is a quarter of the way through the segment, which falls from 0 to -1, so the value
    // is minus the height of the curve at 0.25.
    expect(pan, {{1, 0 - logicCurveY(0.25, 16)}, {4, -1}}, 0.01);
    // The S-curve is symmetric, so halfway through it stands halfway between 0.5 and 1, whichever
    // way it is split up.
    expect(laneOf(*back.master, AutoKind::volume), {{0, 0.5}, {4, 0.75}, {8, 1}}, 0.01);
}

// Audio Unit parameters of a unit that no other test knows.
const ScopedVariable& auParams(const Scratch& scratch) {
    // The order of the list counts: Cutoff, with ID 42, is the second entry, and its lane is
    // addressed by index 1 and not by its ID. Meter differs from the others in its flags, and the
    // tests expect its lanes to be refused. The variable is static, so it is set on the first call
    // and stays set for later ones.
    static const ScopedVariable variable("TRELL_AU_PARAMS", scratch.write("units.json", R"({"aufx:Tst1:Trel": [
        {"id": 5, "name": "Mix", "unit": 0, "min": 0, "max": 1, "flags": 2147483648},
        {"id": 42, "name": "Cutoff", "unit": 0, "min": 0, "max": 1, "flags": 2147483648},
        {"id": 7, "name": "Meter", "unit": 0, "min": 0, "max": 1, "flags": 1073741824}]})"));
    return variable;
}

// Without an id the unit is the one that auParams describes; another id gives a unit without a
// parameter list.
PluginPtr unit(std::string name, std::string id = "aufx:Tst1:Trel") {
    auto plugin = std::make_shared<Plugin>(std::move(name));
    plugin->format = PluginFormat::au;
    plugin->pluginID = std::move(id);
    return plugin;
}

// Walks through the reasons for refusing a lane, from a missing plug-in to a parameter that can't
// be automated. Each row passes the checks that the rows before it are about.
TEST(LogicAutomation, SaysWhyAnAudioUnitLaneCannotBeWritten) {
    const Scratch scratch;
    auParams(scratch);
    const PluginPtr echo = unit("Echo"), gone = unit("Gone", "aufx:None:Trel");
    auto plain = std::make_shared<Plugin>("Plain");
    plain->format = PluginFormat::vst3;
    // An empty reason means that the lane can be written. Slot 15 is the last with a known address
    // and 16 the first without. An id may carry one sign: '+42' is accepted as 42 and '-3' is a
    // number that no parameter has, but '+-4' is not a number at all.
    const std::tuple<const Plugin*, std::optional<int64_t>, std::string, std::optional<std::string>> cases[] = {
        {nullptr, std::nullopt, "42", "the plug-in '?' is not written to Logic"},
        {echo.get(), std::nullopt, "42", "the plug-in 'Echo' is not written to Logic"},
        {plain.get(), 1, "42", "'Plain' is not an Audio Unit"},
        {echo.get(), 16, "42",
         "'Echo' is in insert slot 16 (Logic automation addresses are known only for slots 1-15)"},
        {gone.get(), 1, "42", "no parameter list for 'Gone' (aufx:None:Trel)"},
        {echo.get(), 1, "4x", "parameter id '4x' of 'Echo' is not an AU parameter ID"},
        {echo.get(), 1, "+-4", "parameter id '+-4' of 'Echo' is not an AU parameter ID"},
        {echo.get(), 1, "-3", "'Echo' has no parameter with ID -3"},
        {echo.get(), 1, "7", "Logic does not automate 'Echo' parameter 'Meter' (non-realtime or read-only)"},
        {echo.get(), 15, "+42", std::nullopt},
    };
    for (const auto& [plugin, slot, id, reason] : cases) EXPECT_EQ(pluginParamSkip(plugin, slot, id), reason) << id;
}

// The events of each Logic parameter in the master's holder.
std::map<std::pair<int, int>, std::vector<LogicRead::LaneEvent>> masterEvents(const LogicProjectData& data) {
    std::map<std::pair<int, int>, std::vector<LogicRead::LaneEvent>> out;
    // The holder is looked up by the master's track key, and a missing key or holder throws, which
    // fails the test. The pointer is copied out of the temporary map and keeps the record alive.
    const RecordPtr holder = holders(data).at(trackKeys(data).at("Stereo Out"));
    for (const auto& event : LogicRead::automationEvents(holder->raw)) out[{event.status, event.id}].push_back(event);
    return out;
}

// Checks the addresses that plug-in lanes get from their insert slots, and what is said about
// those that get none. Three of the eight lanes are written.
TEST(LogicAutomation, PluginLanesGoToTheirInsertSlots) {
    const Scratch scratch;
    auParams(scratch);
    const PluginPtr echo = unit("Echo"), gate = unit("Gate"), far = unit("Far");
    const auto delay = std::make_shared<Plugin>("Stereo Delay");
    delay->stock = StockFX::newStock("delay", "", {{"sync", 0}});
    const auto master = std::make_shared<Channel>();
    master->plugins = {echo, delay, gate, far};
    // The first two delay lanes are the same and go past the range, so both are clamped from 3000
    // to 2000. The second then repeats the first and is passed over. The third stays in range but
    // differs, so it is refused with a warning because its parameter is taken.
    master->automation = {
        lane({.kind = AutoKind::pluginEnabled, .plugin = gate}, {{0, 1}, {2, 0}}),
        lane({.kind = AutoKind::pluginEnabled, .plugin = far}, {{0, 1}}),
        lane({.kind = AutoKind::pluginParam, .plugin = echo, .paramID = "42"}, {{0, 0.5, true}}),
        lane({.kind = AutoKind::pluginParam, .plugin = echo, .paramID = "7"}, {{0, 0.5}}),
        lane(StockAuto::target(delay, "time_l"), {{0, 5}, {4, 3000}}),
        lane(StockAuto::target(delay, "time_l"), {{0, 5}, {4, 3000}}),
        lane(StockAuto::target(delay, "time_l"), {{0, 5}, {4, 50}}),
        lane({.kind = AutoKind::nativeParam, .plugin = delay, .paramID = "mix"}, {{0, 0.5}}),
    };
    // The slots are given here and need not follow the order of the plug-ins in the channel. They
    // are keyed by serial, and 15 and 16 lie on either side of the last slot that can be
    // addressed.
    const std::map<Serial, int64_t> slots{
        {echo->serial(), 2}, {delay->serial(), 3}, {gate->serial(), 15}, {far->serial(), 16}};
    LogicProjectData data = LogicProjectData::parse(loadSeeds().projectData);
    std::vector<std::string> warnings;
    const Written written = addAutomation(
        data, {{"Stereo Out", master}}, [&](const Channel&, bool) { return slots; }, 120,
        [&](std::string text) { warnings.push_back(std::move(text)); });
    EXPECT_EQ(written.lanes, 3);
    // The four are the on/off lane in slot 16, the Meter lane, the third delay lane and the mix
    // lane.
    EXPECT_EQ(written.leftOut.lanes, 4) << "each lane a warning says is not written, the same lane twice aside";
    EXPECT_THAT(warnings,
                ElementsAre("plug-in on/off automation on 'Stereo Out' not written: 'Far' is in insert slot 16 (Logic "
                            "automation addresses are known only for slots 1-15)",
                            "plug-in parameter automation on 'Stereo Out' not written: Logic does not automate 'Echo' "
                            "parameter 'Meter' (non-realtime or read-only)",
                            "automation of 'time_l' on 'Stereo Out': clamped to Stereo Delay's lane range (5 to 2000): "
                            "time_l",
                            "automation of 'time_l' on 'Stereo Out': clamped to Stereo Delay's lane range (5 to 2000): "
                            "time_l",
                            "automation of 'time_l' on 'Stereo Out' not written: a lane for the same Logic parameter "
                            "(Stereo Delay index 2) is already written",
                            "native_param automation on 'Stereo Out' not written (Logic writer supports volume, pan, "
                            "mute, send level, plug-in on/off and MIDI controllers)"));
    const auto events = masterEvents(data);
    ASSERT_TRUE(events.contains({0x50, 70})) << "on/off of insert 15";
    int64_t unread = 0;
    // Read as a step lane, so the word that ends the hold at tick 1919 is not counted and two
    // points remain.
    const auto onOff = LogicRead::lanePoints(events.at({0x50, 70}), true, false, unread);
    ASSERT_EQ(onOff.size(), 2u);
    EXPECT_EQ(onOff[0].value, 0) << "enabled";
    EXPECT_EQ(onOff[1].value, 1) << "bypassed";
    // For parameters the status follows the insert, 0x52 for slot 2 and 0x53 for slot 3, and the
    // id is the parameter's place in its list.
    ASSERT_TRUE(events.contains({0x52, 1})) << "the unit's second parameter, in insert 2";
    EXPECT_EQ(events.at({0x52, 1}).front().value, 50) << "half its range of 100 steps";
    ASSERT_TRUE(events.contains({0x53, 2})) << "the delay's time, in insert 3";
    // The clamped 2000 is the top of the delay's range and so lands on the top raw value, 127.
    EXPECT_EQ(events.at({0x53, 2}).back().value, 127);
}

// Sends on/off, Audio Unit and stock parameter lanes through a written project, where the slots
// come from the writer itself, and checks that each finds its own plug-in again.
TEST(LogicAutomation, PluginLanesReadBack) {
    const Scratch scratch;
    auParams(scratch);
    Project song;
    const auto voice = std::make_shared<Track>("Voice", TrackKind::audio);
    song.tracks = {voice};
    const PluginPtr echo = unit("Echo");
    // The unit gets a saved state here, unlike in the test above, since this time the plug-in
    // itself has to be written and read.
    echo->state = LogicFixture::unitState();
    echo->stateExt = ".aupreset";
    const auto delay = std::make_shared<Plugin>("Delay");
    delay->stock = StockFX::newStock("delay", "", {{"sync", 0}});
    voice->channel->plugins = {echo, delay};
    voice->channel->automation = {
        lane({.kind = AutoKind::pluginEnabled, .plugin = delay}, {{0, 1}, {2, 0}}),
        lane({.kind = AutoKind::pluginParam, .plugin = echo, .paramID = "42"}, {{0, 0}, {4, 1}}),
        lane(StockAuto::target(delay, "time_l"), {{0, 100}, {4, 1000}}),
    };
    const Counts counts = LogicWriter::write(song, scratch / "Plugins.logicx", scratch.path());
    EXPECT_EQ(counts.at("automation_lanes"), 3);

    const Project back = LogicReader::read(scratch / "Plugins.logicx");
    EXPECT_THAT(back.lost, Not(Contains(HasSubstr("automation"))));
    ASSERT_EQ(back.tracks.size(), 1u);
    const Channel& read = *back.tracks[0]->channel;
    ASSERT_EQ(read.plugins.size(), 2u);
    const Automation* onOff = laneOf(read, AutoKind::pluginEnabled);
    ASSERT_NE(onOff, nullptr);
    // Compares the plug-in objects and not their names: the lane must point at the very insert
    // that was read, second in the channel.
    EXPECT_EQ(onOff->target.plugin.lock(), read.plugins[1]);
    // The inversion that Logic needs has to be undone on reading, so 1 again means enabled.
    EXPECT_EQ(onOff->valueAt(1), 1);
    EXPECT_EQ(onOff->valueAt(3), 0);
    const Automation* cutoff = laneOf(read, AutoKind::pluginParam);
    ASSERT_NE(cutoff, nullptr);
    EXPECT_EQ(cutoff->target.plugin.lock(), read.plugins[0]);
    EXPECT_EQ(cutoff->target.paramID, "42");
    EXPECT_NEAR(cutoff->valueAt(2), 0.5, 0.01);
    const Automation* time = laneOf(read, AutoKind::nativeParam);
    ASSERT_NE(time, nullptr);
    // A stock parameter comes back under the name of the model's own lane, prefixed, and no longer
    // as Logic's index.
    EXPECT_EQ(time->target.paramID, "stock:time_l");
    EXPECT_NEAR(time->valueAt(0), 100, 10);
    EXPECT_NEAR(time->valueAt(4), 1000, 10);
}

// Checks which Bezier segments are replaced by a Logic curve amount and which are left for the
// writer to split or draw straight.
TEST(LogicCurveFitting, TakesOnlyCurvesThatALogicCurveDraws) {
    const BezierCurve easeIn{0.6, 0.2, 0.9, 0.7}, sShape{0.5, 0, 0.5, 1}, nearlyStraight{0.3, 0.31, 0.7, 0.69};
    struct Case {
        AutoKind kind;
        Points points;
        int logicCurve;  // of the first point afterwards; 0 when it is left as it was
    };
    // The same ease-in gives 16 on pan and on a controller, so the amount depends on the shape and
    // not on the range. The others are left alone: an S-curve, an almost straight one, a held
    // point, a segment that starts before the song, one without any change in value, and a plug-in
    // parameter.
    const Case cases[] = {
        {AutoKind::pan, {{0, -1, false, easeIn}, {4, 1}}, 16},
        {AutoKind::midiCC, {{0, 0, false, easeIn}, {4, 127}}, 16},
        {AutoKind::pan, {{0, -1, false, sShape}, {4, 1}}, 0},
        {AutoKind::pan, {{0, -1, false, nearlyStraight}, {4, 1}}, 0},
        {AutoKind::pan, {{0, -1, true, easeIn}, {4, 1}}, 0},
        {AutoKind::pan, {{-1, -1, false, easeIn}, {4, 1}}, 0},
        {AutoKind::pan, {{0, 1, false, easeIn}, {4, 1}}, 0},
        {AutoKind::pluginParam, {{0, 0, false, easeIn}, {4, 1}}, 0},
    };
    for (const Case& each : cases) {
        Project song;
        song.master->automation = {lane({each.kind}, each.points)};
        // Fitting changes the song in place and returns the number of segments it replaced.
        const int fitted = fitLogicCurves(song);
        const AutoPoint& first = song.master->automation[0]->points[0];
        EXPECT_EQ(first.logicCurve, each.logicCurve) << each.points[0].time << " " << each.points[0].value;
        EXPECT_EQ(fitted, each.logicCurve != 0 ? 1 : 0);
        // A point has one form of curve or the other: fitting takes the Bezier away when it sets
        // the amount, so the segment isn't drawn twice.
        EXPECT_EQ(first.curve.has_value(), each.logicCurve == 0);
    }
    // In a clip, a segment that ends past the clip is not played as drawn.
    Project song;
    // The clip is 8 beats long. The first lane's segment runs to beat 9 and would be cut off, so
    // that the curve heard is only a part of it; the second ends exactly at beat 8 and is fitted.
    song.tracks = {instrumentTrack("Lead", {{0,
                                             {lane(controller(1), {{0, 0, false, easeIn}, {9, 127}}),
                                              lane(controller(2), {{0, 0, false, easeIn}, {8, 127}})}}})};
    EXPECT_EQ(fitLogicCurves(song), 1);
    EXPECT_EQ(song.tracks[0]->midiClips[0]->automation[1]->points[0].logicCurve, 16);
}

// Checks how the lanes of a track's MIDI clips are joined into one lane in song time, with
// overlaps, clip borders and points outside the clip.
TEST(LogicClipLanes, LiftControllerLanesIntoSongTime) {
    // Builds a track from tuples of start, length, muted and lane, and returns the points of the
    // first joined lane with the warnings. No lane at all gives an empty list of points.
    const auto lanesOf = [](std::vector<std::tuple<double, double, bool, AutomationPtr>> clips) {
        Track track("Lead", TrackKind::instrument);
        for (auto& [start, length, muted, lane] : clips) {
            auto clip = std::make_shared<MidiClip>(start, length, "");
            clip->muted = muted;
            clip->automation = {lane};
            track.midiClips.push_back(clip);
        }
        std::vector<std::string> warnings;
        auto lanes = clipLanes(track, [&](std::string text) { warnings.push_back(std::move(text)); });
        return std::pair(lanes.empty() ? Points{} : lanes.front()->points, warnings);
    };
    const auto cc = [](Points points, std::optional<double> defaultValue = std::nullopt) {
        return lane(controller(1), std::move(points), defaultValue);
    };
    // The later of two overlapping clips wins from its start on.
    const auto [overlapped, overlap] =
        lanesOf({{0, 8, false, cc({{0, 0}, {6, 100}})}, {4, 4, false, cc({{0, 50}, {2, 60}})}});
    // The second clip starts at beat 4, so its points move to 4 and 6. The first clip's point at 6
    // is covered, and its point at 0 becomes a hold, because the ramp it began no longer has an
    // end.
    EXPECT_EQ(overlapped, (Points{{0, 0, true}, {4, 50}, {6, 60}}));
    EXPECT_THAT(overlap, ElementsAre("'Lead': 1 overlapping MIDI clip with controller lanes; the later clip's lane "
                                     "wins where they overlap"));
    // Points outside the clip give what the clip plays at its start and its end.
    EXPECT_EQ(lanesOf({{4, 4, false, cc({{-1, 10}, {9, 20}})}}).first, (Points{{4, 11}, {8, 15, true}}));
    // The only point lies past the clip's end, so its value counts for the whole clip: 20 from
    // song beat 4 to 8. With a point on either side, as above, the ramp is sampled instead, from
    // 11 at the clip's start to 15 at its end.
    EXPECT_EQ(lanesOf({{4, 4, false, cc({{9, 20}})}}).first, (Points{{4, 20, true}, {8, 20, true}}));
    // With a default the same clip plays 5, as it ends before the point at 9 is reached.
    EXPECT_EQ(lanesOf({{4, 4, false, cc({{9, 20}}, 5)}}).first, (Points{{4, 5, true}, {8, 5, true}}));
    // Clips end to end: equal junction points are one, and unequal ones step at the border.
    EXPECT_EQ(lanesOf({{0, 4, false, cc({{0, 0}, {4, 64}})}, {4, 4, false, cc({{0, 64}, {4, 0}})}}).first,
              (Points{{0, 0}, {4, 64}, {8, 0}}));
    // The 64 at beat 3 is turned into a hold, so that it lasts up to the border and steps to 10
    // there; a ramp between the two clips would be heard in neither of them.
    EXPECT_EQ(lanesOf({{0, 4, false, cc({{0, 0}, {3, 64}})}, {4, 4, false, cc({{0, 10}})}}).first,
              (Points{{0, 0}, {3, 64, true}, {4, 10}}));
    // Muted clips and lanes of other kinds give nothing.
    EXPECT_EQ(lanesOf({{0, 4, true, cc({{0, 0}})}}).first, Points{});
    // A volume lane in a clip is not a controller lane and is left for others to report.
    EXPECT_EQ(lanesOf({{0, 4, false, lane({AutoKind::volume}, {{0, 1}})}}).first, Points{});
}

}  // namespace
}  // namespace trell
