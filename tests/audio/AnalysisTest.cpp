/*
 * Feeds synthetic sounds with known notes or periods to the chord detector, the root extractor and
 * the period detector, and compares what comes back. The waves are made at 8000 samples a second,
 * so 8000 samples last one second. Input that holds no answer, such as silence, must give an empty
 * result and not a guess.
 */
#include "audio/PeriodDetector.h"
#include "audio/chords/ChordTone.h"
#include "base/Numbers.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace trell {
namespace {

constexpr int rate = 8000;

TEST(ChordDetect, NamesTheChordAndItsBass) {
    const std::tuple<std::vector<int>, const char*, int> cases[] = {{{60, 64, 67}, "C", 60},
                                                                    {{57, 60, 64}, "Am", 57},
                                                                    {{55, 59, 62, 65}, "G7", 55},
                                                                    {{61, 64, 68, 71}, "C#m7", 61},
                                                                    {{50, 57}, "D5", 50}};
    // Keys are MIDI notes, 60 being middle C, and the lowest is the bass: 57, 60, 64 are A, C, E,
    // hence Am on 57.
    for (const auto& [keys, label, bass] : cases) {
        const auto chord = ChordDetect::detect({"", chordWave(keys, 1, rate), rate}).value();
        EXPECT_EQ(chord.label(), label);
        EXPECT_EQ(chord.bass, bass) << label;
    }
    EXPECT_FALSE(ChordDetect::detect({"", Signal(4000), rate}));
    EXPECT_FALSE(ChordDetect::detect({"", Signal(257, 0.5), rate}));
}

TEST(ChordDetect, TrustsTheNameBeforeTheSound) {
    const Signal aMinor = chordWave({57, 60, 64}, 1, rate);
    // The sound is the same A minor in all six cases, so the name alone decides between a chord
    // and a mere candidate. Ace counts as a word of its own that spells A, C, E; the same letters
    // inside space do not.
    const std::pair<const char*, bool> cases[] = {{"Amin", true},     {"Pad Ace", true},  {"minimal", false},
                                                  {"pad ceg", false}, {"pad cce", false}, {"space", false}};
    for (const auto& [name, isNamed] : cases) {
        const auto chord = ChordDetect::detect({name, aMinor, rate, true}).value();
        EXPECT_EQ(std::pair(chord.chord, chord.candidate), std::pair(isNamed, !isNamed)) << name;
    }
    EXPECT_FALSE(ChordDetect::detect({"chord", chordWave({50, 57}, 1, rate), rate}).value().chord);
}

TEST(ChordTone, LeavesTheRootOfAChord) {
    const Signal sound = chordWave({60, 64, 67}, 1, rate);
    const auto chord = ChordDetect::detect({"", sound, rate}).value();
    const ChordTone::Root root = ChordTone::extract(sound, rate, chord);
    EXPECT_GT(ChordTone::trace(sound, rate, chord), 0.9);
    EXPECT_LT(root.trace, 0.1);
    // Leaves out the first and last 1000 samples, to measure away from the edges. A sine of
    // amplitude 0.3 has an RMS of about 0.212.
    const auto middle = std::span(root.samples).subspan(1000, 6000);
    EXPECT_NEAR(pitchOf(middle, rate), 261.63, 0.5);
    EXPECT_NEAR(rmsOf(middle), 0.3 / std::sqrt(2), 0.01);
    EXPECT_EQ(ChordTone::trace({}, rate, chord), 1);
}

TEST(ChordTone, ChangesNothingWithoutNotesAndFindsADetunedOne) {
    // 20 cents, a fifth of a semitone, above 440 Hz: about 445.1 Hz. Told 440, refine must land on
    // this very value.
    const double sharp = 440 * std::exp2(20 / 1200.0);
    const Signal sound = sineWave(sharp, 0.6, rate);
    EXPECT_THAT(ChordTone::separate(sound, rate, {}, {}), testing::Pointwise(DoubleNear(1e-12), sound));
    EXPECT_DOUBLE_EQ(ChordTone::refine(sound, rate, 440), sharp);
}

std::vector<int> asIntegers(const Signal& signal) {
    std::vector<int> values;
    for (const double sample : signal) values.push_back(toInteger(roundHalfEven(sample * 127)));
    return values;
}

TEST(PeriodDetector, MeasuresAPeriodToAFractionOfASample) {
    // The nearest whole lag is 37, off by 0.3, so the 0.01 allowed can be met only by looking
    // between the lags.
    const auto cycle = ModTune::cycle(asIntegers(sineWave(rate / 37.3, 0.5, rate))).value();
    EXPECT_NEAR(cycle.period, 37.3, 0.01);
    EXPECT_LT(cycle.dip, 0.08);
    EXPECT_FALSE(ModTune::cycle(std::vector<int>(3000)));
    // The period of 40 samples is plain, but 599 samples are too few to accept it.
    EXPECT_FALSE(ModTune::cycle(asIntegers(sineWave(200, 599.0 / rate, rate))));
}

TEST(PeriodDetector, GivesNoneRatherThanANegativePeriod) {
    int lost = 0;
    for (int slope = 0; slope < 200; ++slope) {
        // On a ramp the differences rise so evenly that the parabola's vertex lies far off.
        std::vector<int> samples(900);
        for (int i = 0; i < 900; ++i) samples[i] = (i < 320 ? toInteger(1e4 * std::sin(i * 0.5)) : 0) + slope * i;
        const auto cycle = ModTune::cycle(samples);
        lost += !cycle;
        EXPECT_TRUE(!cycle || cycle->period > 0) << slope;
    }
    // Proves that some ramps did reach the case without a period; otherwise the loop could pass on
    // ordinary periods alone.
    EXPECT_GT(lost, 0);
}

}  // namespace
}  // namespace trell
