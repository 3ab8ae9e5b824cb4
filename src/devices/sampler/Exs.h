// Logic's EXS instruments: a run of chunks that describe zones, groups, samples and parameters. Reading them into
// records, choosing what one model sampler can carry, writing a sampler back, and the Sampler plug-in's state.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "model/Sampler.h"

namespace trell::Exs {

// Numbered settings of the Sampler and Quick Sampler: identifier to value.
using Params = std::map<int64_t, int64_t>;
// The same in the order in which they are stored.
using ParamList = std::vector<std::pair<int64_t, int64_t>>;

enum ChunkKind { instrumentChunk = 0, zoneChunk = 1, groupChunk = 2, sampleChunk = 3, paramChunk = 4 };

struct Chunk {
    int kind;
    int64_t index;
    std::string name;
    Bytes payload;
    bool bigEndian;
};

struct Zone {
    bool oneShot = false;
    bool reverse = false;
    int key = 60;
    int fine = 0;       // cents
    int pan = 0;        // -100 to 100
    int volume = 0;     // dB
    int coarse = 0;     // semitones
    int64_t start = 0;  // frames, as are end and the loop's
    int64_t end = 0;    // 0 is the whole sample
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    bool loop = false;
    int64_t sample = 0;
    std::string name;
    int64_t group = 0;
    int keyLow = 0;
    int keyHigh = 127;
    bool velOn = false;  // the velocity range applies
    int velLow = 0;
    int velHigh = 127;
    bool pitch = true;
};

struct Group {
    std::string name;
    int volume = 0;  // dB
    int pan = 0;
    bool mute = false;
    int exclusive = 0;
    int velLow = 0;
    int velHigh = 127;
    bool envOffsets = false;
    bool releaseTrigger = false;
    int selectBy = 0;
    int keyLow = 0;
    int keyHigh = 127;
};

struct SampleRef {
    int64_t frames = 0;
    std::string folder;
    std::string file;
};

struct Instrument {
    std::vector<Zone> zones;
    std::vector<SampleRef> samples;
    Params params;
};

// A zone that one model sampler can carry, with the ranges and levels its group gives it.
struct PlanZone {
    int64_t index;  // into the zones
    int keyLo, keyHi, velLo, velHi;
    int volume;  // dB, the group's
    double pan;  // -1 to 1, the group's
};

struct ZonePlan {
    std::vector<PlanZone> zones;
    std::string note;  // why the instrument cannot be carried; then there are no zones
};

// The facts of a PCM WAVE file that an instrument states about its samples.
struct WavInfo {
    int64_t channels = 0;
    int64_t rate = 0;
    int64_t bits = 0;
    int64_t frames = 0;
    int64_t dataOffset = 0;
    int64_t dataSize = 0;
    int64_t size = 0;
    bool isCut = false;  // the file ends before the frames its data chunk declares
};

// Reading. These throw a ConversionError for a chunk without one of the chunk signatures.
std::vector<Chunk> chunks(ByteView exs);
Instrument read(ByteView exs);
std::vector<Group> readGroups(ByteView exs);
// The same from chunks scanned before.
Instrument read(const std::vector<Chunk>& chunks);
std::vector<Group> readGroups(const std::vector<Chunk>& chunks);

ZonePlan zonePlan(const std::vector<Zone>& zones, const std::vector<Group>& groups);

// The model sampler of one zone, playing the file; the state's parameters override the instrument's. Null when the
// bytes do not read or the zone or its sample is not there.
SamplerPtr sampler(ByteView exs, const Path& sampleFile, const Params& stateParams, int64_t zoneIndex);
SamplerPtr sampler(const Instrument& instrument, const Path& sampleFile, const Params& stateParams, int64_t zoneIndex);
// One sampler with a zone for each planned zone, file i playing plan entry i. Every zone without a plan.
SamplerPtr sampler(ByteView exs, const std::vector<Path>& files, const Params& stateParams,
                   const std::optional<std::vector<PlanZone>>& plan);

// Throws for a file that is not a WAVE file with a format before its data.
WavInfo wavInfo(ByteView wav);

// Writing.
struct ZoneFile {
    std::string name;
    WavInfo wav;
};
// `sampleDir` is the folder written into every sample reference; the files are those of the sampler and its zones.
Bytes exsBytes(const Sampler& sampler, std::string_view instName, std::string_view sampleName, const WavInfo& wav,
               std::string_view sampleDir, const std::vector<ZoneFile>& zoneFiles);
Bytes zoneBytes(const Sampler& zone, int64_t sampleIndex, const WavInfo& wav, double zoneVolume);
Bytes sampleBytes(const WavInfo& wav, std::string_view fileName, std::string_view folder);
// The "Default Param" payload of a parameter list.
Bytes paramBytes(const ParamList& params);
// A whole little-endian chunk around its payload. `headerWord` goes at offset 12.
Bytes chunkBytes(int kind, int64_t index, uint32_t headerWord, std::string_view name, ByteView payload);

// The Sampler plug-in's state.
struct StatePairs {
    std::string exsFile;
    Params params;
};
std::optional<StatePairs> statePairs(ByteView state);
// The instrument's chunks when the state carries them.
std::optional<Bytes> stateEmbedded(ByteView state);
// Throws when the parameters do not fit.
Bytes pluginState(const Sampler& sampler, std::string_view exsFileName);

// Parameters.
const ParamList& defaultParams();
int envValue(double seconds);
Params envelopeParams(const Sampler& sampler);
// The defaults with the sampler's envelope merged in.
ParamList params(const Sampler& sampler);
// `defaults` in order with `own` values in their place, then the identifiers that only `own` has, ascending.
ParamList merged(const ParamList& defaults, Params own);
// The master volume holds whole decibels from -96 to +6; the zones add what lies above, up to 96 dB more.
inline constexpr int leastVolume = -96;
inline constexpr int mostVolume = 6;
inline constexpr int mostZoneBoost = 96;
int writtenVolume(const Sampler& sampler);
int zoneBoost(const Sampler& sampler);
// Sets the envelope, voice mode and volume of a zone's sampler from a parameter set.
void readParams(Sampler& sampler, const Params& params, bool oneShot, double zoneVolume);

// Numbers and fields.
// The nearest integer, ties to even; not-a-number and infinities give 0, and the rest saturates.
int64_t wholeNumber(double value);
struct Tuning {
    int64_t coarse;  // semitones
    int64_t fine;    // cents
};
Tuning tuneSplit(double semitones);
int64_t framesOf(double fraction, int64_t frames);
// The text's UTF-8, cut to whole characters, zero-terminated and padded to exactly `width` bytes.
Bytes name(std::string_view text, int64_t width);

}  // namespace trell::Exs
