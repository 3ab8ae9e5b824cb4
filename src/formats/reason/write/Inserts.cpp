// Insert effects: stock devices, VST3 effects and Combinators of parallel chains.
#include "formats/reason/write/Inserts.h"

#include <fmt/format.h>

#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "formats/reason/format/Leaves.h"
#include "model/Todo.h"

namespace trell::ReasonWriter {

namespace {

// Lists the devices held in a channel or Combinator: a mark, the count, then each id as a
// big-endian u32. Two devices take 12 bytes after the mark.
Bytes dchl(const std::vector<int64_t>& devices) {
    Bytes raw(ChainLayout::mark.begin(), ChainLayout::mark.end());
    append(raw, u32Bytes(std::ssize(devices)));
    for (const int64_t device : devices) append(raw, u32Bytes(device));
    return raw;
}

// The copied seed's settings set to the effect's; a setting the seed lacks fails as a damaged library.
void setValues(Node& device, const ReasonFX::Values& values) {
    // A setting can live in the patch's PARM, in the device's own PARM or in the patch's BODY, and
    // the type of the values decides which of them must exist.
    const NodePtr patch = device.child("PTCH");
    const NodePtr patchParm = patch ? patch->child("PARM") : nullptr;
    const NodePtr ownParm = device.child("PARM");
    if (const auto* xml = std::get_if<ReasonFX::XMLValues>(&values)) {
        const NodePtr body = patch ? patch->child("BODY") : nullptr;
        if (!body) throw libraryDamaged();
        try {
            body->raw = ReasonFX::setXMLValues(body->raw, *xml);
        } catch (const ConversionError&) {
            throw libraryDamaged();  // the seed lacks a setting: it would silently keep its own value
        }
    } else if (const auto* parm = std::get_if<ReasonFX::ParmValues>(&values)) {
        // A value the seed does not hold would be dropped, and the device would keep the seed's.
        if (!patchParm || !parmHolds(patchParm->raw, parm->patchSmall, parm->patchBig)) throw libraryDamaged();
        patchParm->raw = setParm(patchParm->raw, parm->patchSmall, parm->patchBig);
        // The device's own leaf is required only when there is something to write to it, whereas
        // the patch's PARM is required even for empty tables.
        if (!parm->deviceSmall.empty()) {
            if (!ownParm || !parmHolds(ownParm->raw, parm->deviceSmall, {})) throw libraryDamaged();
            ownParm->raw = setParm(ownParm->raw, parm->deviceSmall, {});
        }
    } else {
        const auto& named = std::get<ReasonFX::NamedValues>(values);
        // Names may be spread over both leaves, so the ones found are gathered across the two
        // calls and a name counts as missing only when neither leaf had it.
        std::set<std::string> set;
        if (patchParm) patchParm->raw = ReasonFX::setEchoValues(patchParm->raw, named, set);
        if (ownParm) ownParm->raw = ReasonFX::setEchoValues(ownParm->raw, named, set);
        if (std::ranges::any_of(named, [&](const auto& entry) { return !set.contains(entry.first); }))
            throw libraryDamaged();
    }
}

}  // namespace

// Writes the effects in order and returns the ids of the devices that stand in the chain. It is
// called for a whole track with a channel, and by combinator for one parallel chain without
// channel or node. A nested rack adds just its own id to the result, since its inner devices
// belong to its box. Whenever a channel is given, channelNode must have children, because the list
// goes in after the first one.
std::vector<int64_t> Effects::addInserts(const Track& track, std::optional<int64_t> channel, const NodePtr& channelNode,
                                         const std::optional<std::vector<PluginPtr>>& given) {
    const std::vector<PluginPtr>& plugins = given ? *given : track.channel->plugins;
    std::vector<int64_t> written;
    for (const PluginPtr& plugin : plugins) {
        // Note effects that are stock and instruments are passed over without a report; other note
        // effects are reported as lost below.
        if (StockFX::isNoteFX(plugin->stock) || plugin->role == PluginRole::instrument) continue;
        if (plugin->role == PluginRole::noteFX) {
            report_.lost.push_back("MIDI effect " + plugin->name);
            Todo::plugin(song_, track.name, *plugin, "not written: Reason has no counterpart for it here");
            continue;
        }
        if (plugin->chains.size() >= 2 && plugin->chains.size() <= 4) {
            // An empty result means the Combinator's seeds are unavailable. Nothing has been
            // written then, so the rack goes on to be tried as a single device.
            if (const std::optional<int64_t> rack = combinator(track, *plugin)) {
                written.push_back(*rack);
                continue;
            }
        }
        const std::optional<ReasonFX::DeviceChoice> choice = ReasonFX::device(*plugin);
        const NodePtr* seed = choice ? findValue(library_.devices, choice->key) : nullptr;
        if (!choice || !seed) {
            // The VST3 is looked up only when no stock device can be used, because the lookup
            // itself may add a to-do about lost settings.
            if (const std::optional<VST3Description> vst3 = vst3Of(track, *plugin)) {
                written.push_back(vst3Effect(track, *plugin, *vst3));
                continue;
            }
            report_.lost.push_back("effect " + plugin->name);
            Todo::plugin(
                song_, track.name, *plugin,
                Todo::missing(*plugin, "Reason", "not available in Reason (no VST3 of it on this Mac)") + ", left out");
            continue;
        }
        written.push_back(effectDevice(track, *plugin, *choice, **seed));
    }
    // With nothing written, the channel gets neither a device list nor cables.
    if (written.empty()) return written;
    if (channel) {
        channelNode->kids->insert(channelNode->kids->begin() + 1, Node::leaf("DCHL", dchl(written)));
        // The receiving device comes first in each call and the source second. For channel 3 with
        // devices 7 and 8 the cables run from 3 to 7, 7 to 8, and 8 back to 3.
        int64_t previous = *channel;
        for (const int64_t device : written) {
            doc_.stereo(device, 0, previous, 0);
            previous = device;
        }
        doc_.stereo(*channel, 0, previous, 0);
    } else {
        // Only neighbours are joined here; the open ends of the chain are connected to the
        // splitter and mixer by cableCombinator.
        for (size_t i = 1; i < written.size(); ++i) doc_.stereo(written[i], 0, written[i - 1], 0);
    }
    return written;
}

// Builds a rack of parallel chains as a box holding a splitter, the devices of the chains and a
// summing mixer. Chains are written through addInserts, so racks can be nested.
std::optional<int64_t> Effects::combinator(const Track& track, const Plugin& rack) {
    std::map<std::string, NodePtr> seeds;
    try {
        seeds = seeds_.combiSeed();
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    const NodePtr* combi = findValue(seeds, "Combinator Of Devices");
    const NodePtr* spider = findValue(seeds, "Spider Audio");
    const NodePtr* mixer = findValue(seeds, "LM6 Line Mixer");
    // All three seeds are checked before any warning, number or device is added, so giving up here
    // leaves the song as it was.
    if (!combi || !spider || !mixer) return std::nullopt;
    append(song_.warnings, rack.chainNotes);
    Nodes& devices = kidsOf(doc_.devices);
    // The box can be built only once the ids it holds are known, yet it must precede them in the
    // device list. An index is kept, not an iterator, because the list grows in between.
    const size_t position = devices.size();
    // Two numbers are reserved together: n for the box and n + 1 for the splitter. The chains take
    // theirs next and the mixer comes last, so its number cannot be worked out from n.
    const int64_t n = rack_.numbers.take(2);
    NodePtr splitter = (*spider)->copy();
    setDesc(*splitter, n + 1, "Spider Audio 1");
    devices.push_back(splitter);
    std::vector<int64_t> held{n + 1};
    std::vector<std::vector<int64_t>> chains;
    for (const std::vector<PluginPtr>& chain : rack.chains) {
        // The result is kept per chain for the cables and also joined into one list for the box. A
        // chain that yields no device still keeps its empty entry, so that indices match
        // rack.chains.
        chains.push_back(addInserts(track, std::nullopt, nullptr, chain));
        append(held, chains.back());
    }
    const int64_t m = rack_.numbers.take();
    NodePtr sum = (*mixer)->copy();
    setDesc(*sum, m, "Line Mixer 1");
    devices.push_back(sum);
    held.push_back(m);
    const NodePtr box = combinatorBox(track, rack, **combi, n, held);
    devices.insert(devices.begin() + static_cast<std::ptrdiff_t>(position), box);
    cableCombinator(track, rack, n, m, chains);
    song_.warnings.push_back(
        fmt::format("'{}' on '{}': a rack with {} written as a Combinator (Spider Audio split, Line Mixer 6:2 "
                    "sum); chain volumes / pans and the sum level are not carried over (not measured)",
                    rack.name, track.name, counted(std::ssize(rack.chains), "parallel chain")));
    ++report_.counts["stock"];
    return n;
}

NodePtr Effects::combinatorBox(const Track& track, const Plugin& rack, const Node& seed, int64_t n,
                               const std::vector<int64_t>& held) {
    NodePtr box = seed.copy();
    setDesc(*box, n, rack.name.empty() ? "Combinator 1" : rack.name);
    if (!box->kids || box->kids->empty())
        throw ConversionError("Reason Combinator seed is damaged", "ReasonWriter-459");
    // The list goes in after the box's first child, as it does for a channel, and repeats the ids
    // that are put into the patch body below.
    box->kids->insert(box->kids->begin() + 1, Node::leaf("DCHL", dchl(held)));
    const NodePtr body =
        need(need(box, "PTCH", "Reason Combinator seed is damaged"), "BODY", "Reason Combinator seed is damaged");
    body->raw = combiPatchBody(body->raw, held);
    bypassOrReport(track.name, rack, *box);
    return box;
}

void Effects::cableCombinator(const Track& track, const Plugin& rack, int64_t n, int64_t m,
                              const std::vector<std::vector<int64_t>>& chains) {
    doc_.stereo(n + 1, 8, n, 2);
    for (size_t j = 0; j < chains.size(); ++j) {
        // Each chain takes a stereo pair, so four chains use sockets 0, 2, 4 and 6 on both
        // splitter and mixer. A fifth would need 8, which the splitter uses for its input;
        // addInserts admits at most four.
        const auto socket = static_cast<int64_t>(2 * j);
        const bool effects =
            std::ranges::any_of(rack.chains[j], [](const PluginPtr& p) { return p->role == PluginRole::audioFX; });
        if (!chains[j].empty()) {
            doc_.stereo(chains[j].front(), 0, n + 1, socket);
            doc_.stereo(m, socket, chains[j].back(), 0);
        } else if (effects) {
            // Wiring this chain straight through would add an unprocessed signal that the source
            // did not have, so it stays unconnected and a to-do says so.
            Todo::plugin(song_, track.name, rack,
                         fmt::format("chain {} of the rack plays nothing in Reason: its effects are left out, so its "
                                     "Line Mixer channel gets no signal",
                                     j + 1));
        } else {
            // A chain without audio effects passes its signal unchanged in the source too, so the
            // splitter feeds the mixer directly.
            doc_.stereo(m, socket, n + 1, socket);
        }
    }
    doc_.stereo(n, 2, m, 0);
}

std::optional<VST3Description> Effects::vst3Of(const Track& track, const Plugin& plugin) {
    // reasonVST3 signals a lost state only by adding to the list, so the size before and after
    // tells whether this plug-in was affected.
    const size_t before = report_.vst3Notes.size();
    std::optional<VST3Description> found = reasonVST3(plugin, report_.vst3Notes);
    if (report_.vst3Notes.size() > before) {
        report_.vst3Todos.push_back(
            Todo::plugin(song_, track.name, plugin,
                         "loaded as its VST3, at its default settings (the saved settings could "
                         "not be converted)",
                         Carried::defaultState));
    }
    return found;
}

int64_t Effects::vst3Effect(const Track& track, const Plugin& plugin, const VST3Description& vst3) {
    // The box of a rack refers to devices by these numbers, so the one taken here is both stamped
    // on the device and returned.
    const int64_t number = rack_.numbers.take();
    const NodePtr* seed = findValue(library_.devices, vst3EffectSeed);
    if (!seed) throw libraryDamaged();
    NodePtr device = vstDevice(**seed, number, plugin.name, vst3);
    bypassOrReport(track.name, plugin, *device);
    kidsOf(doc_.devices).push_back(device);
    ++report_.counts["vst3"];
    return number;
}

// Takes the choice by value because a bypassed Gain Tool replaces its values and notes without
// touching the caller's.
int64_t Effects::effectDevice(const Track& track, const Plugin& plugin, ReasonFX::DeviceChoice choice,
                              const Node& seed) {
    if (!plugin.enabled && choice.key == ReasonFX::DeviceKey::gainTool) {
        choice.values =
            ReasonFX::XMLValues{{"Gain", 0.5}, {"Invert Left", 0}, {"Invert Right", 0}, {"Swap L-R", 0}, {"Mono", 0}};
        // The notes describe how the original settings were converted, and those are no longer
        // written.
        choice.notes.clear();
        Todo::plugin(song_, track.name, plugin,
                     "bypassed in the source: Reason's Gain Tool has no bypass switch, so it is written at 0 dB "
                     "with its switches off (its settings are not carried)");
    }
    const int64_t number = rack_.numbers.take();
    NodePtr device = seed.copy();
    setDesc(*device, number,
            plugin.sourceApp == "Reason" && !plugin.presetName.empty() ? plugin.presetName : plugin.name);
    // The values go in before the bypass is set, since both may write to the same leaves and the
    // switch has to be the last word.
    setValues(*device, choice.values);
    initPatch(*device);
    if (choice.key != ReasonFX::DeviceKey::gainTool) bypassOrReport(track.name, plugin, *device);
    passClosedFilter(track, plugin, *device);
    // The kind is read from the seed and listed once, however many effects share it.
    const Bytes kind = kindOf(seed);
    if (!contains(rack_.effectKinds, kind)) rack_.effectKinds.push_back(kind);
    kidsOf(doc_.devices).push_back(device);
    ++report_.counts["stock"];
    for (const std::string& note : choice.notes) {
        song_.warnings.push_back("'" + plugin.name + "' on '" + track.name + "': " + note);
    }
    return number;
}

// Switches off a filter that is closed at rest and that something in the source opens, since the
// Reason device would stay closed and silence the sound. An effect that is already disabled needs
// nothing here.
void Effects::passClosedFilter(const Track& track, const Plugin& plugin, Node& device) {
    if (!plugin.enabled || !plugin.stock || !StockFX::filterClosed(*plugin.stock)) return;
    std::vector<std::string> movers = StockFX::filterMovers(*plugin.stock);
    const bool automated = std::ranges::any_of(track.channel->automation, [&](const AutomationPtr& lane) {
        // Lanes refer to their plug-in weakly, so it is compared by identity; a lane whose plug-in
        // is gone locks to null and does not match.
        return lane->target.plugin.lock().get() == &plugin;
    });
    if (automated) movers.emplace_back("automation");
    // The test for movers comes first because setBypass changes the device. A filter closed for
    // good stays as it is, and without a usable switch no to-do claims it was switched off.
    if (movers.empty() || !setBypass(device)) return;
    Todo::plugin(song_, track.name, plugin,
                 fmt::format("opened from {:.1f} Hz by its {}, which its Reason device does not hold here: written "
                             "switched off, so that the sound passes",
                             StockFX::ParamView(*plugin.stock)["cutoff"], join(movers, " and ")));
}

void Effects::bypassOrReport(const std::string& track, const Plugin& plugin, Node& device) {
    // Relies on the order of the test: an enabled plug-in returns before setBypass can touch its
    // device, and a disabled one is reported only if the switch could not be set.
    if (plugin.enabled || setBypass(device)) return;
    Todo::plugin(song_, track, plugin,
                 "bypassed in the source, but written active: its Reason device has no bypass switch the converter can "
                 "set");
}

// Entries are matched by track name and by the label built from the plug-in, and those of kind
// track are kept even when both match.
void dropTodos(Project& song, const std::string& track, const Plugin& plugin) {
    const std::string what = Todo::label(plugin);
    song.todo.eraseIf(
        [&](const TodoPtr& entry) { return entry->track == track && entry->what == what && entry->kind != "track"; });
}

}  // namespace trell::ReasonWriter
