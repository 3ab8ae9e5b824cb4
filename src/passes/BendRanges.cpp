#include "passes/BendRanges.h"

#include <fmt/core.h>

#include <map>
#include <set>

#include "base/Text.h"
#include "model/Todo.h"

namespace trell::BendRanges {
namespace {

// The ranges that one channel bends over in turn, from the song's start: the default until the first that is set.
struct ChannelRanges {
    int channel;
    std::vector<std::pair<double, int>> ranges;  // beat, semitones
};

std::vector<ChannelRanges> rangesInTurn(const Track& track) {
    std::map<int, std::vector<std::pair<double, int>>> byChannel;
    for (const BendRangeSetting& setting : track.bendRanges) {
        auto& ranges = byChannel[setting.channel];
        if (ranges.empty() && setting.beat > 0) ranges.emplace_back(0, BendRangeSetting::defaultSemitones);
        if (ranges.empty() || ranges.back().second != setting.semitones)
            ranges.emplace_back(setting.beat, setting.semitones);
    }
    std::vector<ChannelRanges> channels;
    for (auto& [channel, ranges] : byChannel) channels.push_back({channel, std::move(ranges)});
    return channels;
}

// "channel 1: 2 semitones, 12 from beat 4"
std::string describe(const ChannelRanges& channel) {
    std::vector<std::string> parts;
    for (const auto& [beat, semitones] : channel.ranges) {
        parts.push_back(parts.empty() ? fmt::format("{} semitones", semitones)
                                      : fmt::format("{} from beat {:g}", semitones, beat));
    }
    return fmt::format("channel {}: {}", channel.channel + 1, join(parts, ", "));
}

void noteOneRange(Project& song, const WriterHolds& target, int semitones, const std::vector<std::string>& tracks) {
    const auto count = std::ssize(tracks);
    const std::string text = fmt::format(
        "the pitch-bend range of {} semitones that {} {} in {} MIDI is not written ({}; {} bends play over the range "
        "of the instrument that plays them): {}",
        semitones, counted(count, "track"), agreeing(count, "sets", "set"), agreeing(count, "its", "their"),
        target.whyNot("", "pitch-bend range on a track"), agreeing(count, "its", "their"), join(tracks, ", "));
    song.warnings.push_back(text);
    for (const std::string& track : tracks) {
        Todo::add(song, {.track = track,
                         .kind = "track",
                         .what = "pitch-bend range",
                         .problem = fmt::format("the source sets {} semitones", semitones),
                         .action = fmt::format("Set the instrument's pitch-bend range to {} semitones.", semitones),
                         .note = text});
    }
}

// An instrument bends over one range, where the track's MIDI sets another for another channel or time.
void noteSeveralRanges(Project& song, const WriterHolds& target, const Track& track,
                       const std::vector<ChannelRanges>& channels) {
    std::vector<std::string> described;
    int widest = 0;
    for (const ChannelRanges& channel : channels) {
        described.push_back(describe(channel));
        for (const auto& [beat, semitones] : channel.ranges) widest = std::max(widest, semitones);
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
                     .action = fmt::format("Set the instrument's pitch-bend range to {} semitones, the widest the "
                                           "source sets, or split the track by channel or where its range changes.",
                                           widest),
                     .note = text});
}

}  // namespace

void note(Project& song, const WriterHolds& target) {
    if (target.trackBendRange) return;
    std::map<int, std::vector<std::string>> tracksByRange;  // semitones
    for (const TrackPtr& track : song.allTracks()) {
        const std::vector<ChannelRanges> channels = rangesInTurn(*track);
        if (channels.empty()) continue;
        std::set<int> ranges;
        for (const ChannelRanges& channel : channels) {
            for (const auto& [beat, semitones] : channel.ranges) ranges.insert(semitones);
        }
        if (ranges.size() > 1) {
            noteSeveralRanges(song, target, *track, channels);
        } else if (*ranges.begin() != BendRangeSetting::defaultSemitones) {
            // MIDI's default range asks nothing of the user.
            tracksByRange[*ranges.begin()].push_back(track->name);
        }
    }
    for (const auto& [semitones, tracks] : tracksByRange) noteOneRange(song, target, semitones, tracks);
}

}  // namespace trell::BendRanges
