/*
 * Writes a plug-in or external instrument as a Live device under a given parent. The VST3 and
 * Audio Unit builders share a path: a common head, a description holding the preset, then a tail
 * with the parameters and side chain. The external instrument has no preset and writes its MIDI
 * and audio routes instead. Device ids come from the caller, while target ids come from the
 * maker's shared counter, so the order of the calls sets the numbering. The remaining functions
 * turn identifiers and state bytes into the forms these elements hold.
 */
#include "formats/live/write/PluginDevices.h"

#include <fmt/format.h>

#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/plugins/ClassIDs.h"
#include "devices/plugins/ExternalInst.h"
#include "devices/plugins/VST3Preset.h"
#include "formats/live/write/Parameters.h"

namespace trell::AbletonWriter {

namespace {

// The device's `Id` is the caller's `id` and does not come from the target counter, though the
// head still takes two target ids. `ownDevice` keeps its default of false, so no protection number
// is written at device level.
XmlElement pluginHead(XmlElement devices, std::string_view name, int id, const Plugin& plugin, bool showPresetName,
                      ParameterMaker make) {
    const XmlElement device = add(devices, name, std::nullopt, {{"Id", std::to_string(id)}});
    make.deviceHead(device, plugin.enabled, false, showPresetName);
    return device;
}

// Takes two target ids per parameter and five for the side chain: one for `OnOff`, two for
// `Volume` and two for `DryWet`. Three parameters thus use 11 ids.
void pluginTail(XmlElement device, const std::vector<PluginParameter>& parameters, ParameterMaker make) {
    add(device, "MpeEnabled", false);
    make.mpe(device);
    const XmlElement list = add(device, "ParameterList");
    for (size_t k = 0; k < parameters.size(); ++k) {
        const PluginParameter& entry = parameters[k];
        // `Id` and `VisualIndex` are the place in the list, from 0, while the plug-in's own number
        // for the parameter goes into `ParameterId`.
        const XmlElement parameter = add(list, "PluginFloatParameter", std::nullopt, {{"Id", std::to_string(k)}});
        add(parameter, "ParameterName", entry.name);
        add(parameter, "ParameterId", signed32(entry.number));
        add(parameter, "ParameterIdFlankBool", false);
        add(parameter, "VisualIndex", static_cast<int64_t>(k));
        // The range is fixed at 0 to 1 and the value is written as given, so callers supply it on
        // that scale.
        make.floatParam(parameter, "ParameterValue", entry.value, 0, 1);
        for (const char* range : {"LastUserRange", "LastInternalRange"}) {
            const XmlElement element = add(parameter, range);
            add(element, "First", 0);
            add(element, "Last", 1);
        }
    }
    add(device, "AxisX", 0);
    add(device, "AxisY", 0);
    const XmlElement sideChain = add(device, "SideChain");
    make.onOff(sideChain, "OnOff", true);
    const XmlElement input = add(sideChain, "RoutedInput");
    const XmlElement routable = add(input, "Routable");
    add(routable, "Target", "AudioIn/None");
    add(routable, "UpperDisplayString", "No Output");
    add(routable, "LowerDisplayString", "");
    make.mpe(routable);
    add(routable, "MpePitchBendUsesTuning", true);
    make.floatParam(input, "Volume", 1, faderFloor, inputTop);
    make.floatParam(sideChain, "DryWet", 1, 0, 1);
}

// Creates no targets, so the counter stays where it is. The enabled state written here as `IsOn`
// comes from the same field as the device's `On`, which keeps the two in agreement.
void presetCommon(XmlElement preset, const Plugin& plugin, ParameterMaker make) {
    add(preset, "OverwriteProtectionNumber", 3076);
    add(preset, "MpeEnabled", 0);
    make.mpe(preset);
    add(preset, "ParameterSettings");
    add(preset, "IsOn", plugin.enabled);
    add(preset, "PowerMacroControlIndex", -1);
    const XmlElement range = add(preset, "PowerMacroMappingRange");
    add(range, "Min", 64);
    add(range, "Max", 127);
    add(preset, "IsFolded", false);
    add(preset, "StoredAllParameters", true);
    add(preset, "DeviceLomId", 0);
    add(preset, "DeviceViewLomId", 0);
    add(preset, "IsOnLomId", 0);
    add(preset, "ParametersListWrapperLomId", 0);
}

}  // namespace

// Null or empty bytes leave the element without any text, not even line breaks. Otherwise the text
// starts and ends with a line break and holds 40 bytes, or 80 digits, to a line.
void hexText(XmlElement element, const std::optional<Bytes>& bytes) {
    if (!bytes || bytes->empty()) return;
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "\n";
    // Room for two digits a byte, the breaks between lines and the two outer breaks: 100 bytes
    // reserve 200 + 2 + 2 = 204 characters, exactly what is written.
    text.reserve(bytes->size() * 2 + bytes->size() / 40 + 2);
    for (size_t i = 0; i < bytes->size(); ++i) {
        // The test for `i > 0` prevents a blank first line, as the text already begins with a
        // break.
        if (i > 0 && i % 40 == 0) text += '\n';
        text += digits[(*bytes)[i] >> 4];
        text += digits[(*bytes)[i] & 15];
    }
    text += '\n';
    element.setText(text);
}

bool isHex32(std::string_view text) {
    // The mask makes the argument non-negative where `char` is signed; `isxdigit` is undefined for
    // most negative values.
    return text.size() == 32 && std::ranges::all_of(text, [](char c) { return std::isxdigit(c & 0xFF) != 0; });
}

// Packs the low bytes of the first four characters, first one highest, and pads a short text with
// spaces. "aufx" gives 0x61756678, or 1635083896, and "ab" gives 0x61622020. Characters after the
// fourth are ignored, and the unsigned value widens without turning negative.
int64_t fourCCInt(std::string_view text) {
    const std::u32string scalars = decodeUTF8(text);
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t byte = i < scalars.size() ? (static_cast<uint32_t>(scalars[i]) & 0xFF) : 0x20;
        value = value << 8 | byte;
    }
    return value;
}

// Gives none for blank text, for text that does not parse as an integer, and for a number still
// outside 0 to 4294967295 after `unsigned32`.
std::optional<int64_t> auParamID(std::string_view text) {
    const std::string trimmedText = trell::trimmed(text);
    if (trimmedText.empty()) return std::nullopt;
    std::optional<int64_t> number = parseInteger(trimmedText);
    if (!number) return std::nullopt;
    *number = unsigned32(*number);
    if (*number < 0 || *number > 4294967295LL) return std::nullopt;
    return number;
}

XmlElement vst3Device(XmlElement devices, int id, const Plugin& plugin, const std::vector<PluginParameter>& parameters,
                      ParameterMaker make, Project& song, const std::string& where) {
    const Bytes cid = VST3Twins::hex(plugin.pluginID);
    std::array<int64_t, 4> fields{};
    // Splits the identifier into four groups of four bytes, highest byte first, and counts missing
    // bytes as 0. The cast makes the field signed: bytes 80 00 00 01 become -2147483647.
    for (size_t f = 0; f < 4; ++f) {
        uint32_t value = 0;
        for (size_t b = 0; b < 4; ++b) value = value << 8 | (4 * f + b < cid.size() ? cid[4 * f + b] : 0);
        fields[f] = static_cast<int32_t>(value);
    }
    std::optional<VST3Twins::PresetChunks> chunks;
    if (plugin.state) chunks = VST3Twins::presetChunks(*plugin.state);
    // Absent state and state that yields no chunks end up here alike. Empty chunks take their
    // place so that the reads of `chunks` below stay valid, and the to-do entry records the loss.
    if (!chunks) {
        chunks.emplace();
        Todo::plugin(
            song, where, plugin,
            "written without its settings (the source holds none Live can read): the VST3 opens at its default",
            Carried::defaultState);
    }
    // An instrument gets no audio input and device type 1; any other role gets one input and type
    // 2.
    const bool instrument = plugin.role == PluginRole::instrument;
    const XmlElement device = pluginHead(devices, "PluginDevice", id, plugin, true, make);
    const XmlElement info = add(add(device, "PluginDesc"), "Vst3PluginInfo", std::nullopt, {{"Id", "0"}});
    add(info, "WinPosX", 0);
    add(info, "WinPosY", 0);
    add(info, "NumAudioInputs", instrument ? 0 : 1);
    add(info, "NumAudioOutputs", 1);
    add(info, "IsPlaceholderDevice", false);
    const XmlElement preset = add(add(info, "Preset"), "Vst3Preset", std::nullopt, {{"Id", "1"}});
    presetCommon(preset, plugin, make);
    // The preset and the plug-in description both hold the class identifier, and one lambda writes
    // both so that they cannot differ.
    auto uid = [&](XmlElement parent) {
        const XmlElement element = add(parent, "Uid");
        for (size_t f = 0; f < 4; ++f) add(element, fmt::format("Fields.{}", f), fields[f]);
    };
    uid(preset);
    add(preset, "DeviceType", instrument ? 1 : 2);
    hexText(add(preset, "ProcessorState"), chunks->comp);
    hexText(add(preset, "ControllerState"), chunks->cont);
    add(preset, "Name", plugin.presetName);
    add(preset, "PresetRef");
    add(info, "Name", plugin.name);
    uid(info);
    add(info, "DeviceType", instrument ? 1 : 2);
    pluginTail(device, parameters, make);
    return device;
}

XmlElement auDevice(XmlElement devices, int id, const Plugin& plugin, const std::vector<PluginParameter>& parameters,
                    ParameterMaker make) {
    // Empty pieces are kept so that later ones do not shift: "aumu::abcd" still has its
    // manufacturer third, and the empty subtype becomes four spaces. The resize makes all three
    // indexes valid when pieces are missing and drops extra ones.
    std::vector<std::string> pieces = split(plugin.pluginID, ':', EmptyParts::keep);
    pieces.resize(3);
    const int64_t type = fourCCInt(pieces[0]);
    const int64_t subtype = fourCCInt(pieces[1]);
    const int64_t manufacturer = fourCCInt(pieces[2]);
    const XmlElement device = pluginHead(devices, "AuPluginDevice", id, plugin, false, make);
    const XmlElement info = add(add(device, "PluginDesc"), "AuPluginInfo", std::nullopt, {{"Id", "0"}});
    add(info, "WinPosX", 0);
    add(info, "WinPosY", 0);
    add(info, "IsPlaceholderDevice", false);
    add(info, "ComponentType", type);
    add(info, "ComponentSubType", subtype);
    add(info, "ComponentManufacturer", manufacturer);
    add(info, "Name", plugin.name);
    add(info, "Manufacturer", plugin.vendor);
    const XmlElement preset = add(add(info, "Preset"), "AuPreset", std::nullopt, {{"Id", "0"}});
    presetCommon(preset, plugin, make);
    // The state goes in whole, with no splitting into chunks as for a VST3; without a state the
    // buffer stays empty.
    hexText(add(preset, "Buffer"), plugin.state);
    add(preset, "Name", plugin.presetName);
    add(preset, "Manufacturer", manufacturer);
    add(preset, "SubType", subtype);
    add(preset, "Type", type);
    add(info, "IsUnusable", false);
    pluginTail(device, parameters, make);
    return device;
}

XmlElement externalDevice(XmlElement devices, int id, const Plugin& plugin, ParameterMaker make, Project& song,
                          const std::string& where) {
    // The caller must pass a plug-in whose `external` is set, since it is dereferenced without a
    // test.
    const ExternalInstrument& instrument = *plugin.external;
    // Both calls below report through this one callback, which appends to the song's warnings and
    // so needs `song` to be modifiable.
    const ExternalInst::Warn warn([&song](const std::string& text) { song.warnings.push_back(text); });
    const ExternalInst::LiveRoutings routings = ExternalInst::liveTargets(instrument, warn, where);
    ExternalInst::liveWarnings(instrument, warn, where);
    const XmlElement device = add(devices, "ProxyInstrumentDevice", std::nullopt, {{"Id", std::to_string(id)}});
    make.deviceHead(device, plugin.enabled, true, true, true);
    const XmlElement latency = add(device, "LatencyValue");
    // A zero or negative latency is written as 0.
    if (instrument.latencyMs > 0) {
        add(latency, "Value", instrument.latencyMs);
    } else {
        add(latency, "Value", 0);
    }
    add(latency, "IsValueSampleBased", false);
    // The pairs hold pointers into `routings`, which lives to the end of the function. MIDI output
    // comes before audio input.
    for (const auto& [name, routing] :
         {std::pair("OutputHelper", &routings.midi), std::pair("InputHelper", &routings.audio)}) {
        const XmlElement helper = add(device, name);
        const XmlElement routable = add(helper, "Routable");
        add(routable, "Target", routing->target);
        add(routable, "UpperDisplayString", routing->upper);
        add(routable, "LowerDisplayString", routing->lower);
        make.mpe(routable);
        add(routable, "MpePitchBendUsesTuning", true);
        // Only the audio input has a volume, so only that helper draws target ids, two of them.
        if (std::string_view(name) == "InputHelper") {
            // A gain from 0 to `inputTop` is kept and a higher one becomes `inputTop`. A negative
            // gain, or one that is not a number, fails both tests and becomes 1.
            const double gain = instrument.inputGain;
            make.floatParam(helper, "Volume",
                            gain >= 0 && gain <= inputTop ? gain
                            : gain > inputTop             ? inputTop
                                                          : 1,
                            faderFloor, inputTop);
        }
    }
    return device;
}

}  // namespace trell::AbletonWriter
