/*
 * Checks that note-effect settings survive conversion between neutral values and each
 * application's controls. Arpeggio lengths are matched to a rate table, Reason's Dual Arpeggio is
 * read and written, and its Note Tool is written. Whatever a converter has to change is reported
 * as a line in `said`, so values and messages are checked together.
 */
#include "StockTesting.h"
#include "devices/stock/notes/ArpRates.h"
#include "devices/stock/notes/Arpeggiator.h"
#include "devices/stock/notes/Pitch.h"

namespace trell::StockFX {
namespace {

Params byName(const ReasonValues& values) { return {values.begin(), values.end()}; }

TEST(ArpRates, TakeTheNearestLengthAndTheShorterOfTwo) {
    // sqrt(1/12), about 0.2887, is the geometric mean of 1/4 and 1/3 beat: equally far from both
    // by ratio, so the shorter wins. 0.3 lies just above it and takes the next rate, 7 instead of
    // 6 for "ableton". Lengths off the table, such as 100 or -1, still give a rate.
    const std::tuple<const char*, double, double> cases[] = {{"ableton", std::sqrt(1.0 / 12), 6},
                                                             {"logic", std::sqrt(1.0 / 12), 1.016},
                                                             {"reason", std::sqrt(1.0 / 12), 15},
                                                             {"ableton", 0.3, 7},
                                                             {"logic", 1.5, 3.008},
                                                             {"reason", 100, 0},
                                                             {"reason", -1, 15}};
    for (const auto& [application, beats, rate] : cases) EXPECT_EQ(arpRate(application, beats).rate, rate) << beats;
}

TEST(ArpRates, NameALengthAsANoteOnlyWhenItIsOne) {
    // A beat is a quarter note, so 1/3 beat is 1/12 of a whole note. 1.5 beats is 3/8 of one, not
    // one over a whole number, and stays in beats, as do zero and the extremes.
    const std::pair<double, const char*> cases[] = {
        {1.0 / 3, "1/12 note"}, {1.5, "1.5 beats"}, {0, "0 beats"}, {1e-300, "1e-300 beats"}, {1e12, "1e+12 beats"}};
    for (const auto& [beats, text] : cases) EXPECT_EQ(fmtNote(beats), text);
}

TEST(DualArpeggio, IsReadAndWritten) {
    Lines said;
    expectValues(
        arpFromReason({{"Rate 1", 16}, {"Direction 1", 3}, {"Octaves 1", 5}, {"Gate Length 1", 2}}, into(said)).params,
        {{"beats", 0.25}, {"order", 4}, {"octaves", 4}, {"gate", 4}});
    EXPECT_THAT(said, ElementsAre("approximated: Dual Arpeggio rate Shuffle as 1/16"));

    expectValues(byName(reasonArpProps({"arpeggiator"}, {}, 120)), {{"Rate 1", 15}, {"Gate Length 1", 0.5}});
    // The line left by the read above would otherwise fail the exact match below.
    said.clear();
    // At 120 bpm there are 2 beats a second, so a free rate of 4 Hz lasts 0.5 beat, a 1/8 note.
    const Stock awkward{"arpeggiator", {{"order", 3}, {"gate", 0.1}, {"octaves", 6}, {"sync", 0}, {"rate", 4}}};
    expectValues(byName(reasonArpProps(awkward, into(said), 120)),
                 {{"Rate 1", 13}, {"Direction 1", 0}, {"Gate Length 1", 0}, {"Octaves 1", 3}});
    EXPECT_THAT(said, ElementsAre(HasSubstr("free rate 1/8 note"), HasSubstr("as played written as Up"),
                                  "clamped to the Dual Arpeggio's range: gate, octaves"));
}

TEST(NoteTool, SplitsATranspositionIntoOctavesAndSemitones) {
    // The offsets are centred on 3 octaves and 24 semitones: -14 is one octave and two semitones
    // down, giving 2 and 22. The top, 6 and 48, is 3 * 12 + 24 = +60.
    expectValues(byName(reasonNoteToolProps({"pitch", {{"pitch", -14}}}, {})),
                 {{"Octave Offset", 2}, {"Pitch Offset", 22}, {"Filter by Pitch", 0}});
    Lines said;
    // High Key is lowest plus range, 36 + 24 = 60; it has nothing to do with the limit of +60 on
    // the transposition.
    expectValues(byName(reasonNoteToolProps({"pitch", {{"pitch", 70}, {"lowest", 36}, {"range", 24}}}, into(said))),
                 {{"Octave Offset", 6}, {"Pitch Offset", 48}, {"Filter by Pitch", 1}, {"High Key", 60}});
    EXPECT_THAT(said, ElementsAre("transpose +70 semitones is beyond the Note Tool's ±60: written as +60",
                                  StartsWith("key range")));
}

}  // namespace
}  // namespace trell::StockFX
