/*
 * Finds the samples in WAV and AIFF files, turns them into a list of doubles per channel, and
 * writes such lists out as WAV. `samplesOf` reduces both containers to one `Samples` record, on
 * which `parseWAV`, `pcmLayout` and `cutShort` build, so they agree on where the samples lie. On
 * the way out `wavLayout` settles the header and the kind of sample for the whole data first.
 * `wavData` and `writeWAV` both append through that layout, at once or in blocks. `storeFloats`
 * writes bare samples without it.
 */
#include "audio/PcmFile.h"

#include <cstring>

#include "audio/Chunks.h"
#include "audio/Pcm.h"
#include "audio/Wav.h"
#include "base/Collections.h"
#include "platform/FileSystem.h"

namespace trell::SamplerAudio {
namespace {

namespace CommonChunk {
constexpr int64_t size = 18;
constexpr Field<int16_t> channels{0};
constexpr Field<uint32_t> frames{2};
constexpr Field<int16_t> bits{6};
constexpr Field<uint16_t> rateExponent{8};  // with the sign
constexpr Field<uint64_t> rateMantissa{10};
// Right after the fields that AIFF and AIFC share, so it equals `size`.
constexpr int64_t compression = 18;
}  // namespace CommonChunk

namespace SoundChunk {
constexpr int64_t headerSize = 8;
// Bytes to pass between the chunk's header and its first sample.
constexpr Field<uint32_t> offset{0};
}  // namespace SoundChunk

// These names say only that the samples are integers; their width comes from the chunk's own
// field. Of them, `aiffSamples` reads just "sowt" as little-endian.
constexpr std::string_view integerTypes[] = {"NONE", "twos", "sowt", "in24", "in32"};
constexpr std::pair<std::string_view, int> floatTypes[] = {{"fl32", 32}, {"FL32", 32}, {"fl64", 64}, {"FL64", 64}};

// Must pass before anything is divided by the size of a frame, which is 0 without channels.
bool isSupported(const WavFormat& format) {
    const bool knownWidth =
        format.bits == 32 || (format.isFloat ? format.bits == 64 : format.bits == 16 || format.bits == 24);
    return knownWidth && format.channels > 0 && format.rate > 0;
}

std::optional<Wav> decode(ByteView sound, const WavFormat& format, std::endian order) {
    if (!isSupported(format)) return std::nullopt;
    // Rounds down, so a partial frame at the end is dropped: 1003 bytes in frames of 4 give 250.
    const int64_t frames = std::ssize(sound) / format.frameBytes();
    if (frames == 0) return std::nullopt;

    ByteReader reader(sound, order);
    const auto readSample = [&]() -> double {
        // `sampleOf` moves any width to the top of a 32-bit word, so 0x4000 in 16 bits is 0.5.
        if (!format.isFloat) return Pcm::sampleOf(reader.take(format.bits / 8), order);
        return format.bits == 32 ? reader.read<float>() : reader.read<double>();
    };
    Wav wav{format.rate, format.channels, format.bits == 16 ? 16 : 24, Channels(format.channels)};
    for (std::vector<double>& channel : wav.data) channel.reserve(frames);
    for (int64_t frame = 0; frame < frames; ++frame) {
        for (std::vector<double>& channel : wav.data) {
            // Integers are always finite, so only float files can fail here, and one such sample
            // rejects the whole file.
            if (!std::isfinite(channel.emplace_back(readSample()))) return std::nullopt;
        }
    }
    return wav;
}

// The samples of a file, and how they are stored.
struct Samples {
    // A view into the file, so it must not outlive the bytes it was found in.
    ByteView bytes;
    WavFormat format;
    std::endian order;
    int64_t statedBytes;  // which a file cut short does not hold
};

std::optional<Samples> riffSamples(ByteView file) {
    const auto samples = wavSamples(file);
    if (!samples) return std::nullopt;
    return Samples{file.subspan(samples->offset, samples->bytes), samples->format, std::endian::little,
                   samples->statedBytes};
}

// AIFF states its rate as an 80-bit float. 0 for one that is negative or no sample rate.
int rateOf(const ByteReader& common) {
    // The mantissa is a whole number with its leading one in bit 63, so 63 more is taken off the
    // exponent. A rate of 44100 has exponent 16398 and mantissa 44100 * 2^48, and 16398 - 16446 =
    // -48 brings it back.
    constexpr int exponentBias = 16383 + 63;
    constexpr int infinityOrNegative = 0x7FFF;
    const int exponent = common.at(CommonChunk::rateExponent);
    // The sign is the top bit of this field, so a negative number reads as 0x8000 or more, and one
    // comparison turns away both it and infinity.
    if (exponent >= infinityOrNegative) return 0;
    const auto mantissa = static_cast<double>(common.at(CommonChunk::rateMantissa));
    const double rate = roundHalfUp(std::ldexp(mantissa, exponent - exponentBias));
    // A result of 0 is later refused by `isSupported`.
    return rate <= std::numeric_limits<int>::max() ? toInteger(rate) : 0;
}

std::optional<Samples> aiffSamples(ByteView file) {
    using namespace CommonChunk;
    const auto commonChunk = lastChunk(file, "COMM", size);
    const auto soundChunk = lastChunk(file, "SSND", SoundChunk::headerSize);
    if (!commonChunk || !soundChunk) return std::nullopt;
    const ByteReader* common = &commonChunk->body;
    const ByteReader* sound = &soundChunk->body;

    // Plain AIFF has no type, and an AIFC chunk too short for one is treated alike: big-endian
    // integers.
    const std::string_view type = isAIFC(file) && common->has(compression, 4) ? common->textAt(compression, 4) : "NONE";
    const auto floatBits = lookUp(floatTypes, type);
    if (!floatBits && !contains(integerTypes, type)) return std::nullopt;
    // A float type fixes the width itself, whatever the chunk's bits field says.
    const WavFormat format{rateOf(*common), common->at(channels), floatBits.value_or(common->at(bits)),
                           floatBits.has_value()};
    const int64_t stated = common->at(frames) * format.frameBytes();
    const ByteView samples = sound->bytesUpTo(SoundChunk::headerSize + sound->at(SoundChunk::offset), stated);
    return Samples{samples, format, type == "sowt" ? std::endian::little : std::endian::big, stated};
}

std::optional<Samples> samplesOf(ByteView file) {
    if (isAIFF(file)) return aiffSamples(file);
    return isWAV(file) ? riffSamples(file) : std::nullopt;
}

int64_t frameCount(const Channels& data) { return data.empty() ? 0 : std::ssize(data.front()); }

// Frames `first` to `end` of the samples, interleaved.
template <class Encode>
void appendInterleaved(Bytes& bytes, const Channels& data, int width, Encode encode, int64_t first, int64_t end) {
    // Grown once, before the pointer is taken: a later resize could move the bytes from under
    // `next`. What is already there, such as a header, stays in front.
    const size_t start = bytes.size();
    bytes.resize(start + (end - first) * data.size() * width);
    uint8_t* next = bytes.data() + start;
    for (int64_t frame = first; frame < end; ++frame) {
        for (const std::vector<double>& channel : data) next = Pcm::put(next, encode(channel[frame]), width);
    }
}

uint32_t floatWord(double sample) {
    constexpr double largest = std::numeric_limits<float>::max();
    // Converting a double beyond the range of a float is undefined, so it is clamped first. NaN
    // would pass through the clamp and is made 0 beforehand.
    return std::bit_cast<uint32_t>(static_cast<float>(std::isnan(sample) ? 0 : std::clamp(sample, -largest, largest)));
}

// Exactly 1 does not count: as a 16-bit integer it is clipped to 32767.
bool exceedsFullScale(const std::vector<double>& channel) {
    return std::ranges::any_of(channel, [](double sample) { return std::abs(sample) > 1; });
}

}  // namespace

Channels silence(int64_t channels, int64_t frames) {
    Channels data(channels);
    for (std::vector<double>& channel : data) channel.resize(frames);
    return data;
}

std::optional<Wav> readWAV(const Path& file) {
    const auto mapped = tryMapFile(file);
    // The mapping lasts until decoding is done, and the result holds its own samples.
    return mapped ? parseWAV(mapped->bytes()) : std::nullopt;
}

std::optional<Wav> parseWAV(ByteView file) {
    const auto samples = samplesOf(file);
    return samples ? decode(samples->bytes, samples->format, samples->order) : std::nullopt;
}

std::optional<RawLayout> pcmLayout(ByteView file) {
    const auto samples = samplesOf(file);
    if (!samples || !isSupported(samples->format)) return std::nullopt;
    const WavFormat& format = samples->format;
    const int64_t frames = std::ssize(samples->bytes) / format.frameBytes();
    if (frames == 0) return std::nullopt;
    // Both pointers lie in the same file, so their difference is the offset. The length below
    // counts whole frames only.
    return RawLayout{.offset = samples->bytes.data() - file.data(),
                     .bytes = frames * format.frameBytes(),
                     .rate = format.rate,
                     .channels = format.channels,
                     .bits = format.bits,
                     .isFloat = format.isFloat,
                     .bigEndian = samples->order == std::endian::big};
}

std::optional<CutShort> cutShort(ByteView file) {
    const auto samples = samplesOf(file);
    // Each sample takes whole bytes.
    const int64_t frameBytes =
        int64_t{samples ? samples->format.channels : 0} * ((samples ? samples->format.bits : 0) + 7) / 8;
    // Without samples this is 0, so `samples` is dereferenced below only when there are some.
    if (frameBytes <= 0) return std::nullopt;
    const CutShort cut{samples->format.rate, samples->statedBytes / frameBytes,
                       std::ssize(samples->bytes) / frameBytes};
    if (cut.heldFrames >= cut.statedFrames) return std::nullopt;
    return cut;
}

namespace {

// The header of the file that `wavData` makes, and how it writes the samples.
struct WavLayout {
    Bytes header;
    int width;  // bytes of a sample
    bool isFloat;
    int bits;

    // Adds to what `bytes` holds, so calls over adjoining ranges give the same bytes as one call
    // over them all.
    void append(Bytes& bytes, const Channels& data, int64_t first, int64_t end) const {
        if (isFloat) {
            appendInterleaved(bytes, data, sizeof(float), floatWord, first, end);
        } else {
            appendInterleaved(
                bytes, data, width, [this](double sample) { return Pcm::quantise(sample, bits); }, first, end);
        }
    }
};

WavLayout wavLayout(const Channels& data, int rate, int bits) {
    // One loud sample in any channel turns the whole file into floats, so all the data is scanned
    // before the header can be made. A peak of 1.2 gives 32-bit floats even where 16 bits were
    // asked for.
    const bool isFloat = std::ranges::any_of(data, exceedsFullScale);
    const WavFormat format{rate, narrow<int>(data.size(), "the channel count"), isFloat ? 32 : bits, isFloat};
    const int64_t dataBytes = frameCount(data) * format.frameBytes();
    // WAV files that are not plain integers carry a fact chunk with their length in frames.
    WavLayout layout{isFloat ? wavHeaderWithFact(format, dataBytes) : wavHeader(format, dataBytes),
                     isFloat ? static_cast<int>(sizeof(float)) : bits / 8, isFloat, bits};
    // Integer files go without the pad byte after data of odd length.
    if (!isFloat) store(layout.header, riffSize, static_cast<uint32_t>(std::ssize(layout.header) - 8 + dataBytes));
    return layout;
}

}  // namespace

Bytes wavData(const Channels& data, int rate, int bits) {
    const WavLayout layout = wavLayout(data, rate, bits);
    Bytes file = layout.header;
    layout.append(file, data, 0, frameCount(data));
    return file;
}

void writeWAV(const Path& path, const Channels& data, int rate, int bits) {
    constexpr int64_t blockFrames = 65536;
    const WavLayout layout = wavLayout(data, rate, bits);
    // Made before the file, and kept only after `close` has succeeded, so that an error in the
    // last write still counts as a failure.
    CreationJournal journal;
    OutputFile file(path);
    file.write(layout.header);
    Bytes block;
    for (int64_t first = 0, frames = frameCount(data); first < frames; first += blockFrames) {
        // Keeps the capacity, so the blocks share one buffer. 100,000 frames go out as 65,536 and
        // then 34,464.
        block.clear();
        layout.append(block, data, first, std::min(frames, first + blockFrames));
        file.write(block);
    }
    file.close();
    journal.keep();
}

void storeFloats(std::span<uint8_t> out, const Channels& data) {
    const int64_t frames = frameCount(data);
    const auto frameBytes = static_cast<int64_t>(sizeof(float) * data.size());
    // A channel at a time into its place in each frame: a loop over plain arrays, which the compiler keeps tight.
    for (size_t c = 0; c < data.size(); ++c) {
        const double* from = data[c].data();
        // In stereo the second channel starts at byte 4 and moves on 8 bytes a frame. Nothing
        // checks the size of `out` here, so the caller must have made it large enough.
        uint8_t* next = out.data() + sizeof(float) * c;
        for (int64_t frame = 0; frame < frames; ++frame, next += frameBytes) {
            const uint32_t word = floatWord(from[frame]);
            if constexpr (std::endian::native == std::endian::little) {
                // Copied rather than stored through a cast pointer, as `next` need not be aligned.
                std::memcpy(next, &word, sizeof word);
            } else {
                Pcm::put(next, word, sizeof word);
            }
        }
    }
}

}  // namespace trell::SamplerAudio
