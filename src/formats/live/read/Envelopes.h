// Reading a set's automation: the envelopes of a track's mixer and devices, the MIDI controller envelopes of its
// clips, and the count of those that are not carried.
#pragma once

#include <map>
#include <memory_resource>
#include <set>
#include <unordered_set>

#include "base/Limits.h"
#include "model/Project.h"
#include "platform/Xml.h"

namespace trell::AbletonReader {

// What a lane's values become; a plain function, as none needs more than the value.
using Convert = double (*)(double);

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

// A container's envelopes by target, in the order of the targets' texts: the first envelope of each target.
struct EnvelopeIndex {
    XmlElement container;
    std::vector<std::pair<std::string_view, XmlElement>> envelopes;
};

// What a lane is read from of an element that is a parameter: the first child of each name.
struct ParameterParts {
    XmlElement element;
    XmlElement target;    // `AutomationTarget`, which makes an element a parameter
    XmlElement arranger;  // `ArrangerAutomation`, where sets before Live 10 keep the events
};

class EnvelopeReader {
public:
    std::vector<XmlElement> eventEls(XmlElement container, XmlElement parameter, std::optional<std::string_view> only);
    std::vector<Event> events(XmlElement container, XmlElement parameter, std::string_view only);
    AutomationPtr lane(XmlElement container, XmlElement parameter, AutoTarget target, Convert convert = nullptr);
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
    std::vector<XmlElement> eventsOf(XmlElement container, const ParameterParts& parameter,
                                     std::optional<std::string_view> only);
    AutomationPtr laneOf(const std::vector<XmlElement>& events, AutoTarget target, Convert convert);
    void pluginParameterLanes(XmlElement track, XmlElement device, const PluginPtr& plugin, Channel& channel);
    void nativeParameterLanes(XmlElement track, XmlElement device, const PluginPtr& plugin, Channel& channel);
    XmlElement envelopeFor(XmlElement container, std::string_view id);

    // A target's id is a few digits, for which a short hash does as well as a long one.
    struct IdHash {
        size_t operator()(std::string_view id) const {
            uint64_t hash = 14695981039346656037u;  // FNV-1a
            for (const char c : id) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211u;
            return hash;
        }
    };

    // The targets looked up for a lane, as the set's own texts, which live as long as the set. Only asked whether it
    // holds one; as nothing is taken out, its entries are kept in blocks of their own.
    std::pmr::monotonic_buffer_resource lookedUp_;
    std::pmr::unordered_set<std::string_view, IdHash> mapped_{&lookedUp_};
    EnvelopeIndex index_;
    int clipEnvelopes_ = 0;
    Budget points_{Limits::laneSamples, "automation points"};  // what unrolling looped clips makes, in the whole set
};

}  // namespace trell::AbletonReader
