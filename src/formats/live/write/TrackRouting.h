// The routes between tracks: those decided before a track is written are taken as it is, and those into tracks,
// which may come after the one that plays into them, are routed once every track is written.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/live/format/Routes.h"
#include "model/Project.h"

namespace trell::AbletonWriter {

class TrackRouting {
public:
    // A track written into the set: its id, its name and its element's name.
    struct WrittenTrack {
        int id;
        std::string name;
        std::string kind;
    };
    // The track that the channel was written as, the last one given.
    void written(Serial channel, WrittenTrack track);
    // None when the channel is not written.
    const WrittenTrack* find(Serial channel) const;

    // What a MIDI input routing names: where the MIDI comes from, and the two texts Live shows for it.
    using MidiTarget = LiveFormat::Route;
    // A written MIDI track's MIDI, before its MIDI effects or after them.
    static MidiTarget trackMidi(int track, const std::string& name, bool beforeEffects);
    // The output of a device on a written track: of the MIDI effect that a track plays on a track of its own.
    struct DeviceInput {
        int track;  // the id of the device's track
        std::string trackName;
        std::string device;
    };
    // The MIDI the device plays out, as a track takes it in.
    static MidiTarget deviceOutput(const DeviceInput& device);
    // The routing takes its input from the target, or sends its output there: what a track plays of a MIDI input is
    // up to its monitoring.
    static void writeRoute(XmlElement routing, const LiveFormat::Route& route);

    // The channel's MIDI plays on another track than the one it is written as: where it is taken before its
    // effects, and after them.
    void midiPlaysOn(Serial channel, MidiTarget beforeEffects, MidiTarget afterEffects);

    // An audio output to the target's track.
    void output(XmlElement routing, std::weak_ptr<Track> target);
    // The track takes its MIDI from the source's track.
    void midiInput(XmlElement track, std::weak_ptr<Track> source, bool beforeEffects);
    // A MIDI input that cannot be written, since the track that takes it is written as an audio track or a group.
    void midiInputLost() { ++midiInputsUnwritten_; }

    // The audio that a track takes in, at its audio input routing, or that keys a device, at the routing of its
    // side-chain (`sideChain`); one from a track is routed once every track is written.
    void audioInput(XmlElement routing, const AudioSource& source, bool sideChain);

    // The track is written to play through its sends only.
    void sendsOnly(Serial track) { sendsOnly_.insert(track); }
    // Whether the track is to play through its sends only; asked once, when the track is written.
    bool takeSendsOnly(Serial track) { return sendsOnly_.erase(track) > 0; }

    // The track takes the output of a device on a track written before it as its MIDI input.
    void deviceInput(Serial track, DeviceInput from) { deviceInputs_.insert_or_assign(track, std::move(from)); }
    // The device output that the track takes its MIDI from, or none; asked once, when the track is written.
    std::optional<DeviceInput> takeDeviceInput(Serial track);

    // Every output and MIDI input to a track that was written, and a warning for those that could not be.
    void route(Project& song);

private:
    void routeOutputs(Project& song);
    // After the outputs: a track's MIDI comes from a MIDI track, which may come after it.
    void routeMidiInputs(Project& song);
    void routeAudioInputs(Project& song);

    struct MidiInput {
        XmlElement track;
        std::weak_ptr<Track> source;
        bool beforeEffects;
    };
    // None when the channel's MIDI is not written on a MIDI track.
    std::optional<MidiTarget> midiTarget(Serial channel, bool beforeEffects) const;

    std::map<Serial, std::pair<MidiTarget, MidiTarget>> midiPlaysOn_;  // by channel: before and after its effects
    std::set<Serial> sendsOnly_;
    std::map<Serial, DeviceInput> deviceInputs_;
    std::map<Serial, WrittenTrack> written_;  // by channel
    std::vector<std::pair<XmlElement, std::weak_ptr<Track>>> outputs_;
    std::vector<MidiInput> midiInputs_;
    struct AudioInput {
        XmlElement routing;
        AudioSource source;
        bool sideChain;
    };
    std::vector<AudioInput> audioInputs_;
    int outputsUnwritten_ = 0;
    int outputsToGroups_ = 0;
    int midiInputsUnwritten_ = 0;
};

}  // namespace trell::AbletonWriter
