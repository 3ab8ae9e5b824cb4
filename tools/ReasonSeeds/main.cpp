// Generates the stand-in seeds of the Reason writer: a template song, a device library and six device seeds, built
// on the song's own chunk layer. Each device's parameters hold every value that the effect translators set, so that
// writing sets values and never needs to add them. The template is framed as Reason 13 frames its songs; the leaves
// whose content is Reason's own settings (views, browsers, grooves) are empty beyond their versions. Real seeds saved
// by Reason can replace these files unchanged.
#include <fmt/format.h>

#include <iostream>
#include <set>

#include "Facts.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Fingerprint.h"
#include "base/Text.h"
#include "devices/stock/Schema.h"
#include "devices/stock/notes/Arpeggiator.h"
#include "devices/stock/notes/Pitch.h"
#include "devices/stock/reason/ReasonFX.h"
#include "formats/reason/format/Chunks.h"
#include "formats/reason/format/Seeds.h"
#include "formats/reason/format/Sequencer.h"
#include "formats/reason/write/DeviceNodes.h"
#include "formats/reason/write/Template.h"
#include "platform/Output.h"

namespace trell::Reason {
namespace {

using ReasonFX::ParmTable;

NodePtr group(std::string kind, std::string tag, Nodes kids) {
    return std::make_shared<Node>(std::move(kind), std::move(tag), std::move(kids));
}
NodePtr leaf(std::string tag, Bytes raw) { return Node::leaf(std::move(tag), std::move(raw)); }
ByteWriter be() { return ByteWriter(std::endian::big); }

// A leaf as Reason versions it: BC, the version's two bytes and two zero bytes, then zero bytes up to its size. The
// stand-in holds no settings of its own: Reason's songs keep the window, browser and view settings here.
Bytes versioned(uint8_t major, uint8_t minor, size_t size) {
    Bytes bytes{0xBC, major, minor, 0, 0};
    bytes.resize(std::max(size, bytes.size()), 0);
    return bytes;
}

// The application that saved the song: its name and its version.
Bytes application(uint8_t minor) {
    ByteWriter out = be();
    out.put<uint8_t>(0xBC).put<uint8_t>(1).put<uint8_t>(minor).putZeros(2).put<uint32_t>(6).putText("Reason");
    out.put<uint8_t>(0xBC).put<uint32_t>(0xFFFF'FFFF).put<uint32_t>(13).put<uint32_t>(0).put<uint32_t>(0);
    out.put<uint32_t>(1).put<uint32_t>(0).put<uint32_t>(0);
    return out.take();
}

// BC 02, four zeros, the id, the name, twelve zeros, the type and a tail that holds the colour.
Bytes desc(uint32_t id, std::string_view name, std::string_view type, uint32_t colour = 99) {
    ByteWriter out = be();
    out.put<uint8_t>(0xBC).put<uint8_t>(2).put<uint8_t>(5).putZeros(3).put<uint32_t>(id);
    out.put<uint32_t>(static_cast<uint32_t>(name.size())).putText(name);
    out.putZeros(12).put<uint8_t>(static_cast<uint8_t>(type.size())).putText(type);
    out.put<uint8_t>(0).put<uint8_t>(0).put<uint32_t>(colour).putZeros(3);
    return out.take();
}

// A device's own PARM starts switched on: its first pair is (0, 1).
Bytes classicParm(const ParmTable& small, const ParmTable& big = {}, bool switched = true) {
    ByteWriter out = be();
    ParmTable pairs = small;
    out.put<uint8_t>(0xBC).put<uint8_t>(1).putZeros(3).put<uint8_t>(
        static_cast<uint8_t>(pairs.size() + (switched ? 1 : 0)));
    if (switched) out.put<uint8_t>(0).put<uint8_t>(1);
    for (const auto& [id, value] : pairs)
        out.put<uint8_t>(static_cast<uint8_t>(id)).put<uint8_t>(static_cast<uint8_t>(value));
    out.put<uint8_t>(static_cast<uint8_t>(big.size()));
    for (const auto& [id, value] : big)
        out.put<uint8_t>(static_cast<uint8_t>(id)).put<int32_t>(static_cast<int32_t>(value));
    return out.take();
}

// The property form, switched on.
Bytes enabledParm() {
    ByteWriter out = be();
    out.putText("VRTG").putZeros(4).put<uint32_t>(7).putText("Enabled").put<uint8_t>(1).put<int32_t>(1);
    return out.take();
}

Bytes namedList(const std::vector<std::string>& names) {
    ByteWriter entries = be();
    for (const std::string& name : names) {
        entries.put<uint8_t>(0)
            .put<uint32_t>(static_cast<uint32_t>(name.size()))
            .putText(name)
            .put<uint8_t>(1)
            .put<int32_t>(0);
    }
    ByteWriter out = be();
    out.put<uint8_t>(0xBC).putZeros(4).putText("JKDPPrpV").put<uint32_t>(static_cast<uint32_t>(entries.size() + 9));
    out.putZeros(5).put<uint32_t>(static_cast<uint32_t>(names.size())).putBytes(entries.bytes());
    return out.take();
}

Bytes xmlPatch(const std::vector<std::string>& names) {
    std::string text = "<?xml version=\"1.0\"?><Patch>";
    for (const std::string& name : names) text += "<Value property=\"" + name + "\" type=\"number\">0.5</Value>";
    return toBytes(text + "</Patch>");
}

Bytes patchDesc(std::string_view name) {
    ByteWriter out = be();
    out.put<uint8_t>(0xBC).put<uint8_t>(1).put<uint8_t>(3).putZeros(3).put<uint32_t>(
        static_cast<uint32_t>(name.size()));
    out.putText(name);
    return out.take();
}

Bytes hexBytes(std::string_view text) {
    std::optional<Bytes> bytes = fromHex(text);
    if (!bytes) throw std::runtime_error("not hexadecimal: " + std::string(text));
    return std::move(*bytes);
}

// The two tables of a PARM of the classic form: one-byte and four-byte parameters.
std::pair<ParmTable, ParmTable> tablesOf(ByteView parm) {
    std::pair<ParmTable, ParmTable> tables;
    const ByteReader in(parm, std::endian::big);
    if (parm.size() < 7 || parm[0] != 0xBC) return tables;
    const int64_t small = parm[5];
    for (int64_t i = 0; i < small; ++i) tables.first[in.at<uint8_t>(6 + 2 * i)] = in.at<uint8_t>(7 + 2 * i);
    const int64_t at = 6 + 2 * small;
    for (int64_t i = 0; i < in.at<uint8_t>(at); ++i)
        tables.second[in.at<uint8_t>(at + 1 + 5 * i)] = in.at<int32_t>(at + 2 + 5 * i);
    return tables;
}

// A PARM as Reason's songs hold it for the kind, with the values the translators set over its own.
Bytes factsParm(const SeedFacts::Parm& facts, ByteView given) {
    Bytes out = hexBytes(facts.head);
    if (facts.tables) {
        auto [small, big] = tablesOf(given);
        for (const auto& [id, value] : facts.small) small.try_emplace(id, value);
        for (const auto& [id, value] : facts.big) big.try_emplace(id, value);
        ByteWriter tables = be();
        tables.put<uint8_t>(static_cast<uint8_t>(small.size()));
        for (const auto& [id, value] : small)
            tables.put<uint8_t>(static_cast<uint8_t>(id)).put<uint8_t>(static_cast<uint8_t>(value));
        tables.put<uint8_t>(static_cast<uint8_t>(big.size()));
        for (const auto& [id, value] : big)
            tables.put<uint8_t>(static_cast<uint8_t>(id)).put<int32_t>(static_cast<int32_t>(value));
        append(out, tables.bytes());
    }
    append(out, hexBytes(facts.rest));
    return out;
}

// A PARM that keeps its parameters by name, as Reason's songs hold it for the kind.
Bytes namedParm(const SeedFacts::Parm& facts) {
    ByteWriter entries = be();
    for (const auto& [name, type, value] : facts.named) {
        entries.put<uint8_t>(0).put<uint32_t>(static_cast<uint32_t>(name.size())).putText(name);
        entries.put<uint8_t>(static_cast<uint8_t>(type));
        switch (type) {
            case 1: entries.put<int32_t>(value); break;
            case 2: entries.putBytes(ReasonFX::ext80Int(value)); break;
            case 3: entries.put<uint8_t>(static_cast<uint8_t>(value)); break;
            case 4: entries.put<int16_t>(static_cast<int16_t>(value)); break;
            default: throw std::runtime_error("no such type of a named parameter: " + std::string(name));
        }
    }
    ByteWriter list = be();
    list.putBytes(hexBytes(facts.listHead)).put<uint32_t>(static_cast<uint32_t>(facts.named.size()));
    list.putBytes(entries.bytes());
    return serialize({leaf("VRTG", hexBytes(facts.head)), group("FORM", "JKDP", {leaf("PrpV", list.take())})});
}

// Every name the translators set must be one of the kind's own, or writing would fail on it.
void holdNames(std::string_view type, const std::vector<ByteView>& given, const std::vector<ByteView>& made) {
    std::set<std::string> names;
    for (const ByteView parm : made) {
        for (const ReasonFX::NamedEntry& entry : ReasonFX::echoEntries(parm)) names.insert(entry.name);
    }
    for (const ByteView parm : given) {
        for (const ReasonFX::NamedEntry& entry : ReasonFX::echoEntries(parm)) {
            if (!names.contains(entry.name))
                throw std::runtime_error(std::string(type) + " has no parameter " + entry.name);
        }
    }
}

const SeedFacts::Record* factsOf(std::string_view type) {
    for (const SeedFacts::Record& record : SeedFacts::records()) {
        if (record.kind == type) return &record;
    }
    return nullptr;
}

// A device as Reason holds it: its description, parameters, patch, a body of its own (empty unless given) and its
// state list. A kind whose records the real songs show holds them as they do.
NodePtr device(uint32_t id, std::string_view name, std::string_view type, Bytes parm, Bytes patchParm = {},
               Bytes patchBody = {}, Bytes deviceBody = {}) {
    Nodes own{leaf("DESC", desc(id, name, type))};
    if (const SeedFacts::Record* facts = factsOf(type)) {
        if (!facts->parm.named.empty()) {
            Bytes ofDevice = namedParm(facts->parm);
            Bytes ofPatch = namedParm(facts->patchParm);
            holdNames(type, {parm, patchParm}, {ofDevice, ofPatch});
            parm = std::move(ofDevice);
            patchParm = std::move(ofPatch);
        } else {
            parm = factsParm(facts->parm, parm);
            patchParm = factsParm(facts->patchParm, patchParm);
        }
        if (deviceBody.empty()) deviceBody = hexBytes(facts->body);
        own.push_back(leaf("PARM", std::move(parm)));
        if (facts->trim) own.push_back(leaf("TRIM", hexBytes(*facts->trim)));
    } else {
        own.push_back(leaf("PARM", std::move(parm)));
    }
    Nodes patch{leaf("DESC", patchDesc("Init Patch")), leaf("PARM", std::move(patchParm)),
                leaf("BODY", std::move(patchBody))};
    own.push_back(group("FORM", "PTCH", std::move(patch)));
    own.push_back(leaf("BODY", std::move(deviceBody)));
    own.push_back(group("FORM", "BSTT", {}));
    return group("FORM", "DEVI", std::move(own));
}

NodePtr registryEntry(std::string_view product) {
    ByteWriter key = be();
    key.put<uint8_t>(0xBC).put<uint8_t>(1).putZeros(6).put<uint8_t>(static_cast<uint8_t>(product.size()));
    key.putText(product);
    return group("FORM", "45In", {leaf("45Pr", key.take()), leaf("45So", versioned(1, 0, 9))});
}

// What the translators set on a device, over a few settings of each kind, at the values they give its defaults.
struct Settings {
    ParmTable patchSmall;
    ParmTable patchBig;
    ParmTable deviceSmall;
    std::vector<std::string> names;  // XML properties or named entries, in order
};

void gather(Settings& settings, const ReasonFX::DeviceChoice& choice) {
    const auto addName = [&](const std::string& name) {
        if (!contains(settings.names, name)) settings.names.push_back(name);
    };
    if (const auto* xml = std::get_if<ReasonFX::XMLValues>(&choice.values)) {
        for (const auto& [name, value] : *xml) addName(name);
    } else if (const auto* named = std::get_if<ReasonFX::NamedValues>(&choice.values)) {
        for (const auto& [name, value] : *named) addName(name);
    } else {
        const auto& parm = std::get<ReasonFX::ParmValues>(choice.values);
        settings.patchSmall.insert(parm.patchSmall.begin(), parm.patchSmall.end());
        settings.patchBig.insert(parm.patchBig.begin(), parm.patchBig.end());
        settings.deviceSmall.insert(parm.deviceSmall.begin(), parm.deviceSmall.end());
    }
}

std::map<int, Settings> translatorSettings() {
    std::map<int, Settings> byKey;
    const auto run = [&](const std::string& kind, const std::string& source, const Stock::Params& params) {
        Plugin plugin(kind);
        plugin.stock = StockFX::newStock(kind, source, params);
        if (const auto choice = ReasonFX::device(plugin)) gather(byKey[choice->key], *choice);
    };
    run("gain", "", {});
    run("delay", "", {});
    run("delay", "", {{"sync", 0}});
    run("delay", "reason.TheEcho", {{"low_cut", 200}, {"high_cut", 6000}});
    run("gate", "", {});
    run("compressor", "reason.ChannelDynamics", {});
    for (const char* kind : {"limiter", "compressor", "drive", "chorus", "phaser", "autofilter"}) run(kind, "", {});
    run("phaser", "", {{"flanger", 1}});
    run("reverb", "", {});
    run("reverb", "reason.RV7000Plate", {});
    run("tremolo", "", {{"smoothing", 0}, {"phase", 0}, {"beats", 0.5}, {"symmetry", 0.5}});
    gather(byKey[ReasonFX::DeviceKey::channelEQ],
           ReasonFX::ceq(Eq{{{.type = EqBandType::highPass, .freq = 40},
                             {.type = EqBandType::lowPass, .freq = 15000},
                             {.type = EqBandType::bell, .freq = 100, .gain = 3},
                             {.type = EqBandType::bell, .freq = 500, .gain = 3},
                             {.type = EqBandType::bell, .freq = 3000, .gain = 3},
                             {.type = EqBandType::bell, .freq = 10000, .gain = 3}},
                            0}));
    return byKey;
}

struct Effect {
    int key;
    const char* name;
    const char* type;
    enum Form { parm, xml, named } form;
};

constexpr Effect effects[] = {
    {ReasonFX::DeviceKey::rv7000, "RV7000", "RV7000 Reverb", Effect::parm},
    {ReasonFX::DeviceKey::mclassCompressor, "Compressor", "MClass Stereo Compressor", Effect::parm},
    {ReasonFX::DeviceKey::ddl, "DDL-1", "DDL Digital Delay Line", Effect::parm},
    {ReasonFX::DeviceKey::scream, "Scream 4", "Scream 4 Distortion", Effect::parm},
    {ReasonFX::DeviceKey::cf101, "CF-101", "CF-101 Chorus/Flanger", Effect::parm},
    {ReasonFX::DeviceKey::ph90, "PH-90", "PH-90 Phaser", Effect::parm},
    {ReasonFX::DeviceKey::ecf42, "ECF-42", "ECF-42 Envelope Controlled Filter", Effect::parm},
    {ReasonFX::DeviceKey::maximizer, "Maximizer", "MClass Maximizer", Effect::parm},
    {ReasonFX::DeviceKey::channelEQ, "Channel EQ", "se.propellerheads.ChannelEQ", Effect::xml},
    {ReasonFX::DeviceKey::channelDynamics, "Channel Dynamics", "se.propellerheads.ChannelDynamics", Effect::xml},
    {ReasonFX::DeviceKey::echo, "The Echo", "The Echo", Effect::named},
    {ReasonFX::DeviceKey::gainTool, "Gain Tool", "se.propellerheads.GainTool", Effect::xml},
    {ReasonFX::DeviceKey::alligator, "Alligator", "Alligator", Effect::named},
};

NodePtr effectDevice(const Effect& effect, uint32_t id, const Settings& settings) {
    switch (effect.form) {
        case Effect::parm:
            return device(id, effect.name, effect.type, classicParm(settings.deviceSmall),
                          classicParm(settings.patchSmall, settings.patchBig, false));
        case Effect::xml: {
            std::vector<std::string> names = settings.names;
            if (!contains(names, "builtin_onoffbypass")) names.emplace_back("builtin_onoffbypass");
            return device(id, effect.name, effect.type, classicParm({}), classicParm({}, {}, false), xmlPatch(names));
        }
        case Effect::named: break;
    }
    return device(id, effect.name, effect.type, enabledParm(), namedList(settings.names));
}

// A hardware port and the MIDI channel, as chunks.
Bytes midiOutParm() {
    const std::string_view port = "MIDI Out";
    ByteWriter block(std::endian::little);
    block.putZeros(24).put<uint32_t>(0).putZeros(4).put<uint32_t>(static_cast<uint32_t>(port.size() + 3));
    block.putBytes(Bytes{0xEF, 0xBB, 0xBF}).putText(port);
    ByteWriter out = be();
    out.put<uint8_t>(0xBC).putZeros(8).put<uint32_t>(static_cast<uint32_t>(port.size())).putText(port);
    out.put<uint32_t>(static_cast<uint32_t>(block.size())).putBytes(block.bytes());
    ByteWriter values = be();
    values.put<uint8_t>(0xBC).putZeros(4).put<uint32_t>(12).putText("Midi Channel").put<uint8_t>(1).put<int32_t>(0);
    return serialize({leaf("Port", out.take()), group("FORM", "DPro", {leaf("PrpV", values.take())})});
}

Bytes mixerParm(bool input = false) {
    ParmTable small{{1, 0}, {2, 0}};
    if (input) small[3] = 0;  // an audio track's input gain
    for (int k = 0; k < 8; ++k) {
        small[43 + 3 * k] = 0;
        small[44 + 3 * k] = 0;
        small[45 + 3 * k] = 0;
    }
    return classicParm(small, {{6, 734}, {7, 0}}, false);
}

Bytes cable(uint32_t a, uint32_t socketA, uint32_t b, uint32_t socketB) {
    ByteWriter out = be();
    out.putBytes(Bytes{0xBC, 0x02, 0x01, 0, 0, 0}).put<uint32_t>(a).put<uint32_t>(socketA).put<uint32_t>(b);
    out.put<uint32_t>(socketB).put<uint32_t>(1);
    return out.take();
}

// A track's head as real songs hold it: the device at 9, the colour code at 18, and FF FF FF FF at 20 on a track
// without a note lane.
Bytes trackHead(uint32_t device, bool noteLane) {
    ByteWriter head = be();
    head.putBytes(TrackHeadLayout::mark).putZeros(4).put<uint32_t>(device).putZeros(5).put<uint8_t>(7).putZeros(1);
    head.put<uint32_t>(noteLane ? 0 : 0xFFFF'FFFF).putZeros(3);
    return head.take();
}

Bytes laneName(uint8_t kind, std::string_view name) {
    ByteWriter out = be();
    out.putBytes(LaneNameLayout::mark)
        .put<uint8_t>(kind)
        .put<uint32_t>(static_cast<uint32_t>(name.size()))
        .putText(name);
    out.put<uint8_t>(0);
    return out.take();
}

// The transport's lane holds the tempo, the master's none; a note track has one note lane.
NodePtr sequencerTrack(uint32_t device, Nodes more) {
    Nodes lanes;
    if (device == 0) {
        lanes.push_back(group(
            "FORM", "LANF", {leaf("LASC", Bytes(2, 0)), leaf("LANC", laneName(0x5D, "")), group("CAT ", "LCCT", {})}));
    } else if (device != ReasonWriter::masterDevice) {
        ByteWriter settings = be();
        settings.putZeros(2).put<uint16_t>(0).putBytes(NoteLaneLayout::tail);  // no controllers
        lanes.push_back(group("FORM", "LANF",
                              {leaf("LASC", settings.take()), leaf("LANC", laneName(noteLaneKind, "Lane 1")),
                               group("CAT ", "LCCT", {})}));
    }
    more.insert(more.begin(), group("CAT ", "LNCT", std::move(lanes)));
    more.insert(more.begin(), leaf("TRDC", trackHead(device, device != 0 && device != ReasonWriter::masterDevice)));
    more.push_back(leaf("TRSC", Bytes(4, 0)));
    return group("FORM", "TRFM", std::move(more));
}

Bytes songInfo() {
    ByteWriter out = be();
    out.putBytes(versioned(1, 4, 5)).put<uint32_t>(8000).put<uint32_t>(120000).put<uint32_t>(245760);
    out.put<uint8_t>(4).put<uint8_t>(4);
    Bytes bytes = out.take();
    bytes.resize(38, 0);
    return bytes;
}

Bytes transport() {
    ByteWriter out = be();
    out.putBytes(versioned(1, 15, 5)).put<uint32_t>(2).put<uint16_t>(1).put<uint32_t>(245760).putZeros(8);
    out.put<uint32_t>(120000).put<uint8_t>(4).put<uint8_t>(4);
    Bytes bytes = out.take();
    bytes.resize(62, 0);
    return bytes;
}

// The length of the song's arrangement, and of each of its 32 blocks.
NodePtr arrangement() {
    Nodes entries;
    for (int i = 0; i < 33; ++i) {
        Bytes settings = versioned(1, 2, 25);
        if (i == 0) storeBytes(settings, 6, u32Bytes(245760));
        entries.push_back(group("FORM", "SAFM", {leaf("SADC", std::move(settings))}));
    }
    return group("CAT ", "SACT", std::move(entries));
}

Bytes counted(uint32_t count, const std::vector<uint32_t>& ids) {
    ByteWriter out = be();
    out.putBytes(versioned(1, 0, 5)).put<uint32_t>(count);
    for (const uint32_t id : ids) out.put<uint32_t>(id);
    return out.take();
}

Bytes rack(const std::vector<std::vector<uint32_t>>& columns) {
    ByteWriter out = be();
    out.putBytes(versioned(2, 0, 5)).put<uint32_t>(static_cast<uint32_t>(columns.size()));
    for (const auto& column : columns) {
        out.put<uint32_t>(static_cast<uint32_t>(column.size()));
        for (const uint32_t id : column) out.put<uint32_t>(id);
    }
    return out.take();
}

// The view of a note lane in the sequencer, as every lane of Reason 13's songs holds it.
Bytes laneView() {
    ByteWriter out = be();
    out.putBytes(versioned(1, 0, 5)).put<uint32_t>(0).put<uint32_t>(50).put<uint32_t>(0xFFFF'FFFF);
    out.put<uint8_t>(1).put<uint16_t>(0xFFFF);
    return out.take();
}

NodePtr infoEntry(std::string_view key, std::string_view value) {
    ByteWriter id = be();
    id.put<uint8_t>(0xBC).put<uint8_t>(1).putZeros(7).put<uint8_t>(static_cast<uint8_t>(key.size())).putText(key);
    ByteWriter body = be();
    body.put<uint32_t>(static_cast<uint32_t>(value.size())).putText(value);
    return group("FORM", "WWWI", {leaf("WWID", id.take()), leaf("BODY", body.take())});
}

// A BODY: the 128-byte head that names the song format and ends the name with 1A, then the chunks.
Bytes body(const Nodes& nodes) {
    Bytes bytes = toBytes(SeedLayout::bodyTag);
    bytes.push_back(0x1A);
    bytes.resize(SeedLayout::bodyHead, 0);
    append(bytes, serialize(nodes));
    return bytes;
}

// The song file's outer group, as Reason writes it: the song's information, the application, the embedded media
// (none) and the body.
Nodes outer(Bytes songBody, Nodes information = {}) {
    return {group("FORM", "X15S",
                  {group("CAT ", "WWWI", std::move(information)), group("CAT ", "ApVC", {leaf("AppV", application(0))}),
                   group("FORM", "REMB", {}), leaf("BODY", std::move(songBody))})};
}

// The audio track: a clip with its source record, and a recording with its tempo.
NodePtr audioTrackPrototype() {
    ByteWriter clipHead = be();
    clipHead.putBytes(ClipHeadLayout::mark).putZeros(ClipHeadLayout::size - 5);
    ByteWriter record = be();
    record.put<uint8_t>(0xBC).putZeros(4).put<int32_t>(0).put<uint32_t>(734).put<uint32_t>(0).putZeros(8).put<uint8_t>(
        0);
    ByteWriter index = be();
    index.put<uint8_t>(0xBC).putZeros(4).put<uint32_t>(0);
    const NodePtr source = group(
        "FORM", "SASF",
        {group("FORM", "SCRF", {group("FORM", "CRCF", {leaf("ACRC", record.take()), leaf("ARIT", index.take())})})});
    const NodePtr audioClip = group("FORM", "SNIF", {leaf("SNIC", clipHead.take()), source});
    Nodes audioLane{
        leaf("LASC", Bytes(11, 0)),
        group("CAT ", "LCCT", {group("FORM", "LCFM", {leaf("LCAI", {0}), group("CAT ", "SNCT", {audioClip})})})};
    ByteWriter info = be();
    info.put<uint8_t>(0xBC).putZeros(4).put<uint32_t>(0).put<uint32_t>(44100).put<uint32_t>(2).put<uint32_t>(2);
    info.putZeros(8).put<uint32_t>(0).putZeros(40);
    ByteWriter tempo = be();
    tempo.put<uint8_t>(0xBC).putZeros(4).put<uint32_t>(44100).put<uint8_t>(0).put<uint32_t>(120000).putZeros(12);
    const NodePtr recording =
        group("FORM", "TREF", {leaf("TRRI", info.take()), group("FORM", "TRRT", {leaf("TRTM", tempo.take())})});
    return group(
        "FORM", "TRFM",
        {leaf("TRDC", trackHead(9, true)), group("CAT ", "LNCT", {group("FORM", "LANF", std::move(audioLane))}),
         group("CAT ", "TRRF", {group("CAT ", "TRRL", {recording})}), leaf("TRSC", Bytes(4, 0))});
}

// The Hardware Interface, the master section, two effects on its sends, an instrument on a mix channel and an audio
// track.
Nodes templateDevices(const std::map<int, Settings>& settings) {
    constexpr auto master = static_cast<uint32_t>(ReasonWriter::masterDevice);
    const Effect& reverb = effects[0];
    const Effect& delay = effects[2];
    Nodes devices{
        device(0, "Hardware Interface 1", "Reason Hardware Interface Device", classicParm({}, {}, false)),
        device(master, "Master Section", "X15 Main Mixer Master Section", classicParm({}, {{8, 734}}, false)),
        effectDevice(reverb, 3, settings.at(reverb.key)),
        effectDevice(delay, 4, settings.at(delay.key)),
        device(5, "ID8", "RBI Device", classicParm({})),
        device(6, "Mix Channel", "X15 Main Mixer Mix Channel", mixerParm()),
        device(9, "Audio Track", "Main Mixer Disk Channel", mixerParm(true), {}, {}, Bytes(10, 0)),  // its input
    };
    setDesc(*devices[2], 3, "FX 1");
    setDesc(*devices[3], 4, "FX 2");
    return devices;
}

// The template's cables: the master's outputs into the Hardware Interface's first two inputs, each effect to and from
// the master's sends, and the instrument into its mixer channel's inputs, as Reason cables them.
Nodes templateCables() {
    constexpr auto master = static_cast<uint32_t>(ReasonWriter::masterDevice);
    Nodes cables{leaf("CNCT", cable(0, 0, master, 20)), leaf("CNCT", cable(0, 1, master, 21))};
    for (const auto& [fx, send] : std::vector<std::pair<uint32_t, uint32_t>>{{3, 0}, {4, 2}}) {
        cables.push_back(leaf("CNCT", cable(fx, 0, master, send)));
        cables.push_back(leaf("CNCT", cable(fx, 1, master, send + 1)));
        cables.push_back(leaf("CNCT", cable(master, send, fx, 0)));
        cables.push_back(leaf("CNCT", cable(master, send + 1, fx, 1)));
    }
    cables.push_back(leaf("CNCT", cable(6, 4, 5, 0)));
    cables.push_back(leaf("CNCT", cable(6, 5, 5, 1)));
    return cables;
}

// The sequencer as Reason 13 holds it: the transport's settings, the arrangement, the groove settings, the tracks
// that record inputs, the grooves, and the tracks themselves.
NodePtr templateSequencer() {
    constexpr auto master = static_cast<uint32_t>(ReasonWriter::masterDevice);
    Nodes tracks{sequencerTrack(0, {}), sequencerTrack(master, {}), sequencerTrack(5, {}), audioTrackPrototype()};
    return group("CAT ", "SQCT",
                 {leaf("TRDC", transport()), arrangement(), leaf("SQUG", Bytes(4, 0)),
                  leaf("STRE", versioned(1, 1, 17)), leaf("STRM", versioned(1, 1, 13)),
                  leaf("SQGM", versioned(2, 0, 16533)), group("CAT ", "TSCT", std::move(tracks))});
}

// The views of the song: window, rack, sequencer and the like, with one entry of the track list for each track.
NodePtr templateViews() {
    Nodes stil;
    for (int i = 0; i < 5; ++i) {
        ByteWriter height = be();
        height.putBytes(versioned(1, 0, 5)).put<uint32_t>(30);
        Nodes lanes;
        if (i == 2) lanes.push_back(leaf("NLES", laneView()));  // a note track's, one a note lane
        stil.push_back(group("FORM", "STIN", {leaf("TRES", height.take()), group("FORM", "NLEL", std::move(lanes))}));
    }
    return group(
        "FORM", "DINH",
        {leaf("AIOV", versioned(1, 3, 113)), leaf("DTTV", versioned(1, 0, 29)), leaf("RACV", versioned(1, 3, 61)),
         leaf("RFES", versioned(1, 0, 17)), leaf("XXTI", versioned(1, 1, 17)), leaf("TTES", versioned(1, 0, 41)),
         leaf("SEES", versioned(1, 2, 130)), group("FORM", "STIL", std::move(stil)), leaf("EXTI", versioned(1, 1, 25)),
         leaf("WIZV", versioned(1, 0, 17))});
}

// The song's information in Reason's order; the writer sets the song's length, time signature and tempo.
Nodes templateInformation() {
    Nodes info;
    for (const char* key : {"WINDOWTITLE", "MORETEXT", "WEBPAGE", "EMAIL", "SONGLENGTHPPQ", "SONGSIGNATURE",
                            "SONGTIMESIGNATURES", "SONGTEMPO", "SONGLENGTHMS", "REFILLS"}) {
        info.push_back(infoEntry(key, ""));
    }
    info.push_back(infoEntry("PROGRAMVERSION", "13.0.0"));
    return info;
}

Nodes templateSong(const std::map<int, Settings>& settings) {
    constexpr auto master = static_cast<uint32_t>(ReasonWriter::masterDevice);
    Bytes head(256, 0);
    storeBytes(head, 0, Bytes{0x95, 0xAF, 0x00, 0x77});
    ByteWriter planEntry = be();
    planEntry.putBytes(versioned(1, 0, 5)).put<uint32_t>(6).put<uint32_t>(master);  // the channel, and where it goes
    const NodePtr song =
        group("CAT ", "RS10",
              {leaf("APPV", application(1)), leaf("HEAD", std::move(head)), leaf("GLOB", versioned(1, 0, 9)),
               leaf("USRI", versioned(1, 2, 29)), leaf("SNGI", songInfo()), leaf("SARF", versioned(1, 0, 9)),
               group("CAT ", "45IL", {}), group("CAT ", "DEVL", templateDevices(settings)),
               leaf("RACK", rack({{0, master, 3, 4}, {5, 6}, {9}})), leaf("PEAK", versioned(1, 1, 18)),
               group("CAT ", "RCTL", {}), group("FORM", "PLCL", {leaf("PLNC", planEntry.take())}),
               leaf("PLAN", counted(2, {6, 9})), group("CAT ", "CCTL", templateCables()), leaf("MRBC", counted(0, {})),
               group("CAT ", "SLKL", {}), group("LIST", "SOVL", {}), templateSequencer()});
    return outer(body({song, templateViews()}), templateInformation());
}

Nodes deviceLibrary(const std::map<int, Settings>& settings) {
    Nodes devices;
    Nodes registry;
    for (const Effect& effect : effects) {
        if (effect.key == ReasonFX::DeviceKey::alligator) continue;
        devices.push_back(effectDevice(effect, static_cast<uint32_t>(effect.key), settings.at(effect.key)));
        if (std::string_view(effect.type).starts_with("se.")) registry.push_back(registryEntry(effect.type));
    }
    devices.push_back(device(23, "MIDI Out", "se.propellerheads.externalmidiinstrument", midiOutParm()));
    devices.push_back(device(24, "VST3 Instrument", "vst3.00000000000000000000000000000000.Instrument", enabledParm(),
                             {}, {0xBC, 0x01, 0, 0, 0}));
    devices.push_back(device(26, "VST3 Effect", "vst3.00000000000000000000000000000000.Effect", enabledParm(), {},
                             {0xBC, 0x01, 0, 0, 0}));
    const NodePtr song =
        group("CAT ", "RS10", {group("CAT ", "DEVL", std::move(devices)), group("CAT ", "45IL", std::move(registry))});
    return outer(body({song}));
}

void write(const Path& folder, std::string_view name, const Nodes& nodes) {
    writeNewFile(folder / std::string(name), serialize(nodes));
}

}  // namespace
}  // namespace trell::Reason

int main(int argc, char** argv) {
    using namespace trell;
    using namespace trell::Reason;
    if (argc != 2) {
        std::cerr << "usage: generateReasonSeeds FOLDER\n";
        return 2;
    }
    try {
        const Path folder = argv[1];
        const auto settings = translatorSettings();
        write(folder, SeedLayout::templateFile, templateSong(settings));
        writeNewFile(folder / std::string(SeedLayout::markFile),
                     toBytes(fmt::format("{:016x}\n", fingerprint(serialize(templateSong(settings))))));
        write(folder, SeedLayout::devicesFile, deviceLibrary(settings));
        const Effect& gator = effects[std::size(effects) - 1];
        write(
            folder, SeedLayout::gateFile,
            {effectDevice(gator, static_cast<uint32_t>(gator.key), settings.at(gator.key)), registryEntry(gator.type)});
        write(folder, SeedLayout::combiFile,
              {device(0, "Combinator Of Devices", "Combinator Of Devices", classicParm({}, {}, false), {},
                      versioned(5, 0, 39)),
               device(0, "Spider Audio", "Spider Audio", classicParm({}, {}, false), {}, {}),
               device(0, "LM6 Line Mixer", "LM6 Line Mixer", classicParm({}), {}, {})});
        write(folder, SeedLayout::nnxtFile,
              {device(0, "NN-XT", "NNXT Digital Sampler", classicParm({}, {}, false), {}, versioned(1, 0, 5))});
        write(folder, SeedLayout::octoFile, {device(0, "Dr. Octo Rex", "Dr.REX Loop Player", classicParm({}))});
        std::vector<std::string> arp;
        for (const auto& [name, value] : StockFX::reasonArpProps(StockFX::newStock("arpeggiator", "", {}), {}, 120)) {
            arp.push_back(name);
        }
        write(folder, SeedLayout::arpFile,
              {device(0, "Dual Arpeggio", std::string(StockFX::reasonArpProduct), classicParm({}), {}, xmlPatch(arp)),
               registryEntry(StockFX::reasonArpProduct)});
        std::vector<std::string> noteTool;
        for (const char* kind : {"pitch", "chord"}) {
            for (const auto& [name, value] : StockFX::reasonNoteToolProps(StockFX::newStock(kind, "", {}), {})) {
                if (!contains(noteTool, name)) noteTool.push_back(name);
            }
        }
        write(folder, SeedLayout::noteToolFile,
              {device(0, "Note Tool", SeedLayout::noteToolProduct, classicParm({}), {}, xmlPatch(noteTool)),
               registryEntry(SeedLayout::noteToolProduct)});
    } catch (const std::exception& error) {
        std::cerr << "generateReasonSeeds: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
