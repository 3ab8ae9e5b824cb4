/*
 * Turns the JSON text into a filled LogicInfra, decoding each base64 record on the way. The root
 * and its four sections must be objects, and single records must decode, or parsing ends in a
 * ConversionError. Lists and groups are looser: a value of the wrong overall form reads as empty,
 * while a bad element inside one still throws.
 */
#include "formats/logic/write/Infra.h"

#include "base/ConversionError.h"
#include "platform/Json.h"

namespace trell::Logic {
namespace {

Bytes record(const Json& value) {
    const auto text = value.text();
    // A value that is not text and text that does not decode end in the same error.
    const auto bytes = text ? fromBase64(*text) : std::nullopt;
    if (!bytes) throw ConversionError("infra.json: bad base64", "LogicWriterSynth-24");
    return *bytes;
}

std::vector<Bytes> list(const Json& value) {
    std::vector<Bytes> out;
    if (!value.isArray()) return out;
    for (const Json& element : value.elements()) out.push_back(record(element));
    return out;
}

std::vector<TaggedBlob> group(const Json& value) {
    std::vector<TaggedBlob> out;
    if (!value.isArray()) return out;
    // All entries are checked before any is decoded, so one entry that is not an array empties the
    // whole group instead of throwing.
    for (const Json& entry : value.elements()) {
        if (!entry.isArray()) return {};  // not an array of arrays: reads as empty
    }
    for (const Json& entry : value.elements()) {
        const auto& pair = entry.elements();
        // The size is tested first, so pair[0] is not read from an empty entry.
        if (pair.size() != 2 || !pair[0].text()) throw ConversionError("infra.json: bad group", "LogicWriterSynth-30");
        out.emplace_back(*pair[0].text(), record(pair[1]));
    }
    return out;
}

}  // namespace

LogicInfra LogicInfra::parse(std::string_view json) {
    const auto root = Json::parse(json);
    if (!root) throw ConversionError("infra.json: not JSON", "LogicWriterSynth-16");
    if (!root->isObject()) throw ConversionError("infra.json: bad root", "LogicWriterSynth-18");
    // Returns a reference into root, which therefore has to outlive the sections read below.
    auto section = [&](std::string_view key) -> const Json& {
        const Json& value = (*root)[key];
        if (!value.isObject()) throw ConversionError("infra.json: missing " + std::string(key), "LogicWriterSynth-20");
        return value;
    };
    const Json& inst = section(InfraKeys::instrument);
    const Json& audio = section(InfraKeys::audio);
    const Json& midi = section(InfraKeys::midiRegion);
    const Json& audioRegion = section(InfraKeys::audioRegion);

    LogicInfra infra;
    infra.inst.newIvne = record(inst["new_ivne"]);
    infra.inst.ucuaV1 = list(inst["ucua_v1"]);
    infra.inst.ucuaV2 = list(inst["ucua_v2"]);
    infra.inst.trio = group(inst["trio"]);
    infra.inst.strip241 = record(inst["strip241"]);
    infra.audio.newIvne = record(audio["new_ivne"]);
    infra.audio.ucua = list(audio["ucua"]);
    infra.audio.trio = group(audio["trio"]);
    infra.audio.strip241 = record(audio["strip241"]);
    infra.midiGroup = group(midi["group"]);
    infra.midiEvent = record(midi["event"]);
    const auto chan = midi["proto_chan"].number();
    if (!chan) throw ConversionError("infra.json: proto_chan", "LogicWriterSynth-40");
    // Going through a signed 64-bit value makes negative numbers wrap modulo 2^32, so -1 becomes
    // 4294967295.
    infra.midiProtoChan = static_cast<uint32_t>(static_cast<int64_t>(*chan));
    infra.audioGroup = group(audioRegion["group"]);
    infra.audioEvent = record(audioRegion["event"]);
    return infra;
}

}  // namespace trell::Logic
