/*
 * Reads where the samples of a WAV file lie and writes such files. Both `wavSamples` functions
 * find the last format and data chunks, one in memory and one by reading pieces of the file, and
 * share `samplesOf` to interpret them. Headers are built in two steps, with `startHeader` leaving
 * the RIFF size at 0 and `endHeader` filling it in. `WavWriter` writes a header for no data first
 * and replaces it in `close`, once the length is known.
 */
#include "audio/Wav.h"

#include "audio/Chunks.h"
#include "audio/Pcm.h"
#include "base/Collections.h"
#include "base/Limits.h"
#include "base/Numbers.h"

namespace trell {
namespace {

constexpr uint16_t integerTag = 1;
constexpr uint16_t floatTag = 3;
constexpr uint32_t formatSize = 16;

// Takes a double so that a frame count too large for an integer can still be compared with the
// limit.
void checkDataBytes(double bytes) { checkLimit(bytes, Limits::wavDataBytes, "bytes of audio for a WAV file"); }

ByteWriter startHeader(const WavFormat& format, uint32_t formatBytes) {
    ByteWriter header;
    header.putText("RIFF").put<uint32_t>(0).putText("WAVEfmt ").put<uint32_t>(formatBytes);
    header.put<uint16_t>(format.isFloat ? floatTag : integerTag)
        .put<uint16_t>(narrow<uint16_t>(format.channels, "the channel count"))
        .put<uint32_t>(narrow<uint32_t>(format.rate, "the sample rate"));
    const auto frameBytes = narrow<uint16_t>(format.frameBytes(), "the size of a sample frame");
    // Multiplied in 64 bits, so that too large a product is caught by `narrow` and does not
    // overflow first. Stereo of 24 bits at 44100 Hz gives 44100 * 6 = 264600.
    header.put<uint32_t>(narrow<uint32_t>(int64_t{format.rate} * frameBytes, "the byte rate"))
        .put<uint16_t>(frameBytes)
        .put<uint16_t>(narrow<uint16_t>(format.bits, "the bit depth"))
        .putZeros(formatBytes - formatSize);
    return header;
}

Bytes endHeader(ByteWriter header, int64_t dataBytes) {
    checkDataBytes(static_cast<double>(dataBytes));
    header.putText("data").put<uint32_t>(static_cast<uint32_t>(dataBytes));
    // The RIFF size leaves out its own first 8 bytes but counts the pad byte: 5 bytes of data
    // after a 44-byte header give 44 - 8 + 5 + 1 = 42. The data chunk still states 5.
    header.set(riffSize, static_cast<uint32_t>(header.size() - 8 + dataBytes + dataBytes % 2));
    return header.take();
}

namespace FormatChunk {
constexpr int64_t size = 16;
constexpr Field<uint16_t> tag{0};
constexpr Field<uint16_t> channels{2};
constexpr Field<int32_t> rate{4};
constexpr Field<uint16_t> bits{14};
// Lies beyond the 16 bytes a format chunk must have, so it is read with `tryAt`.
constexpr Field<uint16_t> subFormat{24};
constexpr uint16_t extensible = 0xFFFE;
}  // namespace FormatChunk

}  // namespace

namespace {

std::optional<WavSamples> samplesOf(const AudioChunk& format, int64_t offset, int64_t bytes, int64_t statedBytes) {
    using namespace FormatChunk;
    const ByteReader& head = format.body;
    // An extensible format keeps its real tag in the subformat. If the chunk is too short for one,
    // the kind is 0 and the file is refused.
    const uint16_t kind = head.at(tag) == extensible ? head.tryAt(subFormat).value_or(0) : head.at(tag);
    if (kind != integerTag && kind != floatTag) return std::nullopt;
    return WavSamples{.format = {head.at(rate), head.at(channels), head.at(bits), kind == floatTag},
                      .offset = offset,
                      .bytes = bytes,
                      .statedBytes = statedBytes};
}

}  // namespace

std::optional<WavSamples> wavSamples(ByteView file) {
    if (!isWAV(file)) return std::nullopt;
    const auto format = lastChunk(file, "fmt ", FormatChunk::size);
    const auto sound = lastChunk(file, "data", 0);
    if (!format || !sound) return std::nullopt;
    // The subtraction gives a file offset because the chunk's body is a view into `file`.
    return samplesOf(*format, sound->body.bytes().data() - file.data(), sound->body.size(), sound->statedSize);
}

std::optional<WavSamples> wavSamples(const FilePieces& file) {
    constexpr int64_t firstChunk = 12;
    constexpr int64_t headerSize = 8;
    constexpr int64_t mostFormatBytes = 4096;
    if (!isWAV(file.read(0, firstChunk))) return std::nullopt;
    Bytes formatBody;
    int64_t formatStated = 0;
    std::optional<WavSamples> found;
    for (int64_t offset = firstChunk; offset + headerSize <= file.size();) {
        const Bytes header = file.read(offset, headerSize);
        const ByteReader reader(header);
        // Held in 64 bits, so adding a stated size near the u32 limit to the offset does not wrap.
        const int64_t size = reader.at(Field<uint32_t>{4});
        // A chunk that runs past the end is cut to what the file holds, while `size` keeps the
        // stated length for `isCut`.
        const int64_t held = std::min(size, file.size() - offset - headerSize);
        if (reader.matches(0, "fmt ") && held >= FormatChunk::size) {
            formatBody = file.read(offset + headerSize, std::min(held, mostFormatBytes));
            formatStated = size;
        } else if (reader.matches(0, "data")) {
            // The format stays empty until the loop is over, since a format chunk may also follow
            // the data.
            found = WavSamples{.format = {}, .offset = offset + headerSize, .bytes = held, .statedBytes = size};
        }
        // Chunks are padded to even lengths: a size of 5 moves on by 8 + 5 + 1 = 14. A size of 0
        // still moves on by 8, so the loop ends.
        offset += headerSize + size + size % 2;
    }
    if (formatBody.empty() || !found) return std::nullopt;
    return samplesOf(AudioChunk{"fmt ", ByteReader(formatBody), formatStated}, found->offset, found->bytes,
                     found->statedBytes);
}

void checkWavLength(const WavFormat& format, double frames) {
    checkDataBytes(frames * static_cast<double>(format.frameBytes()));
}

Bytes wavHeader(const WavFormat& format, int64_t dataBytes) {
    return endHeader(startHeader(format, formatSize), dataBytes);
}

Bytes wavHeaderWithFact(const WavFormat& format, int64_t dataBytes) {
    // The two extra bytes are zero and state that no format extension follows.
    ByteWriter header = startHeader(format, formatSize + sizeof(uint16_t));
    // The fact chunk counts frames, not bytes: 800 bytes of 32-bit stereo are 100. The format's
    // frame size must not be 0.
    header.putText("fact").put<uint32_t>(4).put<uint32_t>(static_cast<uint32_t>(dataBytes / format.frameBytes()));
    return endHeader(std::move(header), dataBytes);
}

Bytes wavFile(const WavFormat& format, ByteView pcm) {
    Bytes file = wavHeader(format, std::ssize(pcm));
    file.reserve(file.size() + pcm.size() + 1);
    append(file, pcm);
    // The pad byte is not part of the data size in the header.
    if (pcm.size() % 2 != 0) file.push_back(0);
    return file;
}

WavWriter::WavWriter(const Path& path, const WavFormat& format) : format_(format), file_(path) {
    file_.write(wavHeader(format, 0));
}

void WavWriter::write(ByteView pcm) {
    dataBytes_ += std::ssize(pcm);
    // Checked before writing, so a piece that would pass the limit does not reach the file.
    checkDataBytes(static_cast<double>(dataBytes_));
    file_.write(pcm);
}

int64_t WavWriter::close(ByteView after) {
    checkDataBytes(static_cast<double>(dataBytes_ + std::ssize(after)));
    // Pads odd data with one byte, so that the chunks in `after` start at an even offset.
    file_.write(Bytes(dataBytes_ % 2));
    file_.write(after);
    Bytes header = wavHeader(format_, dataBytes_);
    // `wavHeader` knows nothing of `after`, so its RIFF size is replaced: 5 bytes of data and 20
    // after them give 36 + 5 + 1 + 20 = 62.
    Pcm::put(header.data() + riffSize.offset, std::ssize(header) - 8 + dataBytes_ + dataBytes_ % 2 + std::ssize(after),
             sizeof(uint32_t));
    // Has the same length as the header written by the constructor, so it covers that one exactly
    // and leaves the samples alone.
    file_.writeAt(0, header);
    file_.close();
    return dataBytes_ / format_.frameBytes();
}

}  // namespace trell
