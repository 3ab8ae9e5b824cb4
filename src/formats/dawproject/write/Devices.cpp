/*
 * Turns a channel's plug-in chain into the children of its Devices element, by one of two routes
 * per device. A plain device is printed as text into the list's buffer; one with a twin, automated
 * parameters, a state, equalizer bands or texts that cannot print as they stand is made as a tree
 * element, after the buffer is flushed so that the chain keeps its order. On both routes ids come
 * from the shared Ids, parameter ids go into the caller's ParameterIds for lanes to find, and
 * counts and record entries gather in made_. As finish moves made_ out, it comes after the last
 * channel.
 */
#include "formats/dawproject/write/Devices.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/plugins/ExternalInst.h"
#include "devices/stock/DAWprojectDevices.h"
#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/format/Records.h"
#include "formats/dawproject/write/SamplerDevice.h"
#include "formats/dawproject/write/TwinDevice.h"
#include "platform/Deflate.h"

namespace trell::DAWprojectWriter {

namespace {

// The order of the tests matters: an equalizer wins over its stock kind, and a stock kind without
// an entry in the table falls through to the plug-in format, so a native one ends up as a plain
// Device.
std::string_view elementOf(const Plugin& plugin) {
    if (plugin.eq) return "Equalizer";
    if (plugin.stock) {
        if (const auto name = lookUp(StockFX::dpElements, plugin.stock->kind)) return *name;
    }
    switch (plugin.format) {
        case PluginFormat::au: return "AuPlugin";
        case PluginFormat::vst3: return "Vst3Plugin";
        case PluginFormat::vst2: return "Vst2Plugin";
        case PluginFormat::clap: return "ClapPlugin";
        case PluginFormat::native: return "Device";
    }
    return "Device";
}

// Whether a text is written into the document as it stands, whatever the element: printable ASCII that XML escapes
// nowhere, and that cannot end printed lines early.
bool printsAsItIs(std::string_view text) {
    // Bytes of UTF-8 beyond ASCII fail whether char is signed (below the space) or unsigned (127
    // and up). "Warm Pad" passes, "Drum & Bass" does not.
    return std::ranges::all_of(
        text, [](char c) { return c >= ' ' && c < 127 && c != '&' && c != '<' && c != '>' && c != '"'; });
}

// A tag of `name` with the attributes in order, printed on a line of its own: <name attribute="value" ...`end`. The
// values print as they stand.
template <class Attributes>
void printTag(PrintedLines lines, std::string_view name, const Attributes& attributes, std::string_view end) {
    lines.startLine();
    std::string& text = lines.text;
    text += '<';
    text += name;
    for (const auto& [attribute, value] : attributes) {
        text += ' ';
        text += attribute;
        text += "=\"";
        text += value;
        text += '"';
    }
    text += end;
}

void printLeaf(PrintedLines lines, std::string_view name,
               std::initializer_list<std::pair<std::string_view, std::string_view>> attributes) {
    printTag(lines, name, attributes, " />");
}

}  // namespace

// Gives nothing for an empty text, one that does not parse, or one outside -2147483648 to
// 4294967295. Values above the signed range wrap: "0xFFFFFFFF" is read as 4294967295 and becomes
// -1, while "4294967296" is refused.
std::optional<int64_t> paramIDInt(std::string_view text) {
    std::optional<int64_t> value;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view rest = text.substr(2);
        // A plus sign is taken off before parsing, here after the prefix and below at the front,
        // so "0x+1F" gives 31 and "+12" gives 12.
        if (!rest.empty() && rest[0] == '+') {
            value = parseInteger(rest.substr(1), 16);
        } else {
            value = parseInteger(rest, 16);
        }
    } else if (!text.empty()) {
        value = parseInteger(text.front() == '+' ? text.substr(1) : text);
    }
    if (!value || *value < -2147483648LL || *value > 4294967295LL) return std::nullopt;
    return signed32(*value);
}

namespace {

// The plug-in parameter lanes of a channel that a device writes as parameters.
std::vector<AutomationPtr> automatedParameters(const Channel& channel, const PluginPtr& plugin) {
    std::vector<AutomationPtr> lanes;
    std::set<std::string> met;
    for (const AutomationPtr& lane : channel.automation) {
        // The target holds its plug-in weakly; a plug-in that is gone locks to null and so matches
        // no device.
        if (lane->target.kind != AutoKind::pluginParam || lane->target.plugin.lock() != plugin) continue;
        // The first lane of a parameter counts, and only a parameter that DAWproject can number.
        if (!met.insert(lane->target.paramID).second || !paramIDInt(lane->target.paramID)) continue;
        lanes.push_back(lane);
    }
    return lanes;
}

}  // namespace

DeviceWriter::DeviceWriter(Project& song, const Plan& plan, bool preferVST3, Ids& ids, MediaFiles& media,
                           PluginStates& states)
    : song_(song), plan_(plan), preferVST3_(preferVST3), ids_(ids), media_(media), states_(states) {}

// Devices are handled in chain order. The closing flush is needed because plain devices at the end
// of the chain are still just text in the list; without it they would be lost.
void DeviceWriter::write(XmlElement channelElement, const Channel& channel, ParameterIds& parameters) {
    if (channel.plugins.empty()) return;
    List list{channelElement.append("Devices")};
    for (const PluginPtr& plugin : channel.plugins) device(list, channel, plugin, parameters);
    list.flush();
}

void DeviceWriter::List::flush() {
    if (printed.empty()) return;
    element.appendPrinted(printed);
    // Cleared so that the next printed device starts an empty text again, without a leading line
    // break, and nothing goes in twice.
    printed.clear();
}

// Writes one device. The id and the twin must be settled before tagOf, which reads both, and the
// tag before printsWhole, which checks its texts to choose the route.
void DeviceWriter::device(List& list, const Channel& channel, PluginPtr plugin, ParameterIds& parameters) {
    if (plugin->sampler) {
        plugin = samplerDevice(*plugin, plan_.trackName(channel), media_, song_);
        if (!plugin) return;
        ++made_.counts["samplers"];
    }
    Device d{channel, plugin};
    const bool isAU = plugin->format == PluginFormat::au && !plugin->sampler;
    // Samplers are left out of the twin search even when their format is au.
    if (preferVST3_ && isAU) d.twin = VST3Twins::find(plugin->pluginID, plugin->name, plugin->vendor);
    d.id = ids_.next();
    std::vector<AutomationPtr> automated = automatedParameters(channel, plugin);

    std::optional<std::string> twinState;
    if (d.twin) {
        twinState = twin(d);
        automated.clear();  // Audio Unit and VST3 parameter ids differ
    } else {
        sayWhatCannotLoad(d, isAU);
    }

    Tag tag;
    // The tag's attributes look into d and its plug-in as well as into the tag's own texts, so
    // those strings must not change until the device is written.
    tagOf(d, tag);
    if (printsWhole(d, automated, tag)) {
        printWhole(list, d, tag, parameters, twinState);
    } else {
        makeElement(list, d, tag, automated, parameters, twinState);
    }
    if (plugin->external) made_.external[d.id] = ExternalInst::extEntry(*plugin->external);
    // The chains inside a rack have no place in the element, so the song gets a warning with their
    // number instead.
    if (!plugin->chains.empty()) {
        song_.warnings.push_back(fmt::format("rack '{}' on '{}' written without the {} inside it", plugin->name,
                                             plan_.trackName(channel), counted(std::ssize(plugin->chains), "chain")));
    }
}

// Called for devices without a twin, so with VST3 preferred an Audio Unit that gets here is one
// whose search found nothing. Without that option Audio Units get no entry from this method.
void DeviceWriter::sayWhatCannotLoad(const Device& d, bool isAU) {
    const Plugin& plugin = *d.plugin;
    if (preferVST3_ && isAU && plugin.pluginID != "aumu:samp:appl") {
        Todo::plugin(song_, plan_.trackName(d.channel), plugin,
                     "an Audio Unit whose VST3 was not found on this Mac (one under another name, or whose class id "
                     "cannot be read, is not matched): Bitwig and Cubase cannot load it");
    } else if (plugin.format == PluginFormat::native && !StockFX::dpDescribes(plugin) && !plugin.partOfPrevious) {
        // A device that completes the one before it is left out with that one, whose own entry says so.
        const std::string app = plugin.sourceApp.empty() ? "the source app" : plugin.sourceApp;
        Todo::plugin(song_, plan_.trackName(d.channel), plugin, app + "'s own device, no counterpart in DAWproject");
    }
}

// Everything ruled out here needs a tree element to hang children on: parameters, a state path,
// equalizer bands. One attribute that cannot print as it stands, such as a preset named "Pluck
// <soft>", also sends the device to makeElement.
bool DeviceWriter::printsWhole(const Device& d, const std::vector<AutomationPtr>& automated, const Tag& tag) const {
    const Plugin& plugin = *d.plugin;
    return !d.twin && automated.empty() && !plugin.state && !plugin.eq &&
           std::ranges::all_of(tag.given(), [](const auto& attribute) { return printsAsItIs(attribute.second); });
}

// Printed at the end of the list's printed lines, as what follows it on the channel may be.
void DeviceWriter::printWhole(List& list, const Device& d, const Tag& tag, ParameterIds& parameters,
                              const std::optional<std::string>& twinState) {
    // The tag is left open for the children and closed by hand below. As the text is no longer
    // empty, each child line starts with a line break and the indent.
    printTag(PrintedLines{list.printed}, tag.name, tag.given(), ">");
    // Its children a level further in.
    const PrintedLines inner{list.printed, documentIndent};
    enabledSwitch(d, parameters, inner);
    // d.element is not set on this route. The state call does not touch it, because printsWhole
    // has ruled out a twin and a held state, the two cases that append to the element.
    state(d, twinState);  // a to-do entry at most, as the device holds no state
    if (d.plugin->stock) stockValues(d, inner);
    list.printed.append("\n</").append(tag.name).append(">");
}

void DeviceWriter::makeElement(List& list, Device& d, const Tag& tag, const std::vector<AutomationPtr>& automated,
                               ParameterIds& parameters, const std::optional<std::string>& twinState) {
    // Plain devices printed so far go in first. For a chain of plain A, plain B and automated C, A
    // and B would otherwise land behind C.
    list.flush();
    d.element = list.element.append(tag.name);
    for (const auto& [attribute, value] : tag.given()) d.element.setAttr(attribute, value);
    // The children follow in a fixed order: Parameters, Enabled, State, equalizer bands, stock
    // values. Ids are drawn along the way, so moving a step also changes the ids in the document.
    parameterList(d, automated, parameters);
    std::string printed;
    enabledSwitch(d, parameters, PrintedLines{printed});
    d.element.appendPrinted(printed);
    state(d, twinState);
    if (d.plugin->eq) equalizer(d.element, *d.plugin->eq);
    if (d.plugin->stock) {
        printed.clear();
        stockValues(d, PrintedLines{printed});
        // A stock device may have no values to print; stockValues still has to run then, as it
        // enters the device in the stock record.
        if (!printed.empty()) d.element.appendPrinted(printed);
    }
}

void DeviceWriter::enabledSwitch(const Device& d, ParameterIds& parameters, PrintedLines lines) {
    const std::string id = ids_.next();
    // Entered under the plug-in's key, so that a lane driving the on/off switch can later find the
    // id it must aim at.
    parameters[objectKey(*d.plugin) + "|enabled"] = id;
    printLeaf(lines, "Enabled", {{"value", d.plugin->enabled ? "true" : "false"}, {"id", id}, {"name", "On/Off"}});
}

// Runs before the tag is made and the element exists, so it hands the state path back for state to
// attach. Without a path the twin is written with no State child.
std::optional<std::string> DeviceWriter::twin(const Device& d) {
    TwinDevice twin = writeTwin(*d.plugin, d.channel, *d.twin, d.id, plan_.trackName(d.channel), states_, song_);
    made_.twins[d.id] = std::move(twin.entry);
    ++made_.counts["vst3_twins"];
    if (twin.statePath) ++made_.counts["vst3_states"];
    // Noted by serial because the time line is given this set, to know which plug-ins have lanes
    // kept in the record.
    made_.twinned.insert(d.plugin->serial());
    return twin.statePath;
}

void DeviceWriter::tagOf(const Device& d, Tag& tag) const {
    const Plugin& plugin = *d.plugin;
    tag.name = d.twin ? "Vst3Plugin" : elementOf(plugin);
    const auto add = [&](std::string_view attribute, std::string_view value) {
        // Stores views, not copies: role, vendor and comment must have their final text before
        // they are added. The array has eight places and seven attributes plus the optional
        // comment fill it, so one more attribute needs a larger array.
        tag.attributes[tag.count++] = {attribute, value};
    };
    if (d.twin) {
        tag.vendor = d.twin->vendor;
    } else if (!plugin.vendor.empty()) {
        tag.vendor = plugin.vendor;
    } else if (!plugin.sourceApp.empty()) {
        tag.vendor = plugin.sourceApp + " built-in";
    }
    // A plug-in without an id of its own is identified by its name.
    add("deviceID", d.twin ? d.twin->cid : !plugin.pluginID.empty() ? plugin.pluginID : plugin.name);
    add("deviceName", d.twin ? d.twin->name : plugin.name);
    tag.role = rawValue(plugin.role);
    add("deviceRole", tag.role);
    add("deviceVendor", tag.vendor);
    // False just for a native device that DAWproject has no description for; plug-ins of the other
    // formats are marked as loaded.
    add("loaded", plugin.format != PluginFormat::native || StockFX::dpDescribes(plugin) ? "true" : "false");
    add("id", d.id);
    // The plug-in's own name stays here even for a twin, whose name goes into deviceName.
    add("name", plugin.name);
    if (!plugin.presetName.empty()) {
        tag.comment = "preset: " + plugin.presetName;
        add("comment", tag.comment);
    }
}

void DeviceWriter::parameterList(const Device& d, const std::vector<AutomationPtr>& lanes, ParameterIds& parameters) {
    if (lanes.empty()) return;
    const XmlElement list = d.element.append("Parameters");
    for (const AutomationPtr& lane : lanes) {
        const AutoTarget& target = lane->target;
        // The starting value is the lane's default, else its first point, else 0.
        double value = lane->defaultValue.value_or(lane->points.empty() ? 0 : lane->points.front().value);
        // NaN is tested first because clamp would let it through. A value of 1.2 becomes 1.
        value = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
        const XmlElement parameter = real(list, ids_, "RealParameter", value, "normalized", 0, 1,
                                          target.paramName.empty() ? "Parameter " + target.paramID : target.paramName);
        // The number is there to dereference because automatedParameters dropped lanes whose id
        // has none.
        parameter.setAttr("parameterID", std::to_string(*paramIDInt(target.paramID)));
        // The key keeps the id's original text, not its number: "0x1F" is written as parameterID
        // 31 but found under "|p|0x1F".
        parameters[objectKey(*d.plugin) + "|p|" + target.paramID] = std::string(parameter.attr("id").value_or(""));
    }
}

void DeviceWriter::state(const Device& d, const std::optional<std::string>& twinState) {
    const Plugin& plugin = *d.plugin;
    if (d.twin) {
        // A twin without a state ends here and does not fall back to the Audio Unit's own state.
        if (!twinState) return;
        d.element.append("State").setAttr("path", *twinState);
        ++made_.counts["plugins_with_state"];
    } else if (plugin.state) {
        // The path written is the one that stored gives back, which need not be the one proposed
        // to it.
        const std::string path = states_.stored(
            statePath(d.id, plugin.name, plugin.stateExt.empty() ? ".bin" : plugin.stateExt, *plugin.state),
            *plugin.state);
        d.element.append("State").setAttr("path", path);
        ++made_.counts["plugins_with_state"];
    } else if (plugin.format == PluginFormat::vst3) {
        Todo::plugin(song_, plan_.trackName(d.channel), plugin,
                     "a VST3 written without its settings (the source holds none): Bitwig leaves such a device out, "
                     "other hosts open it at its default",
                     Carried::defaultState);
    }
}

void DeviceWriter::equalizer(XmlElement device, const Eq& eq) {
    for (const EqBand& band : eq.bands) {
        const XmlElement element = device.append("Band").setAttr("type", rawValue(band.type));
        if (band.type == EqBandType::highPass || band.type == EqBandType::lowPass) {
            // The slope is in decibels per octave, 6 to an order: 24 gives 4. Halves round to
            // even, so 15 gives 2.5 and then 2, and a slope of 3 gives 0, which is raised to 1.
            const int64_t order = std::max<int64_t>(1, clampToInteger<int64_t>(roundHalfEven(band.slope / 6.0)));
            element.setAttr("order", std::to_string(order));
        }
        real(element, ids_, "Freq", band.freq, "hertz");
        // The pass filters and other band types carry no gain.
        if (band.type == EqBandType::lowShelf || band.type == EqBandType::bell || band.type == EqBandType::highShelf)
            real(element, ids_, "Gain", band.gain, "decibel");
        real(element, ids_, "Q", band.q, "linear");
        element.append("Enabled").setAttr("value", band.enabled ? "true" : "false").setAttr("id", ids_.next());
    }
    real(device, ids_, "OutputGain", eq.outputGain, "decibel");
    ++made_.counts["equalizers"];
}

void DeviceWriter::stockValues(const Device& d, PrintedLines lines) {
    const StockWriting& writing = writingOf(*d.plugin->stock);
    // Numbers and fixed words alone, which nothing looks at again: printed as the document prints elements, in a
    // fraction of the time that making them as elements takes.
    std::array<char, DAWproject::mostNumberBytes> number;
    for (const StockFX::DPValue& value : writing.values) {
        if (value.unit == "bool") {
            printLeaf(lines, value.name, {{"value", value.value == 0 ? "false" : "true"}, {"id", ids_.next()}});
        } else {
            // The text looks into the buffer, which the next value overwrites; printLeaf has
            // copied it into the lines by then.
            const std::string_view text(number.data(), DAWproject::putNum(number.data(), value.value) - number.data());
            printLeaf(lines, value.name, {{"unit", value.unit}, {"value", text}, {"id", ids_.next()}});
        }
    }
    // Every built-in device is kept whole for our reader, also those that DAWproject describes.
    made_.stock[d.id] = writing.entry;
    ++made_.counts["stock_devices"];
}

// Rebuilds the values and the entry when the device differs from the last one of its kind. The
// reference stays good until a different device of the same kind is asked for, which overwrites it
// in place.
const DeviceWriter::StockWriting& DeviceWriter::writingOf(const Stock& stock) {
    auto [last, first] = lastStockWritings_.try_emplace(stock.kind);
    StockWriting& writing = last->second;
    // A new map entry holds a default Stock with no values, so equality alone must not count as a
    // match on first use.
    if (!first && writing.stock == stock) return writing;
    writing.stock = stock;
    writing.values = StockFX::dpValues(stock);
    // The entry is appended to below, so the previous device's text must go first.
    writing.entry.clear();
    StockFX::appendExtEntry(
        stock,
        [](double v, std::string& out) {
            std::array<char, DAWproject::mostNumberBytes> text;
            out.append(text.data(), DAWproject::putNum(text.data(), v));
        },
        writing.entry);
    return writing;
}

}  // namespace trell::DAWprojectWriter
