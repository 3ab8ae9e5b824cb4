// Reading a set's automation: the envelopes of a track's mixer and devices, the MIDI controller envelopes of its
// clips, and the count of those that are not carried.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include "base/Limits.h"
#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::AbletonReader {

using Convert = std::function<double(double)>;

// A stretch of a clip's content, from `from` to `to`, that plays from `at` beats after the clip's start.
struct Segment {
    double at;
    double from;
    double to;
};

struct ClipLanes {
    std::vector<AutomationPtr> lanes;
    std::set<std::string, std::less<>> carried;  // the targets of the envelopes that the lanes stand for
};

struct Event {
    double time;  // beats, never below 0
    std::string value;
};

// A track's MIDI controller targets by their id: the controller's index among Live's targets.
using ControllerTargets = std::map<std::string, int, std::less<>>;

// A container's envelopes by target.
struct EnvelopeIndex {
    XmlElement container;
    std::map<std::string, XmlElement, std::less<>> envelopes;
};

class EnvelopeReader {
public:
    std::vector<XmlElement> eventEls(XmlElement container, XmlElement parameter, std::optional<std::string_view> only);
    std::vector<Event> events(XmlElement container, XmlElement parameter, std::string_view only);
    AutomationPtr lane(XmlElement container, XmlElement parameter, AutoTarget target, const Convert& convert = {});
    void channelLanes(XmlElement track, XmlElement mixer, Channel& channel, const std::vector<XmlElement>& devices,
                      bool isMaster);
    // The envelopes of the track whose targets no lane took, so far.
    int unmappedLanes(XmlElement track);
    ClipLanes clipLanes(XmlElement clip, const std::vector<Segment>& segments, const ControllerTargets& controllers);
    void countClipEnvelopes(XmlElement clip, const std::set<std::string, std::less<>>& carried);
    int clipEnvelopesLeft() const { return clipEnvelopes_; }

    // The index of the container asked about last, to be given back for asking about it again.
    EnvelopeIndex takeIndex() { return std::exchange(index_, {}); }
    void giveIndex(EnvelopeIndex index) { index_ = std::move(index); }

private:
    XmlElement envelopeFor(XmlElement container, std::string_view id);

    // The targets looked up for a lane. Only asked whether it holds one.
    std::unordered_set<std::string> mapped_;
    EnvelopeIndex index_;
    int clipEnvelopes_ = 0;
    Budget points_{Limits::laneSamples, "automation points"};  // what unrolling looped clips makes, in the whole set
};

}  // namespace trell::AbletonReader
