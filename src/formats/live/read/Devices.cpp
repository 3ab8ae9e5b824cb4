// One device of a chain as a plug-in: Audio Units, VST3 and VST2 keep their identity and state; Live's own devices are
// described neutrally where the model can, and otherwise stay what they are.
#include "formats/live/read/Devices.h"

#include <fmt/core.h>

#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "devices/plugins/AUIdentifier.h"
#include "devices/plugins/ExternalInst.h"
#include "devices/plugins/InstalledVST3.h"
#include "devices/plugins/VST3Preset.h"
#include "devices/stock/LiveTranslation.h"
#include "devices/stock/eq/LiveEQ.h"
#include "formats/live/format/Elements.h"
#include "formats/live/format/Routes.h"
#include "formats/live/format/Values.h"
#include "formats/live/read/Simpler.h"
#include "formats/live/read/Values.h"

namespace trell::AbletonReader {
namespace {

// Turns one device element of a Live set into a Plugin. DeviceReader::device is the way in: a
// plug-in goes to audioUnit, vst3 or vst2 by the info element its description holds, and other
// elements become a Live device that describe fills in where it can. Warnings gather in the shared
// list warnings_, and its size taken before a step marks which entries belong to that step, so
// nothing may remove or reorder entries in between. A side-chain keyed by another track is noted
// in keyedByTracks_ together with the plug-in.
constexpr std::string_view liveApp = "Ableton Live";
constexpr std::string_view liveVendor = "Ableton";

// A missing value and an empty one both come back as an empty string, so callers test for
// emptiness alone.
std::string plain(XmlElement element, std::string_view path) { return std::string(element.value(path).value_or("")); }

// The name the user gave a device, empty for none: looked for inline among the device's many settings.
std::string userName(XmlElement device) {
    // firstKids takes a list of names and answers in the same order, so the single name here is
    // found at [0].
    static constexpr std::string_view name[] = {"UserName"};
    const char* const text = valueText(device.firstKids(name)[0]);
    return text ? std::string(text) : std::string();
}

// A device is on unless its switch says otherwise.
bool switchedOn(XmlElement on) {
    const auto value = paramValue(on);
    return !value || isTrue(value);
}

// The classes that a translator describes neutrally.
bool isStockClass(std::string_view deviceClass) {
    // Older classes count as well: they are described like the current ones, though keepLiveDevice
    // then declines to keep their element.
    return lookUp(StockFX::liveKind, deviceClass) || lookUp(StockFX::liveLegacy, deviceClass);
}

std::string plainOr(XmlElement element, std::string_view path, std::string_view fallback) {
    const std::string text = plain(element, path);
    return text.empty() ? std::string(fallback) : text;
}

// A four-character code, which a set stores as a decimal number. Its bytes are read as UTF-8.
std::string fourCharacters(std::optional<std::string_view> text) {
    if (!text) return "";
    // Text that is no number, is negative or needs more than 32 bits is handed back as it stands,
    // so an ID is never lost. "-0" still counts as zero.
    const auto number = parseInteger(*text);
    const bool unsignedText = !text->starts_with('-') || number == 0;
    if (!number || !unsignedText || *number < 0 || *number > 0xFFFF'FFFF) return std::string(*text);
    std::string code;
    // The highest byte comes first: 1635083896 is 0x61756678, whose bytes 61 75 66 78 give "aufx".
    // Four bytes are pushed whatever the number, zeros included.
    for (int shift = 24; shift >= 0; shift -= 8) code.push_back(static_cast<char>((*number >> shift) & 0xFF));
    return repairUTF8(code);
}

// A missing parent, a missing child and text that is not hex all give empty bytes, so vst3 can ask
// for both states without checking the preset first.
Bytes hexed(XmlElement parent, std::string_view child) {
    if (!parent || !parent.child(child)) return {};
    return fromHex(parent.child(child).text()).value_or(Bytes{});
}

// The type code decides the role here, so the device's place in the chain is not needed, unlike
// for the two VST forms.
void audioUnit(Plugin& plugin, XmlElement info) {
    plugin.name = plainOr(info, "Name", "AU");
    plugin.format = PluginFormat::au;
    plugin.vendor = plain(info, "Manufacturer");
    const std::string type = fourCharacters(info.value("ComponentType"));
    // The ID is the type, subtype and manufacturer codes joined by colons. A missing code leaves
    // its part empty but keeps the colons.
    plugin.pluginID = fmt::format("{}:{}:{}", type, fourCharacters(info.value("ComponentSubType")),
                                  fourCharacters(info.value("ComponentManufacturer")));
    plugin.role = type == AUType::instrument   ? PluginRole::instrument
                  : type == AUType::midiEffect ? PluginRole::noteFX
                                               : PluginRole::audioFX;
    const auto state = fromHex(info.child("Preset/AuPreset/Buffer").text());
    // State and extension are set together or not at all: an empty stateExt goes with a Plugin
    // that has no state from here.
    if (state && !state->empty()) {
        plugin.state = *state;
        plugin.stateExt = ".aupreset";
    }
}

void vst3(Plugin& plugin, XmlElement info, bool instrumentPlace) {
    plugin.name = plainOr(info, "Name", "VST3");
    plugin.format = PluginFormat::vst3;
    // The class ID is held as four 32-bit numbers, each written as eight hex digits. The mask
    // turns a negative field into its unsigned form: -2 becomes FFFFFFFE. A field that cannot be
    // read adds nothing, which the length check below notices.
    for (int field = 0; field < 4; ++field) {
        const auto number = parseInteger(info.child("Uid").value(fmt::format("Fields.{}", field)).value_or(""));
        if (number) plugin.pluginID += fmt::format("{:08X}", static_cast<uint32_t>(*number & 0xFFFF'FFFF));
    }
    const std::string type = plain(info, "DeviceType");
    // Types 1 and 2 settle the role; with another or missing type, the first device of a MIDI
    // track is taken for an instrument and the rest for effects.
    plugin.role = type == "1"       ? PluginRole::instrument
                  : type == "2"     ? PluginRole::audioFX
                  : instrumentPlace ? PluginRole::instrument
                                    : PluginRole::audioFX;
    // Four fields of eight digits make 32. With fewer, the ID names no class, so neither a preset
    // nor an installed plug-in can be matched to it; name, role and the partial ID stay.
    if (plugin.pluginID.size() != 32) return;
    const XmlElement preset = info.child("Preset/Vst3Preset");
    const Bytes processor = hexed(preset, "ProcessorState");
    const Bytes controller = hexed(preset, "ControllerState");
    // One of the two states is enough to build a preset; the other is then passed on empty.
    if (!processor.empty() || !controller.empty()) {
        plugin.state = VST3Twins::vstPreset(plugin.pluginID, processor, controller);
        plugin.stateExt = ".vstpreset";
    }
    // The vendor comes from the installed plug-in rather than the set, so it is empty where the
    // plug-in is not found.
    const auto installed = VST3Twins::classOf(plugin.pluginID);
    plugin.vendor = installed ? installed->vendor : "";
}

// The role rests on the place in the chain alone, and the ID stays the text the set holds, without
// the decoding that Audio Unit codes get.
void vst2(Plugin& plugin, XmlElement info, bool instrumentPlace) {
    plugin.name = plainOr(info, "PlugName", "VST");
    plugin.format = PluginFormat::vst2;
    plugin.pluginID = plain(info, "UniqueId");
    plugin.role = instrumentPlace ? PluginRole::instrument : PluginRole::audioFX;
}

// A plug-in in one of the three forms a Live set describes; false for a device that describes none.
bool pluginDevice(Plugin& plugin, XmlElement description, bool instrumentPlace) {
    // The forms are tried in this order and the first one found wins. On false, the plug-in has
    // not been touched.
    if (const XmlElement info = description.child("AuPluginInfo")) {
        audioUnit(plugin, info);
    } else if (const XmlElement vst3Info = description.child("Vst3PluginInfo")) {
        vst3(plugin, vst3Info, instrumentPlace);
    } else if (const XmlElement vst2Info = description.child("VstPluginInfo")) {
        vst2(plugin, vst2Info, instrumentPlace);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Each setting that is missing or unreadable takes a default, so a sparse element still gives a
// full description.
Eq eq8(XmlElement device, const Warn& warn) {
    StockEQ::Eq8Settings settings;
    for (size_t index = 0; index < StockEQ::eq8BandCount; ++index) {
        const XmlElement band = device.child(fmt::format("Bands.{}/ParameterA", index));
        // A band the set lacks is left out rather than filled with defaults, so the list may be
        // shorter than eq8BandCount.
        if (!band) continue;
        const auto value = [&](std::string_view name) { return paramValue(band.child(name)); };
        const auto on = value("IsOn");
        // A band without a switch is on, as a device is. The empty string given for a missing
        // value parses to nothing, which brings in the default after it.
        settings.bands.push_back({.on = !on || isTrue(on),
                                  .mode = wholeOr(parseDouble(value("Mode").value_or("")), 3),
                                  .freq = parseDouble(value("Freq").value_or("")).value_or(1000),
                                  .gain = parseDouble(value("Gain").value_or("")).value_or(0),
                                  .q = parseDouble(value("Q").value_or("")).value_or(StockEQ::Eq8Band{}.q)});
    }
    // Same name as the helper in the loop, but this one looks among the device's own children, not
    // a band's.
    const auto value = [&](std::string_view name) { return paramValue(device.child(name)); };
    settings.globalGain = parseDouble(value("GlobalGain").value_or("")).value_or(0);
    settings.scale = parseDouble(value("Scale").value_or("")).value_or(1);
    const auto adaptive = value("AdaptiveQ");
    settings.adaptiveQ = !adaptive || isTrue(adaptive);
    // Mode is read as a plain value of the device, not through paramValue like the settings above.
    settings.stereoMode = wholeOr(parseDouble(device.value("Mode").value_or("")), 0);
    return StockEQ::eqFromEq8(settings, warn);
}

Eq eq3(XmlElement device, const Warn& warn) {
    // The switches are read as numbers with a threshold of 0.5. A missing gain or switch counts as
    // 1, which leaves the band on at a gain of 1.
    const auto band = [&](std::string_view gain, std::string_view on) {
        return StockEQ::Eq3Settings::Band{manual(device, gain).value_or(1), manual(device, on).value_or(1) >= 0.5};
    };
    StockEQ::Eq3Settings settings{.low = band("GainLo", "LowOn"),
                                  .mid = band("GainMid", "MidOn"),
                                  .high = band("GainHi", "HighOn"),
                                  .lowCrossover = manual(device, "FreqLo").value_or(250),
                                  .highCrossover = manual(device, "FreqHi").value_or(2500)};
    return StockEQ::eqFromEq3(settings, warn);
}

// The schema is read through set_, since the parameter is empty once moved from. Members are
// initialised in the order the class declares them, so set_ has to be declared before
// currentSchema_. The set must not be null.
DeviceReader::DeviceReader(std::shared_ptr<const XmlDocument> set, SampleFinder& samples, int sampleRate,
                           std::vector<std::string>& warnings)
    : set_(std::move(set)),
      currentSchema_(set_->root().attr("MinorVersion").value_or("").starts_with("12.")),
      samples_(samples),
      sampleRate_(sampleRate),
      warnings_(warnings) {}

// Gathered from the whole set on the first call only; later calls return the same mappings.
const MacroMappings& DeviceReader::macroMappings() {
    if (!macroMappings_) macroMappings_.emplace(set_->gathered());
    return *macroMappings_;
}

// The settings of a device, found through an index of its children where one is kept: for a device asked for many of
// them.
struct DeviceReader::Settings {
    XmlElement device;
    // Null for a class that no translator knows. It is not owned: it points into the optional in
    // device(), so Settings must not outlive that call.
    const XmlChildIndex* index;

    XmlElement child(std::string_view name) const { return index ? index->child(name) : device.child(name); }
    std::string userName() const {
        // The qualification is needed: a bare userName would name this method, not the free
        // function.
        if (!index) return AbletonReader::userName(device);
        const char* const text = valueText(index->child("UserName"));
        return text ? std::string(text) : std::string();
    }
};

// Held by the one who asks for the callback, which it outlives; the callback itself holds no more than its place, and
// takes no storage of its own.
struct DeviceReader::DevicePlace {
    DeviceReader& reader;
    const std::string& device;
    const std::string& where;
};

// The callback keeps a reference to the place, so the place must be a named object that lives as
// long as the callback is used, never a temporary.
Warn DeviceReader::deviceWarn(const DevicePlace& place) {
    return Warn([&place](const std::string& text) {
        place.reader.warn(fmt::format("'{}' on '{}': {}", place.device, place.where, text));
    });
}

PluginPtr DeviceReader::device(XmlElement element, std::string_view trackTag, bool first, const std::string& where) {
    const auto plugin = std::make_shared<Plugin>("");
    const bool instrumentPlace = trackTag == LiveFormat::midiTrack && first;
    if (contains(LiveFormat::pluginDevices, element.name())) {
        plugin->enabled = switchedOn(element.child("On"));
        // A listed plug-in device whose description has none of the three forms falls through and
        // is read below as a Live device, under its class name.
        if (pluginDevice(*plugin, element.child("PluginDesc"), instrumentPlace)) {
            if (const XmlElement sideChain = element.child("SideChain")) readSideChain(plugin, sideChain, where);
            return plugin;
        }
    }

    const std::string deviceClass = element.name().empty() ? "Device" : std::string(element.name());
    // A translator asks for many of the device's settings, most of them by a name of their own: they are found, with
    // its switch and name, through one index of its children.
    std::optional<XmlChildIndex> index;
    if (isStockClass(deviceClass)) index.emplace(element);
    // Points into the optional above, which therefore must not be filled again or moved while
    // settings is in use.
    const Settings settings{element, index ? &*index : nullptr};
    plugin->enabled = switchedOn(settings.child("On"));
    plugin->name = settings.userName();
    if (plugin->name.empty()) plugin->name = deviceClass;
    // The ID is built from the class, not the shown name, so renaming a device does not change it.
    plugin->pluginID = std::string(StockFX::livePrefix) + deviceClass;
    plugin->sourceApp = liveApp;
    plugin->role = contains(LiveFormat::nativeInstruments, deviceClass) ? PluginRole::instrument
                   : LiveFormat::isNativeMidiFX(deviceClass)            ? PluginRole::noteFX
                                                                        : PluginRole::audioFX;
    // Returns before describe, so it gets no vendor and no kept element. A sample rate below 1
    // counts as unknown and becomes 44100.
    if (deviceClass == LiveFormat::externalInstrument) {
        plugin->role = PluginRole::instrument;
        const std::string given = userName(element);
        plugin->name = given.empty() ? "External Instrument" : given;
        plugin->external = ExternalInst::fromLive(element, sampleRate_ < 1 ? 44100 : sampleRate_);
        return plugin;
    }
    // Only a rack that is switched on has its chains read; one that is off goes on like other
    // devices.
    if (deviceClass == LiveFormat::audioEffectRack && plugin->enabled) {
        readRackChains(*plugin, element, trackTag, where);
        return plugin;
    }
    // Marks where this device's own notes begin. With 3 warnings before describe and 5 after it,
    // entries 3 and 4 are the ones kept with the device.
    const size_t notesBefore = warnings_.size();
    if (describe(*plugin, settings, deviceClass, where)) {
        plugin->vendor = liveVendor;
        keepLiveDevice(*plugin, element, deviceClass, notesBefore);
    }
    // Comes after keepLiveDevice, so that a side-chain warning does not end up among the notes
    // kept with the device.
    if (const XmlElement sideChain = settings.child("SideChain")) readSideChain(plugin, sideChain, where);
    return plugin;
}

void DeviceReader::readSideChain(const PluginPtr& plugin, XmlElement sideChain, const std::string& where) {
    // A side-chain without a switch counts as on, as devices do.
    if (!switchedOn(sideChain.child("OnOff"))) return;
    const XmlElement routing = sideChain.child("RoutedInput/Routable");
    const std::string_view target = routing.value("Target").value_or("");
    const auto input = LiveFormat::audioInputOf(target);
    // The plug-in keeps its default side-chain, and the warning says so. Without a display name,
    // the raw target is shown instead.
    if (!input) {
        // Named as Live shows it: the track, and where on it.
        const std::string_view shown = routing.value("UpperDisplayString").value_or("");
        const std::string_view place = routing.value("LowerDisplayString").value_or("");
        warn(fmt::format("'{}' on '{}': its side-chain from '{}'{} not read: it is keyed by its own input",
                         plugin->name, where, shown.empty() ? target : shown,
                         place.empty() ? "" : fmt::format(" ({})", place)));
        return;
    }
    plugin->sideChain = input->source;
    // A track is known here only by its ID in the set, so the plug-in is noted with that ID.
    // Holding it by shared pointer keeps the entry good after the device is returned.
    if (input->source.from == AudioSource::From::track) keyedByTracks_.push_back({plugin, input->trackId, where});
}

// Live's own class of a described device goes back to a set as the set held it. An older class is written as its
// successor, from the description.
void DeviceReader::keepLiveDevice(Plugin& plugin, XmlElement element, const std::string& deviceClass,
                                  size_t notesBefore) {
    if (lookUp(StockFX::liveLegacy, deviceClass) || deviceClass == LiveFormat::eqThree) return;
    // The element lies inside the set's document, so the document is held along with it. The notes
    // are copied from the mark to the end, while the shared list keeps them too.
    plugin.live = LiveDevice{.set = set_,
                             .element = element,
                             .currentSchema = currentSchema_,
                             .notes = {warnings_.begin() + static_cast<std::ptrdiff_t>(notesBefore), warnings_.end()}};
    // A Simpler's parts go back as the set held them, each with its sample: those the Sample Selector does not
    // reach too.
    if (deviceClass == LiveFormat::simpler) {
        // A part whose sample is not found gets an empty path rather than being skipped, so that
        // the paths stay in step with the parts.
        for (const XmlElement part : element.all(LiveFormat::simplerPartsPath))
            plugin.live->partSamples.push_back(
                samples_.partResolver()(part.child("SampleRef/FileRef")).value_or(Path()));
    }
}

// True means the plug-in now holds a description, and device() then sets the vendor and keeps the
// element. The name must be set beforehand, because warnings quote it.
bool DeviceReader::describe(Plugin& plugin, const Settings& settings, const std::string& deviceClass,
                            const std::string& where) {
    const XmlElement element = settings.device;
    // Declared before the callback that refers to it, and kept in scope until the last translator
    // has returned.
    const DevicePlace place{*this, plugin.name, where};
    const Warn warnHere = deviceWarn(place);
    if (deviceClass == LiveFormat::eqEight) {
        plugin.eq = eq8(element, warnHere);
        return true;
    }
    if (deviceClass == LiveFormat::eqThree) {
        plugin.eq = eq3(element, warnHere);
        return true;
    }
    if (deviceClass == LiveFormat::simpler) {
        // A REX reading is tried first and the sampler only when there is none, so at most one of
        // the two is set.
        if (auto rex = simplerRex(element, samples_.partResolver())) {
            plugin.rex = std::move(rex);
        } else {
            plugin.sampler = simplerSampler(element, samples_.partResolver(), warnHere);
        }
        // With neither, the device stays known by name and class alone.
        return plugin.rex || plugin.sampler;
    }
    // An index was made only for classes a translator knows, so its presence doubles as the test
    // for one.
    if (settings.index) {
        const XmlChildIndex& children = *settings.index;
        const StockFX::ParameterReader read = [&children](std::string_view path) { return manual(children, path); };
        plugin.stock = StockFX::stockFromLive(deviceClass, read, warnHere, LiveFormat::deviceSampleRate);
        return true;
    }
    return false;
}

// The chains are kept with the notes that reading them gave; without chains the notes go too.
void DeviceReader::readRackChains(Plugin& rack, XmlElement element, std::string_view trackTag,
                                  const std::string& where) {
    // Marks where the rack's own notes begin in the shared list.
    const size_t before = warnings_.size();
    // The rack's name is added to the place, so a warning from inside it reads like "Bass / Rack".
    rack.chains = rackChains(element, trackTag, where + " / " + rack.name);
    if (!rack.chains.empty())
        rack.chainNotes.assign(warnings_.begin() + static_cast<std::ptrdiff_t>(before), warnings_.end());
    // Must come after the copy above. With 2 warnings before and 5 after, three move to the rack
    // and the shared list goes back to 2.
    warnings_.resize(before);
}

}  // namespace trell::AbletonReader
