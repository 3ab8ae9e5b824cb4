/*
 * Makes a channel that differs from a new one throughout its mix, records that mix and checks
 * later copies against the record. One table of the fields of `Channel` drives both the recording
 * and the check, so the two cover the same fields. Take the record before the code under test
 * changes the source, then compare the copy with it.
 */
#include "Mixes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Songs.h"

namespace trell {
namespace {

template <class T>
bool sameValue(const T& a, const T& b) {
    return a == b;
}
// Weak pointers have no `==`, so the objects they lock are compared; two empty or expired ones
// count as equal.
template <class T>
bool sameValue(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
    return a.lock() == b.lock();
}
// This must stand above the vector overload and `field`: their calls find only overloads declared
// before them, since argument-dependent lookup skips unnamed namespaces.
bool sameValue(const Send& a, const Send& b) {
    return sameValue(a.target, b.target) && a.gain == b.gain && a.mode == b.mode;
}
template <class T>
bool sameValue(const std::vector<T>& a, const std::vector<T>& b) {
    return std::ranges::equal(a, b, [](const T& x, const T& y) { return sameValue(x, y); });
}

template <class T>
ChannelField field(std::string_view name, T Channel::*member, bool mix) {
    static const Channel probe;
    // `offsetof` cannot take a member pointer, so the offset is measured between addresses in a
    // real channel.
    const auto offset =
        static_cast<size_t>(reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
    return {name,
            offset,
            sizeof(T),
            mix,
            [member](Channel& to, const Channel& from) { to.*member = from.*member; },
            [member](const Channel& a, const Channel& b) { return sameValue(a.*member, b.*member); }};
}

}  // namespace

const std::vector<ChannelField>& channelFields() {
    // `expectMixLike` looks up pan, audioChannels, output and sendsOnly by these names, so rename
    // them in both places.
    static const std::vector<ChannelField> fields{
        field("volume", &Channel::volume, true),
        field("pan", &Channel::pan, true),
        field("mute", &Channel::mute, true),
        field("solo", &Channel::solo, true),
        field("audioChannels", &Channel::audioChannels, true),
        field("plugins", &Channel::plugins, false),
        field("sends", &Channel::sends, true),
        field("output", &Channel::output, true),
        field("automation", &Channel::automation, false),
        field("sendsOnly", &Channel::sendsOnly, true),
    };
    return fields;
}

Channel& giveEveryMixField(Project& song, Track& track, Heard heard) {
    const TrackPtr back = addTrack(song, track.name + " return", TrackKind::returnTrack);
    Channel& channel = *track.channel;
    channel.volume = 0.25;
    channel.pan = -0.4;
    channel.mute = true;
    channel.solo = true;
    channel.audioChannels = 1;
    channel.sends = {{.target = back, .gain = 0.5, .mode = SendMode::pre}};
    // Only this branch touches `sendsOnly`; the other leaves it as the track had it.
    if (heard == Heard::throughItsSendsAlone) {
        channel.sendsOnly = true;
        channel.output.reset();
    } else {
        channel.output = addTrack(song, track.name + " bus", TrackKind::group);
    }
    return channel;
}

Mix mixOf(const Channel& channel) {
    auto copy = std::make_shared<Channel>();
    for (const ChannelField& field : channelFields()) {
        if (field.mix) field.copy(*copy, channel);
    }
    return {std::move(copy)};
}

void expectMixLike(const Channel& copy, const Mix& source, std::string_view who, SetOtherwise otherwise) {
    SCOPED_TRACE(who);
    for (const ChannelField& field : channelFields()) {
        const bool setOtherwise = (otherwise.pan && field.name == "pan") ||
                                  (otherwise.audioChannels && field.name == "audioChannels") ||
                                  (otherwise.output && (field.name == "output" || field.name == "sendsOnly"));
        if (field.mix && !setOtherwise) {
            // `EXPECT_TRUE` carries on after a failure, so one run names each field that differs.
            EXPECT_TRUE(field.same(copy, *source.channel)) << field.name;
        }
    }
}

}  // namespace trell
