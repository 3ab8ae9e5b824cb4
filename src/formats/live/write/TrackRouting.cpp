/*
 * Collects what the track writer learns about outputs, MIDI inputs and audio inputs while tracks
 * are being written, and turns it into routing elements at the end. Channel serials are the common
 * key: `written` records the id, name and kind a channel ended up with, and the three passes under
 * `route` look them up from the weak track pointers that were queued. A source or target that has
 * expired is treated like one that was never written. What cannot be routed is counted, and the
 * counts become messages in the song's warnings or losses.
 */
#include "formats/live/write/TrackRouting.h"

#include <fmt/format.h>

#include "base/Collections.h"
#include "base/Text.h"
#include "formats/live/format/Elements.h"
#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {

// A later call for the same channel replaces the earlier record, so a channel can be pointed at
// another track after the fact.
void TrackRouting::written(Serial channel, WrittenTrack track) { written_.insert_or_assign(channel, std::move(track)); }

const TrackRouting::WrittenTrack* TrackRouting::find(Serial channel) const { return findValue(written_, channel); }

void TrackRouting::midiPlaysOn(Serial channel, MidiTarget beforeEffects, MidiTarget afterEffects) {
    midiPlaysOn_.insert_or_assign(channel, std::pair(std::move(beforeEffects), std::move(afterEffects)));
}

// For track 12 the target is the MIDI input prefix, then 12, then the suffix for before or after
// the effects; the lower text follows the same choice.
TrackRouting::MidiTarget TrackRouting::trackMidi(int track, const std::string& name, bool beforeEffects) {
    return {fmt::format("{}{}{}", LiveFormat::midiInputPrefix, track,
                        beforeEffects ? LiveFormat::midiBeforeEffects : LiveFormat::midiAfterEffects),
            name, beforeEffects ? "Pre FX" : "Post FX"};
}

// For a device on track 12 the target is the MIDI input prefix followed by `12/DeviceOut.0.-1`, so
// the device's track must already have its final id.
TrackRouting::MidiTarget TrackRouting::deviceOutput(const DeviceInput& device) {
    return {fmt::format("{}{}/DeviceOut.0.-1", LiveFormat::midiInputPrefix, device.track), device.trackName,
            device.device};
}

void TrackRouting::writeRoute(XmlElement routing, const LiveFormat::Route& route) {
    sv(routing, "Target", route.target);
    sv(routing, "UpperDisplayString", route.upper);
    sv(routing, "LowerDisplayString", route.lower);
}

std::optional<TrackRouting::MidiTarget> TrackRouting::midiTarget(Serial channel, bool beforeEffects) const {
    // An entry in midiPlaysOn_ wins over the channel's own record. That is how a group, whose own
    // kind would give none below, can still be a MIDI source once its clips lie on a track inside
    // it.
    if (const auto* elsewhere = findValue(midiPlaysOn_, channel))
        return beforeEffects ? elsewhere->first : elsewhere->second;
    const WrittenTrack* written = find(channel);
    if (!written || written->kind != "MidiTrack") return std::nullopt;
    return trackMidi(written->id, written->name, beforeEffects);
}

// Only queued here: the target may not have an id yet. The routing keeps the route it already
// holds until routeOutputs reaches it.
void TrackRouting::output(XmlElement routing, std::weak_ptr<Track> target) {
    outputs_.emplace_back(routing, std::move(target));
}

void TrackRouting::midiInput(XmlElement track, std::weak_ptr<Track> source, bool beforeEffects) {
    midiInputs_.push_back({track, std::move(source), beforeEffects});
}

std::optional<TrackRouting::DeviceInput> TrackRouting::takeDeviceInput(Serial track) {
    const auto found = deviceInputs_.find(track);
    if (found == deviceInputs_.end()) return std::nullopt;
    // Moved out before the erase, which destroys the stored entry. A second call for the same
    // track gives none.
    DeviceInput input = std::move(found->second);
    deviceInputs_.erase(found);
    return input;
}

void TrackRouting::audioInput(XmlElement routing, const AudioSource& source, bool sideChain) {
    // A source that is a track needs that track's id and name, which may not be known yet, so it
    // waits for routeAudioInputs. Other sources are written at once, with 0 and an empty name in
    // the place of a track's.
    if (source.from == AudioSource::From::track) {
        audioInputs_.push_back({routing, source, sideChain});
        return;
    }
    writeRoute(routing, LiveFormat::audioInputRoute(source, 0, "", sideChain));
}

// To be called once, after the last track is written. The queues and the member counts are not
// reset, so a second call would add the warnings again.
void TrackRouting::route(Project& song) {
    routeOutputs(song);
    routeMidiInputs(song);
    routeAudioInputs(song);
}

// A device keyed by a track that is not written is keyed by nothing, and its side-chain is off; a track that takes a
// track that is not written takes no input.
void TrackRouting::routeAudioInputs(Project& song) {
    int tracksUnwritten = 0, sideChainsUnwritten = 0;
    for (const auto& [routing, source, sideChain] : audioInputs_) {
        const TrackPtr from = source.track.lock();
        // The lookup goes through the source's channel, not the track, so a source whose channel
        // was recorded under another track's id is followed there.
        if (const WrittenTrack* written = from ? find(from->channel->serial()) : nullptr) {
            writeRoute(routing, LiveFormat::audioInputRoute(source, written->id, written->name, sideChain));
            continue;
        }
        // The routing is set to no input explicitly, so that nothing it held from the template
        // stays in force.
        writeRoute(routing, LiveFormat::audioInputRoute(AudioSource::none(), 0, "", sideChain));
        if (sideChain) {
            // The routing lies in the side-chain's routed input, beside its switch.
            sv(routing.parent().parent(), "OnOff/Manual", false);
            ++sideChainsUnwritten;
        } else {
            ++tracksUnwritten;
        }
    }
    if (tracksUnwritten > 0)
        song.warnings.push_back(fmt::format(
            "{} {} audio from a track that is not written: {} no input", counted(tracksUnwritten, "track"),
            agreeing(tracksUnwritten, "takes its", "take their"), agreeing(tracksUnwritten, "it takes", "they take")));
    if (sideChainsUnwritten > 0)
        song.lost.push_back(fmt::format("{} keyed by a track that is not written (the side-chain is off)",
                                        counted(sideChainsUnwritten, "device")));
}

// Once every track is written, since a track may play into one that comes after it.
void TrackRouting::routeOutputs(Project& song) {
    for (const auto& [routing, output] : outputs_) {
        const TrackPtr target = output.lock();
        const WrittenTrack* written = target ? find(target->channel->serial()) : nullptr;
        if (!written) {
            // Nothing is written for this output, so the route that the track was given when it
            // was made still holds.
            ++outputsUnwritten_;
            continue;
        }
        // A group is heard through by the tracks it holds.
        const XmlElement track = routing.parent().parent();
        // The routing sits two levels below its track, in DeviceChain. A track with TrackGroupId
        // 12 that plays into the group with id 12 already has the group as its output from
        // newTrack, so it is neither rewritten nor counted.
        if (track.value("TrackGroupId") == std::to_string(written->id)) continue;
        // Live takes audio in at audio and return tracks; into a group only from the tracks it holds.
        if (written->kind != "AudioTrack" && written->kind != "ReturnTrack") {
            ++outputsToGroups_;
            continue;
        }
        writeRoute(routing, LiveFormat::trackOutputRoute(written->id, written->name));
    }
    if (outputsUnwritten_ > 0)
        song.warnings.push_back(fmt::format("{} tracks play into tracks that are not written: they play through the "
                                            "main output",
                                            outputsUnwritten_));
    if (outputsToGroups_ > 0)
        song.warnings.push_back(fmt::format("{} tracks play into groups or instrument tracks that do not hold them, "
                                            "which Live takes no audio in from: they play through their own group or "
                                            "the main output",
                                            outputsToGroups_));
}

// After the outputs: a track's MIDI comes from a MIDI track, which may come after it.
void TrackRouting::routeMidiInputs(Project& song) {
    for (const auto& [track, source, beforeEffects] : midiInputs_) {
        const TrackPtr from = source.lock();
        const auto target = from ? midiTarget(from->channel->serial(), beforeEffects) : std::nullopt;
        const XmlElement routing = track.child("DeviceChain/MidiInputRouting");
        // The routing is looked up only now, and a track element without one counts as unwritten
        // too. The count may already be above zero here, since midiInputLost adds to it while
        // tracks are written.
        if (!target || !routing) {
            ++midiInputsUnwritten_;
            continue;
        }
        writeRoute(routing, *target);
    }
    if (midiInputsUnwritten_ > 0)
        song.warnings.push_back(fmt::format(
            "{} {} MIDI from a track that is not written as a MIDI track, or {} written as an audio track or a "
            "group: {} only {} own clips",
            counted(midiInputsUnwritten_, "track"), agreeing(midiInputsUnwritten_, "takes its", "take their"),
            agreeing(midiInputsUnwritten_, "is", "are"), agreeing(midiInputsUnwritten_, "it plays", "they play"),
            agreeing(midiInputsUnwritten_, "its", "their")));
}

}  // namespace trell::AbletonWriter
