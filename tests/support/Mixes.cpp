#include "Mixes.h"

#include <gtest/gtest.h>

#include "Songs.h"

namespace trell {

Channel& giveEveryMixField(Project& song, Track& track, Heard heard) {
    const TrackPtr back = addTrack(song, track.name + " return", TrackKind::returnTrack);
    Channel& channel = *track.channel;
    channel.volume = 0.25;
    channel.pan = -0.4;
    channel.mute = true;
    channel.solo = true;
    channel.audioChannels = 1;
    channel.sends = {{.target = back, .gain = 0.5, .mode = SendMode::pre}};
    if (heard == Heard::throughItsSendsAlone) {
        channel.sendsOnly = true;
        channel.output.reset();
    } else {
        channel.output = addTrack(song, track.name + " bus", TrackKind::group);
    }
    return channel;
}

Mix mixOf(const Channel& channel) {
    return {channel.volume,        channel.pan,   channel.mute,          channel.solo,
            channel.audioChannels, channel.sends, channel.output.lock(), channel.sendsOnly};
}

void expectMixLike(const Channel& copy, const Mix& source, std::string_view who, SetOtherwise otherwise) {
    SCOPED_TRACE(who);
    EXPECT_EQ(copy.volume, source.volume);
    if (!otherwise.pan) {
        EXPECT_EQ(copy.pan, source.pan);
    }
    EXPECT_EQ(copy.mute, source.mute);
    EXPECT_EQ(copy.solo, source.solo);
    if (!otherwise.audioChannels) {
        EXPECT_EQ(copy.audioChannels, source.audioChannels);
    }
    if (!otherwise.output) {
        EXPECT_EQ(copy.output.lock(), source.output);
        EXPECT_EQ(copy.sendsOnly, source.sendsOnly);
    }
    ASSERT_EQ(copy.sends.size(), source.sends.size());
    for (size_t i = 0; i < copy.sends.size(); ++i) {
        EXPECT_EQ(copy.sends[i].target.lock(), source.sends[i].target.lock());
        EXPECT_EQ(copy.sends[i].gain, source.sends[i].gain);
        EXPECT_EQ(copy.sends[i].mode, source.sends[i].mode);
    }
}

}  // namespace trell
