/*
 * Writes the sends of each channel in front of its fader and gathers what other stages need to
 * know of them. writeSends hands the channels of the structure one by one to a SendWriter, which
 * converts a pre-fader send to post-fader where its level can make up for the fader, adds sends
 * that just the automation asks for, and enters the parameter ids of the levels. Its counts then
 * become the song's warnings, and its divisors and records are returned.
 */
#include "formats/dawproject/write/Sends.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/Text.h"
#include "formats/dawproject/format/Mixer.h"
#include "formats/dawproject/format/Numbers.h"
#include "model/WriterHolds.h"

namespace trell::DAWprojectWriter {

namespace {

// How many sends play otherwise than the song's.
struct SendCounts {
    // A send kept pre-fader with a level above 0 dB counts in both keptPre and aboveUnity; a
    // converted one counts in neither.
    int64_t converted = 0, keptPre = 0, aboveUnity = 0;
};

class SendWriter {
public:
    SendWriter(const Structure& structure, Ids& ids, ParameterIds& parameters)
        : structure_(structure), ids_(ids), parameters_(parameters) {}

    void channel(XmlElement element, const Channel& channel) {
        // Send lanes to a written track that the channel has no send to get a send of their own.
        std::vector<std::pair<TrackPtr, AutomationPtr>> extra;
        // The first lane to a target gives the level of the added send; later lanes to it are
        // passed over, so a target is added once. A target without a written channel gets none.
        for (const AutomationPtr& lane : channel.automation) {
            if (lane->target.kind != AutoKind::send) continue;
            const TrackPtr target = lane->target.send.lock();
            if (!target || !structure_.channelIDs.contains(target->serial())) continue;
            const auto sendsThere = [&](const Send& send) { return send.target.lock() == target; };
            const auto listed = [&](const auto& pair) { return pair.first == target; };
            if (std::ranges::any_of(channel.sends, sendsThere) || std::ranges::any_of(extra, listed)) continue;
            extra.emplace_back(target, lane);
        }
        if (channel.sends.empty() && extra.empty()) return;
        const auto faderLane = [](const AutomationPtr& lane) {
            return lane->target.kind == AutoKind::volume || lane->target.kind == AutoKind::mute;
        };
        // Dividing by the volume is right only while the fader stands still, so a volume or mute
        // lane rules it out, even one whose points are all equal. So does a volume of 0, which no
        // send level can make up for.
        const bool staticFader =
            channel.volume > 0 && !channel.mute && std::ranges::none_of(channel.automation, faderLane);
        const XmlElement sends = element.insertBefore("Sends", element.child("Volume"));
        std::set<Serial> seen;
        for (const Send& send : channel.sends) {
            const TrackPtr target = send.target.lock();
            // With gain 0.4 and volume 0.8 the ratio is 0.5, which the fader brings back to 0.4.
            // At volume 0 the quotient is no usable level, but staticFader is false then and the
            // ratio goes unread.
            const double ratio = send.gain / channel.volume;
            // A divisor goes by channel and target and so serves all lanes of that pair. Hence
            // just the first send to a target may be converted; a pre-fader send that follows
            // another one to it stays pre-fader, as does one whose target is gone.
            const bool first = target ? seen.insert(target->serial()).second : false;
            if (send.mode == SendMode::pre && first && staticFader && !aboveFader(ratio, DAWproject::playedSendTop)) {
                const std::string sendID = write(sends, channel, target, "post", ratio);
                // Lanes of this send need the same factor as its level: volume 0.8 gives 1.25, and
                // 0.4 * 1.25 = 0.5.
                made_.divisors[objectKey(channel) + "|" + objectKey(*target)] = 1 / channel.volume;
                made_.sends[sendID] =
                    ExtValue::Object{{"gain", DAWproject::exactText(send.gain)}, {"mode", rawValue(send.mode)}};
                ++counts_.converted;
                continue;
            }
            if (send.mode == SendMode::pre) ++counts_.keptPre;
            if (aboveFader(send.gain, DAWproject::playedSendTop)) ++counts_.aboveUnity;
            write(sends, channel, target, send.mode == SendMode::pre ? "pre" : "post", send.gain);
        }
        // An added send has no gain in the song, so it takes the start value of its lane, held
        // within the fader's range.
        for (const auto& [target, lane] : extra)
            write(sends, channel, target, "post", std::clamp(lane->startValue(), 0.0, DAWproject::faderTop));
    }

    SendCounts counts() const { return counts_; }
    SendRoutes finish() && { return std::move(made_); }

private:
    std::string write(XmlElement sends, const Channel& channel, const TrackPtr& target, std::string_view type,
                      double level) {
        const std::string sendID = ids_.next();
        const XmlElement send = sends.append("Send");
        send.setAttr("id", sendID);
        if (target) {
            // A target that is no return is reached through the return added in front of it.
            const auto helper = structure_.addedReturns.find(target->serial());
            const Track& written = helper != structure_.addedReturns.end() ? *helper->second : *target;
            if (const auto found = structure_.channelIDs.find(written.serial()); found != structure_.channelIDs.end())
                send.setAttr("destination", found->second);
        }
        send.setAttr("type", type);
        const XmlElement volume = real(send, ids_, "Volume", std::min(level, DAWproject::faderTop), "linear", 0,
                                       DAWproject::faderTop, "Send");
        // The key names the song's target, not the return added in front of it, since lanes refer
        // to the former. Of two sends to one target the first keeps the key, and that is also the
        // one a divisor can belong to.
        if (target) {
            parameters_.try_emplace(objectKey(channel) + "|send|" + objectKey(*target),
                                    std::string(volume.attr("id").value_or("")));
        }
        return sendID;
    }

    const Structure& structure_;
    Ids& ids_;
    ParameterIds& parameters_;
    SendCounts counts_;
    SendRoutes made_;
};

void tellSends(Project& song, const SendCounts& counts) {
    if (counts.converted > 0) {
        song.warnings.push_back(
            fmt::format("{} written as post-fader {} at {} level divided by the track volume (static fader: "
                        "the same sound; Bitwig has no pre-fader sends); our reader restores {}",
                        counted(counts.converted, "pre-fader send"), agreeing(counts.converted, "send", "sends"),
                        agreeing(counts.converted, "its", "their"), agreeing(counts.converted, "it", "them")));
    }
    if (counts.keptPre > 0) {
        song.warnings.push_back(
            fmt::format("{} written as pre-fader: Bitwig plays {} post-fader (the track is muted or its volume / "
                        "mute automated, or the level would be above 0 dB)",
                        counted(counts.keptPre, "pre-fader send"), agreeing(counts.keptPre, "it", "them")));
    }
    if (counts.aboveUnity > 0) {
        song.warnings.push_back(fmt::format("{} above 0 dB: Bitwig plays {} at 0 dB (its send range ends there)",
                                            counted(counts.aboveUnity, "send"),
                                            agreeing(counts.aboveUnity, "it", "them")));
    }
}

}  // namespace

// Needs the whole structure, added returns included: a send may go to a track that comes after its
// own, and each channel element must have its Volume already.
SendRoutes writeSends(Project& song, const Structure& structure, Ids& ids, ParameterIds& parameters) {
    SendWriter writer(structure, ids, parameters);
    for (const auto& [element, channel] : structure.channels) writer.channel(element, *channel);
    tellSends(song, writer.counts());
    return std::move(writer).finish();
}

}  // namespace trell::DAWprojectWriter
