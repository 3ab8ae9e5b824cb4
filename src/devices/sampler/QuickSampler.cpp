/*
 * Reads a model sampler out of a Quick Sampler state and builds such a state from one. Reading
 * splits the state into parameter pairs and instrument chunks, finds the zone that the stored mode
 * plays, looks for its sample on disk and passes all of it to Exs::sampler. Writing puts a zone
 * and a group for each mode around one shared sample, then the parameters, and marks the group of
 * the mode in use. Both directions tie mode, group and zone together by the names in `modes`, so a
 * change to a name or its position affects reading and writing alike.
 */
#include "devices/sampler/QuickSampler.h"

#include <fmt/core.h>

#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "devices/sampler/TaggedPart.h"
#include "files/FileNames.h"
#include "files/Spotlight.h"
#include "platform/FileSystem.h"

namespace trell::QuickSampler {
namespace {

constexpr uint32_t stateVersion = 65538;
constexpr int64_t modeParam = 300;
// The values are stored in parameter 300 and also index `modes`, so the two must keep the same
// order.
enum Mode : int64_t { classic = 0, oneShot = 1, slicer = 2 };

std::string zoneName(std::string_view mode) { return fmt::format("{} Zone", mode); }

std::vector<Path> filesNamed(const Path& folder, const std::string& name) {
    std::vector<Path> found;
    // A search hit counts only if a regular file is there now. The sort makes the choice among
    // files of the same name independent of the order in which the search returns them, since
    // firstFile takes the first.
    for (const Path& file : Spotlight::filesNamed(name, folder)) {
        if (isRegularFile(file)) found.push_back(file);
    }
    std::ranges::stable_sort(found, pathLess);
    return found;
}

std::optional<Path> firstFile(const std::vector<Path>& candidates) {
    for (const Path& candidate : candidates) {
        if (isRegularFile(candidate)) return candidate;
    }
    return std::nullopt;
}

struct Active {
    int64_t zone;
    int64_t mode;
};

// The zone that the mode plays: the one of its name in the mode's group, else the first of its name.
std::optional<Active> activeZoneOf(const Exs::Instrument& instrument, const std::vector<Exs::Chunk>& chunks) {
    const auto found = instrument.params.find(modeParam);
    // A set without parameter 300 counts as classic. The stored number can be anything, hence the
    // range check before it indexes `modes`.
    const int64_t mode = found == instrument.params.end() ? 0 : found->second;
    const std::string_view modeName = mode >= 0 && mode < std::ssize(modes) ? modes[mode] : "";
    std::vector<std::string> groups;
    // Names are collected in chunk order because a zone refers to its group by position.
    for (const Exs::Chunk& chunk : chunks) {
        if (chunk.kind == Exs::groupChunk) groups.push_back(chunk.name);
    }
    const std::string wanted = zoneName(modeName);
    const auto& zones = instrument.zones;
    for (int64_t i = 0; i < std::ssize(zones); ++i) {
        const int64_t group = zones[i].group;
        if (group < std::ssize(groups) && groups[group] == modeName && zones[i].name == wanted) return Active{i, mode};
    }
    // Reached when no zone of the wanted name sits in a group named after the mode; the name alone
    // then decides.
    for (int64_t i = 0; i < std::ssize(zones); ++i) {
        if (zones[i].name == wanted) return Active{i, mode};
    }
    return std::nullopt;
}

uint8_t byteOf(int64_t value) { return static_cast<uint8_t>(value); }

}  // namespace

// Identifiers 299, 300, 308 and 309, which params() sets, are listed here, so merged() replaces
// them in place. The hold time 56 is not, so it lands at the end of the list when it is written.
const Exs::ParamList& defaultParams() {
    static const Exs::ParamList list{
        {7, 0},     {8, 0},    {3, 2},     {4, -1},    {5, 16},     {20, 0},   {73, 0},     {378, 0},   {243, 0},
        {30, 1000}, {29, 0},   {75, 100},  {46, 0},    {375, 1000}, {376, 0},  {377, 100},  {90, -60},  {89, 0},
        {389, 3},   {390, 3},  {60, 0},    {61, 89},   {62, 0},     {64, 0},   {63, 89},    {76, 0},    {77, 0},
        {78, 34},   {79, 0},   {80, 0},    {92, 0},    {82, 0},     {83, 0},   {84, 0},     {81, 127},  {85, 43},
        {97, 0},    {165, 1},  {167, 98},  {166, -1},  {172, 64},   {173, 8},  {174, -14},  {175, -1},  {176, 0},
        {177, 0},   {179, 6},  {180, -21}, {181, -1},  {182, 0},    {183, 0},  {186, -12},  {192, -12}, {198, -11},
        {204, -11}, {210, -3}, {216, -5},  {222, 1},   {228, -7},   {363, 2},  {500, 0},    {362, 2},   {501, 0},
        {353, 0},   {354, 0},  {355, 0},   {357, 34},  {358, 0},    {359, 0},  {502, 0},    {503, 2},   {505, 0},
        {506, 0},   {509, 0},  {511, 0},   {512, 0},   {515, 0},    {516, 2},  {518, 0},    {519, 0},   {522, 0},
        {524, 0},   {525, 0},  {528, 0},   {335, 0},   {334, 0},    {336, 0},  {337, 0},    {338, 1},   {339, 1},
        {341, 0},   {340, 0},  {342, 0},   {343, 0},   {344, 0},    {347, 0},  {349, 0},    {492, 0},   {491, 34},
        {493, 0},   {496, 0},  {535, 1},   {282, 48},  {387, -10},  {388, 1},  {254, 1000}, {299, 9},   {300, 0},
        {301, 0},   {302, 0},  {303, 0},   {304, 0},   {305, 1},    {306, 1},  {398, 0},    {307, 0},   {308, 55},
        {309, 0},   {310, 1},  {311, 0},   {312, 100}, {313, 15},   {314, 16}, {315, 36},   {316, 0},   {317, 0},
        {318, 0},   {360, 0},  {383, 0},   {386, 1},   {532, -1},   {533, -1}, {534, 0},
    };
    return list;
}

// No tagged part means that this is no Quick Sampler state. A part without chunks is still a
// result, and samplerOf tells the two cases apart.
std::optional<Parts> stateParts(ByteView state) {
    const auto part = Exs::findTaggedPart(state, tag);
    if (!part) return std::nullopt;
    return Parts{Exs::pairsOf(state, *part), Exs::chunksAfter(state, *part)};
}

// The order is the precedence, as samplerOf opens the first candidate that exists: the package's
// own sample folder, then files of that name found below Media/Samples, then the folder recorded
// in the state.
std::vector<Path> sampleCandidates(const Path& package, std::string_view folder, std::string_view file) {
    // The state names the file; only its last component is taken, so it stays in the folders it is joined to.
    const std::string name = lastComponent(file);
    // Without a name the candidates would be the folders themselves.
    if (name.empty()) return {};
    std::vector<Path> candidates{package / "Media" / "Samples" / sampleFolder / name};
    const Path samples = package / "Media" / "Samples";
    if (isFolder(samples)) {
        const std::vector<Path> below = filesNamed(samples, name);
        candidates.insert(candidates.end(), below.begin(), below.end());
    }
    if (!folder.empty()) {
        candidates.push_back(Path(folder) / name);
        const std::vector<std::string> parts = split(folder, '/');
        // A folder on a named volume is also tried from the root, where the start disk's contents
        // are found. The parts Volumes, Old, Music lead to /Music, with the volume's name dropped.
        if (parts.size() > 2 && parts[0] == "Volumes") {
            Path onStartDisk("/");
            for (size_t i = 2; i < parts.size(); ++i) onStartDisk /= parts[i];
            candidates.push_back(onStartDisk / name);
        }
    }
    return candidates;
}

Read samplerOf(const Path& package, ByteView state) {
    const auto parts = stateParts(state);
    if (!parts) return {nullptr, "not a Quick Sampler state"};
    // The message is empty here, unlike in the other failures, so a state that carries no
    // instrument can be told from one that could not be converted.
    if (!parts->chunks) return {nullptr, ""};
    Exs::Instrument instrument;
    std::optional<Active> active;
    try {
        // The chunks are scanned once and used twice: for the instrument, and for the group names,
        // which Exs::Instrument does not keep.
        const std::vector<Exs::Chunk> chunks = Exs::chunks(*parts->chunks);
        instrument = Exs::read(chunks);
        active = activeZoneOf(instrument, chunks);
    } catch (const ConversionError& error) {
        return {nullptr, fmt::format("state not readable ({})", error.what())};
    }
    if (!active) return {nullptr, "no zone for its mode"};
    if (active->mode == slicer) return {nullptr, "Slicer mode (several slices) not converted"};
    const int64_t sample = instrument.zones[active->zone].sample;
    // The index comes from the state, so both ends are checked before it is used.
    if (sample < 0 || sample >= std::ssize(instrument.samples)) return {nullptr, "no sample"};
    const Exs::SampleRef& ref = instrument.samples[sample];
    const auto file = firstFile(sampleCandidates(package, ref.folder, ref.file));
    if (!file) return {nullptr, fmt::format("sample '{}' not found", ref.file)};
    SamplerPtr sampler = Exs::sampler(instrument, *file, parts->pairs, active->zone);
    if (!sampler) return {nullptr, "state not readable"};
    if (!instrument.params.empty()) {
        const auto value = [&](int64_t id) {
            const auto found = instrument.params.find(id);
            return found == instrument.params.end() ? 0 : found->second;
        };
        // Parameter 14 counts semitones and 15 cents, added to the tuning that the sampler already
        // has: -2 and 25 change it by -1.75.
        sampler->tune += static_cast<double>(value(14)) + static_cast<double>(value(15)) / 100;
        // When present, 299 replaces the voice mode that Exs::sampler set. Only 1 means mono;
        // params() writes 9 for the other case.
        if (instrument.params.contains(299)) sampler->mono = value(299) == 1;
    }
    return {std::move(sampler), ""};
}

Bytes zone(const Sampler& sampler, int64_t frames, std::string_view mode, int64_t group, int64_t groupNumber) {
    const Exs::WavInfo wav{.frames = frames};
    // Starts from the general zone layout and overwrites the fields in which a Quick Sampler zone
    // differs, so this call has to come before the stores below.
    Bytes payload = Exs::zoneBytes(sampler, 0, wav, 0);
    const bool isSlicer = mode == modes[slicer];
    const bool loops = sampler.loop && mode == modes[classic];
    // The low bits tell the modes apart and 4 adds reverse: a reversed classic zone gets 0x44, a
    // reversed one-shot 0x45.
    const uint8_t base = mode == modes[classic] ? 0x40 : mode == modes[oneShot] ? 0x41 : 0x50;
    payload[0] = byteOf(base | (sampler.reverse ? 4 : 0));
    // Only the part of the level above +6 dB goes here; the rest is the master volume in the
    // parameters.
    payload[4] = byteOf(Exs::zoneBoost(sampler));
    payload[6] = isSlicer ? 1 : 0;
    payload[7] = isSlicer ? 1 : 127;
    payload[9] = 0;
    payload[10] = 127;
    // Only the classic zone keeps its loop. The zones of all modes are built from the same
    // sampler, so the others must have the loop's bytes cleared.
    if (!loops) {
        std::fill(payload.begin() + 20, payload.begin() + 28, 0);
        payload[33] = 0;
    }
    payload[84] = 0x80;
    payload[85] = 0x4F;
    payload[86] = 18;
    store(payload, Field<uint32_t>{88}, static_cast<uint32_t>(group));
    store(payload, Field<uint32_t>{92}, 0u);
    if (!isSlicer) payload[104] = 0x61, payload[105] = 0x01;
    store(payload, Field<uint32_t>{140}, static_cast<uint32_t>(groupNumber));
    return payload;
}

Bytes group(bool active, int64_t number) {
    Bytes payload(140);
    payload[2] = 16;
    // Apart from the number at the end, this is the only byte that differs between the groups: 1
    // for the mode in use, 17 for the rest.
    payload[3] = active ? 1 : 17;
    payload[6] = 127;
    payload[8] = 255;
    for (const auto& [offset, value] : {std::pair{32, 0x80}, {33, 0x01}, {34, 0x01}, {35, 0x80}, {38, 25}, {39, 25}}) {
        payload[offset] = byteOf(value);
    }
    std::fill(payload.begin() + 80, payload.begin() + 84, 0xFF);
    payload[89] = 127;
    payload[91] = 1;
    store(payload, Field<uint32_t>{132}, static_cast<uint32_t>(number));
    return payload;
}

Exs::ParamList params(const Sampler& sampler) {
    Exs::Params own = Exs::envelopeParams(sampler);
    own[modeParam] = sampler.gated ? classic : oneShot;
    own[308] = std::clamp(sampler.rootKey, 0, 127);
    // Just the cents beside the nearest semitone: a tuning of 1.75 writes -25.
    own[309] = Exs::tuneSplit(sampler.tune).fine;
    own[299] = sampler.mono ? 1 : 9;
    return Exs::merged(defaultParams(), std::move(own));
}

Bytes stateBytes(const Sampler& sampler, std::string_view sampleName, const Exs::WavInfo& wav) {
    ByteWriter chunks;
    ByteWriter head;
    head.put<uint32_t>(0).put<uint32_t>(3).put<uint32_t>(3).put<uint32_t>(1).put<uint32_t>(1);
    head.putZeros(20).put<uint32_t>(1).putZeros(44);
    chunks.putBytes(Exs::chunkBytes(Exs::instrumentChunk, 0, 64, "Quick Sampler", head.bytes()));
    for (int64_t i = 0; i < std::ssize(modes); ++i) {
        // Zone i names group i, so the groups below must be written in the same order. With three
        // modes the zones take the numbers 1 to 3 and the groups 4 to 6, so none repeats.
        chunks.putBytes(
            Exs::chunkBytes(Exs::zoneChunk, 0, 0, zoneName(modes[i]), zone(sampler, wav.frames, modes[i], i, i + 1)));
    }
    // Must agree with the mode that params() stores in 300, or the marked group would not be the
    // one that the mode selects.
    const int64_t activeMode = sampler.gated ? classic : oneShot;
    for (int64_t i = 0; i < std::ssize(modes); ++i) {
        chunks.putBytes(Exs::chunkBytes(Exs::groupChunk, 0, 536870912, modes[i], group(i == activeMode, 4 + i)));
    }
    // The folder is left empty, so the sample has to be found by its name inside the package.
    chunks.putBytes(Exs::chunkBytes(Exs::sampleChunk, 0, 537001984, sampleName, Exs::sampleBytes(wav, sampleName, "")));
    chunks.putBytes(Exs::chunkBytes(Exs::paramChunk, 0, 16384, "Default Param", Exs::paramBytes(params(sampler))));

    ByteWriter state;
    // The total size comes first, so the chunks have to be complete by now. Its 88 covers these
    // three words, the tag and the 64 zeros, which leaves 12 bytes for the tag; a tag of another
    // length needs another number.
    state.put<uint32_t>(static_cast<uint32_t>(88 + chunks.size())).put<uint32_t>(stateVersion).put<uint32_t>(0);
    state.putText(tag).putZeros(64).putBytes(chunks.bytes());
    return state.take();
}

}  // namespace trell::QuickSampler
