/*
 * Works out, channel by channel, which pitch-bend ranges a track's MIDI sets over time, and adds
 * warnings and to-do entries for a target that cannot keep them. `note` reduces each track's
 * settings to lists of ranges in cents, then either reports the track alone, where it uses more
 * than one range, or groups it with the other tracks that use the same single one. Both reports go
 * into the song itself.
 */
#include "passes/BendRanges.h"

#include <fmt/core.h>

#include <map>
#include <set>

#include "base/Text.h"
#include "model/Todo.h"

namespace trell::BendRanges {
namespace {

// A range in cents, which MIDI sets as semitones and cents.
int centsOf(int semitones, int cents = 0) { return semitones * 100 + cents; }

// "2 semitones", "2 semitones and 50 cents"
std::string rangeText(int cents) {
    const std::string semitones = fmt::format("{} semitones", cents / 100);
    return cents % 100 == 0 ? semitones : fmt::format("{} and {} cents", semitones, cents % 100);
}

// The ranges that one channel bends over in turn, from the song's start: the default until the first that is set.
struct ChannelRanges {
    // Counted from 0; `describe` adds 1 for the reader.
    int channel;
    std::vector<std::pair<double, int>> ranges;  // beat, cents
};

// Nothing is sorted here, so a channel's settings have to come in time order. With a default of 2
// semitones, a lone setting of 12 at beat 4 gives {0, 200}, {4, 1200}; a lone setting of 2 at beat
// 4 repeats the default and leaves just {0, 200}. A channel in the result has at least one range,
// which `note` relies on when it reads the first of its set.
std::vector<ChannelRanges> rangesInTurn(const Track& track) {
    std::map<int, std::vector<std::pair<double, int>>> byChannel;
    for (const BendRangeSetting& setting : track.bendRanges) {
        auto& ranges = byChannel[setting.channel];
        if (ranges.empty() && setting.beat > 0) ranges.emplace_back(0, centsOf(BendRangeSetting::defaultSemitones));
        const int cents = centsOf(setting.semitones, setting.cents);
        if (ranges.empty() || ranges.back().second != cents) ranges.emplace_back(setting.beat, cents);
    }
    std::vector<ChannelRanges> channels;
    for (auto& [channel, ranges] : byChannel) channels.push_back({channel, std::move(ranges)});
    return channels;
}

// "channel 1: 2 semitones, 12 from beat 4"
std::string describe(const ChannelRanges& channel) {
    std::vector<std::string> parts;
    for (const auto& [beat, cents] : channel.ranges) {
        // The first range holds from the song's start, so its beat is left out.
        if (parts.empty()) {
            parts.push_back(rangeText(cents));
        } else {
            const std::string range = cents % 100 == 0 ? std::to_string(cents / 100) : rangeText(cents);
            parts.push_back(fmt::format("{} from beat {:g}", range, beat));
        }
    }
    return fmt::format("channel {}: {}", channel.channel + 1, join(parts, ", "));
}

// One warning covers all the tracks, but each gets its own to-do entry, since the range is set by
// hand on each instrument. The entries carry the warning's text as their note.
void noteOneRange(Project& song, const WriterHolds& target, int cents, const std::vector<std::string>& tracks) {
    const auto count = std::ssize(tracks);
    const std::string range = rangeText(cents);
    const std::string text = fmt::format(
        "the pitch-bend range of {} that {} {} in {} MIDI is not written ({}; {} bends play over the range of the "
        "instrument that plays them): {}",
        range, counted(count, "track"), agreeing(count, "sets", "set"), agreeing(count, "its", "their"),
        target.whyNot("", "pitch-bend range on a track"), agreeing(count, "its", "their"), join(tracks, ", "));
    song.warnings.push_back(text);
    for (const std::string& track : tracks) {
        Todo::add(song, {.track = track,
                         .kind = "track",
                         .what = "pitch-bend range",
                         .problem = "the source sets " + range,
                         .action = fmt::format("Set the instrument's pitch-bend range to {}.", range),
                         .note = text});
    }
}

// An instrument bends over one range, where the track's MIDI sets another for another channel or time.
void noteSeveralRanges(Project& song, const WriterHolds& target, const Track& track,
                       const std::vector<ChannelRanges>& channels) {
    std::vector<std::string> described;
    // In cents, over all channels and times: ranges of 200 and 1200 make the suggested action name
    // 12 semitones.
    int widest = 0;
    for (const ChannelRanges& channel : channels) {
        described.push_back(describe(channel));
        for (const auto& [beat, cents] : channel.ranges) widest = std::max(widest, cents);
    }
    const std::string ranges = join(described, "; ");
    const std::string text = fmt::format(
        "the pitch-bend ranges that {} sets in its MIDI are not written ({}; its bends play over the one range of the "
        "instrument that plays them): {}",
        track.name, target.whyNot("", "pitch-bend range on a track"), ranges);
    song.warnings.push_back(text);
    Todo::add(song, {.track = track.name,
                     .kind = "track",
                     .what = "pitch-bend range",
                     .problem = fmt::format("the source sets more than one ({})", ranges),
                     .action = fmt::format("Set the instrument's pitch-bend range to {}, the widest the source "
                                           "sets, or split the track by channel or where its range changes.",
                                           rangeText(widest)),
                     .note = text});
}

}  // namespace

void note(Project& song, const WriterHolds& target) {
    if (target.trackBendRange) return;
    // Filled during the loop and reported after it, so these warnings follow those for tracks with
    // several ranges, from the narrowest range to the widest.
    std::map<int, std::vector<std::string>> tracksByRange;  // cents
    for (const TrackPtr& track : song.allTracks()) {
        const std::vector<ChannelRanges> channels = rangesInTurn(*track);
        if (channels.empty()) continue;
        // Taken over all channels together: two channels that each keep one range, but not the
        // same one, also count as several. An opening default counts too.
        std::set<int> ranges;
        for (const ChannelRanges& channel : channels) {
            for (const auto& [beat, cents] : channel.ranges) ranges.insert(cents);
        }
        if (ranges.size() > 1) {
            noteSeveralRanges(song, target, *track, channels);
        } else if (*ranges.begin() != centsOf(BendRangeSetting::defaultSemitones)) {
            // MIDI's default range asks nothing of the user.
            tracksByRange[*ranges.begin()].push_back(track->name);
        }
    }
    for (const auto& [cents, tracks] : tracksByRange) noteOneRange(song, target, cents, tracks);
}

}  // namespace trell::BendRanges
