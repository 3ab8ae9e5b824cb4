// The routes between tracks, which are written once every track is, since a track may play into one after it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

    // An audio output to the target's track.
    void output(XmlElement routing, std::weak_ptr<Track> target);
    // The track takes its MIDI from the source's track.
    void midiInput(XmlElement track, std::weak_ptr<Track> source, bool beforeEffects);
    // A MIDI input that cannot be written, since the track that takes it is written as an audio track.
    void midiInputLost() { ++midiInputsUnwritten_; }

    // Every output and MIDI input to a track that was written, and a warning for those that could not be.
    void route(Project& song);

private:
    void routeOutputs(Project& song);
    // After the outputs: a track's MIDI comes from a MIDI track, which may come after it.
    void routeMidiInputs(Project& song);

    struct MidiInput {
        XmlElement track;
        std::weak_ptr<Track> source;
        bool beforeEffects;
    };
    std::map<Serial, WrittenTrack> written_;  // by channel
    std::vector<std::pair<XmlElement, std::weak_ptr<Track>>> outputs_;
    std::vector<MidiInput> midiInputs_;
    int outputsUnwritten_ = 0;
    int outputsToGroups_ = 0;
    int midiInputsUnwritten_ = 0;
};

}  // namespace trell::AbletonWriter
