// Writes the stand-in for the resources of an installed Live 12, laid out as its App-Resources folder: the default
// set, a set with a Drum Rack, and the device presets that the set writer copies. Nothing here comes from Live; the
// files hold the elements that the writer fills, in Live's names and nesting, and every path it sets or automates.
//
// usage: generatelive FOLDER

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "ParameterFacts.h"
#include "ShapeFacts.h"
#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Product.h"
#include "base/Text.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/Schema.h"
#include "devices/stock/automation/LiveLaneTable.h"
#include "files/Gzip.h"
#include "formats/live/format/Values.h"
#include "formats/live/write/LiveResources.h"
#include "formats/live/write/Parameters.h"
#include "formats/live/write/SetValues.h"
#include "platform/Output.h"

namespace trell::AbletonWriter {
namespace {

// Every file of the stand-in states this version, that of Live 12.2, whose sets' shape the stand-in holds: take lanes
// on every track, and the note tools.
constexpr std::string_view minorVersion = "12.0_12203";
constexpr std::string_view schemaChangeCount = "3";
const std::string creator = std::string(productName) + " stand-in";
// Each sequencer with slots gets this many ClipSlots and scenes() writes as many Scenes, so both
// loops must keep using this one constant for a slot to face each scene.
constexpr int sceneCount = 8;
// Sets how many sends each track other than the main one has, and how many SendsPre entries the
// set holds. liveSet() adds its two return tracks by separate calls, so a change here needs a
// matching change there.
constexpr int returnCount = 2;

// The first two are whole sets made by liveSet(); the other three are single devices made by
// devicePreset().
enum class Content { defaultSet, drumSet, simpler, eq8, stock };

// The one table of the stand-in: each file, and what it holds.
struct Resource {
    std::string path;  // inside App-Resources
    Content content;
    std::string deviceClass;  // for `stock`
};

// The four fixed rows come first, then one row for each entry of livePresets, so a stock device
// that gains a preset path is generated with no change here.
std::vector<Resource> resources() {
    std::vector<Resource> table = {
        {std::string(defaultSetPath), Content::defaultSet, ""},
        {"Core Library/" + std::string(drumRackDemoSet), Content::drumSet, ""},
        {std::string(simplerPreset), Content::simpler, ""},
        {std::string(eq8Preset), Content::eq8, ""},
    };
    for (const auto& [deviceClass, path] : StockFX::livePresets)
        table.push_back({std::string(path), Content::stock, std::string(deviceClass)});
    return table;
}

// Hands out the ids of automation targets and other pointees of one file.
class Builder {
public:
    // This and the next methods each build a fresh maker, so nothing but next_ lasts from one call
    // to the next.
    XmlElement target(XmlElement parent, std::string_view name) { return maker().target(parent, name); }
    XmlElement onOff(XmlElement parent, std::string_view name, bool on) { return maker().onOff(parent, name, on); }
    XmlElement parameter(XmlElement parent, std::string_view name, double value, double min, double max) {
        return maker().floatParam(parent, name, value, min, max);
    }
    void mpe(XmlElement parent) { maker().mpe(parent); }
    // The track mixers and the sequencers pass false for ownDevice; the rack, the mixer of its pad
    // and the device of a preset keep the default.
    void deviceHead(XmlElement device, bool ownDevice = true) {
        maker().deviceHead(device, true, true, false, ownDevice);
    }
    // A parameter that Live shows as a list of choices, with no controller range.
    XmlElement choice(XmlElement parent, std::string_view name, double value) {
        const XmlElement element = add(parent, name);
        add(element, "LomId", 0);
        add(element, "Manual", value);
        target(element, "AutomationTarget");
        return element;
    }
    // An element at a path of the device, made as far as it is missing: a setting for "=" paths, else a parameter of
    // the shape given.
    void path(XmlElement device, std::string_view path, const ParameterFact& shape) {
        // The mark is cut off before the walk, since the element names themselves do not contain
        // it. It is remembered because it decides what the last element becomes.
        const bool setting = path.starts_with('=');
        if (setting) path.remove_prefix(1);
        // What an earlier call made stays as it is, so the first shape given for a path wins and a
        // repeated path adds nothing.
        if (device.child(path)) return;
        XmlElement at = device;
        size_t from = 0;
        while (true) {
            // For "Filter/Slot/Value" the slash is found at 6, then with from at 7 it is found at
            // 11, and from 12 none is left, which makes "Value" the last part.
            const size_t slash = path.find('/', from);
            const std::string_view part = path.substr(from, slash == std::string_view::npos ? slash : slash - from);
            const bool last = slash == std::string_view::npos;
            XmlElement next = at.child(part);
            if (!next) {
                if (last && setting) {
                    // A setting is a bare element with the value 0; the shape is not looked at,
                    // and no automation target is made for it.
                    next = add(at, part, 0);
                } else if (last) {
                    // next stays empty here, which does no harm because the walk returns before it
                    // would step down.
                    leaf(at, part, shape);
                } else {
                    next = add(at, part);
                }
            }
            if (last) return;
            at = next;
            from = slash + 1;
        }
    }
    // The id that would be given out next. liveSet() writes it as NextPointeeId, so it has to be
    // read after the last id of the file is taken.
    int64_t next() const { return next_; }
    // Gives the present number and then moves on, so that no two calls on one Builder return the
    // same id.
    std::string takeId() { return std::to_string(next_++); }

private:
    ParameterMaker maker() { return {next_}; }

    // Chooses the kind of parameter by the shape. Only a ranged one uses min and max, so the other
    // shapes may leave them unset.
    void leaf(XmlElement parent, std::string_view name, const ParameterFact& shape) {
        switch (shape.shape) {
            // Facts hold their values as numbers, so a switch counts as on from 0.5 upwards.
            case ParameterFact::onOff: onOff(parent, name, shape.value >= 0.5); return;
            case ParameterFact::choice: choice(parent, name, shape.value); return;
            case ParameterFact::ranged: parameter(parent, name, shape.value, shape.min, shape.max); return;
        }
    }

    // Ids start at 1 in each Builder and are unique only within it, so a document must be filled
    // by one Builder from start to end.
    int64_t next_ = 1;
};

// The facts of each kind of element, by parent and name; an empty parent stands for any.
using KindFacts = std::map<std::pair<std::string_view, std::string_view>, std::vector<const ChildFact*>>;

// Built on the first call and kept for the whole run. The lists hold pointers into childFacts
// rather than copies, and the lists that factsOf() hands out stay valid.
const KindFacts& kindFacts() {
    static const KindFacts facts = [] {
        KindFacts table;
        // Facts are appended as the table lists them, and that order matters: completeShape() and
        // putInOrder() take it as the order of the children in the file.
        for (const ChildFact& fact : childFacts) table[{fact.parent, fact.element}].push_back(&fact);
        return table;
    }();
    return facts;
}

// Facts for the exact parent replace those for any parent; the two lists are not merged. The
// result is null when neither exists, which callers take as nothing known about this kind.
const std::vector<const ChildFact*>* factsOf(std::string_view parent, std::string_view name) {
    const KindFacts& facts = kindFacts();
    if (const auto found = facts.find({parent, name}); found != facts.end()) return &found->second;
    if (const auto found = facts.find({"", name}); found != facts.end()) return &found->second;
    return nullptr;
}

// Tells the elements whose Id is a pointee's number from those whose Id counts entries of a list.
// madeChild() gives the former a fresh id, and addEntries() does not take them for entries.
bool isTarget(std::string_view name) {
    return name == "AutomationTarget" || name == "ModulationTarget" || name == "Pointee" ||
           name.ends_with("ModulationTarget") || name.starts_with("ControllerTargets.");
}

// The "name=text" pairs of a fact, separated by ";".
std::vector<std::pair<std::string, std::string>> pairsOf(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& pair : split(text, ';')) {
        // Only the first "=" separates, so the text may hold more of them: "Id=0;Name=a=b" gives
        // Id with "0" and Name with "a=b". A piece without "=" is dropped.
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) pairs.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    return pairs;
}

// A child as the facts give it, before `before` (or last).
XmlElement madeChild(Builder& b, XmlElement parent, const ChildFact& fact, XmlElement before) {
    const XmlElement child = before ? parent.insertBefore(fact.child, before) : parent.append(fact.child);
    // A target needs an id of its own in this file, which a fact shared by many elements cannot
    // state, so it is drawn from the Builder.
    if (isTarget(fact.child)) child.setAttr("Id", b.takeId());
    for (const auto& [name, text] : pairsOf(fact.attributes)) child.setAttr(name, text);
    if (fact.child == "MidiControllerRange" && fact.value) {
        // The fact of a range holds both ends in one text, parted by a space: "0 127" becomes a
        // Min of 0 and a Max of 127. With only one end, at() throws and the run ends with an
        // error.
        const std::vector<std::string> ends = split(*fact.value, ' ');
        add(child, "Min", ends.at(0));
        add(child, "Max", ends.at(1));
    } else if (fact.value) {
        child.setAttr("Value", *fact.value);
    }
    return child;
}

// A parameter's value lies within its controller range, whichever way round the range runs.
void keepWithinRange(XmlElement parameter) {
    // completeShape() calls this for every element, parameter or not. Unless all three numbers can
    // be read, the element is left alone.
    const auto value = parseDouble(parameter.value("Manual").value_or(""));
    const auto low = parseDouble(parameter.value("MidiControllerRange/Min").value_or(""));
    const auto high = parseDouble(parameter.value("MidiControllerRange/Max").value_or(""));
    if (!value || !low || !high) return;
    // std::clamp needs its lower bound first, but a range may run downwards. With Min 1, Max 0 and
    // a value of 3, the bounds become 0 and 1 and the value 1.
    const double kept = std::clamp(*value, std::min(*low, *high), std::max(*low, *high));
    // Written only on a change, so a value already in range keeps the text it was first written
    // with.
    if (kept != *value) parameter.child("Manual").setAttr("Value", num(kept));
}

// A parameter of choices has the shape of Live's own.
void reshapeChoice(XmlElement element, std::string_view parent) {
    // A choice is known by its own name together with its parent's, since the same element name
    // can be a plain parameter elsewhere.
    const auto fact = std::ranges::find_if(choiceFacts, [&](const ChoiceFact& choice) {
        return choice.parent == parent && choice.element == element.name();
    });
    if (fact == std::end(choiceFacts)) return;
    // Choices listed in the facts lose their modulation target, whether or not they keep a range.
    if (const XmlElement modulation = element.child("ModulationTarget")) modulation.remove();
    const XmlElement range = element.child("MidiControllerRange");
    if (!range) return;
    // Copying the range to the end before removing the original moves it behind the other
    // children. A choice without a range just loses it.
    if (fact->ranged) element.appendCopy(range);
    range.remove();
}

// The children that the facts name come in their order; the others keep their places among them.
void putInOrder(XmlElement element, const std::vector<const ChildFact*>& facts) {
    // The last child already in place. It is empty until the first child that the facts name is
    // found, which therefore stays where it is.
    XmlElement previous;
    for (const ChildFact* fact : facts) {
        XmlElement child = element.child(fact->child);
        if (!child) continue;
        if (previous) {
            // The list is read again for each fact, because an earlier move has changed the
            // positions.
            const std::vector<XmlElement> kids = element.kids();
            const auto at = std::ranges::find(kids, child);
            const auto after = std::ranges::find(kids, previous);
            if (at < after) {
                // Only a child that stands before its predecessor moves, to just behind it. With
                // facts A, B and children B, X, A, the B is placed after A, giving X, A, B; the
                // unnamed X is not moved itself.
                const XmlElement moved =
                    after + 1 == kids.end() ? element.appendCopy(child) : element.insertCopyBefore(child, *(after + 1));
                // The move is a copy followed by a removal, so child must then point to the copy.
                // Otherwise previous would refer to a removed element in the next round.
                child.remove();
                child = moved;
            }
        }
        previous = child;
    }
}

// A list that Live's sets always hold alike, when it holds no entry yet, gets theirs.
void addEntries(XmlElement list, std::string_view parent) {
    // An entry is a child with an Id that is not a pointee's. One such child is enough to leave
    // the list alone, so entries written by hand are not mixed with those of the facts.
    if (std::ranges::any_of(list.kids(), [](XmlElement kid) { return kid.attr("Id") && !isTarget(kid.name()); }))
        return;
    for (const EntryFact& fact : entryFacts) {
        if (fact.parent != parent || fact.list != list.name()) continue;
        const XmlElement entry = list.append(fact.entry);
        for (const auto& [name, text] : pairsOf(fact.attributes)) entry.setAttr(name, text);
        // Each pair becomes a child element with that value, whereas the pairs of the line before
        // become attributes of the entry itself.
        for (const auto& [name, value] : pairsOf(fact.children)) add(entry, name, value);
    }
}

// Gives the element, and all below it, the children that Live's own elements of their kind always hold, in their order.
void completeShape(Builder& b, XmlElement element, std::string_view parent) {
    // Reshaping and new entries come before the facts are applied, so that ordering and the walk
    // over the children below see them too.
    reshapeChoice(element, parent);
    addEntries(element, parent);
    if (const auto* facts = factsOf(parent, element.name())) {
        for (auto fact = facts->begin(); fact != facts->end(); ++fact) {
            // A child that is already there keeps its value; the facts only fill gaps.
            if (element.child((*fact)->child)) continue;
            XmlElement before;
            // Looks for the nearest later child that exists, to put the missing one before it.
            // With facts A, B, C and only C present, A goes before C and then B before C, giving
            // A, B, C. If none is found, the child is appended.
            for (auto later = fact + 1; later != facts->end() && !before; ++later)
                before = element.child((*later)->child);
            madeChild(b, element, **fact, before);
        }
    }
    // Has to wait until the gaps are filled, since the range may have come from the facts just now
    // and be narrower than the value written by hand.
    keepWithinRange(element);
    // Filling gaps does not move children that were there already, so those written in another
    // order are put right here.
    if (const auto* facts = factsOf(parent, element.name())) putInOrder(element, *facts);
    // madeChild() makes one level only; this descent gives new children their own children. The
    // list is taken after the reordering, so it holds no removed elements. Facts by which a kind
    // contained itself without end would keep this from finishing.
    for (const XmlElement kid : element.kids()) completeShape(b, kid, element.name());
}

// The root shared by sets and device presets, so that all files state the same version and
// creator.
XmlDocument liveDocument() {
    XmlDocument document("Ableton");
    const XmlElement root = document.root();
    root.setAttr("MajorVersion", "5");
    root.setAttr("MinorVersion", minorVersion);
    root.setAttr("SchemaChangeCount", schemaChangeCount);
    root.setAttr("Creator", creator);
    return document;
}

void routing(Builder& b, XmlElement chain, std::string_view name, std::string_view target, std::string_view upper) {
    const XmlElement element = add(chain, name);
    add(element, "Target", target);
    add(element, "UpperDisplayString", upper);
    add(element, "LowerDisplayString", "");
    b.mpe(element);
    add(element, "MpePitchBendUsesTuning", true);
}

void clipSlots(XmlElement sequencer) {
    const XmlElement list = add(sequencer, "ClipSlotList");
    for (int i = 0; i < sceneCount; ++i) {
        const XmlElement slot = add(list, "ClipSlot", std::nullopt, {{"Id", std::to_string(i)}});
        add(slot, "LomId", 0);
        // The inner ClipSlot has a Value with nothing in it: the slot exists but holds no clip.
        add(add(slot, "ClipSlot"), "Value");
        add(slot, "HasStop", true);
        add(slot, "NeedRefreeze", true);
    }
}

// A holder of clips with no events yet. The name depends on the sequencer: ClipTimeable for the
// notes of a MIDI track, Sample for audio and for all freeze sequencers.
void timeable(XmlElement parent, std::string_view name) {
    const XmlElement automation = add(add(parent, name), "ArrangerAutomation");
    add(automation, "Events");
    const XmlElement view = add(automation, "AutomationTransformViewState");
    add(view, "IsTransformPending", false);
    add(view, "TimeAndValueTransforms");
}

// All tracks share the level and pan parameters. The main track has no sends, and has the
// parameters of the whole set instead, such as the tempo, time signature and crossfader.
XmlElement mixer(Builder& b, XmlElement chain, bool main) {
    const XmlElement mix = add(chain, "Mixer");
    b.deviceHead(mix, false);
    const XmlElement sends = add(mix, "Sends");
    if (!main) {
        for (int i = 0; i < returnCount; ++i) {
            const XmlElement holder = add(sends, "TrackSendHolder", std::nullopt, {{"Id", std::to_string(i)}});
            // The send starts at its own minimum, so nothing is sent to the return until a writer
            // raises it.
            b.parameter(holder, "Send", faderFloor, faderFloor, 1);
            add(holder, "EnabledByUser", true);
        }
    }
    b.onOff(mix, "Speaker", true);
    add(mix, "SoloSink", false);
    add(mix, "PanMode", 0);
    b.parameter(mix, "Pan", 0, -1, 1);
    b.parameter(mix, "SplitStereoPanL", -1, -1, 1);
    b.parameter(mix, "SplitStereoPanR", 1, -1, 1);
    b.parameter(mix, "Volume", 1, faderFloor, volumeTop);
    add(mix, "ViewStateSessionTrackWidth", 93);
    b.parameter(mix, "CrossFadeState", 1, 0, 2);
    add(mix, "SendsListWrapper", std::nullopt, {{"LomId", "0"}});
    if (main) {
        // The range of 60 to 200 is the same span that the two view settings below give the tempo
        // lane.
        b.parameter(mix, "Tempo", 120, 60, 200);
        const XmlElement signature = add(mix, "TimeSignature");
        add(signature, "LomId", 0);
        // scenes() writes the same number as the TimeSignatureId of each scene.
        add(signature, "Manual", 201);
        b.target(signature, "AutomationTarget");
        b.parameter(mix, "GlobalGrooveAmount", 100, 0, LiveFormat::grooveAmountTop);
        b.parameter(mix, "CrossFade", 0, -1, 1);
        // The span of tempi that the tempo lane shows, in bpm.
        add(mix, "TempoAutomationViewBottom", 60);
        add(mix, "TempoAutomationViewTop", 200);
    }
    return mix;
}

// The head of a sequencer: a track's has a slot for each scene, the main track's none.
XmlElement sequencerHead(Builder& b, XmlElement sequencer, bool slots) {
    b.deviceHead(sequencer, false);
    if (slots) {
        clipSlots(sequencer);
    } else {
        add(sequencer, "ClipSlotList");
    }
    add(sequencer, "MonitoringEnum", 1);
    add(sequencer, "KeepRecordMonitoringLatency", true);
    return sequencer;
}

// Elements are appended in the order of the calls, so callers add the recorder after the clips
// and, for a sample, after its modulation targets.
void recorder(XmlElement sequencer) {
    const XmlElement element = add(sequencer, "Recorder");
    add(element, "IsArmed", false);
    add(element, "TakeCounter", 0);
}

// The empty device list of a track. Seen from the track it lies at
// DeviceChain/DeviceChain/Devices, the path by which liveSet() finds the place for the Drum Rack.
void innerChain(XmlElement chain) {
    const XmlElement inner = add(chain, "DeviceChain");
    add(inner, "Devices");
    add(inner, "SignalModulations");
}

// Only midi and audio tracks play clips: they alone get freeze settings, a MainSequencer and
// IsTuned. The kind also decides the routings and whether there are sends.
enum class TrackKind { midi, audio, returns, main };

// The elements every track opens with, up to its freeze settings.
void trackHead(XmlElement t, std::string_view name, int color) {
    add(t, "LomId", 0);
    add(t, "LomIdView", 0);
    add(t, "IsContentSelectedInDocument", false);
    add(t, "PreferredContentViewMode", 0);
    const XmlElement delay = add(t, "TrackDelay");
    add(delay, "Value", 0);
    add(delay, "IsValueSampleBased", false);
    const XmlElement names = add(t, "Name");
    // The given name goes into EffectiveName while UserName stays empty, as for a track that the
    // user has not renamed.
    add(names, "EffectiveName", name);
    add(names, "UserName", "");
    add(names, "Annotation", "");
    add(names, "MemorizedFirstClipName", "");
    add(t, "Color", color);
    add(add(t, "AutomationEnvelopes"), "Envelopes");
    add(t, "TrackGroupId", -1);
    add(t, "TrackUnfolded", true);
    for (const char* wrapper :
         {"DevicesListWrapper", "ClipSlotsListWrapper", "ArrangementClipsListWrapper", "TakeLanesListWrapper"})
        add(t, wrapper, std::nullopt, {{"LomId", "0"}});
    add(t, "ViewData", "{}");
    const XmlElement takes = add(t, "TakeLanes");
    // The list lies in an element of the same name, beside the setting for folding, so a path to
    // the lanes needs the name twice.
    add(takes, "TakeLanes");
    add(takes, "AreTakeLanesFolded", true);
    add(t, "LinkedTrackGroupId", -1);
}

void freezeSettings(XmlElement t) {
    add(t, "SavedPlayingSlot", -1);
    add(t, "SavedPlayingOffset", 0);
    add(t, "Freeze", false);
    add(t, "NeedArrangerRefreeze", true);
    add(t, "PostProcessFreezeClips", 0);
}

// The chain's automation lane and envelope chooser, then its input and output routings.
void chainViewAndRouting(Builder& b, XmlElement chain, TrackKind kind) {
    const XmlElement lanes = add(chain, "AutomationLanes");
    // Here too the outer element holds an inner one of the same name, and the lane belongs in the
    // inner one.
    const XmlElement lane = add(add(lanes, "AutomationLanes"), "AutomationLane", std::nullopt, {{"Id", "0"}});
    add(lane, "SelectedDevice", 0);
    add(lane, "SelectedEnvelope", 0);
    add(lane, "IsContentSelectedInDocument", false);
    add(lane, "LaneHeight", 68);
    add(lanes, "AreAdditionalAutomationLanesFolded", false);
    const XmlElement chooser = add(chain, "ClipEnvelopeChooserViewState");
    add(chooser, "SelectedDevice", 0);
    add(chooser, "SelectedEnvelope", 0);
    add(chooser, "PreferModulationVisible", false);
    // Each track has all four routings, and a kind without a use for one gets its None target.
    // Only audio tracks listen to the external audio input, and only MIDI tracks to the external
    // MIDI inputs.
    routing(b, chain, "AudioInputRouting", kind == TrackKind::audio ? "AudioIn/External/S0" : "AudioIn/None",
            kind == TrackKind::audio ? "Ext. In" : "No Input");
    routing(b, chain, "MidiInputRouting", kind == TrackKind::midi ? "MidiIn/External.All/-1" : "MidiIn/None",
            kind == TrackKind::midi ? "Ext: All Ins" : "No Input");
    // The main track leads out of the set; all others lead into the main track.
    routing(b, chain, "AudioOutputRouting", kind == TrackKind::main ? "AudioOut/External/S0" : "AudioOut/Main",
            kind == TrackKind::main ? "Ext. Out" : "Master");
    routing(b, chain, "MidiOutputRouting", "MidiOut/None", "None");
}

// What modulates a sequencer's sample, and where its pitch and sample offset lanes are scrolled to (not yet scrolled).
void sampleModulations(Builder& b, XmlElement sequencer) {
    // Each of these takes an id of its own, so a track that has both a sample sequencer and a
    // freeze sequencer has two separate groups of targets.
    for (const char* modulation :
         {"VolumeModulationTarget", "TranspositionModulationTarget", "TransientEnvelopeModulationTarget",
          "GrainSizeModulationTarget", "FluxModulationTarget", "SampleOffsetModulationTarget",
          "ComplexProFormantsModulationTarget", "ComplexProEnvelopeModulationTarget"})
        b.target(sequencer, modulation);
    add(sequencer, "PitchViewScrollPosition", -1073741824);
    add(sequencer, "SampleOffsetModulationScrollPosition", -1073741824);
}

// The sequencer of a MIDI or audio track: clips with controller targets, or a sample with its modulations.
void mainSequencer(Builder& b, XmlElement chain, TrackKind kind) {
    const XmlElement sequencer = sequencerHead(b, add(chain, "MainSequencer"), true);
    if (kind == TrackKind::midi) {
        timeable(sequencer, "ClipTimeable");
        recorder(sequencer);
        const XmlElement controllers = add(sequencer, "MidiControllers");
        // The count and the names come from LiveFormat and are not spelt out here, so the targets
        // in the set follow the names defined there.
        for (int slot = 0; slot < LiveFormat::controllerTargetCount; ++slot)
            b.target(controllers, LiveFormat::controllerTargetName(slot));
    } else {
        timeable(sequencer, "Sample");
        sampleModulations(b, sequencer);
        recorder(sequencer);
    }
}

// Builds a track from its head down, in the order that the file holds: the view and routings, the
// mixer, the main sequencer where there is one, then the freeze sequencer and the inner chain. The
// id is ignored for the main track.
XmlElement track(Builder& b, XmlElement parent, std::string_view element, TrackKind kind, int id, std::string_view name,
                 int color) {
    // The main track has no id. Each track names the panel of clip tools that Live last showed for it.
    const XmlElement t = kind == TrackKind::main ? add(parent, element)
                                                 : add(parent, element, std::nullopt, {{"Id", std::to_string(id)}});
    const bool midi = kind == TrackKind::midi;
    t.setAttr("SelectedToolPanel", midi ? "2" : kind == TrackKind::audio ? "3" : "7");
    t.setAttr("SelectedTransformationName", midi ? "Quantize" : "");
    t.setAttr("SelectedGeneratorName", "");
    trackHead(t, name, color);
    // Return and main tracks play no clips of their own and skip the parts that depend on this.
    const bool player = kind == TrackKind::midi || kind == TrackKind::audio;
    if (player) freezeSettings(t);
    const XmlElement chain = add(t, "DeviceChain");
    chainViewAndRouting(b, chain, kind);
    mixer(b, chain, kind == TrackKind::main);
    if (player) mainSequencer(b, chain, kind);
    // On a return track the inner chain comes before the freeze sequencer, on all other kinds
    // after it. Hence the two calls with opposite conditions, of which exactly one runs.
    if (kind == TrackKind::returns) innerChain(chain);
    // The main track's freeze sequencer holds its audio sequencer as its one entry.
    const XmlElement freeze =
        kind == TrackKind::main
            ? sequencerHead(b, add(add(chain, "FreezeSequencer"), "AudioSequencer", std::nullopt, {{"Id", "0"}}), false)
            : sequencerHead(b, add(chain, "FreezeSequencer"), true);
    timeable(freeze, "Sample");
    sampleModulations(b, freeze);
    recorder(freeze);
    if (kind != TrackKind::returns) innerChain(chain);
    if (kind == TrackKind::midi) {
        add(t, "ReWireDeviceMidiTargetId", 0);
        add(t, "PitchbendRange", 96);
    }
    if (player) add(t, "IsTuned", true);
    return t;
}

// A Drum Rack with one pad, first on the track.
void drumRack(Builder& b, XmlElement devices) {
    // Takes the track's empty device list, so the Id of 0 is free. completeShape() adds what the
    // facts know of a rack, which is why liveSet() calls this before it.
    const XmlElement rack = add(devices, "DrumGroupDevice", std::nullopt, {{"Id", "0"}});
    b.deviceHead(rack);
    const XmlElement branches = add(rack, "Branches");
    const XmlElement branch = add(branches, "DrumBranch", std::nullopt, {{"Id", "0"}});
    add(branch, "LomId", 0);
    const XmlElement names = add(branch, "Name");
    add(names, "EffectiveName", "Kick");
    add(names, "UserName", "");
    add(names, "Annotation", "");
    add(names, "MemorizedFirstClipName", "");
    add(branch, "IsSelected", true);
    // The pad has a chain but no device in it, so it makes no sound until a device is written
    // there.
    const XmlElement chain = add(add(branch, "DeviceChain"), "MidiToAudioDeviceChain", std::nullopt, {{"Id", "0"}});
    add(chain, "Devices");
    add(chain, "SignalModulations");
    add(branch, "IsSoloed", false);
    add(add(branch, "SourceContext"), "Value");
    add(branch, "Color", -1);
    const XmlElement mix = add(branch, "MixerDevice");
    b.deviceHead(mix);
    b.onOff(mix, "Speaker", true);
    b.parameter(mix, "Volume", 1, faderFloor, volumeTop);
    b.parameter(mix, "Panorama", 0, -1, 1);
    const XmlElement info = add(branch, "BranchInfo");
    add(info, "ReceivingNote", 92);
    add(info, "SendingNote", 60);
    add(info, "ChokeGroup", 0);
    add(rack, "ReturnBranches");
    add(rack, "PadScrollPosition", 19);
    // The macros are named MacroControls.0 to MacroControls.7, with the number as part of the
    // element name, and each runs from 0 to 127.
    for (int macro = 0; macro < 8; ++macro) b.parameter(rack, fmt::format("MacroControls.{}", macro), 0, 0, 127);
}

// Each scene states a tempo and a time signature, but both are switched off, so launching a scene
// leaves those of the set unchanged.
void scenes(XmlElement set) {
    const XmlElement list = add(set, "Scenes");
    for (int i = 0; i < sceneCount; ++i) {
        const XmlElement scene = add(list, "Scene", std::nullopt, {{"Id", std::to_string(i)}});
        add(scene, "Name", "");
        add(scene, "Annotation", "");
        add(scene, "Color", -1);
        add(scene, "Tempo", 120);
        add(scene, "IsTempoEnabled", false);
        add(scene, "TimeSignatureId", 201);
        add(scene, "IsTimeSignatureEnabled", false);
        add(scene, "LomId", 0);
    }
}

// The note tools that every Live 12 set holds, each with the settings Live's own sets show.
void noteAlgorithms(Builder& b, XmlElement list) {
    constexpr std::string_view algorithms[] = {
        "ArpeggiateAlgorithm", "SpanAlgorithm",  "ConnectAlgorithm",    "OrnamentAlgorithm", "RecombineAlgorithm",
        "QuantizeAlgorithm",   "StrumAlgorithm", "TimeWarpAlgorithm",   "RhythmAlgorithm",   "StacksAlgorithm",
        "ShapeAlgorithm",      "SeedAlgorithm",  "PitchFilterAlgorithm"};
    // The Id is the position in the table above, so reordering the names renumbers the tools.
    for (size_t i = 0; i < std::size(algorithms); ++i) {
        const XmlElement algorithm = add(list, algorithms[i], std::nullopt, {{"Id", std::to_string(i)}});
        // The element is bare at this point; all its settings come from the facts for its name
        // below NoteAlgorithms.
        completeShape(b, algorithm, "NoteAlgorithms");
    }
}

// Both sets go through the same steps and differ only in the rack. Everything is first written by
// hand, then completed from the facts, and the id counter is recorded last.
XmlDocument liveSet(bool withDrumRack) {
    XmlDocument document = liveDocument();
    Builder b;
    const XmlElement set = add(document.root(), "LiveSet");
    // Its place is near the top of the set, but its value is known only at the end, so it is
    // written as 0 and filled in by the last step.
    const XmlElement nextId = add(set, "NextPointeeId", 0);
    add(set, "OverwriteProtectionNumber", 3076);
    add(set, "LomId", 0);
    add(set, "LomIdView", 0);
    const XmlElement tracks = add(set, "Tracks");
    // The ids of the tracks, 8 to 11, are fixed here and are not drawn from the Builder, which
    // numbers the pointees.
    const XmlElement first = track(b, tracks, "MidiTrack", TrackKind::midi, 8, "1-MIDI", 16);
    track(b, tracks, "AudioTrack", TrackKind::audio, 9, "2-Audio", 17);
    track(b, tracks, "ReturnTrack", TrackKind::returns, 10, "A-Reverb", 18);
    track(b, tracks, "ReturnTrack", TrackKind::returns, 11, "B-Delay", 19);
    if (withDrumRack) drumRack(b, first.child("DeviceChain/DeviceChain/Devices"));
    track(b, set, "MainTrack", TrackKind::main, 0, "Main", 20);
    const XmlElement pre = add(set, "SendsPre");
    // One entry for each return, with the same Ids, 0 and 1, as the TrackSendHolders of the
    // mixers.
    for (int i = 0; i < returnCount; ++i) add(pre, "SendPreBool", false, {{"Id", std::to_string(i)}});
    scenes(set);
    const XmlElement transport = add(set, "Transport");
    add(transport, "LoopOn", false);
    add(transport, "LoopStart", 8);
    add(transport, "LoopLength", 16);
    add(transport, "CurrentTime", 0);
    add(add(set, "Locators"), "Locators");
    add(set, "Annotation", "");
    add(set, "SoloOrPflSavedValue", true);
    add(set, "ViewData", "{}");
    // Runs over the whole tree, tracks and rack included, so parts added by hand must be in place
    // by now. "Ableton" is the name of the root, the parent of LiveSet.
    completeShape(b, set, "Ableton");
    // The NoteAlgorithms list is not written by hand above but comes from the facts, so this has
    // to follow the completion of the set. The tools are then completed one by one.
    noteAlgorithms(b, set.child("NoteAlgorithms"));
    // The steps above may each take ids, so the counter is read only now. An earlier reading could
    // give a number that is already in use.
    nextId.setAttr("Value", std::to_string(b.next()));
    return document;
}

// What the translator writes to one path: whether a switch, the least and the most, and what it writes for the kind's
// defaults.
struct Written {
    // Stays true only while each value taken is a bool. It is also true when none was taken, so it
    // means something only together with least and most.
    bool onOff = true;
    // The two bounds start the wrong way round, so that the first value sets both. If most is
    // still below least, no value was ever taken, and shapeOf() tests for that.
    double least = std::numeric_limits<double>::infinity();
    double most = -std::numeric_limits<double>::infinity();
    // Stays empty for a path that is written only under other settings than the defaults.
    std::optional<double> usual;

    void take(const StockFX::LiveValue& value) {
        const double number = value.number();
        onOff = onOff && std::holds_alternative<bool>(value.value);
        least = std::min(least, number);
        most = std::max(most, number);
    }
};

// The paths that the translator sets for some value of each parameter of its kind, and those that are automated.
std::map<std::string, Written> deviceWrites(const std::string& deviceClass) {
    // A map keeps the paths sorted, so the elements of a device are made in the same order on
    // every run.
    std::map<std::string, Written> paths;
    const auto kind = lookUp(StockFX::liveKind, deviceClass);
    // A class without a translator kind skips the trials, and its paths come from the automation
    // lanes alone.
    if (kind) {
        const StockFX::Params& defaults = StockFX::kindDefaults(*kind);
        const std::string source = std::string(StockFX::livePrefix) + deviceClass;
        const StockFX::LiveContext context{.sampleRate = 48000, .bpm = 120, .suite = true};
        // Translates one group of settings and merges each value into the record of its path.
        // Paths that appear only under certain settings are thus found as the trials go on.
        auto collect = [&](const StockFX::Params& params, bool usual = false) {
            const Stock stock = StockFX::newStock(*kind, source, params);
            for (const StockFX::LiveValue& value : StockFX::liveValues(stock, deviceClass, {}, context)) {
                Written& written = paths[value.path];
                written.take(value);
                // If the defaults write a path more than once, the first value is kept.
                if (usual && !written.usual) written.usual = value.number();
            }
        };
        // Each parameter at each of these values alone, then many settings together, for the switches that depend on
        // one another. The draw is seeded, so that every build makes the same files.
        constexpr double values[] = {-24, -1, 0, 0.1, 0.25, 0.5, 0.75, 1,  2,   3,    4,
                                     5,   6,  7, 8,   10,   12,  16,   50, 100, 1000, 20000};
        // The run with no settings of its own comes first and is the only one that fills usual.
        collect({}, true);
        for (const auto& [key, fallback] : defaults) {
            for (const double value : values) collect({{key, value}});
        }
        // The standard fixes the numbers that mt19937 draws from a seed. Taking remainders keeps
        // the choice the same everywhere, whereas the results of the standard distributions may
        // differ between libraries.
        std::mt19937 draw(1);
        for (int round = 0; round < 4000; ++round) {
            StockFX::Params params;
            for (const auto& [key, fallback] : defaults) {
                // Each parameter has an even chance of being set in a round; the others are left
                // out and so not given to the translator.
                if (draw() % 2) params[key] = values[draw() % std::size(values)];
            }
            collect(params);
        }
    }
    for (const StockAuto::LiveLane& lane : StockAuto::liveEntries(deviceClass)) {
        // try_emplace leaves the record of a path already found untouched. A path that is only
        // automated, or only named in a lane's condition, gets an empty record, which shapeOf()
        // turns into a range of 0 to 1.
        paths.try_emplace(std::string(lane.path));
        for (const auto& condition : lane.cond) paths.try_emplace(std::string(condition.path));
    }
    return paths;
}

// The controller range that the shape facts give a parameter at a path of the device.
std::optional<std::pair<double, double>> factRange(std::string_view deviceClass, std::string_view path) {
    const std::vector<std::string> names = split(path, '/');
    if (names.empty()) return std::nullopt;
    // The facts are kept by parent and name, so only the last two parts of a path count:
    // "Filter/Slot/Value" looks for Value below Slot. A path of one part has the device itself as
    // parent.
    const std::string_view parent = names.size() > 1 ? std::string_view(names[names.size() - 2]) : deviceClass;
    const auto* facts = factsOf(parent, names.back());
    if (!facts) return std::nullopt;
    for (const ChildFact* fact : *facts) {
        if (fact->child != "MidiControllerRange" || !fact->value) continue;
        const std::vector<std::string> ends = split(*fact->value, ' ');
        const auto low = parseDouble(ends.at(0));
        const auto high = parseDouble(ends.at(1));
        // The first range with two readable ends is the answer; one that cannot be read is passed
        // over.
        if (low && high) return std::pair{*low, *high};
    }
    return std::nullopt;
}

// A parameter as Live's sets show it, or with the range that the shape facts give it; where they show nothing, as wide
// as the values the translator writes.
ParameterFact shapeOf(const std::string& deviceClass, const std::string& path, const Written& written) {
    // The sources are tried from the most exact to the least: a fact for this very path, then the
    // range of its kind, and last what the translator was seen to write.
    for (const ParameterFact& fact : parameterFacts) {
        if (fact.deviceClass == deviceClass && fact.path == path) return fact;
    }
    if (const auto range = factRange(deviceClass, path)) {
        // Without a usual value the parameter starts at the first end of the range, which is the
        // upper one if the range runs downwards.
        return {deviceClass,  path,         ParameterFact::ranged, written.usual.value_or(range->first),
                range->first, range->second};
    }
    // No value was ever written here. This test must stand before the one for switches, because an
    // empty record still counts as onOff.
    if (written.most < written.least) return {deviceClass, path, ParameterFact::ranged, 0, 0, 1};
    if (written.onOff) return {deviceClass, path, ParameterFact::onOff, written.usual.value_or(0)};
    // A single observed value gives no range, so it is widened to take in 0 and 1: a lone 5 gives
    // 0 to 5, a lone -3 gives -3 to 1, and a lone 0.5 gives 0 to 1.
    const double least = written.most > written.least ? written.least : std::min(written.least, 0.0);
    const double most = written.most > written.least ? written.most : std::max(written.most, 1.0);
    return {deviceClass, path, ParameterFact::ranged, std::clamp(written.usual.value_or(least), least, most),
            least,       most};
}

// Simpler with no sample yet, and the settings and parameters that a sampler is written into.
void simplerParameters(Builder& b, XmlElement device) {
    // The SampleParts list stays empty, and the loop settings span the whole sample: start at 0,
    // both lengths at 1.
    const XmlElement player = add(device, "Player");
    add(add(player, "MultiSampleMap"), "SampleParts");
    const XmlElement loop = add(player, "LoopModulators");
    b.parameter(loop, "SampleStart", 0, 0, 1);
    b.parameter(loop, "SampleLength", 1, 0, 1);
    b.onOff(loop, "LoopOn", false);
    b.parameter(loop, "LoopLength", 1, 0, 1);
    b.onOff(player, "Reverse", false);
    b.onOff(player, "Snap", false);
    const XmlElement pitch = add(device, "Pitch");
    b.parameter(pitch, "TransposeKey", 0, -48, 48);
    b.parameter(pitch, "TransposeFine", 0, -50, 50);
    b.onOff(add(device, "Filter"), "IsOn", true);
    // Each fact carries its own path, and path() makes the elements on the way there. The Filter
    // element with its IsOn switch exists already and is added to.
    for (const ParameterFact& fact : simplerFilterFacts) b.path(device, fact.path, fact);
    // This element is made only by the filter facts above, so it must follow them. With an Id, it
    // counts as an entry when addEntries() looks at the Value that holds it.
    device.child("Filter/Slot/Value/SimplerFilter").setAttr("Id", "0");
    const XmlElement volume = add(device, "VolumeAndPan");
    b.parameter(volume, "Volume", -12, -36, 36);
    b.parameter(volume, "Panorama", 0, -1, 1);
    b.parameter(volume, "VolumeVelScale", 0.35, 0, 1);
    const XmlElement envelope = add(volume, "Envelope");
    b.parameter(envelope, "AttackTime", 0.1, 0.1, 20000);
    b.parameter(envelope, "DecayTime", 600, 1, 60000);
    b.parameter(envelope, "SustainLevel", 1, faderFloor, 1);
    b.parameter(envelope, "ReleaseTime", 50, 1, 60000);
    b.parameter(envelope, "DecaySlope", 0, -1, 1);
    const XmlElement globals = add(device, "Globals");
    add(globals, "NumVoices", 5);
    add(globals, "PlaybackMode", 0);
    add(globals, "PitchBendRange", 5);
}

// EQ Eight's eight bands, both channels of each.
void eqEightParameters(Builder& b, XmlElement device) {
    for (int band = 0; band < 8; ++band) {
        // The number is part of the name, from Bands.0 to Bands.7, so each band is an element of
        // its own kind and not an entry with an Id.
        const XmlElement bands = add(device, fmt::format("Bands.{}", band));
        for (const char* side : {"ParameterA", "ParameterB"}) {
            const XmlElement parameters = add(bands, side);
            // The six inner bands, 1 to 6, start switched on; the first and the last start off.
            b.onOff(parameters, "IsOn", band > 0 && band < 7);
            b.parameter(parameters, "Mode", band == 0 ? 1 : band == 7 ? 4 : 3, 0, 7);
            // Spreads the bands evenly from 100 for band 0 to 800 for band 7, so that each has its
            // own frequency.
            b.parameter(parameters, "Freq", 100.0 * (band + 1), 10, 22000);
            b.parameter(parameters, "Gain", 0, -15, 15);
            b.parameter(parameters, "Q", 0.7071067691, 0.1, 18);
        }
    }
    b.parameter(device, "GlobalGain", 0, -12, 12);
    b.parameter(device, "Scale", 1, -2, 2);
    b.onOff(device, "AdaptiveQ", true);
}

// A preset holds one device directly below the root, without tracks or a NextPointeeId. The head
// is made first, so the parameters that follow do not replace what it already holds.
XmlDocument devicePreset(const Resource& resource) {
    XmlDocument document = liveDocument();
    Builder b;
    // The two devices with fixed layouts are named here; for a stock device the class from the
    // table is also the name of its element.
    const std::string name = resource.content == Content::simpler ? "OriginalSimpler"
                             : resource.content == Content::eq8   ? "Eq8"
                                                                  : resource.deviceClass;
    const XmlElement device = add(document.root(), name, std::nullopt, {{"Id", "0"}});
    b.deviceHead(device);
    if (resource.content == Content::simpler) {
        simplerParameters(b, device);
    } else if (resource.content == Content::eq8) {
        eqEightParameters(b, device);
    } else {
        // The path goes to path() with its "=", which marks a setting there, while the facts are
        // looked up without it.
        for (const auto& [path, written] : deviceWrites(resource.deviceClass))
            b.path(device, path, shapeOf(resource.deviceClass, std::string(trimmed(path, "=")), written));
    }
    // In a set, a device lies in a chain's device list.
    completeShape(b, device, "Devices");
    return document;
}

// Builds the whole document in memory before touching the disk, so an error while building leaves
// no half-written file for this resource.
void writeResource(const Path& folder, const Resource& resource) {
    const XmlDocument document = resource.content == Content::defaultSet ? liveSet(false)
                                 : resource.content == Content::drumSet  ? liveSet(true)
                                                                         : devicePreset(resource);
    const Path file = folder / resource.path;
    // The resource paths contain folders of their own, which need not exist yet below the target
    // folder.
    createFolders(file.parent_path());
    // The file is the XML, indented with tabs and compressed with gzip, the form in which Live
    // keeps its sets and presets.
    writeNewFile(file, Gzip::compress(asBytes(document.serialise("\t"))));
}

}  // namespace
}  // namespace trell::AbletonWriter

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: generatelive FOLDER\n", stderr);
        // Wrong usage ends with 2 and a failure while generating with 1, so a build script can
        // tell them apart.
        return 2;
    }
    try {
        // Created before the first file is written and declared inside the try block, so on an
        // exception it is destroyed before the handler runs.
        trell::CreationJournal journal;
        for (const auto& resource : trell::AbletonWriter::resources())
            trell::AbletonWriter::writeResource(argv[1], resource);
        // Reached only when all files have been written; an exception from any of them skips it.
        journal.keep();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "generatelive: %s\n", error.what());
        return 1;
    }
    return 0;
}
