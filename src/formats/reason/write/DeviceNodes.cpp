#include "formats/reason/write/DeviceNodes.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "devices/stock/reason/Patches.h"
#include "fmt/format.h"
#include "formats/reason/format/Leaves.h"

namespace trell::Reason {

namespace {

constexpr size_t longestName = 63;

NodePtr descOf(const Node& device) {
    NodePtr desc = device.child("DESC");
    if (!desc || desc->raw.size() < 14) throw ConversionError("Reason device library is damaged", "ReasonWriter-439");
    return desc;
}

}  // namespace

Bytes u32Bytes(int64_t value) {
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

NodePtr need(const NodePtr& node, std::string_view tag, std::string_view damaged) {
    if (!node) throw ConversionError(std::string(damaged));
    return need(*node, tag, damaged);
}

int64_t descID(const Node& device) {
    const NodePtr desc = device.child("DESC");
    return desc ? u32At(desc->raw, 6).value_or(0) : 0;
}

void setDesc(Node& device, int64_t id, const std::optional<std::string>& name) {
    Bytes& raw = descOf(device)->raw;
    storeBytes(raw, 6, u32Bytes(id));
    if (!name) return;
    const int64_t old = *u32At(raw, 10);
    const std::string cut = name->size() >= 64 ? prefixUTF8(*name, longestName) : *name;
    Bytes replacement = u32Bytes(std::ssize(cut));
    append(replacement, asBytes(cut));
    const int64_t end = std::min<int64_t>(14 + old, std::ssize(raw));
    raw.erase(raw.begin() + 10, raw.begin() + end);
    raw.insert(raw.begin() + 10, replacement.begin(), replacement.end());
}

Bytes kindOf(const Node& device) {
    const NodePtr desc = device.child("DESC");
    if (!desc) return {};
    const Bytes& raw = desc->raw;
    int64_t at = 14 + u32At(raw, 10).value_or(0);
    while (at < std::ssize(raw) && raw[at] == 0) ++at;
    if (at >= std::ssize(raw)) return {};
    const int64_t length = raw[at];
    const int64_t end = std::min<int64_t>(at + 1 + length, std::ssize(raw));
    return Bytes(raw.begin() + at + 1, raw.begin() + end);
}

void initPatch(Node& device) {
    if (const NodePtr patch = device.child("PTCH")) {
        if (const NodePtr desc = patch->child("DESC"); desc && desc->raw.size() >= 10) {
            const int64_t old = *u32At(desc->raw, 6);
            Bytes replacement = u32Bytes(10);
            append(replacement, asBytes("Init Patch"));
            const int64_t end = std::min<int64_t>(10 + old, std::ssize(desc->raw));
            desc->raw.erase(desc->raw.begin() + 6, desc->raw.begin() + end);
            desc->raw.insert(desc->raw.begin() + 6, replacement.begin(), replacement.end());
        }
    }
    if (const NodePtr state = device.child("BSTT"); state && state->kids) state->kids->clear();
}

Bytes setParm(ByteView parm, const ReasonFX::ParmTable& small, const ReasonFX::ParmTable& big) {
    const ByteReader in(parm, std::endian::big);
    Bytes out = toBytes(parm);
    const int64_t pairs = in.tryAt<uint8_t>(5).value_or(0);
    for (int64_t i = 0; i < pairs && in.has(6 + 2 * i, 2); ++i) {
        if (const auto value = lookUp(small, in.at<uint8_t>(6 + 2 * i))) {
            out[6 + 2 * i + 1] = static_cast<uint8_t>(*value & 0xFF);
        }
    }
    const int64_t countAt = 6 + 2 * pairs;
    const int64_t records = in.tryAt<uint8_t>(countAt).value_or(0);
    for (int64_t i = 0, at = countAt + 1; i < records && in.has(at, 5); ++i, at += 5) {
        if (const auto value = lookUp(big, in.at<uint8_t>(at))) storeBytes(out, at + 1, u32Bytes(*value));
    }
    return out;
}

bool parmHolds(ByteView parm, const ReasonFX::ParmTable& small, const ReasonFX::ParmTable& big) {
    const ReasonFX::ParmTables held = ReasonFX::parmTables(parm);
    const auto holds = [](const ReasonFX::ParmTable& have, const ReasonFX::ParmTable& wanted) {
        return std::ranges::all_of(wanted, [&](const auto& entry) { return have.contains(entry.first); });
    };
    return holds(held.small, small) && holds(held.big, big);
}

bool setBypass(Node& device) {
    const NodePtr parm = device.child("PARM");
    if (parm && parm->raw.size() > 3 && asText(parm->raw).starts_with("VRTG")) {
        static const std::string enabled = std::string("\0\0\0\x07", 4) + "Enabled";
        const std::optional<int64_t> at = findBytes(parm->raw, enabled);
        if (!at) return false;
        const int64_t type = *at + std::ssize(enabled);
        const int64_t size = type < std::ssize(parm->raw) ? (parm->raw[type] == 1   ? 4
                                                             : parm->raw[type] == 4 ? 2
                                                             : parm->raw[type] == 3 ? 1
                                                                                    : 0)
                                                          : 0;
        if (size == 0 || type + 1 + size > std::ssize(parm->raw)) return false;
        std::fill_n(parm->raw.begin() + type + 1, size, 0);
        parm->raw[type + size] = 2;
        return true;
    }
    if (parm && parm->raw.size() >= 8 && parm->raw[0] == 0xBC) {
        if (parm->raw[5] == 0 || parm->raw[6] != 0) return false;
        parm->raw = setParm(parm->raw, {{0, 2}}, {});
        return true;
    }
    if (const NodePtr patch = device.child("PTCH")) {
        if (const NodePtr body = patch->child("BODY")) {
            try {
                body->raw = ReasonFX::setXMLValues(body->raw, {{"builtin_onoffbypass", 2}});
                return true;
            } catch (const ConversionError&) {
                return false;
            }
        }
    }
    return false;
}

void wwwiSet(Node& wwwi, std::string_view key, std::string_view value) {
    if (!wwwi.kids) return;
    for (const NodePtr& entry : *wwwi.kids) {
        const NodePtr id = entry->child("WWID");
        const NodePtr body = entry->child("BODY");
        if (!id || !body || id->raw.size() < 10) continue;
        const int64_t length = id->raw[9];
        if (std::ssize(id->raw) != 10 + length || asText(ByteView(id->raw).subspan(10)) != key) continue;
        body->raw = u32Bytes(std::ssize(value));
        append(body->raw, asBytes(value));
    }
}

}  // namespace trell::Reason
