/*
 * Builds the bytes of one plug-in slot record for a channel strip. Each builder checks the
 * template header, fills a fixed part at the offsets in Fixed, makes the device's state, and hands
 * both to assemble, which adds the state's length, an identifier and the record header. The
 * variant byte of the template header decides how an output width is stored and whether the
 * payload gets a tail, so the same plug-in can give different bytes for different templates.
 * auInsertRecord also acts as a dispatcher: it passes the two sampler identifiers on before it
 * reads an identifier as an Audio Unit's.
 */
#include "formats/logic/write/InsertRecords.h"

#include <fmt/format.h>

#include "base/ConversionError.h"
#include "base/Text.h"
#include "devices/plugins/AUIdentifier.h"
#include "devices/plugins/ExternalInst.h"
#include "devices/stock/PluginSettings.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/StripSlots.h"
#include "model/BuiltInDevices.h"
#include "platform/PropertyList.h"
#include "platform/Unicode.h"

namespace trell::Logic::LogicExtras {
namespace {

// The fixed part that opens every slot payload, by payload offset.
namespace Fixed {
// The last field, unitKind, is 16 bits at 170, so the part ends at 172, where the state begins.
inline constexpr int64_t size = 172;
inline constexpr uint32_t lead = 424;
inline constexpr int64_t form = 4, index = 6, slotClass = 10, settingsName = 14, settingsNameWidth = 62;
inline constexpr int64_t channels = 80;  // five bytes
inline constexpr int64_t disabled = 112, layout = 116, inputWidth = 118, outputWidth = 119;
inline constexpr int64_t shortName = 120, shortNameWidth = 12;
inline constexpr int64_t maker = 132, type = 136, subtype = 140;
// deviceFlags (146) and instrumentFlag (151) lie inside these eight bytes. A builder writes either
// the whole run or those single fields; writing the run last would wipe the fields.
inline constexpr int64_t flags = 144;  // eight bytes
inline constexpr int64_t deviceFlags = 146, instrumentFlag = 151;
inline constexpr int64_t stateLength = 152, effectWidth = 156, sidechainWidth = 157;
inline constexpr int64_t unitMark = 166, unitKind = 170;
inline constexpr uint16_t classWord = 0x1235;
// These codes are already in stored order and are copied as they stand, unlike an Audio Unit's
// codes, which go through ostype first.
inline constexpr std::string_view custom = "#Custom#", builtInMaker = "GAME", instrumentMaker = "MELC";
inline constexpr std::string_view unitMarkText = "46ia";
inline constexpr uint8_t instrumentSlot = 8, midiSlot = 2;
}  // namespace Fixed

// Slot layouts from this variant of the template on carry their strip's width and four bytes after the identifier.
constexpr uint8_t widthVariant = 5;
// One less than shortNameWidth, so that the zero fill of the fixed part ends the name.
constexpr int64_t mostAUName = 11;
// One less than settingsNameWidth, for the same closing zero.
constexpr int64_t mostPresetName = 61;
constexpr int64_t channelEQFlags = 81;
constexpr uint16_t monoEQLayout = 0x04A6, stereoEQLayout = 0x04A7;

// The variant is byte 4 of the record header; a header too short to have one counts as variant 0,
// an older layout.
uint8_t variantOf(ByteView header) { return header.size() > 4 ? header[4] : 0; }

// What a strip's width puts in the fixed part: c for the strip, o for the output, which older layouts keep at 2.
struct Width {
    uint8_t c;
    uint8_t o;
};
// Any channel count but 1 is taken as stereo. A mono strip gives {1, 1} with a variant 5 header
// and {1, 2} with a variant 4 header.
Width widthOf(ByteView header, int64_t stripChannels) {
    const uint8_t c = stripChannels == 1 ? 1 : 2;
    return {c, variantOf(header) >= widthVariant ? c : uint8_t{2}};
}

// Copies without a bounds check or a terminator: the caller keeps the text within its field, or it
// runs into the next one. A short name of 13 bytes, for example, would reach the first byte of the
// maker at 132.
void put(Bytes& fixed, int64_t at, ByteView bytes) { std::ranges::copy(bytes, fixed.begin() + at); }
void put(Bytes& fixed, int64_t at, std::string_view text) { put(fixed, at, asBytes(text)); }
void put(Bytes& fixed, int64_t at, std::initializer_list<uint8_t> bytes) {
    std::ranges::copy(bytes, fixed.begin() + at);
}

// Everything not set here stays zero, and the builders rely on that for the fields they leave out
// and for the zeros after names. The stored byte is the reverse of the flag: 1 means disabled.
Bytes fixedPart(int64_t index, bool enabled) {
    Bytes fixed(Fixed::size, 0);
    lxPut32(fixed, 0, Fixed::lead);
    lxPut16(fixed, Fixed::form, 1);
    lxPut16(fixed, Fixed::index, index);
    lxPut16(fixed, Fixed::slotClass, Fixed::classWord);
    fixed[Fixed::disabled] = enabled ? 0 : 1;
    return fixed;
}
Bytes fixedPart(int64_t index, const Plugin& plugin) { return fixedPart(index, plugin.enabled); }

// Rounds the length up to a multiple of four with zeros: 5 bytes become 8, while 8 stay 8 and an
// empty state stays empty.
Bytes paddedTo4(Bytes bytes) {
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    return bytes;
}

// The header of the template with this slot's place, then the fixed part, the state, a new identifier and, in newer
// layouts, four zero bytes.
LXRecord assemble(ByteView templateHeader, SlotPlace place, Bytes fixed, ByteView state) {
    // Counts the state alone, not the identifier or the tail. A state that needs padding must
    // therefore be padded before it comes here, so that the length covers the padding.
    lxPut32(fixed, Fixed::stateLength, std::ssize(state));
    Bytes payload = std::move(fixed);
    payload.insert(payload.end(), state.begin(), state.end());
    // Drawn anew for each record, so two slots built from the same plug-in still differ here.
    const Bytes id = uuidBytes();
    payload.insert(payload.end(), id.begin(), id.end());
    if (variantOf(templateHeader) >= widthVariant) payload.resize(payload.size() + 4, 0);

    // Copies the header by iterator, which is why requireHeader has to run first. Bytes not
    // overwritten below, the variant byte among them, stay as the template has them.
    LXRecord record{std::string(Tag::slot), Bytes(templateHeader.begin(), templateHeader.begin() + RecordHeader::size)};
    std::ranges::copy(Tag::slot, record.raw.begin());
    // The four bytes at 12 and at 16 are cleared before the strip key and the code are put, so
    // that nothing of the template slot's own values is left in them.
    lxPut32(record.raw, 12, 0);
    lxPut16(record.raw, Slot::stripKey.offset, place.stripKey);
    lxPut32(record.raw, 16, 0);
    lxPut16(record.raw, Slot::code.offset, place.code);
    setPayload(record, payload);
    return record;
}

// Klopfgeist with its default settings: its output mono, 9 values stored of the 14 it counts.
namespace Click {
inline constexpr std::string_view shortName = "Klopfgeist", settings = "#default.pst";
inline constexpr uint32_t device = 158;
inline constexpr std::array<uint8_t, 5> channels{0, 1, 0, 1, 1};
inline constexpr uint16_t layout = 0x01C6;  // Logic 11's
inline constexpr uint16_t deviceFlags = 0x13;
inline constexpr int64_t version = 1, counted = 14;
inline constexpr double values[] = {0, 1, 0, 0.5, 1, 0, 0, 0, -84};
}  // namespace Click

// Logic's own instruments, which lay out their fixed parts alike.
struct OwnInstrument {
    std::array<uint8_t, 5> channels;
    std::string_view shortName;
    std::string_view subtype;
    // The whole run at Fixed::flags. Its last byte falls on instrumentFlag, and the 8 there in
    // each layout below is the value of instrumentSlot that the other instrument builders set
    // singly.
    std::array<uint8_t, 8> flags;
    uint8_t sidechainWidth;
};
constexpr OwnInstrument externalSlot{{0, 2, 1, 1, 2}, "External", "2IxE", {0, 0, 0x55, 1, 0, 0, 0xFF, 8}, 0};
constexpr OwnInstrument samplerSlot{{0, 2, 0, 1, 2}, "Sampler", "1MAS", {0, 0, 0x5C, 2, 0, 0, 0, 8}, 2};
constexpr OwnInstrument quickSamplerSlot{{0, 2, 2, 1, 2}, "Q-Sampler", "TRRP", {0, 0, 0x99, 0, 0, 0, 0, 8}, 2};

// Sets what the three layouts share and leaves the settings name, layout number, type, input width
// and effect width at zero. The output is stereo whatever the strip's width, so no channel count
// is taken.
Bytes ownInstrumentPart(int64_t index, const Plugin& plugin, const OwnInstrument& layout) {
    Bytes fixed = fixedPart(index, plugin);
    put(fixed, Fixed::channels, layout.channels);
    fixed[Fixed::outputWidth] = 2;
    put(fixed, Fixed::shortName, layout.shortName);
    put(fixed, Fixed::maker, Fixed::instrumentMaker);
    put(fixed, Fixed::subtype, layout.subtype);
    put(fixed, Fixed::flags, layout.flags);
    fixed[Fixed::sidechainWidth] = layout.sidechainWidth;
    return fixed;
}

// Throws before anything is built; assemble and its unchecked copy depend on it.
void requireHeader(ByteView templateHeader) {
    if (std::ssize(templateHeader) < RecordHeader::size) {
        throw ConversionError("plug-in slot template shorter than a record header", "LogicWriterExtras-200");
    }
}

// Latin-1, "?" for the rest, at most 11 bytes so that a NUL follows.
Bytes auName(std::string_view name) {
    // One byte per character after the conversion, so the cut cannot split a character: "Reverb
    // Deluxe" becomes "Reverb Delu".
    Bytes bytes = latin1Replace(name);
    if (std::ssize(bytes) > mostAUName) bytes.resize(mostAUName);
    return bytes;
}

}  // namespace

// Built once, on first use. Its keys are also the list of types auInsertRecord accepts; a type
// added here without a branch there would be laid out as an audio effect.
const std::map<std::string, int64_t, std::less<>>& auKind() {
    static const std::map<std::string, int64_t, std::less<>> kinds{
        {std::string(AUType::effect), 1},
        {std::string(AUType::musicEffect), 2},
        {std::string(AUType::instrument), 3},
        {std::string(AUType::midiEffect), 5},
    };
    return kinds;
}

LXRecord externalInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin, const StockFX::Warn& warn,
                              std::string_view track) {
    requireHeader(templateHeader);
    // A plug-in without hardware settings is written with the defaults of ExternalInstrument
    // rather than refused.
    const ExternalInstrument instrument = plugin.external.value_or(ExternalInstrument{});
    const ExternalInst::Endpoint endpoint = ExternalInst::logicEndpoint(instrument, warn, track);
    ExternalInst::logicWarnings(instrument, warn, track);
    const Bytes state = ExternalInst::logicState(instrument, endpoint);
    // A mono audio input changes only the second channel byte, from {0, 2, 1, 1, 2} to {0, 1, 1,
    // 1, 2}; the output width stays 2.
    Bytes fixed = ownInstrumentPart(place.index, plugin, externalSlot);
    // Where a hardware instrument's state says that its audio input is mono.
    if (!instrument.audioStereo) fixed[Fixed::channels + 1] = 1;
    return assemble(templateHeader, place, std::move(fixed), state);
}

LXRecord channelEQInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin,
                               std::span<const double> params, int64_t stripChannels) {
    requireHeader(templateHeader);
    // c describes the strip and picks the layout number as well as the widths; o goes only into
    // the last channel byte. With a variant 4 header a mono strip gives {0, 1, 1, 1, 2} but still
    // the mono layout and widths of 1.
    const auto [c, o] = widthOf(templateHeader, stripChannels);
    Bytes fixed = fixedPart(place.index, plugin);
    put(fixed, Fixed::settingsName, Fixed::custom);
    put(fixed, Fixed::channels, {0, c, 1, 1, o});
    lxPut16(fixed, Fixed::layout, c == 1 ? monoEQLayout : stereoEQLayout);
    fixed[Fixed::inputWidth] = fixed[Fixed::outputWidth] = c;
    put(fixed, Fixed::shortName, BuiltIn::row(BuiltIn::Logic::channelEQ).stored[0]);
    put(fixed, Fixed::maker, Fixed::builtInMaker);
    lxPut32(fixed, Fixed::subtype, StockEQ::channelEQID);
    lxPut16(fixed, Fixed::deviceFlags, channelEQFlags);
    fixed[Fixed::effectWidth] = c;
    return assemble(templateHeader, place, std::move(fixed), StockEQ::channelEQPst(params));
}

LXRecord stockInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin,
                           const StockFX::LogicDevice& device, std::span<const double> params, int64_t stripChannels) {
    requireHeader(templateHeader);
    const auto [c, o] = widthOf(templateHeader, stripChannels);
    // The device has separate numbers for mono and stereo, and this picks both its channel byte
    // and its layout number, so that the two agree.
    const bool mono = stripChannels == 1;
    Bytes fixed = fixedPart(place.index, plugin);
    put(fixed, Fixed::settingsName, Fixed::custom);
    put(fixed, Fixed::channels, {0, lxByte(mono ? device.b1.mono : device.b1.stereo), lxByte(device.b2), 1, o});
    lxPut16(fixed, Fixed::layout, mono ? device.h74.mono : device.h74.stereo);
    // An instrument has no audio input and a stereo output even on a mono strip. An effect takes
    // the strip's width on both sides.
    fixed[Fixed::inputWidth] = device.instrument ? 0 : c;
    fixed[Fixed::outputWidth] = device.instrument ? 2 : c;
    // Cut to the 12 bytes of the field, so a long name may fill it with no zero after it; the
    // maker follows directly.
    put(fixed, Fixed::shortName, asBytes(prefixUTF8(device.display, Fixed::shortNameWidth)));
    put(fixed, Fixed::maker, Fixed::builtInMaker);
    lxPut32(fixed, Fixed::type, device.variant);
    lxPut32(fixed, Fixed::subtype, device.id);
    lxPut16(fixed, Fixed::deviceFlags, device.h92);
    if (device.instrument) {
        fixed[Fixed::instrumentFlag] = Fixed::instrumentSlot;
    } else {
        // Only effects store these widths. The side chain has the strip's width if the device has
        // one, and 0 otherwise.
        fixed[Fixed::effectWidth] = c;
        fixed[Fixed::sidechainWidth] = device.sidechain ? c : 0;
    }
    return assemble(templateHeader, place, std::move(fixed), StockFX::logicPst(device, params));
}

LXRecord samplerInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin) {
    requireHeader(templateHeader);
    Bytes fixed = ownInstrumentPart(place.index, plugin, samplerSlot);
    // Of the two samplers only this one stores the preset's name, cut to 61 bytes.
    put(fixed, Fixed::settingsName, asBytes(prefixUTF8(plugin.presetName, mostPresetName)));
    // The state goes in as it is, without padding; with none, the record has a state length of 0
    // and the identifier directly after the fixed part.
    return assemble(templateHeader, place, std::move(fixed), plugin.state.value_or(Bytes{}));
}

LXRecord quickSamplerInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin) {
    requireHeader(templateHeader);
    return assemble(templateHeader, place, ownInstrumentPart(place.index, plugin, quickSamplerSlot),
                    plugin.state.value_or(Bytes{}));
}

LXRecord auInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin, int64_t stripChannels) {
    // Must come before the split, since the sampler identifiers are not looked up as Audio Unit
    // types. Their builders check the header themselves.
    if (plugin.pluginID == samplerID) return samplerInsertRecord(templateHeader, place, plugin);
    if (plugin.pluginID == quickSamplerID) return quickSamplerInsertRecord(templateHeader, place, plugin);
    requireHeader(templateHeader);
    // Empty parts are kept so that a missing subtype does not move the maker into its place. The
    // resize makes three parts certain and has to come before the references are taken, as it may
    // move the strings. "aufx:dely" gives an empty maker, which ostype stores as four spaces.
    std::vector<std::string> pieces = split(plugin.pluginID, ':', EmptyParts::keep);
    pieces.resize(std::max<size_t>(pieces.size(), 3));
    const std::string &type = pieces[0], &subtype = pieces[1], &maker = pieces[2];
    const auto kind = auKind().find(type);
    if (kind == auKind().end()) throw ConversionError(fmt::format("not an AU type: {}", type), "LogicWriterExtras-210");
    Bytes state = aupresetXML(plugin.state.value_or(Bytes{}));
    // The text always ends in at least one NUL, which the stored length counts. XML of 9 bytes
    // becomes 10 with the NUL and 12 with the padding; XML of 11 bytes becomes 12 and needs none.
    state.push_back(0);
    state = paddedTo4(std::move(state));

    const auto [c, o] = widthOf(templateHeader, stripChannels);
    Bytes fixed = fixedPart(place.index, plugin);
    // Instruments and MIDI effects have fixed channel bytes; only the last branch, for effects and
    // music effects, follows the strip's width.
    if (type == AUType::instrument) {
        put(fixed, Fixed::channels, {0, 1, 0, 1, 2});
        fixed[Fixed::outputWidth] = 2;
        fixed[Fixed::instrumentFlag] = Fixed::instrumentSlot;
    } else if (type == AUType::midiEffect) {
        // Replaces the 1 that fixedPart put there. The widths stay 0 for a MIDI effect.
        lxPut16(fixed, Fixed::form, 2);
        put(fixed, Fixed::channels, {0, 1, 1, 1, 0});
        fixed[Fixed::instrumentFlag] = Fixed::midiSlot;
    } else {
        put(fixed, Fixed::channels, {0, c, 1, 1, o});
        fixed[Fixed::inputWidth] = fixed[Fixed::outputWidth] = fixed[Fixed::effectWidth] = c;
    }
    put(fixed, Fixed::shortName, auName(plugin.name));
    put(fixed, Fixed::maker, ostype(maker));
    put(fixed, Fixed::type, ostype(type));
    put(fixed, Fixed::subtype, ostype(subtype));
    put(fixed, Fixed::unitMark, Fixed::unitMarkText);
    lxPut16(fixed, Fixed::unitKind, kind->second);
    return assemble(templateHeader, place, std::move(fixed), state);
}

LXRecord arpInsertRecord(ByteView templateHeader, SlotPlace place, const Plugin& plugin,
                         const StockFX::LogicDevice& device, std::span<const double> params) {
    requireHeader(templateHeader);
    // The head comes from the device instead of fixedPart, so the slot's index and disabled byte
    // have to be put in here. The 16 zero bytes are added before assemble, which then writes the
    // state's length into the lengthened part.
    Bytes fixed = StockFX::mfxHead(device);
    lxPut16(fixed, Fixed::index, place.index);
    fixed[Fixed::disabled] = plugin.enabled ? 0 : 1;
    fixed.resize(fixed.size() + 16, 0);
    return assemble(templateHeader, place, std::move(fixed), paddedTo4(StockFX::logicPst(device, params)));
}

LXRecord clickInstrumentRecord(ByteView templateHeader, SlotPlace place) {
    requireHeader(templateHeader);
    // No plug-in of the song stands behind this slot, so it is always enabled, and its values come
    // from the constants in Click.
    Bytes fixed = fixedPart(place.index, true);
    put(fixed, Fixed::settingsName, Click::settings);
    put(fixed, Fixed::channels, Click::channels);
    lxPut16(fixed, Fixed::layout, Click::layout);
    fixed[Fixed::outputWidth] = 1;
    put(fixed, Fixed::shortName, Click::shortName);
    put(fixed, Fixed::maker, Fixed::builtInMaker);
    lxPut32(fixed, Fixed::subtype, Click::device);
    lxPut16(fixed, Fixed::deviceFlags, Click::deviceFlags);
    fixed[Fixed::instrumentFlag] = Fixed::instrumentSlot;
    return assemble(templateHeader, place, std::move(fixed),
                    StockFX::settingsData(Click::device, Click::version, Click::values, Click::counted));
}

Bytes aupresetXML(ByteView state) {
    // The conversion runs for XML input too, as the check that the state is a property list at
    // all. Its result is used only when the state is not already XML text.
    const std::optional<std::string> xml = PropertyList::convertToXML(state);
    if (!xml) throw ConversionError("the Audio Unit state is not a property list", "LogicWriterExtras-211");
    constexpr std::string_view leading = " \t\n\r", trailing = " \t\n\r\v\f";
    std::string_view text = asText(state);
    // For text that is all white space the search gives npos; the minimum turns that into the full
    // length, since removing more than the view holds is undefined.
    text.remove_prefix(std::min(text.find_first_not_of(leading), text.size()));
    if (!text.starts_with("<?xml")) return toBytes(*xml);
    const size_t end = text.find_last_not_of(trailing);
    // XML keeps its own wording, without the white space around it and with a single line feed, so
    // three line feeds at the end become one.
    Bytes kept = toBytes(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
    kept.push_back('\n');
    return kept;
}

Bytes ostype(std::string_view code) {
    Bytes bytes;
    // Works by character, not by UTF-8 byte, so that one above 255 becomes a single "?" instead of
    // several bytes. Characters after the fourth are ignored.
    for (const char32_t scalar : decodeUTF8(code)) {
        bytes.push_back(scalar < 256 ? static_cast<uint8_t>(scalar) : uint8_t{'?'});
        if (bytes.size() == 4) break;
    }
    // Padding comes before the reversal, so the spaces end up in front: "ab" is stored as two
    // spaces and "ba", and "dely" as "yled".
    bytes.resize(4, ' ');
    std::ranges::reverse(bytes);
    return bytes;
}

}  // namespace trell::Logic::LogicExtras
