/*
 * Reads EXS instruments into samplers and writes samplers as EXS instruments. chunks cuts the
 * bytes into chunks by their 84-byte headers, and read and readGroups decode the payloads.
 * zonePlan narrows the zones by their groups, and sampler turns zones into one Sampler that plays
 * the first itself and holds the others. exsBytes goes the other way and builds a chunk for each
 * part. Zones name their sample and group by position, so the order of the chunks carries meaning
 * in both directions. The layout offsets for zones, groups and samples count from the start of the
 * payload, after the header.
 */
#include "devices/sampler/Exs.h"

#include <fmt/core.h>

#include <cmath>
#include <set>

#include "audio/Chunks.h"
#include "audio/Wav.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "devices/sampler/SamplerPreset.h"

namespace trell::Exs {
namespace {

// The last two are the first two spelled backwards, as the same word looks in the other byte
// order.
constexpr std::array<std::string_view, 4> magics{"TBOS", "JBOS", "SOBT", "SOBJ"};

namespace Header {
constexpr int64_t size = 84;
constexpr Field<uint8_t> order{0};
constexpr Field<uint8_t> kind{3};
constexpr Field<uint32_t> payloadSize{4};
constexpr Field<uint32_t> index{8};
constexpr Field<uint32_t> word{12};
constexpr int64_t magic = 16;
constexpr int64_t name = 20;
constexpr int64_t nameWidth = 64;
constexpr uint8_t shortSize = 0x80;  // the size is 15 bits wide
}  // namespace Header

namespace ZoneLayout {
// Reaches to the end of the last field that zoneOf reads: the sample index at 92 takes four bytes,
// so 92 + 4 = 96.
constexpr int64_t leastSize = 96;
constexpr int64_t size = 148;
constexpr Field<uint8_t> flags{0};
constexpr Field<uint8_t> key{1};
constexpr Field<int8_t> fine{2};
constexpr Field<int8_t> pan{3};
constexpr Field<int8_t> volume{4};
constexpr Field<uint8_t> keyLow{6};
constexpr Field<uint8_t> keyHigh{7};
constexpr Field<uint8_t> velLow{9};
constexpr Field<uint8_t> velHigh{10};
constexpr Field<uint32_t> start{12};
constexpr Field<uint32_t> end{16};
constexpr Field<uint32_t> loopStart{20};
constexpr Field<uint32_t> loopEnd{24};
constexpr Field<uint8_t> loop{33};
constexpr Field<int8_t> coarse{80};
constexpr Field<uint32_t> group{88};
constexpr Field<uint32_t> sample{92};
constexpr Field<uint32_t> unused{112};
enum Flag : uint8_t { oneShot = 1, fixedPitch = 2, reversed = 4, velocityOn = 8 };
}  // namespace ZoneLayout

namespace GroupLayout {
constexpr int64_t size = 144;
constexpr Field<int8_t> volume{0};
constexpr Field<int8_t> pan{1};
constexpr Field<uint8_t> flags{3};
constexpr Field<uint8_t> exclusive{4};
constexpr Field<uint8_t> velLow{5};
constexpr Field<uint8_t> velHigh{6};
constexpr std::array<Field<uint32_t>, 4> envelopeOffsets{{{56}, {60}, {64}, {68}}};
constexpr Field<uint8_t> releaseTrigger{73};
constexpr Field<uint8_t> selectBy{84};
constexpr Field<uint8_t> keyLow{88};
constexpr Field<uint8_t> keyHigh{89};
constexpr uint8_t muted = 0x10;
}  // namespace GroupLayout

namespace SampleLayout {
// Reaches to the end of the folder, 80 + 256 = 336. The file name ends at 336 + 256 = 592 and may
// be absent.
constexpr int64_t leastSize = 336;
constexpr int64_t fileSize = 592;
constexpr int64_t size = 600;
constexpr Field<uint32_t> dataOffset{0};
constexpr Field<uint32_t> frames{4};
constexpr Field<uint32_t> rate{8};
constexpr Field<uint32_t> bits{12};
constexpr Field<uint32_t> channels{16};
constexpr Field<uint32_t> channelsAgain{20};
constexpr int64_t kind = 28;
constexpr Field<uint32_t> fileBytes{32};
constexpr int64_t folder = 80;
constexpr int64_t file = 336;
constexpr int64_t pathWidth = 256;
}  // namespace SampleLayout

namespace ParamLayout {
constexpr int64_t tableSlots = 100;
constexpr int64_t extensionSlots = 200;
}  // namespace ParamLayout

// The fields have a fixed width, and their bytes need not be valid UTF-8.
std::string textIn(const ByteReader& reader, int64_t offset, int64_t width) {
    return repairUTF8(reader.cStringAt(offset, width));
}

std::optional<Zone> zoneOf(const Chunk& chunk) {
    using namespace ZoneLayout;
    // This one check covers the unchecked reads below, so a field added past byte 96 needs a
    // higher limit or tryAt.
    if (std::ssize(chunk.payload) < leastSize) return std::nullopt;
    const ByteReader in(chunk.payload, chunk.bigEndian ? std::endian::big : std::endian::little);
    const uint8_t bits = in.at(flags);
    Zone zone;
    zone.oneShot = bits & oneShot;
    // The bit means a fixed pitch, so it is turned round here.
    zone.pitch = !(bits & fixedPitch);
    zone.reverse = bits & reversed;
    zone.velOn = bits & velocityOn;
    zone.key = in.at(key);
    zone.fine = in.at(fine);
    zone.pan = in.at(pan);
    zone.volume = in.at(volume);
    zone.keyLow = in.at(keyLow);
    zone.keyHigh = in.at(keyHigh);
    zone.velLow = in.at(velLow);
    zone.velHigh = in.at(velHigh);
    zone.start = in.at(start);
    zone.end = in.at(end);
    zone.loopStart = in.at(loopStart);
    zone.loopEnd = in.at(loopEnd);
    zone.loop = in.at(loop) & 1;
    zone.coarse = in.at(coarse);
    zone.group = in.at(group);
    zone.sample = in.at(sample);
    zone.name = chunk.name;
    return zone;
}

Group groupOf(const Chunk& chunk) {
    using namespace GroupLayout;
    const ByteReader in(chunk.payload, chunk.bigEndian ? std::endian::big : std::endian::little);
    // Group payloads may be short. A field beyond the end takes its fallback, and the fallbacks
    // limit nothing: full key and velocity ranges, no mute and no volume change.
    const auto field = [&](auto layout, auto fallback) { return in.tryAt(layout).value_or(fallback); };
    Group group;
    group.name = chunk.name;
    group.volume = field(volume, int8_t{0});
    group.pan = field(pan, int8_t{0});
    group.mute = field(flags, uint8_t{0}) & muted;
    group.exclusive = field(exclusive, uint8_t{0});
    group.velLow = field(velLow, uint8_t{0});
    group.velHigh = field(velHigh, uint8_t{127});
    // The last of the four offsets is the highest, so when it fits the others do too.
    if (in.has(envelopeOffsets.back())) {
        group.envOffsets = std::ranges::any_of(envelopeOffsets, [&](auto offset) { return in.at(offset) != 0; });
    }
    group.releaseTrigger = field(releaseTrigger, uint8_t{0}) != 0;
    group.selectBy = field(selectBy, uint8_t{0});
    group.keyLow = field(keyLow, uint8_t{0});
    group.keyHigh = field(keyHigh, uint8_t{127});
    return group;
}

std::optional<SampleRef> sampleOf(const Chunk& chunk) {
    using namespace SampleLayout;
    if (std::ssize(chunk.payload) < leastSize) return std::nullopt;
    const ByteReader in(chunk.payload, chunk.bigEndian ? std::endian::big : std::endian::little);
    // The chunk's name stands in for the file name, and remains when the payload ends before that
    // field or the field is empty.
    SampleRef sample{in.at(frames), textIn(in, folder, pathWidth), chunk.name};
    if (in.size() >= fileSize) {
        std::string name = textIn(in, file, pathWidth);
        if (!name.empty()) sample.file = std::move(name);
    }
    return sample;
}

// Reads a table, then optional pairs. The table is a count, that many one-byte identifiers, then
// as many 16-bit values. For a count of 100 the values start at 104, the number of pairs is at 304
// and the pairs start at 308.
void addParams(const Chunk& chunk, Params& params) {
    const ByteReader in(chunk.payload, chunk.bigEndian ? std::endian::big : std::endian::little);
    if (in.size() < 4) return;
    // The count is 32 bits wide and held in 64, so 3 * count cannot overflow.
    const int64_t count = in.at<uint32_t>(0);
    if (in.size() < 3 * count + 4) return;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t id = in.at<uint8_t>(4 + i);
        // Identifier 0 marks an empty slot. A later value for the same identifier replaces the
        // earlier one, across chunks as well.
        if (id != 0) params[id] = in.at<int16_t>(4 + count + 2 * i);
    }
    if (in.size() < 3 * count + 8) return;
    const int64_t pairs = in.at<uint32_t>(3 * count + 4);
    // The number of pairs is not relied on: reading ends at the last whole pair in the payload.
    for (int64_t j = 0, at = 3 * count + 8; j < pairs && in.has(at, 4); ++j, at += 4) {
        const int64_t id = in.at<uint16_t>(at);
        if (id != 0) params[id] = in.at<int16_t>(at + 2);
    }
}

// The ranges of a zone on its own.
PlanZone ownRanges(const Zone& zone, int64_t index) {
    // Bounds stored the wrong way round are swapped. The lowest velocity is 1, because in MIDI a
    // note-on with velocity 0 is a note-off. A zone without the velocity switch answers to 1 to
    // 127, whatever its fields hold.
    const int velLo = zone.velOn ? std::max(1, std::min(zone.velLow, zone.velHigh)) : 1;
    const int velHi = zone.velOn ? std::max(1, std::max(zone.velLow, zone.velHigh)) : 127;
    return {index, std::min(zone.keyLow, zone.keyHigh), std::max(zone.keyLow, zone.keyHigh), velLo, velHi, 0, 0};
}

// Names the first trait of a group that a plain zone cannot express; an empty text means there is
// none.
std::string groupProblem(const Group& group) {
    if (group.releaseTrigger) return "a release trigger";
    if (group.selectBy != 0) return fmt::format("select group by {}", group.selectBy);
    if (group.exclusive != 0) return "an exclusive group";
    if (group.envOffsets) return "envelope offsets";
    return "";
}

// A zone may name a group that the list does not have. Such a zone is treated as having none.
bool validGroup(int64_t index, const std::vector<Group>& groups) { return index >= 0 && index < std::ssize(groups); }

// The sampler of one zone of an instrument that has been read.
SamplerPtr zoneSampler(const Instrument& instrument, const Path& file, const Params& stateParams, int64_t index) {
    if (index < 0 || index >= std::ssize(instrument.zones) || instrument.samples.empty()) return nullptr;
    const Zone& zone = instrument.zones[index];
    const SampleRef& ref =
        zone.sample < std::ssize(instrument.samples) ? instrument.samples[zone.sample] : instrument.samples.back();
    // At least one frame, because the positions below are divided by it.
    const auto frames = static_cast<double>(std::max<int64_t>(ref.frames, 1));
    Params params = instrument.params;
    // The caller's values go in last, so they win over those stored in the instrument.
    for (const auto& [id, value] : stateParams) params[id] = value;

    auto sampler = std::make_shared<Sampler>(file);
    sampler->rootKey = zone.key;
    // Semitones plus cents: coarse -1 and fine 50 give -0.5.
    sampler->tune = zone.coarse + zone.fine / 100.0;
    sampler->start = static_cast<double>(zone.start) / frames;
    // An end of 0 means the whole sample, so it becomes 1.0.
    sampler->end = (zone.end == 0 ? frames : static_cast<double>(zone.end)) / frames;
    sampler->loop = zone.loop;
    sampler->loopStart = zone.loop ? static_cast<double>(zone.loopStart) / frames : 0;
    sampler->reverse = zone.reverse;
    sampler->gated = !zone.oneShot;
    sampler->pan = std::clamp(zone.pan / 100.0, -1.0, 1.0);
    readParams(*sampler, params, zone.oneShot, zone.volume);
    return sampler;
}

// Bytes that are no instrument become none, which the samplers below turn into null. Exceptions of
// other types still pass through.
std::optional<Instrument> tryRead(ByteView exs) {
    try {
        return read(exs);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

uint8_t byteOf(int64_t value) { return static_cast<uint8_t>(value); }

}  // namespace

std::vector<Chunk> chunks(ByteView exs) {
    std::vector<Chunk> list;
    const ByteReader data(exs);
    // Ends when less than a whole header is left, so a few stray bytes at the end are ignored.
    // Empty input gives an empty list.
    for (int64_t at = 0; data.has(at, Header::size);) {
        // The order has to be known before a field of several bytes can be read. It sits in a
        // single byte, which reads the same either way.
        const std::endian order = data.at(Header::order + at) == 0 ? std::endian::big : std::endian::little;
        const ByteReader header(data.bytesAt(at, Header::size), order);
        const uint8_t kindByte = header.at(Header::kind);
        int64_t size = header.at(Header::payloadSize);
        // In this form the upper bits are not part of the size: 0x8094 & 0x7FFF is 0x94, or 148
        // bytes.
        if (kindByte & Header::shortSize) size &= 0x7FFF;
        if (std::ranges::find(magics, header.textAt(Header::magic, 4)) == magics.end()) {
            throw ConversionError(fmt::format("not an EXS chunk at {}", at));
        }
        // The last payload may be cut short by the end of the file; it is kept as far as it goes.
        // The step below then lands past the end and stops the loop.
        list.push_back({kindByte & 0x0F, header.at(Header::index), textIn(header, Header::name, Header::nameWidth),
                        toBytes(data.bytesUpTo(at + Header::size, size)), order == std::endian::big});
        at += Header::size + size;
    }
    return list;
}

Instrument read(ByteView exs) { return read(chunks(exs)); }

// Works on chunks that are already cut, so one call of chunks can serve this and readGroups. Zones
// and samples too short to decode are skipped without an error, and parameters from several chunks
// are merged.
Instrument read(const std::vector<Chunk>& list) {
    Instrument instrument;
    for (const Chunk& chunk : list) {
        if (chunk.kind == zoneChunk) {
            if (auto zone = zoneOf(chunk)) instrument.zones.push_back(std::move(*zone));
        } else if (chunk.kind == sampleChunk) {
            if (auto sample = sampleOf(chunk)) instrument.samples.push_back(std::move(*sample));
        } else if (chunk.kind == paramChunk) {
            addParams(chunk, instrument.params);
        }
    }
    return instrument;
}

std::vector<Group> readGroups(ByteView exs) { return readGroups(chunks(exs)); }

std::vector<Group> readGroups(const std::vector<Chunk>& list) {
    std::vector<Group> groups;
    for (const Chunk& chunk : list) {
        if (chunk.kind == groupChunk) groups.push_back(groupOf(chunk));
    }
    return groups;
}

ZonePlan zonePlan(const std::vector<Zone>& zones, const std::vector<Group>& groups) {
    // The distinct group numbers of the zones that are not muted, including numbers that match no
    // group.
    std::set<int64_t> used;
    for (const Zone& zone : zones) {
        if (!(validGroup(zone.group, groups) && groups[zone.group].mute)) used.insert(zone.group);
    }
    ZonePlan plan;
    for (int64_t index = 0; index < std::ssize(zones); ++index) {
        const Zone& zone = zones[index];
        PlanZone entry = ownRanges(zone, index);
        if (validGroup(zone.group, groups)) {
            const Group& group = groups[zone.group];
            if (group.mute) continue;
            const std::string problem = groupProblem(group);
            // A group's trait stands in the way when it sets zones apart from those of another
            // group. With a single group in use it is passed over, and the zones are planned as
            // usual.
            if (!problem.empty() && used.size() >= 2) {
                return {{}, fmt::format("group '{}' has {}", group.name, problem)};
            }
            // What plays is the overlap of both ranges: a zone on keys 36 to 60 in a group on 48
            // to 127 keeps 48 to 60.
            entry.keyLo = std::max(entry.keyLo, std::min(group.keyLow, group.keyHigh));
            entry.keyHi = std::min(entry.keyHi, std::max(group.keyLow, group.keyHigh));
            entry.velLo = std::max(entry.velLo, std::max(1, std::min(group.velLow, group.velHigh)));
            entry.velHi = std::min(entry.velHi, std::max(group.velLow, group.velHigh));
            entry.volume = group.volume;
            entry.pan = group.pan / 100.0;
        }
        // Ranges that do not overlap leave the low end above the high end, and such a zone can
        // never sound. The entry holds the zone's index in the instrument, so gaps in the plan do
        // no harm.
        if (entry.keyHi >= entry.keyLo && entry.velHi >= entry.velLo) plan.zones.push_back(entry);
    }
    return plan;
}

SamplerPtr sampler(ByteView exs, const Path& sampleFile, const Params& stateParams, int64_t zoneIndex) {
    const auto instrument = tryRead(exs);
    // Null stands both for bytes that cannot be read and for an index outside the zones.
    return instrument ? zoneSampler(*instrument, sampleFile, stateParams, zoneIndex) : nullptr;
}

SamplerPtr sampler(const Instrument& instrument, const Path& sampleFile, const Params& stateParams, int64_t zoneIndex) {
    return zoneSampler(instrument, sampleFile, stateParams, zoneIndex);
}

SamplerPtr sampler(ByteView exs, const std::vector<Path>& files, const Params& stateParams,
                   const std::optional<std::vector<PlanZone>>& plan) {
    const auto instrument = tryRead(exs);
    if (!instrument) return nullptr;
    std::vector<PlanZone> entries;
    if (plan) {
        entries = *plan;
    } else {
        // Without a plan the zones play in their own ranges, and their groups have no say: even
        // those of muted groups are included.
        for (int64_t i = 0; i < std::ssize(instrument->zones); ++i)
            entries.push_back(ownRanges(instrument->zones[i], i));
    }
    // Files and entries are matched by position, so a different number of them cannot be paired.
    if (entries.empty() || files.size() != entries.size()) return nullptr;

    SamplerPtr result;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PlanZone& entry = entries[i];
        const SamplerPtr single = zoneSampler(*instrument, files[i], stateParams, entry.index);
        // One zone that cannot be built gives up the whole instrument, rather than returning it
        // with a gap.
        if (!single) return nullptr;
        const double volume = single->volume + entry.volume;
        const double pan = std::clamp(single->pan + entry.pan, -1.0, 1.0);
        if (!result) {
            // The first entry becomes the sampler itself and carries the settings from the
            // parameters; the later ones are added as its zones.
            result = single;
            result->volume = volume;
            result->pan = pan;
            result->keyLo = entry.keyLo;
            result->keyHi = entry.keyHi;
            result->velLo = entry.velLo;
            result->velHi = entry.velHi;
            continue;
        }
        SampleZonePtr zone = single->asZone();
        zone->volume = volume;
        zone->pan = pan;
        zone->keyLo = entry.keyLo;
        zone->keyHi = entry.keyHi;
        zone->velLo = entry.velLo;
        zone->velHi = entry.velHi;
        result->zones.push_back(std::move(zone));
    }
    return result;
}

WavInfo wavInfo(ByteView wav) {
    if (!isWAV(wav)) throw ConversionError("not a WAVE file");
    const std::optional<WavSamples> samples = wavSamples(wav);
    // Throws rather than returning none, so a caller that gets a result can rely on all its
    // fields.
    if (!samples) throw ConversionError("WAVE file without fmt or data chunk");
    return WavInfo{.channels = samples->format.channels,
                   .rate = samples->format.rate,
                   .bits = samples->format.bits,
                   .frames = samples->frames(),
                   .dataOffset = samples->offset,
                   .dataSize = samples->bytes,
                   .size = std::ssize(wav),
                   .isCut = samples->isCut()};
}

Bytes chunkBytes(int kind, int64_t index, uint32_t headerWord, std::string_view name, ByteView payload) {
    ByteWriter out;
    // The first byte, 1, makes chunks read the rest as little-endian. The kind goes in without the
    // shortSize bit, so all 32 bits of the size count.
    out.put<uint8_t>(1).put<uint8_t>(1).put<uint8_t>(0).put<uint8_t>(byteOf(kind));
    out.put<uint32_t>(static_cast<uint32_t>(payload.size()));
    out.put<uint32_t>(static_cast<uint32_t>(index));
    out.put<uint32_t>(headerWord);
    out.putText("TBOS");
    // The qualifier is needed because the parameter hides the function. The name has to come out
    // 64 bytes wide: 20 + 64 gives the 84 bytes of the header.
    out.putBytes(Exs::name(name, Header::nameWidth));
    out.putBytes(payload);
    return out.take();
}

Bytes zoneBytes(const Sampler& zone, int64_t sampleIndex, const WavInfo& wav, double zoneVolume) {
    using namespace ZoneLayout;
    int64_t first = framesOf(zone.start, wav.frames);
    int64_t last = framesOf(zone.end, wav.frames);
    // An empty or reversed range would play nothing, so the whole sample is used instead.
    if (first >= last) first = 0, last = wav.frames;
    int64_t loopFrom = framesOf(zone.loopStart, wav.frames);
    // A loop start outside the range moves to the zone's start; the loop runs to the zone's end.
    if (loopFrom < first || loopFrom >= last) loopFrom = first;
    const Tuning tuning = tuneSplit(zone.tune);
    // The full range is written as 0 to 127. ownRanges reads the 0 back as 1, so the range
    // survives a round trip.
    const bool full = zone.velLo <= 1 && zone.velHi >= 127;
    // std::clamp hands a NaN back unchanged, so it is caught first; it is stored as 100, fully to
    // one side.
    const double pan = std::isnan(zone.pan) ? 1 : std::clamp(zone.pan, -1.0, 1.0);

    // Fields that are not set stay zero. The group is one of them, which puts the zone in the
    // first group, the single one that exsBytes writes.
    Bytes payload(size);
    const auto set = [&](auto field, auto value) { store(payload, field, value); };
    set(flags, byteOf((zone.gated ? 0 : oneShot) | (zone.reverse ? reversed : 0) | velocityOn));
    set(key, byteOf(std::clamp(zone.rootKey, 0, 127)));
    set(fine, static_cast<int8_t>(std::clamp<int64_t>(tuning.fine, -128, 127)));
    set(ZoneLayout::pan, static_cast<int8_t>(wholeNumber(pan * 100)));
    set(volume, static_cast<int8_t>(std::clamp<int64_t>(wholeNumber(zoneVolume), -96, 96)));
    set(keyLow, byteOf(std::clamp(zone.keyLo, 0, 127)));
    set(keyHigh, byteOf(std::clamp(zone.keyHi, 0, 127)));
    set(velLow, byteOf(full ? 0 : std::clamp(zone.velLo, 0, 127)));
    set(velHigh, byteOf(full ? 127 : std::clamp(zone.velHi, 0, 127)));
    set(start, static_cast<uint32_t>(first));
    set(end, static_cast<uint32_t>(last));
    if (zone.loop) {
        set(loopStart, static_cast<uint32_t>(loopFrom));
        set(loopEnd, static_cast<uint32_t>(last));
        set(loop, uint8_t{1});
    }
    set(coarse, static_cast<int8_t>(std::clamp<int64_t>(tuning.coarse, -96, 96)));
    set(sample, static_cast<uint32_t>(sampleIndex));
    set(unused, 0xFFFFFFFFu);
    return payload;
}

Bytes sampleBytes(const WavInfo& wav, std::string_view fileName, std::string_view folder) {
    using namespace SampleLayout;
    Bytes payload(size);
    // The fields are 32 bits wide, so larger sizes and frame counts lose their upper bits.
    const auto set = [&](Field<uint32_t> field, int64_t value) { store(payload, field, static_cast<uint32_t>(value)); };
    set(dataOffset, wav.dataOffset);
    set(frames, wav.frames);
    set(rate, wav.rate);
    set(bits, wav.bits);
    set(channels, wav.channels);
    set(channelsAgain, wav.channels);
    // "WAVE" spelled backwards, as the code appears in little-endian order.
    storeBytes(payload, kind, asBytes("EVAW"));
    set(fileBytes, wav.size);
    // The qualifier picks the offset; the bare name is the parameter.
    storeBytes(payload, SampleLayout::folder, name(folder, pathWidth));
    storeBytes(payload, file, name(fileName, pathWidth));
    return payload;
}

// Writes the layout that addParams reads, at a fixed size: 4 + 100 + 200 bytes of table and 4 +
// 200 * 4 of extension, 1108 in all. Unused slots hold identifier 0, which the reader skips.
Bytes paramBytes(const ParamList& params) {
    using namespace ParamLayout;
    ParamList table, extension;
    for (const auto& entry : params) {
        // The table stores an identifier in one byte, so those from 256 up go to the extension.
        // Entries beyond the slots of either part are dropped, so the earlier ones in the list
        // have priority.
        if (entry.first <= 255 && std::ssize(table) < tableSlots) table.push_back(entry);
        if (entry.first >= 256 && std::ssize(extension) < extensionSlots) extension.push_back(entry);
    }
    ByteWriter out;
    out.put<uint32_t>(tableSlots);
    for (int64_t i = 0; i < tableSlots; ++i) out.put<uint8_t>(i < std::ssize(table) ? byteOf(table[i].first) : 0);
    // The values need a loop of their own, as they follow all 100 identifiers and are not
    // interleaved with them.
    for (int64_t i = 0; i < tableSlots; ++i) {
        out.put<uint16_t>(i < std::ssize(table) ? static_cast<uint16_t>(table[i].second) : 0);
    }
    out.put<uint32_t>(extensionSlots);
    for (int64_t i = 0; i < extensionSlots; ++i) {
        const bool filled = i < std::ssize(extension);
        out.put<uint16_t>(filled ? static_cast<uint16_t>(extension[i].first) : 0);
        out.put<uint16_t>(filled ? static_cast<uint16_t>(extension[i].second) : 0);
    }
    return out.take();
}

Bytes exsBytes(const Sampler& sampler, std::string_view instName, std::string_view sampleName, const WavInfo& wav,
               std::string_view sampleDir, const std::vector<ZoneFile>& zoneFiles) {
    const std::vector<SamplerPtr> copies = SamplerPreset::zoneCopies(sampler);
    std::vector<const Sampler*> zones{&sampler};
    // A sampler without copies is its own single zone; otherwise the copies replace it, so that it
    // is not written twice.
    if (!copies.empty()) zones.clear();
    for (const SamplerPtr& copy : copies) zones.push_back(copy.get());
    // Zones and files are matched by position, so the sampler's own file must come before those of
    // its further zones.
    std::vector<ZoneFile> files{{std::string(sampleName), wav}};
    files.insert(files.end(), zoneFiles.begin(), zoneFiles.end());
    const int boost = zoneBoost(sampler);

    ByteWriter out;
    ByteWriter head;
    head.put<uint32_t>(0).put<uint32_t>(static_cast<uint32_t>(files.size())).put<uint32_t>(1);
    head.put<uint32_t>(static_cast<uint32_t>(files.size())).put<uint32_t>(1).putZeros(60);
    out.putBytes(chunkBytes(instrumentChunk, 0, 64, instName, head.bytes()));
    // Stops at the shorter list: a zone without a file is left out.
    for (size_t i = 0; i < zones.size() && i < files.size(); ++i) {
        // The levels are relative to the sampler: with the sampler at -6, a zone at -9 and a boost
        // of 0, the zone gets -3. The boost raises them all alike, which keeps the balance.
        const double volume = i == 0 ? boost : zones[i]->volume - sampler.volume + boost;
        out.putBytes(chunkBytes(zoneChunk, static_cast<int64_t>(i), 0, files[i].name,
                                zoneBytes(*zones[i], static_cast<int64_t>(i), files[i].wav, volume)));
    }
    Bytes groupPayload(GroupLayout::size);
    // Bytes 6 and 89 are the upper ends of the group's velocity and key ranges. Left at zero they
    // would shut out nearly every zone, as zonePlan shows.
    for (const auto& [offset, value] : {std::pair{6, 127}, {87, 127}, {89, 127}, {90, 255}, {94, 128}, {95, 127}}) {
        groupPayload[offset] = byteOf(value);
    }
    out.putBytes(chunkBytes(groupChunk, 0, 0, instName, groupPayload));
    // Sample i must be written as the i-th, because the zone chunks above refer to it by that
    // number. A file without a zone is written too.
    for (size_t i = 0; i < files.size(); ++i) {
        out.putBytes(chunkBytes(sampleChunk, static_cast<int64_t>(i), 0, files[i].name,
                                sampleBytes(files[i].wav, files[i].name, sampleDir)));
    }
    out.putBytes(chunkBytes(paramChunk, 0, 0, "Default Param", paramBytes(params(sampler))));
    return out.take();
}

}  // namespace trell::Exs
