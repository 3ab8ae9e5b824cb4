/*
 * Checks the colour distance, the search for the nearest palette entry and the scope that ties
 * this search to one song. Outside a scope a colour's index depends on the colour alone; inside
 * one, a song's similar colours get different entries.
 */
#include <thread>

#include "model/Colours.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

using namespace Colours;

// Pairs from the test data that Sharma, Wu and Dalal published for CIEDE2000, which is for kL = 1.
TEST(Colours, DifferenceIsCIEDE2000WithLightnessAtHalfWeight) {
    // Equal lightness makes the weight of lightness irrelevant here, so the published results hold
    // as they are. The third and fourth pairs differ by 0.0002 in b, which takes their hue
    // difference across 180 degrees.
    const std::tuple<Lab, Lab, double> equallyLight[] = {{{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
                                                         {{50, 0, 0}, {50, -1, 2}, 2.3669},
                                                         {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
                                                         {{50, 2.49, -0.001}, {50, -2.49, 0.0011}, 7.2195},
                                                         {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065}};
    for (const auto& [first, second, expected] : equallyLight) EXPECT_NEAR(deltaE(first, second), expected, 1e-4);
    // Half weight leaves a quarter of the squared lightness term, so three quarters of it come off
    // the published 27.1492 squared, which gives about 21.04.
    const double lightnessTerm = 23 / 1.1608;
    EXPECT_NEAR(deltaE({50, 2.5, 0}, {73, 25, -18}),
                std::sqrt(27.1492 * 27.1492 - 0.75 * lightnessTerm * lightnessTerm), 2e-3);
    EXPECT_NEAR(lab({255, 0, 0}).a, 80.09, 0.01);
}

TEST(Colours, FindsPaletteEntries) {
    for (const char* text : {"FF94A6", "#FF94A6CC", "#fe95a5"}) EXPECT_EQ(liveIndex(text), 0) << text;
    for (const char* text : {"##ff94a6", "#ff94a", "#gg94a6", "ff 94 a6"}) EXPECT_FALSE(liveIndex(text)) << text;
    EXPECT_EQ(logicIndex("#c910a4"), 96);
    EXPECT_EQ(logicHex(1), "#a33a1a");
    // Logic's entries count from 1 to 96, Live's from 0.
    EXPECT_FALSE(logicHex(0) || liveHex(70) || reasonHex(-1));
    EXPECT_THAT(ranked("#808080", reasonHexes), SizeIs(2));
    EXPECT_THAT(ranked("#808080", logic), SizeIs(96));
}

TEST(Colours, AScopeKeepsASongsColoursApartOnItsOwnThread) {
    Project song;
    const TrackPtr track = addTrack(song, "A");
    track->color = "#a33a1a";
    const Color similar = addMidiClip(*track, 0, 1)->color = "#a53a1a";
    {
        const Scope scope(song);
        EXPECT_EQ(logicIndex(track->color), 1);
        EXPECT_NE(logicIndex(similar), 1);
        // The scope must not reach other threads, so the same lookup gives the plain nearest entry
        // there.
        std::thread([&] { EXPECT_EQ(logicIndex(similar), 1); }).join();
    }
    EXPECT_EQ(logicIndex(similar), 1);
}

}  // namespace
}  // namespace trell
