/*
 * Builds the Structure element and, alongside, the tables by which later stages find its parts.
 * write() appends the master, puts the song's tracks and then the added returns in front of it,
 * and routes the outputs last, when the channels have their ids. tracks() and emit() call each
 * other down the track tree, and channel() writes one channel with its devices, mute, pan and
 * fader. They all fill the same made_, which write() moves out at the end.
 */
#include "formats/dawproject/write/Structure.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Text.h"
#include "formats/dawproject/format/Mixer.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"

namespace trell::DAWprojectWriter {

namespace {

// The tokens keep the order audio, notes, tracks: an instrument track with audio clips and child
// tracks gives "audio notes tracks". A track that matches nothing, such as an empty return, gives
// "audio", and a group with clips but no children names just its clips.
std::string contentType(const Track& track) {
    std::vector<std::string> tokens;
    if (!track.audioClips.empty() || track.kind == TrackKind::audio) tokens.push_back("audio");
    if (!track.midiClips.empty() || track.kind == TrackKind::instrument || track.kind == TrackKind::midi)
        tokens.push_back("notes");
    // A group holds tracks even while it holds none, and reads back as a group.
    if (!track.children.empty() || (track.kind == TrackKind::group && tokens.empty())) tokens.push_back("tracks");
    if (tokens.empty()) return "audio";
    return join(tokens, " ");
}

std::string roleOf(const Track& track) {
    // A return stays an effect even with tracks inside it, so it is tested first.
    if (track.kind == TrackKind::returnTrack) return "effect";
    return !track.children.empty() || track.kind == TrackKind::group ? "submix" : "regular";
}

class StructureWriter {
public:
    StructureWriter(Project& song, const Plan& plan, Ids& ids, DeviceWriter& devices, ParameterIds& parameters)
        : song_(song), plan_(plan), ids_(ids), devices_(devices), parameters_(parameters) {}

    Structure write(XmlElement project) && {
        structure_ = project.append("Structure");
        master();
        for (const TrackPtr& track : song_.tracks) tracks(structure_, track, masterChannelID_, masterTrack_);
        addReturns();
        routeOutputs();
        return std::move(made_);
    }

private:
    // Made first and kept last: every other track goes in front of it.
    void master() {
        made_.masterTrackID = ids_.next();
        masterTrack_ = structure_.append("Track");
        masterTrack_.setAttr("contentType", "audio notes").setAttr("loaded", "true").setAttr("id", made_.masterTrackID);
        masterTrack_.setAttr("name", "Master");
        // This id is the first destination of top-level tracks and added returns. The master's ids
        // stay out of trackIDs and channelIDs, which go by track, as the song holds the master as
        // a bare channel.
        masterChannelID_ = channel(masterTrack_, *song_.master, "master", "", false);
    }

    // A track, after its companion when its sampler is rendered: the track then plays muted, for our reader.
    void tracks(XmlElement parent, const TrackPtr& track, const std::string& destination, XmlElement before) {
        const auto companion = plan_.companions.find(track->serial());
        if (companion == plan_.companions.end()) {
            emit(parent, track, destination, false, before);
            return;
        }
        // The flag goes with the song's track, not with its companion: it appends " (MIDI)" to the
        // name and writes the track muted and not soloed. The record therefore keeps the true
        // name, mute and solo, under the companion's id and with the id of the track they belong
        // to.
        const std::string companionID = emit(parent, companion->second, destination, false, before);
        const std::string sourceID = emit(parent, track, destination, true, before);
        made_.samplerAudio[companionID] = ExtValue::Object{{"mute", track->channel->mute},
                                                           {"name", track->name},
                                                           {"notes_track", sourceID},
                                                           {"solo", track->channel->solo}};
    }

    std::string emit(XmlElement parent, const TrackPtr& track, const std::string& destination, bool companion,
                     XmlElement before = {}) {
        const std::string trackID = ids_.next();
        const XmlElement element = parent.insertBefore("Track", before);
        element.setAttr("contentType", contentType(*track)).setAttr("loaded", "true").setAttr("id", trackID);
        element.setAttr("name", companion ? track->name + " (MIDI)" : track->name);
        if (track->color) element.setAttr("color", *track->color);
        if (!track->comment.empty()) element.setAttr("comment", track->comment);
        // The channel is written before the children, because its id is their destination until
        // routeOutputs finds them another.
        const std::string channelID = channel(element, *track->channel, roleOf(*track), destination, companion);
        made_.trackIDs[track->serial()] = trackID;
        made_.channelIDs[track->serial()] = channelID;
        if (track->drumPad) made_.drumPads[trackID] = DAWproject::drumPadExt(*track->drumPad);
        for (const TrackPtr& child : track->children) tracks(element, child, channelID, {});
        return trackID;
    }

    std::string channel(XmlElement parent, const Channel& channel, const std::string& role,
                        const std::string& destination, bool companion) {
        const std::string channelID = ids_.next();
        const XmlElement element = parent.append("Channel");
        element.setAttr("audioChannels", std::to_string(channel.audioChannels));
        if (!destination.empty()) element.setAttr("destination", destination);
        element.setAttr("role", role).setAttr("solo", channel.solo && !companion ? "true" : "false");
        element.setAttr("id", channelID);
        devices_.write(element, channel, parameters_);
        // The switch and the pan, of numbers and fixed words alone, are printed as the document prints elements;
        // the fader stays an element, before which the sends go.
        const std::string muteID = ids_.next();
        const std::string panID = ids_.next();
        // Pan goes from -1..1 to 0..1: -1 gives 0, 0 gives 0.5 and 0.5 gives 0.75. The view below
        // points into this buffer, which must last until the text is formatted.
        std::array<char, DAWproject::mostNumberBytes> number;
        const std::string_view pan(number.data(),
                                   DAWproject::putNum(number.data(), (channel.pan + 1) * 0.5) - number.data());
        element.appendPrinted(
            fmt::format("<Mute value=\"{}\" id=\"{}\" name=\"Mute\" />\n"
                        "<Pan max=\"1\" min=\"0\" unit=\"normalized\" value=\"{}\" id=\"{}\" name=\"Pan\" />",
                        companion || channel.mute ? "true" : "false", muteID, pan, panID));
        made_.channels.emplace_back(element, &channel);
        // NaN is caught first, since clamp would hand it through; a volume above faderTop is
        // written as faderTop.
        const double volume = std::isnan(channel.volume) ? 0 : std::clamp(channel.volume, 0.0, DAWproject::faderTop);
        const XmlElement fader = real(element, ids_, "Volume", volume, "linear", 0, DAWproject::faderTop, "Volume");
        // These keys lead from a channel's parameter to the id of its element; writeSends forms
        // its keys likewise, with "|send|" and the target.
        const std::string key = objectKey(channel);
        parameters_[key + "|mute"] = muteID;
        parameters_[key + "|pan"] = panID;
        parameters_[key + "|volume"] = std::string(fader.attr("id").value_or(""));
        return channelID;
    }

    // Runs after the song's tracks, since it looks up the track id of each target, and before
    // routeOutputs, which changes the helper's destination from the master to the target's
    // channel.
    void addReturns() {
        for (const TrackPtr& target : plan_.returnTargets) {
            auto helper = std::make_shared<Track>(target->name + " (send)", TrackKind::returnTrack);
            helper->color = target->color;
            helper->channel->output = target;
            const std::string helperID = emit(structure_, helper, masterChannelID_, false, masterTrack_);
            // This entry also keeps the helper alive: made_.channels holds a plain pointer to its
            // channel, and later stages read through it after this function has returned.
            made_.addedReturns[target->serial()] = helper;
            made_.helpers[helperID] = ExtValue::Object{{"target", made_.trackIDs[target->serial()]}};
        }
        const int64_t added = std::ssize(plan_.returnTargets);
        if (added > 0) {
            song_.warnings.push_back(
                fmt::format("{} that {} (groups, tracks) reached through an added return routed to {}, as "
                            "Bitwig sends only to effect tracks (our reader removes it)",
                            counted(added, "send target"), agreeing(added, "is not a return", "are not returns"),
                            agreeing(added, "it", "them")));
        }
    }

    // A channel plays into the channel of its output track when that is written, else into the track it is in.
    void routeOutputs() {
        // Waits until all channels are written, as an output may be a track further down. The
        // comparison of ids keeps a channel from becoming its own destination.
        for (const auto& [element, channel] : made_.channels) {
            const TrackPtr output = channel->output.lock();
            if (!output) continue;
            const auto target = made_.channelIDs.find(output->serial());
            if (target != made_.channelIDs.end() && element.attr("id") != target->second)
                element.setAttr("destination", target->second);
        }
    }

    Project& song_;
    const Plan& plan_;
    Ids& ids_;
    DeviceWriter& devices_;
    ParameterIds& parameters_;
    XmlElement structure_, masterTrack_;
    std::string masterChannelID_;
    Structure made_;
};

}  // namespace

Structure writeStructure(XmlElement project, Project& song, const Plan& plan, Ids& ids, DeviceWriter& devices,
                         ParameterIds& parameters) {
    return StructureWriter(song, plan, ids, devices, parameters).write(project);
}

}  // namespace trell::DAWprojectWriter
