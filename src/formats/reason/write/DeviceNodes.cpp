/*
 * Turns copies of seed devices into finished ones by editing the raw bytes of their tagged leaves,
 * with no state kept between calls. vstDevice and midiOutDevice copy a seed, stamp it through
 * setDesc and then rewrite the part that names what it loads or plays; the smaller editors do the
 * same job on a device the caller has already copied. Numbers and length prefixes go through
 * u32Bytes, so they are big-endian, except inside the MIDI port's nested block. A name is spliced
 * together with its length prefix, so its leaf can grow or shrink and later fields have to be
 * located from the stored length. Some editors throw on an unusable seed, while others return
 * false or leave the device as it was.
 */
#include "formats/reason/write/DeviceNodes.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "devices/plugins/StateTransfer.h"
#include "devices/plugins/Twins.h"
#include "devices/plugins/VST3Preset.h"
#include "devices/stock/reason/Patches.h"
#include "fmt/format.h"
#include "formats/reason/format/Leaves.h"
#include "formats/reason/write/Seeds.h"

namespace trell::Reason {

namespace {

constexpr size_t longestName = 63;

// Callers read the fixed fields of DESC without checking again, so the length test here is what
// makes their unchecked reads valid.
NodePtr descOf(const Node& device) {
    NodePtr desc = device.child("DESC");
    if (!desc || std::ssize(desc->raw) < DescLayout::shortest) throw libraryDamaged();
    return desc;
}

}  // namespace

Bytes u32Bytes(int64_t value) {
    // Signed and unsigned values are both accepted, so -1 and 4294967295 give the same four bytes
    // FF FF FF FF.
    if (value < INT32_MIN || value > UINT32_MAX) {
        throw ConversionError(fmt::format("Reason writer: {} does not fit a 32-bit field of the song", value));
    }
    ByteWriter out(std::endian::big);
    out.put<uint32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFF));
    return out.take();
}

NodePtr need(const Node& node, std::string_view tag, std::string_view damaged) {
    NodePtr found = node.child(tag);
    if (!found) throw ConversionError(std::string(damaged));
    return found;
}

// Accepting a null node lets calls be nested, so a missing parent fails with the same message as a
// missing child.
NodePtr need(const NodePtr& node, std::string_view tag, std::string_view damaged) {
    if (!node) throw ConversionError(std::string(damaged));
    return need(*node, tag, damaged);
}

// Returns 0 when DESC is absent or too short, so the result does not tell that case from a stored
// id of 0.
int64_t descID(const Node& device) {
    const NodePtr desc = device.child("DESC");
    return desc ? u32At(desc->raw, DescLayout::id).value_or(0) : 0;
}

void setDesc(Node& device, int64_t id, const std::optional<std::string>& name) {
    Bytes& raw = descOf(device)->raw;
    storeBytes(raw, DescLayout::id, u32Bytes(id));
    if (!name) return;
    const int64_t old = *u32At(raw, DescLayout::name);
    // The cut counts bytes, not characters: 63 bytes pass unchanged, and from 64 on the prefix is
    // taken.
    const std::string cut = name->size() >= 64 ? prefixUTF8(*name, longestName) : *name;
    Bytes replacement = u32Bytes(std::ssize(cut));
    append(replacement, asBytes(cut));
    // The stored length may claim more than the leaf has, so the erased range stops at the leaf's
    // end. With an old name of 5 bytes, 9 bytes go (prefix and text) and whatever follows the name
    // is kept.
    const int64_t end = std::min<int64_t>(DescLayout::name + 4 + old, std::ssize(raw));
    raw.erase(raw.begin() + DescLayout::name, raw.begin() + end);
    raw.insert(raw.begin() + DescLayout::name, replacement.begin(), replacement.end());
}

Bytes kindOf(const Node& device) {
    const NodePtr desc = device.child("DESC");
    if (!desc) return {};
    const Bytes& raw = desc->raw;
    // The kind follows the name, after a run of zero bytes, as one length byte and its text. With
    // a 4-byte name the scan starts 8 bytes after the name field's offset. The returned bytes
    // leave out the length byte and are clipped if the leaf ends early.
    int64_t at = DescLayout::name + 4 + u32At(raw, DescLayout::name).value_or(0);
    while (at < std::ssize(raw) && raw[at] == 0) ++at;
    if (at >= std::ssize(raw)) return {};
    const int64_t length = raw[at];
    const int64_t end = std::min<int64_t>(at + 1 + length, std::ssize(raw));
    return Bytes(raw.begin() + at + 1, raw.begin() + end);
}

void initPatch(Node& device) {
    if (const NodePtr patch = device.child("PTCH")) {
        using namespace PatchDescLayout;
        if (const NodePtr desc = patch->child("DESC"); desc && std::ssize(desc->raw) >= shortest) {
            constexpr std::string_view initPatch = "Init Patch";
            const int64_t old = *u32At(desc->raw, name);
            Bytes replacement = u32Bytes(std::ssize(initPatch));
            append(replacement, asBytes(initPatch));
            const int64_t end = std::min<int64_t>(name + 4 + old, std::ssize(desc->raw));
            desc->raw.erase(desc->raw.begin() + name, desc->raw.begin() + end);
            desc->raw.insert(desc->raw.begin() + name, replacement.begin(), replacement.end());
        }
    }
    // The node itself stays and only its children go, so the device keeps its structure.
    if (const NodePtr state = device.child("BSTT"); state && state->kids) state->kids->clear();
}

Bytes setParm(ByteView parm, const ReasonFX::ParmTable& small, const ReasonFX::ParmTable& big) {
    using namespace ReasonFX::ParmLayout;
    // Ids and counts are read from the input while values go into the copy. No byte is added or
    // removed, so offsets found in one hold in the other.
    const ByteReader in(parm, std::endian::big);
    Bytes out = toBytes(parm);
    const int64_t pairs = in.tryAt<uint8_t>(smallCount).value_or(0);
    for (int64_t i = 0; i < pairs && in.has(smallPairs + 2 * i, 2); ++i) {
        if (const auto value = lookUp(small, in.at<uint8_t>(smallPairs + 2 * i))) {
            // A small value has one byte, so only the low 8 bits are kept: 300 would be stored as
            // 44.
            out[smallPairs + 2 * i + 1] = static_cast<uint8_t>(*value & 0xFF);
        }
    }
    // The second table starts right after the first, so its position depends on the pair count:
    // with 3 pairs its count byte is at smallPairs + 6 and its first record at smallPairs + 7.
    // Each record is an id byte followed by a 32-bit value.
    const int64_t countAt = smallPairs + 2 * pairs;
    const int64_t records = in.tryAt<uint8_t>(countAt).value_or(0);
    for (int64_t i = 0, at = countAt + 1; i < records && in.has(at, bigRecord); ++i, at += bigRecord) {
        if (const auto value = lookUp(big, in.at<uint8_t>(at))) storeBytes(out, at + 1, u32Bytes(*value));
    }
    return out;
}

bool parmHolds(ByteView parm, const ReasonFX::ParmTable& small, const ReasonFX::ParmTable& big) {
    const ReasonFX::ParmTables held = ReasonFX::parmTables(parm);
    const auto holds = [](const ReasonFX::ParmTable& have, const ReasonFX::ParmTable& wanted) {
        // Only ids are compared, not values, and an empty table is always held. Check this before
        // setParm, which passes over ids the leaf lacks without telling the caller.
        return std::ranges::all_of(wanted, [&](const auto& entry) { return have.contains(entry.first); });
    };
    return holds(held.small, small) && holds(held.big, big);
}

// Tries three places for the switch, chosen by the form of the PARM leaf. Once a form is
// recognised, failing to find the switch in it returns false and the patch is not tried. Callers
// rely on false to report a device that stays active.
bool setBypass(Node& device) {
    using namespace SwitchLayout;
    const NodePtr parm = device.child("PARM");
    if (parm && asText(parm->raw).starts_with(extensionParm)) {
        const std::optional<int64_t> at = findBytes(parm->raw, enabledKey);
        if (!at) return false;
        const int64_t type = *at + std::ssize(enabledKey);
        // The byte after the key gives the value's type, and its width follows from that. A width
        // of 0 or a value running past the leaf means the switch cannot be set.
        const int64_t size = type < std::ssize(parm->raw) ? valueWidth(parm->raw[type]) : 0;
        if (size == 0 || type + 1 + size > std::ssize(parm->raw)) return false;
        // The value is big-endian, so all its bytes are cleared and the last one takes the number:
        // for a width of 4, type + 1 to type + 4 become 0 and type + 4 then gets the bypass value.
        std::fill_n(parm->raw.begin() + type + 1, size, 0);
        parm->raw[type + size] = bypass;
        return true;
    }
    if (parm && std::ssize(parm->raw) >= shortestParm && parm->raw[0] == parmMark) {
        if (!inParm(parm->raw)) return false;
        parm->raw = setParm(parm->raw, {{parmNumber, bypass}}, {});
        return true;
    }
    if (const NodePtr patch = device.child("PTCH")) {
        if (const NodePtr body = patch->child("BODY")) {
            try {
                body->raw = ReasonFX::setXMLValues(body->raw, {{std::string(patchProperty), bypass}});
                return true;
            } catch (const ConversionError&) {
                // A patch without the property makes setXMLValues throw; here that only means
                // there is no switch, not a damaged library.
                return false;
            }
        }
    }
    return false;
}

// Changes the value of each entry whose key matches and adds none when no entry does.
void wwwiSet(Node& wwwi, std::string_view key, std::string_view value) {
    if (!wwwi.kids) return;
    for (const NodePtr& entry : *wwwi.kids) {
        const NodePtr id = entry->child("WWID");
        const NodePtr body = entry->child("BODY");
        if (!id || !body || id->raw.size() < 10) continue;
        const int64_t length = id->raw[9];
        const std::string_view text = asText(id->raw);
        // Byte 9 holds the key's length and the key starts at byte 10. It must match in full and
        // also end the leaf, so a longer key that merely begins with this one is not taken.
        if (std::ssize(text) < 10 + length || text.substr(10, length) != key || !text.ends_with(key)) continue;
        body->raw = u32Bytes(std::ssize(value));
        append(body->raw, asBytes(value));
    }
}

namespace {

bool isClassID(std::string_view id) {
    return id.size() == 32 &&
           std::ranges::all_of(id, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// The class that Reason can load for a plug-in; a state that cannot be carried adds its name to `lost`.
std::optional<VST3Description> reasonVST3(const Plugin& plugin, std::vector<std::string>& lost) {
    if (plugin.format == PluginFormat::vst3 && isClassID(plugin.pluginID)) {
        // Only a state that starts with the VST3 preset signature is handed on; the class is still
        // returned without one.
        const bool preset =
            plugin.state && plugin.state->size() >= 4 && asText(ByteView(*plugin.state).first(4)) == "VST3";
        return VST3Description{upperASCII(plugin.pluginID), plugin.name, preset ? plugin.state : std::nullopt};
    }
    if (plugin.format != PluginFormat::au || plugin.pluginID.empty()) return std::nullopt;
    std::optional<VST3Description> found;
    int64_t version = 0;
    // The first lookup also yields the Audio Unit version that the state conversion takes. The
    // fallback has none, so version stays 0 there.
    if (const auto twin = VST3Twins::find(plugin.pluginID, plugin.name, plugin.vendor)) {
        found = VST3Description{twin->cid, twin->name.empty() ? plugin.name : twin->name, std::nullopt};
        version = twin->auVersion;
    } else if (const auto known = VST3Twins::reasonTwin(plugin.pluginID, plugin.name, plugin.vendor)) {
        found = VST3Description{known->cid, known->name, std::nullopt};
    } else {
        return std::nullopt;
    }
    if (VST3Twins::stateTransfer) found->preset = VST3Twins::twinPreset(found->cid, plugin.state, version);
    // A plug-in that had no state loses nothing, so only a present state without a resulting
    // preset is noted. vst3Of detects this by the list having grown.
    if (!found->preset && plugin.state) lost.push_back(plugin.name);
    return found;
}

Bytes combiPatchBody(const Bytes& seed, const std::vector<int64_t>& devices) {
    const std::optional<uint32_t> listed = u32At(seed, 10);
    // The fixed parts take 39 bytes and each listed device 26: 18 in the first list and 8 in the
    // second. A seed listing 2 devices therefore has its tail at byte 91, and anything shorter is
    // rejected before the copy below.
    if (seed.size() <= 9 || !listed || std::ssize(seed) < 39 + 26 * int64_t{*listed}) {
        throw ConversionError("Reason Combinator seed is damaged", "ReasonWriter-459");
    }
    Bytes body(seed.begin(), seed.begin() + 10);
    append(body, u32Bytes(std::ssize(devices)));
    for (const int64_t id : devices) {
        append(body, Bytes{0x00, 0x7F, 0x00, 0x7F});
        append(body, u32Bytes(id));
        append(body, Bytes(10, 0));
    }
    for (const uint8_t number : {1, 2, 3, 4}) append(body, Bytes{0, 0, 0, number});
    append(body, Bytes{0xBC, 0x01, 0, 0, 0});
    // The same devices are listed a second time, in the same order and with their own count, so
    // both loops must run over the same vector.
    append(body, u32Bytes(std::ssize(devices)));
    for (const int64_t id : devices) {
        append(body, Bytes(4, 0));
        append(body, u32Bytes(id));
    }
    // The tail is found with the seed's device count, not the new one, because it is cut from the
    // seed's bytes.
    body.insert(body.end(), seed.begin() + 39 + 26 * int64_t{*listed}, seed.end());
    return body;
}

// A copy of a VST3 host seed that loads the class with its preset.
NodePtr vstDevice(const Node& seed, int64_t id, const std::string& name, const VST3Description& vst3) {
    NodePtr device = seed.copy();
    setDesc(*device, id, name);
    const Bytes oldKind = kindOf(seed);
    // Dots separate the parts of the kind, so those in the name become spaces: My.Synth is written
    // as My Synth.
    const std::string newKind = "vst3." + vst3.cid + "." + replaceAll(vst3.name, ".", " ");
    replaceLP(*device->kids, oldKind, asBytes(newKind));
    const NodePtr body = need(need(device, "PTCH", libraryDamagedMessage), "BODY", libraryDamagedMessage);
    body->raw = toBytes(VST3BodyLayout::mark);
    append(body->raw, vst3.preset ? *vst3.preset : VST3Twins::emptyVSTPreset(vst3.cid));
    return device;
}

NodePtr midiOutDevice(const Node& seed, int64_t id, const std::string& name, const ExternalInstrument& external) {
    NodePtr device = seed.copy();
    setDesc(*device, id, name);
    const NodePtr parm = device->child("PARM");
    std::optional<Nodes> stream = parm ? parseNodes(parm->raw) : std::nullopt;
    // From here on, a leaf that does not have the expected form returns the copy with its new id
    // and name but the seed's port and channel.
    if (!stream) return device;
    const auto port = std::ranges::find_if(*stream, [](const NodePtr& n) { return n->isLeaf() && n->tag == "Port"; });
    if (port == stream->end()) return device;
    Bytes& raw = (*port)->raw;
    const std::optional<uint32_t> nameLength = u32At(raw, MidiPortLayout::nameLength);
    // The port leaf holds a length-prefixed name, then a length-prefixed block. A 5-byte name puts
    // the block's length at name + 5 and the block itself at name + 9.
    const int64_t blockLengthAt = nameLength ? MidiPortLayout::name + int64_t{*nameLength} : 0;
    const std::optional<uint32_t> blockLength = nameLength ? u32At(raw, blockLengthAt) : std::nullopt;
    const int64_t blockAt = nameLength ? blockLengthAt + 4 : 0;
    // The first 32 bytes of the old block are reused below, so a shorter one cannot be rebuilt.
    if (!blockLength || *blockLength < 32 || blockAt + *blockLength > std::ssize(raw)) return device;
    const ByteView old(raw);
    // The block is little-endian inside a big-endian leaf. It keeps bytes 0 to 23 and 28 to 31,
    // puts the port's id between them, and ends with the name's length and text. The length
    // includes the 3-byte UTF-8 mark: a 5-byte name is stored as 8, giving a block of 44 bytes.
    ByteWriter block(std::endian::little);
    block.putBytes(old.subspan(blockAt, 24)).put<uint32_t>(static_cast<uint32_t>(external.logicUID));
    block.putBytes(old.subspan(blockAt + 28, 4)).put<uint32_t>(static_cast<uint32_t>(external.midiPort.size() + 3));
    block.putBytes(Bytes{0xEF, 0xBB, 0xBF}).putText(external.midiPort);
    Bytes leafBytes(raw.begin(), raw.begin() + MidiPortLayout::nameLength);
    append(leafBytes, u32Bytes(std::ssize(external.midiPort)));
    append(leafBytes, asBytes(external.midiPort));
    append(leafBytes, u32Bytes(block.size()));
    append(leafBytes, block.bytes());
    leafBytes.insert(leafBytes.end(), raw.begin() + blockAt + *blockLength, raw.end());
    // The view of the old bytes points into this leaf, so the leaf is replaced only after
    // everything has been copied out of it.
    raw = std::move(leafBytes);
    const auto properties = std::ranges::find(*stream, std::string("DPro"), &Node::tag);
    if (properties != stream->end() && (*properties)->kids) {
        if (const NodePtr values = (*properties)->child("PrpV")) {
            if (const auto at = findBytes(values->raw, midiChannelKey);
                at && *at + std::ssize(midiChannelKey) + 4 <= std::ssize(values->raw)) {
                // Channels are stored from 0, so 1 becomes 0 and 10 becomes 9; a channel of 0 also
                // gives 0.
                storeBytes(values->raw, *at + std::ssize(midiChannelKey),
                           u32Bytes(std::max(0, external.midiChannel - 1)));
            }
        }
    }
    // The edits were made on nodes parsed out of PARM and reach the device only when they are
    // written back as bytes.
    parm->raw = serialize(*stream);
    return device;
}

}  // namespace trell::Reason
