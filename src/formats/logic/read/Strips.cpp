/*
 * Turns the strip and slot records of a Logic project into mixer strips with their plug-ins, then
 * turns those strips into the model's channels. readStrips collects the strips first, reads each
 * slot against that list and attaches the plug-ins in slot order. Conversions run there without a
 * warning callback, and their inputs are kept under the plug-in's serial number. ChannelFactory
 * runs them again once a track name is known, so that the messages can name the track. What cannot
 * be carried over takes its own path, through each strip's leftOut list.
 */
#include "formats/logic/read/Strips.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/Collections.h"
#include "base/Text.h"
#include "devices/plugins/AudioUnits.h"
#include "devices/plugins/ExternalInst.h"
#include "devices/stock/LogicTranslation.h"
#include "devices/stock/PluginSettings.h"
#include "devices/stock/eq/LogicEQ.h"
#include "formats/logic/format/SamplerIDs.h"
#include "formats/logic/read/NotPortable.h"
#include "model/BuiltInDevices.h"
#include "model/LogicTaper.h"
#include "platform/PropertyList.h"
#include "platform/Unicode.h"

namespace trell::LogicRead {

using namespace Logic;

namespace {

// The Audio Unit types that a slot outside Logic's own families must have to be read.
constexpr std::string_view auTypes[] = {"aufx", "aumu", "aumf", "augn", "aumi", "auol",
                                        "aupn", "aufc", "aumx", "avol", "adsp", "aunt"};

std::string_view externalInstrumentName() { return BuiltIn::row(BuiltIn::Logic::externalInstrument).name; }

// Logic's built-in plug-ins that are MIDI effects, known by the 12-byte short name of their slot, which cuts the
// longer names.
constexpr BuiltIn::Logic nativeMidiFX[] = {
    BuiltIn::Logic::arpeggiator, BuiltIn::Logic::chordTrigger, BuiltIn::Logic::modifier,
    BuiltIn::Logic::modulator,   BuiltIn::Logic::noteRepeater, BuiltIn::Logic::randomizer,
    BuiltIn::Logic::scripter,    BuiltIn::Logic::transposer,   BuiltIn::Logic::velocityProcessor,
};

// The table's names are cut to the slot's width before the comparison, since the stored name may
// have lost its end.
bool isNativeMidiFX(std::string_view shortName) {
    return std::ranges::any_of(nativeMidiFX, [&](BuiltIn::Logic device) {
        return !shortName.empty() && BuiltIn::row(device).name.substr(0, Slot::shortNameWidth) == shortName;
    });
}

// Audio Unit codes are stored with their bytes reversed.
std::string auCode(std::string stored) {
    // For example, a stored "xfua" becomes "aufx". The reversal works on the function's own copy,
    // so the caller's text stays as stored.
    std::ranges::reverse(stored);
    return stored;
}

// Filters whole characters, not bytes, so a letter of several UTF-8 bytes is kept or dropped as
// one. "Tape-Delay 2" becomes "TapeDelay2".
std::string lettersAndDigits(std::string_view text) {
    std::u32string letters = decodeUTF8(text);
    std::erase_if(letters, [](char32_t scalar) { return !Unicode::isAlphanumeric(scalar); });
    return encodeUTF8(letters);
}

// The instrument sits in the first insert slot: code 3 where there are three send codes below it, as in projects
// since Logic 10.5, and code 2 in older ones.
int instrumentSlot(const Strip& strip) {
    // An insert base below 2 is not believed, and the fixed instrument code stands in for it.
    const int base = StripView(strip.record).insertBase();
    return base >= 2 ? base : Slot::instrumentCode;
}

// The raw record goes along with the decoded values because instrumentSlot and
// ChannelFactory::addSlots ask it for the insert base later.
Strip stripOf(const StripView& record) {
    Strip strip;
    strip.type = record.kind();
    strip.ordinal = record.number();
    strip.fader = record.fader();
    strip.pan = record.pan();
    strip.channels = record.channels();
    strip.mute = record.mute();
    strip.solo = record.solo();
    strip.uuid = toBytes(record.uuid());
    strip.record = record.raw();
    return strip;
}

PluginPtr samplerPlugin(std::string name, std::string id, const SlotView& slot) {
    auto plugin = std::make_shared<Plugin>(std::move(name));
    plugin->role = PluginRole::instrument;
    plugin->vendor = "Apple";
    plugin->pluginID = std::move(id);
    plugin->state = toBytes(slot.state());
    plugin->presetName = slot.presetName();
    plugin->sourceApp = "Logic Pro";
    return plugin;
}

// The property list of an Audio Unit's state, if it is one that loads the unit.
std::optional<Bytes> auState(const SlotView& slot) {
    const std::optional<int64_t> start = slot.find("<?xml");
    if (!start) return std::nullopt;
    constexpr std::string_view end = "</plist>";
    // The search for the closing tag begins at the XML header, so an earlier "</plist>" among the
    // slot's other bytes cannot end the text.
    const std::optional<int64_t> close = slot.find(end, *start);
    if (!close) return std::nullopt;
    // The range must include the closing tag, which is 8 bytes long: a tag found at 500 ends the
    // text at 508.
    Bytes text = toBytes(slot.bytes(*start, *close + std::ssize(end)));
    const std::optional<PropertyList> parsed = PropertyList::parse(text);
    if (!parsed || !parsed->isDictionary() || (*parsed)["type"].isNull()) return std::nullopt;
    text.push_back('\n');
    return text;
}

// Reads slots one at a time. The strip list must be complete before the first read, because a slot
// names its strip by index and left-out plug-ins go straight into that strip.
struct SlotReader {
    StripList& list;
    // Strip index, slot code and plug-in. They wait here instead of going to the strip at once
    // because the slots may come in another order than their codes; readStrips sorts them first.
    std::vector<std::tuple<size_t, int, PluginPtr>> found;

    void read(const SlotView& slot);
    bool logicInstrument(const SlotView& slot, size_t index, int code, bool known);
    void builtIn(Plugin& plugin, const SlotView& slot, const std::string& shortName);
    bool channelEQ(Plugin& plugin, const NativeState& state);
    void device(Plugin& plugin, const SlotView& slot, const NativeState& state);
    void audioUnit(Plugin& plugin, const SlotView& slot, const std::string& shortName);
};

// Logic's own samplers, instruments that do not carry over, and the External Instrument; true when the slot was
// one of these.
bool SlotReader::logicInstrument(const SlotView& slot, size_t index, int code, bool known) {
    const std::string subtype = slot.subtype();
    if (subtype == "1MAS" || subtype == "TRRP") {
        const bool quick = subtype == "TRRP";
        // A sampler whose strip is unknown still returns true below. Returning false would send
        // the slot on through the general path in read.
        if (known) {
            found.emplace_back(
                index, code,
                samplerPlugin(
                    std::string(BuiltIn::row(quick ? BuiltIn::Logic::quickSampler : BuiltIn::Logic::sampler).name),
                    std::string(quick ? Logic::quickSamplerID : Logic::samplerID), slot));
        }
        return true;
    }
    // The reason is kept on the strip with the slot code, so that ChannelFactory::channel can
    // report it in its place among the strip's plug-ins.
    if (const auto reason = notPortableInstrument(subtype)) {
        if (known) list.strips[index].leftOut.push_back({code, *reason, slot.presetName()});
        return true;
    }
    if (subtype != "2IxE") return false;
    if (known) {
        auto plugin = std::make_shared<Plugin>(std::string(externalInstrumentName()));
        plugin->role = PluginRole::instrument;
        plugin->vendor = "Apple";
        plugin->pluginID = "logic.ExternalInstrument";
        plugin->external = ExternalInst::fromLogic(slot.payload());
        plugin->enabled = !slot.bypassed();
        plugin->sourceApp = "Logic Pro";
        found.emplace_back(index, code, std::move(plugin));
    }
    return true;
}

void SlotReader::read(const SlotView& slot) {
    const size_t index = slot.stripKey();
    const int code = slot.code();
    // The strip key indexes the list of kept strips. A slot whose key lies past its end adds
    // nothing, and every access to list.strips below depends on this test.
    const bool known = index < list.strips.size();
    const std::string family = slot.manufacturer();
    const std::string type = slot.type();
    const std::string preset = slot.presetName();

    // The samplers copy the bytes from the state offset on, so a slot that ends before it is not
    // tried here.
    if (slot.size() >= Slot::state && family == SettingsBlock::instrumentFamily &&
        logicInstrument(slot, index, code, known)) {
        return;
    }
    const bool builtInFamily = family == SettingsBlock::family;
    const std::string auType = auCode(type);
    // A slot outside the built-in family must carry a known Audio Unit type; any other is passed
    // over without a note.
    if (!builtInFamily && !contains(auTypes, auType)) return;
    if (!known) return;
    const std::string shortName = slot.shortName();
    if (builtInFamily) {
        // A decision with a reason is recorded on the strip, while one without a reason drops the
        // slot silently. Either way no plug-in is made.
        if (const std::optional<SlotDecision> decision = leftOut(slot, shortName)) {
            if (decision->reason) list.strips[index].leftOut.push_back({code, *decision->reason, preset});
            return;
        }
    }
    auto plugin = std::make_shared<Plugin>(shortName);
    plugin->presetName = preset;
    plugin->enabled = !slot.bypassed();
    if (builtInFamily) {
        builtIn(*plugin, slot, shortName);
    } else {
        audioUnit(*plugin, slot, shortName);
    }
    const Strip& strip = list.strips[index];
    // This must follow builtIn and audioUnit, since it looks at what they translated. A plug-in in
    // the instrument slot of an instrument strip becomes the instrument unless its type is an
    // audio effect or it was read as an EQ or stock device, whose role is already settled. With an
    // insert base of 3, that slot is code 3.
    if (strip.typeName() == "Inst" && code == instrumentSlot(strip) && auType != "aufx" && !plugin->eq &&
        !plugin->stock) {
        plugin->role = PluginRole::instrument;
    }
    found.emplace_back(index, code, std::move(plugin));
}

// A built-in device read from its settings block keeps the block as its state.
void adoptState(Plugin& plugin, const NativeState& state, std::string name, std::string_view id) {
    // The bypass flag of the settings block's reading replaces the one that read took from the
    // slot. Copying the block gives the plug-in its own bytes.
    plugin.name = std::move(name);
    plugin.pluginID = id;
    plugin.vendor = "Apple";
    plugin.state = toBytes(state.pst);
    plugin.stateExt = ".pst";
    plugin.enabled = !state.bypassed;
}

void SlotReader::builtIn(Plugin& plugin, const SlotView& slot, const std::string& shortName) {
    plugin.format = PluginFormat::native;
    plugin.sourceApp = "Logic Pro";
    // The name, ID and role set here are provisional. They stay when the slot has no settings
    // block or neither reader below can translate it; otherwise adoptState replaces the name and
    // ID.
    plugin.pluginID = "logic." + lettersAndDigits(shortName);
    plugin.role = isNativeMidiFX(shortName) ? PluginRole::noteFX : PluginRole::audioFX;
    const std::optional<NativeState> state = nativeState(slot);
    // The Channel EQ is tried first, and the general device tables get the block when it declines.
    if (state && !channelEQ(plugin, *state)) device(plugin, slot, *state);
}

bool SlotReader::channelEQ(Plugin& plugin, const NativeState& state) {
    if (state.id != 236) return false;
    const auto values = StockEQ::pstFloats(state.pst, 236);
    if (!values) return false;
    auto eq = StockEQ::eqFromChannelEQ(*values);
    if (!eq) return false;
    plugin.eq = std::move(eq);
    adoptState(plugin, state, std::string(StockEQ::channelEQName()), StockEQ::channelEQPluginID());
    // Kept for ChannelFactory::notes, which repeats the conversion with a warning callback. The
    // conversion above was silent because no track is known yet.
    list.notes.channelEQ[plugin.serial()] = *values;
    return true;
}

void SlotReader::device(Plugin& plugin, const SlotView& slot, const NativeState& state) {
    const auto& devices = StockFX::logicDevices();
    const auto device = devices.find(state.id);
    const auto& eqDevices = StockFX::eqDeviceNames();
    const auto eqDevice = std::ranges::find(eqDevices, state.id, &std::pair<int64_t, StockFX::EqDeviceName>::first);
    const bool isEQDevice = eqDevice != eqDevices.end();
    // A device may stand in either table. The stock table wins when both hold it, and
    // ChannelFactory::notes must choose in the same order to repeat the same conversion.
    if (device == devices.end() && !isEQDevice) return;
    const auto params = StockFX::logicPrm(state.pst, state.id);
    if (!params || params->empty()) return;
    std::string display;
    std::string key;
    if (device == devices.end()) {
        display = eqDevice->second.name;
        key = eqDevice->second.pluginID;
        plugin.eq = StockFX::eqFromLogic(state.id, *params);
    } else {
        plugin.stock = StockFX::stockFromLogic(state.id, *params);
        display = device->second.name;
        key = device->second.pluginID();
    }
    // With nothing translated, the plug-in keeps its provisional identity and gets neither a state
    // nor deferred notes.
    if (!plugin.stock && !plugin.eq) return;
    adoptState(plugin, state, display, key);
    // A device that is neither an instrument nor a note effect keeps the role that builtIn derived
    // from its short name.
    if (StockFX::isInstrument(plugin.stock)) {
        plugin.role = PluginRole::instrument;
    } else if (StockFX::isNoteFX(plugin.stock)) {
        plugin.role = PluginRole::noteFX;
    }
    list.notes.device[plugin.serial()] = {state.id, *params};
    if (const auto right = dualMonoRight(slot)) {
        const auto rightParams = StockFX::logicPrm(*right, state.id);
        // A right side whose parameters cannot be read counts as different from the left, so it is
        // noted too.
        if (!rightParams || *rightParams != *params) list.notes.dualMono[plugin.serial()] = display;
    }
}

void SlotReader::audioUnit(Plugin& plugin, const SlotView& slot, const std::string& shortName) {
    const AUIdentifier id{auCode(slot.type()), auCode(slot.subtype()), auCode(slot.manufacturer())};
    plugin.format = PluginFormat::au;
    // The manufacturer code serves as the vendor, and the short name as the name, until the lookup
    // below finds better ones. An empty vendor from the lookup does not replace the code.
    plugin.vendor = id.manufacturer;
    plugin.pluginID = id.text();
    if (const auto names = PluginCheck::auNames(id, shortName)) {
        plugin.name = names->name;
        if (!names->vendor.empty()) plugin.vendor = names->vendor;
    }
    plugin.role = id.type == AUType::instrument   ? PluginRole::instrument
                  : id.type == AUType::midiEffect ? PluginRole::noteFX
                                                  : PluginRole::audioFX;
    // Without a usable property list the plug-in is still listed, but with no state.
    if (auto state = auState(slot)) {
        plugin.state = std::move(state);
        plugin.stateExt = ".aupreset";
    }
}

}  // namespace

// These texts are more than labels: SlotReader::read compares with "Inst" to find the instrument
// strips.
std::string Strip::typeName() const {
    switch (type) {
        case StripKind::audio: return "Audio";
        case StripKind::aux: return "Aux";
        case StripKind::instrument: return "Inst";
        case StripKind::bus: return "Bus";
        case StripKind::master: return "Master";
        case StripKind::stereoOut: return "Output";
        default: return "Other";
    }
}

// Finds the settings block by its marker, steps back to the block's start and checks the size
// stored there. Returns nothing if the slot is too short, belongs to another manufacturer or holds
// no block that fits inside it.
std::optional<NativeState> nativeState(const SlotView& slot) {
    const int64_t payload = slot.size() - RecordHeader::size;
    // Both sides leave out the record header, so the first test means that the slot ends before
    // its state.
    if (payload < Slot::state - RecordHeader::size || asText(slot.bytes(Slot::manufacturer, Slot::type)) != "GAME") {
        return std::nullopt;
    }
    const bool anywhere = payload >= Slot::deviceId.offset + 4 - RecordHeader::size &&
                          slot.get(Slot::deviceId) == SettingsBlock::wholeRecordDevice;
    // For most devices the marker must end within the first part of the slot, up to searchEnd. One
    // device ID lifts that limit and lets it lie anywhere in the record.
    const int64_t windowEnd = anywhere ? slot.size() : std::min(slot.size(), SettingsBlock::searchEnd);
    if (windowEnd < Slot::state + 8) return std::nullopt;
    std::optional<int64_t> marker = slot.find(SettingsBlock::marker, Slot::state);
    if (!marker) return std::nullopt;
    const auto sizeAt = [&](int64_t start) { return slot.tryGet(SettingsBlock::size + start).value_or(0); };
    if (*marker + std::ssize(SettingsBlock::marker) > windowEnd) {
        // Since Logic 10.8 a slot may hold other data first, and its settings block last.
        const int64_t start = *marker - SettingsBlock::markerAt;
        // A marker past the window counts only if its block ends exactly where the slot does. In a
        // slot of 1000 bytes, a block that starts at 700 must give its size as 300.
        if (start + int64_t{sizeAt(start)} != slot.size()) return std::nullopt;
    }
    const int64_t start = *marker - SettingsBlock::markerAt;
    const uint32_t size = sizeAt(start);
    // A size field that cannot be read came back as 0 and is tested here like any other size,
    // against the smallest block and the end of the slot.
    if (size < SettingsBlock::smallestSize || start + size > slot.size()) return std::nullopt;
    const uint32_t variant = slot.get(Slot::variant);
    const uint32_t device = slot.get(Slot::deviceId);
    // A variant from 1 to 255 becomes the part of the ID above 16 bits: device 236 with variant 2
    // gives 236 + 131072 = 131308. With any other variant the device number stands alone.
    const int64_t id = variant >= 1 && variant <= 255 ? device + 65536 * int64_t{variant} : device;
    return NativeState{id, slot.bytes(start, start + size),
                       slot.size() > Slot::bypassed.offset && slot.get(Slot::bypassed) != 0};
}

std::optional<ByteView> dualMonoRight(const SlotView& slot) {
    const std::optional<NativeState> left = nativeState(slot);
    if (!left) return std::nullopt;
    const int64_t window = std::min(slot.size(), SettingsBlock::searchEnd);
    if (window <= Slot::state) return std::nullopt;
    const std::optional<int64_t> dual = slot.find(SettingsBlock::dualMonoMarker, Slot::state);
    // The dual mono marker must lie wholly inside the window; one found further on is not taken as
    // a sign of a second side.
    if (!dual || *dual + std::ssize(SettingsBlock::dualMonoMarker) > window) return std::nullopt;
    // NativeState does not say where its block lies, so the left block is found again by its own
    // bytes. The right one must follow directly: a left block of 300 bytes at 200 puts it at 500.
    const std::optional<int64_t> leftAt = slot.find(asText(left->pst), Slot::state);
    if (!leftAt) return std::nullopt;
    const int64_t after = *leftAt + std::ssize(left->pst);
    const std::optional<uint32_t> size = slot.tryGet(SettingsBlock::size + after);
    // The right block must pass the same kind of checks as the left: its marker in place, its size
    // large enough and its end inside the slot.
    if (slot.size() < after + 20 || !slot.reader().matches(after + SettingsBlock::markerAt, SettingsBlock::marker) ||
        !size || *size < SettingsBlock::smallestSize || after + *size > slot.size()) {
        return std::nullopt;
    }
    return slot.bytes(after, after + *size);
}

StripList readStrips(const std::vector<LRecord>& records) {
    StripList list;
    for (const LRecord& record : records) {
        if (record.tag != Tag::strip || std::ssize(record.raw) < ChannelStrip::mixerSize) continue;
        const StripView strip(record);
        // Strips skipped here take no place in the list, so they shift the index of those after
        // them. A change to this test also changes which strip a slot's key finds.
        if (strip.stripClass() == 16 || strip.stripClass() == 32) continue;
        list.strips.push_back(stripOf(strip));
    }
    SlotReader slots{list, {}};
    // A second pass over the records, so that a slot finds its strip even if the strip's record
    // comes later.
    for (const LRecord& record : records) {
        if (record.tag == Tag::slot && std::ssize(record.raw) >= Slot::pluginSize) slots.read(SlotView(record));
    }
    // Sorts by strip, then by slot code. The sort is stable and leaves the plug-in out of the key,
    // so slots with equal codes stay in record order.
    std::ranges::stable_sort(slots.found, [](const auto& a, const auto& b) {
        return std::pair(std::get<0>(a), std::get<1>(a)) < std::pair(std::get<0>(b), std::get<1>(b));
    });
    for (auto& [index, code, plugin] : slots.found) {
        // The two lists grow together, so codes[j] is the slot of plugins[j]. Later code relies on
        // that pairing.
        list.strips[index].plugins.push_back(std::move(plugin));
        list.strips[index].codes.push_back(code);
    }
    return list;
}

// Builds the channel and reports its plug-ins in slot order. Without a strip it returns a default
// channel and reports nothing.
ChannelPtr ChannelFactory::channel(const Strip* strip, const std::string& track) {
    auto channel = std::make_shared<Channel>();
    if (!strip) return channel;
    // By slot, a left-out plug-in before one read from the same slot.
    std::vector<std::tuple<int, size_t, std::function<void()>>> jobs;
    for (size_t i = 0; i < strip->leftOut.size(); ++i) {
        const LeftOut& entry = strip->leftOut[i];
        jobs.emplace_back(entry.slot, i, [this, &entry, &track] {
            // The number of warnings so far marks where this entry belongs among them, which is
            // why it is read when the job runs, not when it is queued.
            notPortable_.push_back({entry.reason, track, entry.preset, song_.warnings.size()});
        });
    }
    for (size_t j = 0; j < strip->plugins.size(); ++j) {
        const Plugin& plugin = *strip->plugins[j];
        // The second key places plug-ins after the left-out entries of the same slot: with two
        // left out, the first plug-in has rank 2.
        jobs.emplace_back(strip->codes[j], strip->leftOut.size() + j,
                          [this, &plugin, &track] { notes(plugin, track); });
    }
    std::ranges::stable_sort(jobs, [](const auto& a, const auto& b) {
        return std::pair(std::get<0>(a), std::get<1>(a)) < std::pair(std::get<0>(b), std::get<1>(b));
    });
    // The jobs hold references to the strip's entries and the track name, so they must run before
    // this function returns.
    for (const auto& job : jobs) std::get<2>(job)();
    channel->volume = LogicTaper::gain(strip->fader);
    // The centre is 64, with 64 steps to its left and 63 to its right, so each side has its own
    // divisor: 0 gives -1, 32 gives -0.5, 64 gives 0 and 127 gives 1. The clamp catches values
    // outside that range.
    const double pan = strip->pan > 64 ? (strip->pan - 64) / 63.0 : (strip->pan - 64) / 64.0;
    channel->pan = std::clamp(pan, -1.0, 1.0);
    channel->audioChannels = strip->channels;
    // The plug-in objects are shared with the strip, not copied, so they keep the serial numbers
    // under which the deferred notes are filed.
    channel->plugins = strip->plugins;
    channel->mute = strip->mute;
    channel->solo = strip->solo;
    return channel;
}

// Repeats the silent conversions from the strip reading for their warnings alone; the results are
// discarded. A plug-in with no deferred entry adds nothing.
void ChannelFactory::notes(const Plugin& plugin, const std::string& track) {
    const StockFX::Warn warn([this, &track](const std::string& message) {
        song_.warnings.push_back(fmt::format("'{}': {}", track, message));
    });
    const DeferredNotes& deferred = strips_.notes;
    if (const auto eq = deferred.channelEQ.find(plugin.serial()); eq != deferred.channelEQ.end()) {
        StockEQ::eqFromChannelEQ(eq->second, warn);
    }
    if (const auto device = deferred.device.find(plugin.serial()); device != deferred.device.end()) {
        const auto& [id, params] = device->second;
        if (StockFX::logicDevices().contains(id)) {
            StockFX::stockFromLogic(id, params, warn);
        } else {
            StockFX::eqFromLogic(id, params, warn);
        }
        if (const auto dual = deferred.dualMono.find(plugin.serial()); dual != deferred.dualMono.end()) {
            song_.warnings.push_back(
                fmt::format("'{}': {} is Dual Mono with other settings on its right side: the left side's are read",
                            track, dual->second));
        }
    }
}

void ChannelFactory::addSlots(const ChannelPtr& channel, std::optional<size_t> stripIndex) {
    // The first call for a channel decides its slots, and later ones change nothing. An empty map
    // is stored too, so a channel without inserts also counts as done.
    if (!stripIndex || insertSlots_.contains(channel->serial())) return;
    const Strip& strip = strips_.strips.at(*stripIndex);
    const int base = StripView(strip.record).insertBase();
    std::map<int, PluginPtr> entry;
    for (size_t j = 0; j < strip.plugins.size() && j < strip.codes.size(); ++j) {
        // Note effects take no insert number. The others are numbered from 1 at the insert base:
        // with a base of 3, code 3 is insert 1 and code 5 is insert 3. Codes below the base are
        // passed over, and of two plug-ins with the same code the later one stays.
        if (strip.plugins[j]->role == PluginRole::noteFX) continue;
        if (strip.codes[j] >= base) entry[strip.codes[j] - base + 1] = strip.plugins[j];
    }
    insertSlots_[channel->serial()] = std::move(entry);
}

std::string builtInSettingsNotCarried() {
    std::vector<std::string> translated{std::string(StockEQ::channelEQName())};
    // The EQ names come from the table that SlotReader::device looks in, so a device added there
    // also appears in this exception list.
    for (const auto& [id, device] : StockFX::eqDeviceNames()) translated.emplace_back(device.name);
    append(translated, StockFX::logicDeviceNames());
    translated.emplace_back(externalInstrumentName());
    return fmt::format("Logic built-in plug-in settings (except {})", join(translated, ", "));
}

}  // namespace trell::LogicRead
