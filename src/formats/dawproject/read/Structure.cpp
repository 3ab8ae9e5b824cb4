/*
 * Builds the song's tracks and master channel from the `Structure` element in two stages. The
 * first goes down the `Track` elements depth first, registers the tracks it makes by id and notes
 * where their channels are to go. The second joins up the sends gathered while channels were read,
 * then the outputs. It has to wait, since either may name a channel that stands further on in the
 * document.
 */
#include "formats/dawproject/read/Structure.h"

#include <algorithm>
#include <cmath>

#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/dawproject/read/Values.h"
#include "platform/Regex.h"

namespace trell::DAWprojectReader {

namespace {

std::vector<std::string> tokens(XmlElement element) { return split(element.attr("contentType").value_or(""), ' '); }

bool holds(const std::vector<std::string>& list, std::string_view token) {
    return std::ranges::find(list, token) != list.end();
}

bool hasChildTracks(XmlElement element) { return static_cast<bool>(element.child("Track")); }

}  // namespace

Structure readStructure(XmlElement root, const ZipReader& zip, ArchiveMedia& media, Project& song) {
    return StructureReader(root, zip, media, song).read();
}

Structure StructureReader::read() && {
    for (const XmlElement& element : root_.child("Structure").kids()) {
        if (element.name() == "Track") {
            if (TrackPtr track = this->track(element, "")) song_.tracks.push_back(std::move(track));
        } else if (element.name() == "Channel" && element.attr("role") == "master") {
            song_.master = channel(element);
        }
    }
    resolveSends();
    resolveOutputs();
    return std::move(made_);
}

TrackPtr StructureReader::track(XmlElement element, const std::string& parentCid) {
    const std::vector<std::string> types = tokens(element);
    const XmlElement channelElement = element.child("Channel");
    const std::string role(channelElement.attr("role").value_or("regular"));
    // Such a track stands for the master channel alone: it becomes `song_.master`, and the null
    // return keeps it out of the caller's track list. A master with child tracks or a destination
    // goes on as an ordinary track.
    if (role == "master" && !hasChildTracks(element) && channelElement.attr("destination").value_or("").empty()) {
        song_.master = channel(channelElement);
        return nullptr;
    }
    // `tracks` beside `notes` or `audio` makes a group only when child tracks are there: "tracks
    // notes" without them gives an instrument, with them a group. `tracks` alone is a group even
    // when empty.
    TrackKind kind = TrackKind::audio;
    if (role == "effect") {
        kind = TrackKind::returnTrack;
    } else if (holds(types, "tracks") &&
               ((!holds(types, "notes") && !holds(types, "audio")) || hasChildTracks(element))) {
        kind = TrackKind::group;
    } else if (holds(types, "notes")) {
        kind = TrackKind::instrument;
    }
    const std::string name(element.attr("name").value_or(element.attr("id").value_or("Track")));
    auto track = std::make_shared<Track>(name, kind);
    if (const auto color = element.attr("color")) track->color = std::string(*color);
    track->comment = element.attr("comment").value_or("");
    std::string cid;
    if (channelElement) {
        track->channel = channel(channelElement);
        cid = channelElement.attr("id").value_or("");
        chanTrack_[cid] = track;
        dests_.push_back({track, std::string(channelElement.attr("destination").value_or("")), parentCid});
    }
    made_.trackById[std::string(element.attr("id").value_or(""))] = track;
    for (const XmlElement& child : element.all("Track")) {
        if (TrackPtr inner = this->track(child, cid)) track->children.push_back(std::move(inner));
    }
    if (kind == TrackKind::group) track->stack = stackKind(element, channelElement, *track);
    return track;
}

// Calls a group a folder when it has no channel, when nothing is routed into that channel, or when
// the channel is plain and the comment carries the master note; otherwise it sums. A content type
// of `notes` settles for summing before the routing is looked at.
StackKind StructureReader::stackKind(XmlElement element, XmlElement channelElement, const Track& track) {
    if (!channelElement) return StackKind::folder;
    if (holds(tokens(element), "notes")) return StackKind::summing;
    const std::string cid(channelElement.attr("id").value_or(""));
    if (!cid.empty() && hasChildTracks(element)) {
        bool routed = std::ranges::any_of(element.all("Track"), [&](const XmlElement& child) {
            return child.child("Channel").attr("destination") == cid;
        });
        if (!routed) {
            // The set spans the whole document and is built for the first group that no direct
            // child feeds; later groups look in the same one.
            if (!routedIDs_) {
                routedIDs_.emplace();
                for (const XmlElement& channel : root_.descendants("Channel")) {
                    if (const auto destination = channel.attr("destination"))
                        routedIDs_->insert(std::string(*destination));
                }
                for (const XmlElement& send : root_.descendants("Send")) {
                    if (const auto destination = send.attr("destination"))
                        routedIDs_->insert(std::string(*destination));
                }
            }
            if (!routedIDs_->contains(cid)) return StackKind::folder;
        }
    }
    const Channel& channel = *track.channel;
    // A tenth of a decibel leaves room for rounding: a gain of 1.01 is about 0.09 dB and still
    // plain, 1.02 is about 0.17 dB and is not.
    const bool plain = channel.plugins.empty() && channelElement.descendants("Send").empty() && !channel.mute &&
                       std::abs(dbFromGain(channel.volume)) < 0.1;
    static const Regex masterNote("channel Master \\d+");
    if (plain && masterNote.search(track.comment)) return StackKind::folder;
    return StackKind::summing;
}

void StructureReader::resolveSends() {
    // Holds an index for each named send, since adding to the same list later may move its
    // elements; the pointers are taken below, after the last send is in.
    std::vector<std::tuple<std::string, ChannelPtr, size_t>> named;
    for (const PendingSend& pending : pendingSends_) {
        const XmlElement send = pending.element;
        if (send.child("Enable").attr("value") == "false") continue;
        const std::string destination(send.attr("destination").value_or(""));
        if (destination == pending.ownID) continue;
        const auto target = chanTrack_.find(destination);
        if (target == chanTrack_.end()) continue;
        const XmlElement volume = send.child("Volume");
        double gain = numberAt(volume, "value", 1);
        if (volume.attr("unit") == "decibel") gain = gainFromDB(gain);
        const SendMode mode = send.attr("type") == "pre" ? SendMode::pre : SendMode::post;
        pending.channel->sends.push_back({target->second, gain, mode});
        if (const auto sendID = send.attr("id"); sendID && !sendID->empty())
            named.emplace_back(std::string(*sendID), pending.channel, pending.channel->sends.size() - 1);
        if (const auto volumeID = volume.attr("id"); volumeID && !volumeID->empty()) {
            // `value` is already a gain, while `unit` is still the document's: a volume of -6
            // decibel is kept as about 0.5 with the unit "decibel".
            made_.params[std::string(*volumeID)] = {.kind = AutoKind::send,
                                                    .ch = pending.channel,
                                                    .send = target->second,
                                                    .unit = std::string(volume.attr("unit").value_or("linear")),
                                                    .value = gain};
        }
    }
    for (const auto& [sendID, channel, index] : named) made_.sendIDs[sendID] = &channel->sends[index];
}

void StructureReader::resolveOutputs() {
    for (const Destination& entry : dests_) {
        // Only a destination other than the enclosing track's channel becomes an explicit output;
        // one that names an unknown channel or the track itself leaves the output as it was.
        if (entry.destination.empty() || entry.destination == entry.parentCid) continue;
        const auto target = chanTrack_.find(entry.destination);
        if (target != chanTrack_.end() && target->second != entry.track) entry.track->channel->output = target->second;
    }
}

}  // namespace trell::DAWprojectReader
