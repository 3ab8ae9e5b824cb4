/*
 * Chooses which of a channel's devices a Live track can hold and writes them in chain order.
 * `devices` has `deviceList` sort them into MIDI effects, one instrument and audio effects, then
 * passes each to `device`, which builds the element through `described` and finishes it with
 * carried settings and its side-chain. What cannot be written ends up in the shared set's losses,
 * warnings or to-do entries. Side-chain routes are collected in `sideChains_`, and `counts_`
 * tallies what was written by kind.
 */
#include "formats/live/write/DeviceWriter.h"

#include <fmt/format.h>

#include <cmath>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "devices/plugins/InstalledVST3.h"
#include "devices/stock/Schema.h"
#include "formats/live/write/LiveDevices.h"
#include "formats/live/write/PluginDevices.h"

namespace trell::AbletonWriter {
namespace {

// An Audio Unit's type, subtype and manufacturer codes, as its identifier holds them.
std::vector<std::string> auPieces(std::string_view id) { return split(id, ':', EmptyParts::keep); }

// The format alone is not enough: the ID must split into exactly three codes of four characters,
// as in "aumu:abcd:efgh". Empty parts are kept by the split, so a doubled colon makes the ID fail
// here instead of being passed over.
bool isAU(const Plugin& plugin) {
    if (plugin.format != PluginFormat::au) return false;
    const auto pieces = auPieces(plugin.pluginID);
    return pieces.size() == 3 &&
           std::ranges::all_of(pieces, [](const std::string& piece) { return piece.size() == 4; });
}

}  // namespace

DeviceWriter::DeviceWriter(Path templateFile, std::string setVersion)
    : presets_(std::move(templateFile)), setVersion_(std::move(setVersion)) {}

void deviceNote(Project& song, const Plugin& plugin, const std::string& where, std::string_view text) {
    song.warnings.push_back(fmt::format("'{}' on '{}': {}", plugin.name, where, text));
}

namespace {

// What a track's devices become: MIDI effects, then its one instrument, then audio effects; the rest is lost with a
// note and a to-do entry.
struct DeviceLists {
    // The references are borrowed from `deviceList`, which holds this struct just while it sorts.
    // The lists share ownership of the devices and keep the channel's order within each group.
    Project& song;
    SetLosses& losses;
    const std::string& where;
    bool midi = false;
    std::vector<PluginPtr> midiFX, instruments, effects;

    void sort(const Channel& channel);
    void sortInstrument(const PluginPtr& plugin, const std::string& label);
    void sortPlugin(const PluginPtr& plugin);
    void loseDevice(const Plugin& plugin, const std::string& problem, const std::string& warning);
};

// `problem` goes into the to-do entry and `warning` into the song's warnings. With an empty
// `warning` the device is still counted and still gets its to-do entry.
void DeviceLists::loseDevice(const Plugin& plugin, const std::string& problem, const std::string& warning) {
    ++losses.unwrittenDevices;
    if (!warning.empty()) song.warnings.push_back(warning);
    Todo::plugin(song, where, plugin, problem, Carried::nothing, warning);
}

// The first instrument in the channel's order takes the place; later ones are lost even if the
// first fails to be written afterwards. `label` is used in the warning only.
void DeviceLists::sortInstrument(const PluginPtr& plugin, const std::string& label) {
    if (midi && instruments.empty()) {
        instruments.push_back(plugin);
    } else if (midi) {
        loseDevice(*plugin, "left out: a Live track holds one instrument",
                   fmt::format("{} on '{}' left out (a Live track holds one instrument)", label, where));
    } else {
        loseDevice(*plugin, "left out: Live plays instruments on MIDI tracks only",
                   fmt::format("{} on '{}' left out (Live plays instruments on MIDI tracks only)", label, where));
    }
}

constexpr std::string_view switchedOff =
    "left out: it was switched off (bypassed) in the source, so the notes play straight to the instrument, as they "
    "did there";

// Reached by devices that are neither samplers, loops, external instruments, stock devices nor
// EQs. The role is tested before the installation, so a VST3 MIDI effect is reported as such
// whether or not it is installed. A bypassed one gets a milder text, because its absence does not
// change what is heard.
void DeviceLists::sortPlugin(const PluginPtr& plugin) {
    const Plugin& d = *plugin;
    if (d.format == PluginFormat::vst3 && isHex32(d.pluginID)) {
        if (d.role == PluginRole::noteFX && d.enabled) {
            loseDevice(d,
                       "left out: Live loads a VST3 MIDI effect only as an instrument or audio effect, not before the "
                       "track's instrument",
                       fmt::format("VST3 '{}' on '{}' left out (a MIDI effect)", d.name, where));
        } else if (d.role == PluginRole::noteFX) {
            loseDevice(d, std::string(switchedOff),
                       fmt::format("VST3 '{}' on '{}' left out (switched off in the source)", d.name, where));
        } else if (!VST3Twins::installed(d.pluginID, d.name, d.vendor)) {
            loseDevice(d, "a VST3 not installed on this Mac, left out",
                       fmt::format("plug-in '{}' on '{}' left out: not installed on this Mac", d.name, where));
        } else if (d.role == PluginRole::audioFX) {
            // An audio effect needs no MIDI track, so it is taken on any channel. A role that is
            // neither this nor a MIDI effect goes on as an instrument and has to compete for the
            // one place.
            effects.push_back(plugin);
        } else {
            sortInstrument(plugin, fmt::format("VST3 instrument '{}'", d.name));
        }
    } else if (isAU(d)) {
        // The first piece exists because `isAU` has found three. The code decides here, not the
        // plug-in's `role`: "aumu" is an instrument, while "aufx" and "aumf" are effects, the
        // latter taking MIDI as well.
        const std::string type = auPieces(d.pluginID)[0];
        if (type == "aumu") {
            sortInstrument(plugin, fmt::format("AU instrument '{}'", d.name));
        } else if (type == "aufx" || type == "aumf") {
            effects.push_back(plugin);
        } else if (d.enabled) {
            loseDevice(d, "left out: Live does not load Audio Unit MIDI effects",
                       fmt::format("AU '{}' ({}) on '{}' left out (Live does not load Audio Unit MIDI effects)", d.name,
                                   type, where));
        } else {
            loseDevice(d, std::string(switchedOff),
                       fmt::format("AU '{}' on '{}' left out (switched off in the source)", d.name, where));
        }
    } else if (d.format == PluginFormat::vst3 || d.format == PluginFormat::vst2 || d.format == PluginFormat::clap) {
        // The empty last argument means that these are listed as to-dos without a warning of their
        // own.
        loseDevice(d,
                   fmt::format("a {} plug-in, not written (the converter gives Live Audio Units and VST3 only)",
                               upperASCII(rawValue(d.format))),
                   "");
    } else {
        loseDevice(
            d,
            fmt::format("{}'s own device, not converted to Live", d.sourceApp.empty() ? "the source app" : d.sourceApp),
            "");
    }
}

void DeviceLists::sort(const Channel& channel) {
    for (const PluginPtr& plugin : channel.plugins) {
        const Plugin& d = *plugin;
        // These tests come before the one for stock effects further down, since a stock instrument
        // would satisfy that one too and land among the audio effects.
        if (d.sampler || d.rex || d.external || (d.stock && contains(StockFX::instrumentKinds, d.stock->kind))) {
            sortInstrument(plugin, d.sampler ? "sampler" : d.name);
        } else if (d.stock && contains(StockFX::noteFXKinds, d.stock->kind)) {
            if (midi) {
                midiFX.push_back(plugin);
            } else {
                loseDevice(
                    d, "left out: Live plays MIDI effects on MIDI tracks only",
                    fmt::format("{} on '{}' left out (Live plays MIDI effects on MIDI tracks only)", d.name, where));
            }
        } else if (d.stock || d.eq) {
            effects.push_back(plugin);
        } else {
            sortPlugin(plugin);
        }
    }
    // Runs after the loop because only then is it known that no instrument was admitted. The track
    // is listed once, with the first instrument the source had; a track that had none is not
    // listed.
    if (midi && instruments.empty()) {
        for (const PluginPtr& plugin : channel.plugins) {
            if (plugin->role == PluginRole::instrument) {
                losses.tracksWithoutInstrument.push_back(fmt::format("'{}' ({})", where, plugin->name));
                break;
            }
        }
    }
}

// The channel's devices in the order a Live chain holds them.
std::vector<PluginPtr> deviceList(const Channel& channel, bool midi, const std::string& where, SetShared& set) {
    // Sorting has to finish before the lists are joined. A channel holding a reverb, an
    // arpeggiator and a synth, in that order, comes out as arpeggiator, synth, reverb.
    DeviceLists lists{.song = set.song, .losses = set.losses, .where = where, .midi = midi};
    lists.sort(channel);
    std::vector<PluginPtr> admitted = std::move(lists.midiFX);
    admitted.insert(admitted.end(), lists.instruments.begin(), lists.instruments.end());
    admitted.insert(admitted.end(), lists.effects.begin(), lists.effects.end());
    return admitted;
}

// The plug-in's automated parameters, each once, at its default or first value, clamped to 0...1.
std::vector<PluginParameter> automatedParameters(const Channel& channel, const PluginPtr& plugin) {
    std::vector<PluginParameter> parameters;
    for (const AutomationPtr& lane : channel.automation) {
        // The lane holds its plug-in weakly, so one whose plug-in is gone matches nothing here.
        // Lanes without points are skipped, which also makes the first point below exist.
        if (lane->target.kind != AutoKind::pluginParam || lane->target.plugin.lock() != plugin || lane->points.empty())
            continue;
        const auto number = auParamID(lane->target.paramID);
        // When two lanes drive the same parameter, the first one sets its name and value.
        if (!number || std::ranges::find(parameters, *number, &PluginParameter::number) != parameters.end()) continue;
        double value = lane->defaultValue ? *lane->defaultValue : lane->points.front().value;
        // The negated comparison also catches NaN, which becomes 0. A value of -0.2 gives 0 as
        // well, and 1.3 gives 1.
        if (!(value >= 0)) value = 0;
        if (value > 1) value = 1;
        // A parameter without a name is called by its number, as in "Parameter 7".
        parameters.push_back(
            {*number, lane->target.paramName.empty() ? fmt::format("Parameter {}", *number) : lane->target.paramName,
             value});
    }
    return parameters;
}

}  // namespace

// `simplerRex` answers in two ways: the element it returns and the text it leaves in `cause`. An
// empty element with a cause becomes a warning about this loop; one without a cause means that the
// preset was missing, which is counted and gets a to-do entry.
XmlElement DeviceWriter::rexDevice(XmlElement list, int index, const Plugin& plugin, const std::string& where,
                                   SetShared& set) {
    std::string cause;
    const XmlElement device = simplerRex(list, index, *plugin.rex, plugin, where, cause, set);
    if (device) {
        ++counts_["rex_simplers"];
    } else if (cause.empty()) {
        ++set.losses.unwrittenSamplers;
        Todo::add(set.song, {.track = where,
                             .kind = "instrument",
                             .what = "REX2 loop " + plugin.rex->name,
                             .problem = "not written: Live's default Simpler preset was not found",
                             .action = "Drop the loop on a Simpler on this track and set it to Slice mode."});
    } else {
        deviceNote(set.song, plugin, where, "REX2 loop not written: " + cause);
    }
    return device;
}

// Tells the outcomes apart as `rexDevice` does, but a missing cause only raises the count of
// unwritten samplers here.
XmlElement DeviceWriter::samplerDevice(XmlElement list, int index, const Plugin& plugin, const std::string& where,
                                       SetShared& set) {
    std::string cause;
    const XmlElement device = simpler(list, index, *plugin.sampler, plugin, where, cause, set);
    if (device) {
        ++counts_["samplers"];
    } else if (cause.empty()) {
        ++set.losses.unwrittenSamplers;
    } else {
        deviceNote(set.song, plugin, where, "sampler not written: " + cause);
    }
    return device;
}

// The order matters: the element must exist before settings are carried into it, and the
// side-chain comes last so that its switch is set on top of them. The result may be empty, which
// `devices` tests.
XmlElement DeviceWriter::device(XmlElement list, int index, const PluginPtr& plugin, const Channel& channel,
                                const std::string& where, SetShared& set) {
    const XmlElement device = described(list, index, plugin, channel, where, set);
    carryLiveDevice(device, *plugin, where, set);
    keySideChain(device, *plugin);
    return device;
}

// A side-chain that the set held is routed from the track it named, as written; any other takes no input, and is off
// on a device of Live's own (a plug-in's stays on, as Live holds it). The route is written once every track is.
void DeviceWriter::keySideChain(XmlElement device, const Plugin& plugin) {
    // A device that was not written, or that has no routable side-chain input, ends at the check
    // below and adds no route.
    const XmlElement sideChain = device ? device.child("SideChain") : XmlElement();
    const XmlElement routing = sideChain.child("RoutedInput/Routable");
    if (!routing) return;
    // A device of Live's own without a source is switched off here, while a plug-in's switch is
    // touched only if it has a source.
    if (sideChain.child("OnOff/Manual") && (plugin.sideChain || plugin.format == PluginFormat::native))
        sv(sideChain, "OnOff/Manual", plugin.sideChain.has_value());
    // An input without a source is queued too, with `none`, so that whatever route the element
    // came with gets replaced when the routes are written.
    sideChains_.emplace_back(routing, plugin.sideChain.value_or(AudioSource::none()));
}

// Tests the special kinds first and returns at the first match, so automation is gathered for
// hosted plug-ins alone. A failure to write gives an empty element, which is not added to the
// count of its kind.
XmlElement DeviceWriter::described(XmlElement list, int index, const PluginPtr& plugin, const Channel& channel,
                                   const std::string& where, SetShared& set) {
    const Plugin& d = *plugin;
    if (d.external) {
        const XmlElement device = externalDevice(list, index, d, set.ids.maker(), set.song, where);
        if (device) ++counts_["external_instruments"];
        return device;
    }
    if (d.rex) return rexDevice(list, index, d, where, set);
    if (d.sampler) return samplerDevice(list, index, d, where, set);
    if (d.eq) {
        const XmlElement device = eq8(list, index, d, where, set);
        if (device) {
            ++counts_["eqs"];
        } else if (!presets_.eq8()) {
            // An EQ is counted as lost here only if the preset it is built from is absent.
            ++set.losses.unwrittenEqs;
        }
        return device;
    }
    if (d.stock) {
        const XmlElement device = stock(list, index, d, *d.stock, where, set);
        if (device) ++counts_["stock_devices"];
        return device;
    }
    const std::vector<PluginParameter> parameters = automatedParameters(channel, plugin);
    XmlElement device;
    if (d.format == PluginFormat::vst3) {
        device = vst3Device(list, index, d, parameters, set.ids.maker(), set.song, where);
        ++counts_["vst3_devices"];
    } else {
        // `sortPlugin` lets only VST3 plug-ins and well-formed Audio Units through, so what is not
        // a VST3 here is an Audio Unit.
        device = auDevice(list, index, d, parameters, set.ids.maker());
    }
    ++counts_["devices"];
    return device;
}

// Returns the written devices by the serial of their plug-in, so that later steps can find the
// element for a plug-in. Devices that were lost are missing from the map.
DeviceMap DeviceWriter::devices(XmlElement list, const Channel& channel, bool midi, const std::string& where,
                                SetShared& set) {
    DeviceMap written;
    const std::vector<PluginPtr> admitted = deviceList(channel, midi, where, set);
    // Numbering goes on after the children that the list already has.
    int index = static_cast<int>(list.kids().size());
    for (size_t i = 0; i < admitted.size(); ++i) {
        // The index moves on only when a device was written, so a failure leaves no gap. With one
        // child present and the second of three devices failing, the other two get 1 and 2.
        if (const XmlElement device = this->device(list, index, admitted[i], channel, where, set)) {
            written[admitted[i]->serial()] = device;
            ++index;
        }
    }
    return written;
}

}  // namespace trell::AbletonWriter
