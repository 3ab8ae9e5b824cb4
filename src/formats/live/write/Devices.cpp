/*
 * Chooses which of a channel's plug-ins go into Live and writes them as devices in playing order.
 * `devices` has `deviceList` sort them into MIDI effects, one instrument and audio effects, and
 * then passes each admitted plug-in through `deviceEl` to the writer for its kind. The written
 * elements come back keyed by plug-in serial, which is how automation lanes find them later. A
 * plug-in refused while sorting goes through `loseDevice`, which counts it and files a to-do.
 * Counts, losses and song warnings gather in members of the set's writer.
 */
#include <fmt/format.h>

#include <cmath>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "devices/plugins/InstalledVST3.h"
#include "devices/stock/Schema.h"
#include "formats/live/write/Writer.h"

namespace trell::AbletonWriter {
namespace {

// An Audio Unit's type, subtype and manufacturer codes, as its identifier holds them.
std::vector<std::string> auPieces(std::string_view id) { return split(id, ':', EmptyParts::keep); }

// Only three colon-separated codes of four characters each pass: 'aumu:abcd:Wxyz' does,
// 'aumu::Wxyz' does not, as its empty middle piece is kept and fails the length test. `sortPlugin`
// relies on this when it takes the first piece without a check of its own.
bool isAU(const Plugin& plugin) {
    if (plugin.format != PluginFormat::au) return false;
    const auto pieces = auPieces(plugin.pluginID);
    return pieces.size() == 3 &&
           std::ranges::all_of(pieces, [](const std::string& piece) { return piece.size() == 4; });
}

// The result is the to-do's kind and, in `loseDevice`, also the key by which its suggested action
// is looked up. A role that is neither instrument nor note effect counts as an effect.
std::string todoKind(PluginRole role) {
    return role == PluginRole::instrument ? "instrument" : role == PluginRole::noteFX ? "midi_fx" : "effect";
}

}  // namespace

void SetWriter::deviceNote(const Plugin& plugin, const std::string& where, std::string_view text) {
    p.warnings.push_back(fmt::format("'{}' on '{}': {}", plugin.name, where, text));
}

void SetWriter::deviceTodo(const Plugin& plugin, const std::string& where, std::string_view action,
                           const std::string& problem, const std::string& note) {
    const std::string device = Todo::deviceOf(plugin);
    Todo entry{.track = where,
               .kind = todoKind(plugin.role),
               .what = Todo::label(plugin),
               .problem = problem,
               .action = Todo::actions(action),
               .preset = Todo::presetOf(plugin),
               .note = note};
    // The source app is filled in only together with a device name; without one the entry names
    // neither.
    if (!device.empty()) {
        entry.sourceApp = plugin.sourceApp;
        entry.device = device;
    }
    const TodoPtr filed = Todo::add(p, std::move(entry));
    if (plugin.format == PluginFormat::vst3 && filed->vst3Name.empty()) {
        filed->vst3Name = plugin.name;
        filed->vst3Vendor = plugin.vendor;
    }
}

// To be called once for each plug-in left out, since every call raises the count. An empty
// `warning` adds nothing to the song's warnings, but the to-do is filed all the same, with an
// empty note.
void SetWriter::loseDevice(const Plugin& plugin, const std::string& where, const std::string& problem,
                           const std::string& warning) {
    ++losses.unwrittenDevices;
    if (!warning.empty()) p.warnings.push_back(warning);
    deviceTodo(plugin, where, todoKind(plugin.role), problem, warning);
}

// The first instrument in channel order takes the one place on a MIDI track: with a sampler
// followed by a synth, the sampler is kept and the synth is lost. On an audio track the list stays
// empty and each instrument is lost.
void SetWriter::sortInstrument(const PluginPtr& plugin, const std::string& label, const std::string& where,
                               DeviceLists& lists) {
    if (lists.midi && lists.instruments.empty()) {
        lists.instruments.push_back(plugin);
    } else if (lists.midi) {
        loseDevice(*plugin, where, "left out: a Live track holds one instrument",
                   fmt::format("{} on '{}' left out (a Live track holds one instrument)", label, where));
    } else {
        loseDevice(*plugin, where, "left out: Live plays instruments on MIDI tracks only",
                   fmt::format("{} on '{}' left out (Live plays instruments on MIDI tracks only)", label, where));
    }
}

namespace {

constexpr std::string_view switchedOff =
    "left out: it was switched off (bypassed) in the source, so the notes play straight to the instrument, as they "
    "did there";

}  // namespace

// Sorts the plug-ins that carry no description `deviceList` could go by. Each branch ends in one
// of the lists or in a loss, so nothing is dropped without a to-do. For a VST3 the role is tested
// before the installation, so a note effect is refused whether or not it is installed.
void SetWriter::sortPlugin(const PluginPtr& plugin, const std::string& where, DeviceLists& lists) {
    const Plugin& d = *plugin;
    // A VST3 whose ID fails this test is no Audio Unit either, so it ends in the branch of the
    // VST2 and CLAP plug-ins and is left out there.
    if (d.format == PluginFormat::vst3 && isHex32(d.pluginID)) {
        if (d.role == PluginRole::noteFX && d.enabled) {
            loseDevice(d, where,
                       "left out: Live loads a VST3 MIDI effect only as an instrument or audio effect, not before the "
                       "track's instrument",
                       fmt::format("VST3 '{}' on '{}' left out (a MIDI effect)", d.name, where));
        } else if (d.role == PluginRole::noteFX) {
            loseDevice(d, where, std::string(switchedOff),
                       fmt::format("VST3 '{}' on '{}' left out (switched off in the source)", d.name, where));
        } else if (!VST3Twins::installed(d.pluginID, d.name, d.vendor)) {
            loseDevice(d, where, "a VST3 not installed on this Mac, left out",
                       fmt::format("plug-in '{}' on '{}' left out: not installed on this Mac", d.name, where));
        } else if (d.role == PluginRole::audioFX) {
            lists.effects.push_back(plugin);
        } else {
            sortInstrument(plugin, fmt::format("VST3 instrument '{}'", d.name), where, lists);
        }
    } else if (isAU(d)) {
        const std::string type = auPieces(d.pluginID)[0];
        // An Audio Unit is sorted by its type code and not by its role. In Apple's scheme 'aumu'
        // is an instrument, 'aufx' an effect and 'aumf' an effect that also takes MIDI; any other
        // type is reported as a MIDI effect.
        if (type == "aumu") {
            sortInstrument(plugin, fmt::format("AU instrument '{}'", d.name), where, lists);
        } else if (type == "aufx" || type == "aumf") {
            lists.effects.push_back(plugin);
        } else if (d.enabled) {
            loseDevice(d, where, "left out: Live does not load Audio Unit MIDI effects",
                       fmt::format("AU '{}' ({}) on '{}' left out (Live does not load Audio Unit MIDI effects)", d.name,
                                   type, where));
        } else {
            loseDevice(d, where, std::string(switchedOff),
                       fmt::format("AU '{}' on '{}' left out (switched off in the source)", d.name, where));
        }
    } else if (d.format == PluginFormat::vst3 || d.format == PluginFormat::vst2 || d.format == PluginFormat::clap) {
        // The empty last argument means that this loss shows in the to-dos and the count, but not
        // among the song's warnings.
        loseDevice(d, where,
                   fmt::format("a {} plug-in, not written (the converter gives Live Audio Units and VST3 only)",
                               upperASCII(rawValue(d.format))),
                   "");
    } else {
        loseDevice(
            d, where,
            fmt::format("{}'s own device, not converted to Live", d.sourceApp.empty() ? "the source app" : d.sourceApp),
            "");
    }
}

// Gives the admitted plug-ins in the order Live plays them, keeping the channel's order within
// each group. On a MIDI track, a stock delay, a stock arpeggiator, an installed synth and an EQ
// come out as arpeggiator, synth, delay, EQ.
std::vector<PluginPtr> SetWriter::deviceList(const Channel& channel, bool midi, const std::string& where) {
    DeviceLists lists{.midi = midi};
    for (const PluginPtr& plugin : channel.plugins) {
        const Plugin& d = *plugin;
        // What a plug-in carries is looked at before its format, so `sortPlugin` sees only those
        // without a sampler, REX loop, external instrument, stock device or EQ. The instruments
        // among these compete with plug-in instruments for the same single place.
        if (d.sampler || d.rex || d.external || (d.stock && contains(StockFX::instrumentKinds, d.stock->kind))) {
            sortInstrument(plugin, d.sampler ? "sampler" : d.name, where, lists);
        } else if (d.stock && contains(StockFX::noteFXKinds, d.stock->kind)) {
            if (midi) {
                lists.midiFX.push_back(plugin);
            } else {
                loseDevice(
                    d, where, "left out: Live plays MIDI effects on MIDI tracks only",
                    fmt::format("{} on '{}' left out (Live plays MIDI effects on MIDI tracks only)", d.name, where));
            }
        } else if (d.stock || d.eq) {
            lists.effects.push_back(plugin);
        } else {
            sortPlugin(plugin, where, lists);
        }
    }
    // The channel had an instrument but none was admitted, so the track would be silent. The loop
    // stops at the first one found, which gives one entry for each track, however many instruments
    // were lost.
    if (midi && lists.instruments.empty()) {
        for (const PluginPtr& plugin : channel.plugins) {
            if (plugin->role == PluginRole::instrument) {
                losses.tracksWithoutInstrument.push_back(fmt::format("'{}' ({})", where, plugin->name));
                break;
            }
        }
    }
    std::vector<PluginPtr> admitted = std::move(lists.midiFX);
    admitted.insert(admitted.end(), lists.instruments.begin(), lists.instruments.end());
    admitted.insert(admitted.end(), lists.effects.begin(), lists.effects.end());
    return admitted;
}

namespace {

// The plug-in's automated parameters, each once, at its default or first value, clamped to 0...1.
std::vector<PluginParameter> automatedParameters(const Channel& channel, const PluginPtr& plugin) {
    std::vector<PluginParameter> parameters;
    for (const AutomationPtr& lane : channel.automation) {
        // A lane whose plug-in no longer exists locks to null and so matches nothing. Lanes
        // without points are passed over, which lets `front` be read below.
        if (lane->target.kind != AutoKind::pluginParam || lane->target.plugin.lock() != plugin || lane->points.empty())
            continue;
        const auto number = auParamID(lane->target.paramID);
        // The first lane for a parameter number settles its value and name; later lanes for that
        // number are ignored.
        if (!number || std::ranges::find(parameters, *number, &PluginParameter::number) != parameters.end()) continue;
        double value = lane->defaultValue ? *lane->defaultValue : lane->points.front().value;
        // The test is negated so that NaN, which fails every comparison, also becomes 0. A value
        // of -0.2 gives 0 as well, and 1.7 gives 1.
        if (!(value >= 0)) value = 0;
        if (value > 1) value = 1;
        parameters.push_back(
            {*number, lane->target.paramName.empty() ? fmt::format("Parameter {}", *number) : lane->target.paramName,
             value});
    }
    return parameters;
}

}  // namespace

// An empty `cause` without a device means that the Simpler preset is missing, which is a loss with
// a to-do. A filled one is the reason this loop could not be written, and goes into a warning.
XmlElement SetWriter::rexDeviceEl(XmlElement list, int index, const Plugin& plugin, const std::string& where) {
    std::string cause;
    const XmlElement device = simplerRexEl(list, index, *plugin.rex, plugin, where, cause);
    if (device) {
        ++stats["rex_simplers"];
    } else if (cause.empty()) {
        ++losses.unwrittenSamplers;
        Todo::add(p, {.track = where,
                      .kind = "instrument",
                      .what = "REX2 loop " + plugin.rex->name,
                      .problem = "not written: Live's default Simpler preset was not found",
                      .action = "Drop the loop on a Simpler on this track and set it to Slice mode."});
    } else {
        deviceNote(plugin, where, "REX2 loop not written: " + cause);
    }
    return device;
}

// Reads `cause` as `rexDeviceEl` does, but a missing preset is only counted here, with no to-do
// added.
XmlElement SetWriter::samplerDeviceEl(XmlElement list, int index, const Plugin& plugin, const std::string& where) {
    std::string cause;
    const XmlElement device = simplerEl(list, index, *plugin.sampler, plugin, where, cause);
    if (device) {
        ++stats["samplers"];
    } else if (cause.empty()) {
        ++losses.unwrittenSamplers;
    } else {
        deviceNote(plugin, where, "sampler not written: " + cause);
    }
    return device;
}

XmlElement SetWriter::deviceEl(XmlElement list, int index, const PluginPtr& plugin, const Channel& channel,
                               const std::string& where) {
    // `carryLiveDevice` is called whatever comes back, an empty element included.
    const XmlElement device = describedDeviceEl(list, index, plugin, channel, where);
    carryLiveDevice(device, *plugin, where);
    return device;
}

// The first description present decides, in the order of the tests, so a plug-in with both a REX
// loop and a sampler is written from the loop. Only the plug-ins proper, at the end, need the
// channel.
XmlElement SetWriter::describedDeviceEl(XmlElement list, int index, const PluginPtr& plugin, const Channel& channel,
                                        const std::string& where) {
    const Plugin& d = *plugin;
    if (d.external) {
        const XmlElement device = externalEl(list, index, d, where);
        if (device) ++stats["external_instruments"];
        return device;
    }
    if (d.rex) return rexDeviceEl(list, index, d, where);
    if (d.sampler) return samplerDeviceEl(list, index, d, where);
    if (d.eq) {
        const XmlElement device = eq8El(list, index, d, where);
        if (device) {
            ++stats["eqs"];
        } else if (!presets.eq8()) {
            // Reached only when the EQ Eight preset is missing; an EQ that gives no device for
            // another reason is not counted here.
            ++losses.unwrittenEqs;
        }
        return device;
    }
    if (d.stock) {
        const XmlElement device = stockEl(list, index, d, *d.stock, where);
        if (device) ++stats["stock_devices"];
        return device;
    }
    // Gathered before the device is written because lanes are later matched to the entries of its
    // `ParameterList` by number.
    const std::vector<PluginParameter> parameters = automatedParameters(channel, plugin);
    XmlElement device;
    if (d.format == PluginFormat::vst3) {
        device = vst3DeviceEl(list, index, d, parameters, where);
        ++stats["vst3_devices"];
    } else {
        // Only Audio Units get here, as `sortPlugin` admits no format besides these two.
        device = auDeviceEl(list, index, d, parameters);
    }
    ++stats["devices"];
    return device;
}

DeviceMap SetWriter::devices(XmlElement list, const Channel& channel, bool midi, const std::string& where) {
    DeviceMap written;
    const std::vector<PluginPtr> admitted = deviceList(channel, midi, where);
    // Numbering goes on from what the list already holds: after two devices, the next gets 2. The
    // index moves only when a device was written, so a failed one leaves no gap.
    int index = static_cast<int>(list.kids().size());
    for (size_t i = 0; i < admitted.size(); ++i) {
        if (const XmlElement device = deviceEl(list, index, admitted[i], channel, where)) {
            written[admitted[i]->serial()] = device;
            ++index;
        }
    }
    return written;
}

}  // namespace trell::AbletonWriter
