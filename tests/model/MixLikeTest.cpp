#include "support/Mixes.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

TEST(MixLike, TakesTheWholeMixAndNoDevicesOrLanes) {
    for (const Heard heard : {Heard::throughItsOutput, Heard::throughItsSendsAlone}) {
        Project song;
        const TrackPtr lead = addTrack(song, "Lead");
        Channel& source = giveEveryMixField(song, *lead, heard);
        addPlugin(source, "Chorus");
        source.automation = {makeLane(AutoKind::volume, {{0, 0.5}})};
        Channel copy;
        mixLike(copy, source);
        expectMixLike(copy, mixOf(source), "mixLike");
        EXPECT_TRUE(copy.plugins.empty());
        EXPECT_TRUE(copy.automation.empty());
    }
}

}  // namespace
}  // namespace trell
