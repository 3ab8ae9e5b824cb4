#include <algorithm>
#include <array>
#include <new>

#include "support/Mixes.h"
#include "support/Songs.h"
#include "support/Testing.h"

namespace trell {
namespace {

// The bytes of a channel that its construction sets: the same whatever the memory held before. The rest is padding,
// and a field without an initializer, which the model has none of. The memory is filled and read through volatile,
// as the compiler may otherwise take what a constructor's storage held before it ran as never read, and drop the fill.
std::array<bool, sizeof(Channel)> bytesSet() {
    const auto constructedOver = [](unsigned char fill) {
        alignas(Channel) std::array<unsigned char, sizeof(Channel)> room;
        volatile unsigned char* const memory = room.data();
        for (size_t at = 0; at < room.size(); ++at) memory[at] = fill;
        Channel* const channel = new (room.data()) Channel;
        std::array<unsigned char, sizeof(Channel)> bytes;
        for (size_t at = 0; at < bytes.size(); ++at) bytes[at] = memory[at];
        channel->~Channel();
        return bytes;
    };
    const auto zeros = constructedOver(0), ones = constructedOver(0xFF);
    std::array<bool, sizeof(Channel)> set{};
    for (size_t at = 0; at < set.size(); ++at) set[at] = zeros[at] == ones[at];
    return set;
}

// So that a field added to a channel is listed in the mix or out of it, and the test of each copy then holds it.
TEST(MixLike, TheTestsKnowEveryFieldOfAChannel) {
    std::array<bool, sizeof(Channel)> known{};
    std::fill_n(known.begin(), sizeof(Entity), true);  // its identity, which no copy takes
    for (const ChannelField& field : channelFields()) std::fill_n(known.begin() + field.offset, field.size, true);
    const std::array<bool, sizeof(Channel)> set = bytesSet();
    for (size_t at = 0; at < set.size(); ++at) {
        if (known[at] || !set[at]) continue;
        size_t end = at;
        while (end < set.size() && !known[end] && set[end]) ++end;
        ADD_FAILURE() << "a field of Channel at bytes " << at << " to " << end - 1 << " that channelFields() lacks";
        at = end;
    }

    // Each field of the mix is given a value that a new channel lacks, in one way of being heard or the other.
    for (const ChannelField& field : channelFields()) {
        if (!field.mix) continue;
        bool given = false;
        for (const Heard heard : {Heard::throughItsOutput, Heard::throughItsSendsAlone}) {
            Project song;
            const TrackPtr lead = addTrack(song, "Lead");
            given = given || !field.same(giveEveryMixField(song, *lead, heard), Channel());
        }
        EXPECT_TRUE(given) << field.name;
    }
}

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
