// Reading a set's automation: the envelopes of a track's mixer and devices, the MIDI controller envelopes of its
// clips, and the count of those that are not carried.
#pragma once

#include <map>
#include <set>
#include <span>
#include <unordered_map>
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

// An automation target's id. Live writes a decimal number, which is kept as one, so that ids compare as numbers; any
// other text is kept as it is. Two ids are the same exactly when their texts are.
class TargetId {
public:
    // A text that ends at its zero byte, as the document holds it: a number is read to its end without being measured
    // first, as every parameter's target is asked. Null is the empty text.
    explicit TargetId(const char* text)
        : number_(numberOf(text)), text_(number_ == none && text ? std::string_view(text) : std::string_view()) {}

    auto operator<=>(const TargetId&) const = default;

    // Digits, so that a table of the numbers takes at most 1.25 MB.
    static constexpr size_t longestNumber = 7;

private:
    friend class TargetIds;
    friend struct EnvelopeIndex;
    static constexpr size_t none = SIZE_MAX;

    // Without a sign or leading zeros, as Live writes it; `none` for any other text.
    static constexpr size_t numberOf(const char* text) {
        if (!text) return none;
        size_t number = 0;
        const char* at = text;
        for (unsigned digit; (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at)
            number = number * 10 + digit;
        const auto digits = static_cast<size_t>(at - text);
        if (*at != '\0' || digits == 0 || digits > longestNumber || (*text == '0' && digits > 1)) return none;
        return number;
    }

    size_t number_;          // `none` for an id that is no such number
    std::string_view text_;  // empty for one that is
};

// A set of target ids: numbers as bits of a table, other texts as they are.
class TargetIds {
public:
    void insert(const TargetId& id) {
        if (id.number_ / wordBits < words_.size()) {
            words_[id.number_ / wordBits] |= bitOf(id.number_);
        } else {
            insertBeyond(id);
        }
    }
    bool contains(const TargetId& id) const;

private:
    static constexpr size_t wordBits = 64;
    static constexpr uint64_t bitOf(size_t number) { return uint64_t{1} << (number % wordBits); }

    // A number past the end of the table, or a text.
    void insertBeyond(const TargetId& id);

    std::vector<uint64_t> words_;  // a number's bit in the word of its place
    std::set<std::string, std::less<>> others_;
};

// A container's envelopes by target, in the order of the targets: the first envelope of each target.
struct EnvelopeIndex {
    static EnvelopeIndex of(XmlElement container);

    XmlElement container;
    std::vector<std::pair<TargetId, XmlElement>> envelopes;
    // A bit for the lowest six bits of each number among the targets: most of the many targets that have no envelope
    // are told at once by it.
    uint64_t numberBits = 0;

    void add(const TargetId& id, XmlElement envelope) {
        envelopes.emplace_back(id, envelope);
        if (id.number_ != TargetId::none) numberBits |= bitOf(id.number_);
    }
    bool mayHold(const TargetId& id) const { return id.number_ == TargetId::none || (numberBits & bitOf(id.number_)); }
    // Null for none.
    XmlElement find(const TargetId& id) const;

private:
    static constexpr uint64_t bitOf(size_t number) { return uint64_t{1} << (number % 64); }
};

// What a lane is read from of an element that is a parameter: the first child of each name.
struct ParameterParts {
    XmlElement element;
    XmlElement target;  // `AutomationTarget`, which makes an element a parameter
};

class EnvelopeReader {
public:
    // `arrangers`: the set's `ArrangerAutomation` elements, in document order, where sets before Live 10 keep a
    // parameter's events on the parameter.
    explicit EnvelopeReader(std::span<const XmlElement> arrangers);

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

    // A target's one attribute, looked for inline: every parameter of every device is asked.
    static constexpr std::string_view idAttribute[] = {"Id"};

private:
    std::vector<XmlElement> eventsOf(XmlElement container, const ParameterParts& parameter,
                                     std::optional<std::string_view> only);
    // The envelope of the parameter's target, null for none; the target counts as looked up. Inline, as every
    // parameter of every device asks, and most have none.
    [[gnu::always_inline]] XmlElement envelopeOf(XmlElement container, const ParameterParts& parameter) {
        const char* const text = parameter.target.attrTexts(idAttribute)[0];
        if (!text) return {};
        const TargetId id(text);
        mapped_.insert(id);
        return envelopeFor(container, id);
    }
    // The events of an envelope, of the name when one is given.
    static std::vector<XmlElement> eventsIn(XmlElement envelope, std::optional<std::string_view> only);
    // Whether a parameter's own events, as sets before Live 10 keep them in its first `ArrangerAutomation`, hold one
    // in the song: told once for each of the set's, as it is read.
    bool ownEventsPlay(XmlElement parameter) const { return !playing_.empty() && playing_.contains(parameter); }
    static XmlElement ownEvents(XmlElement parameter) { return parameter.child("ArrangerAutomation/Events"); }
    // Those events, or none when none of them is in the song.
    std::vector<XmlElement> arrangerEvents(XmlElement parameter) const;
    // The points of the events that `eventsIn` finds in the envelope, or without one those of `arrangerEvents`, read
    // as they are found.
    std::vector<AutoPoint> pointsIn(XmlElement envelope, XmlElement parameter) const;
    AutomationPtr laneOf(std::vector<AutoPoint> points, AutoTarget target, Convert convert);
    void pluginParameterLanes(XmlElement track, XmlElement device, const PluginPtr& plugin, Channel& channel);
    void nativeParameterLanes(XmlElement track, XmlElement device, const PluginPtr& plugin, Channel& channel);
    // The lane of one that has events in its envelope or on itself.
    void nativeParameterLane(XmlElement device, const ParameterParts& parameter, XmlElement envelope,
                             const PluginPtr& plugin, Channel& channel);
    // Inline, as every parameter asks, and most are told by the index's bits that they have none.
    XmlElement envelopeFor(XmlElement container, const TargetId& id) {
        if (index_.container != container) index_ = EnvelopeIndex::of(container);
        return index_.mayHold(id) ? index_.find(id) : XmlElement();
    }

    // The targets looked up for a lane. Only asked whether it holds one.
    TargetIds mapped_;
    // The parameters whose own events hold one in the song.
    std::unordered_set<XmlElement, XmlElement::Hash> playing_;
    // The targets of the parameters that keep events in the song on themselves, under each element above them, so
    // that a track finds its own at once.
    std::unordered_map<XmlElement, std::vector<TargetId>, XmlElement::Hash> eventsOnParameters_;
    EnvelopeIndex index_;
    int clipEnvelopes_ = 0;
    Budget points_{Limits::laneSamples, "automation points"};  // what unrolling looped clips makes, in the whole set
};

}  // namespace trell::AbletonReader
