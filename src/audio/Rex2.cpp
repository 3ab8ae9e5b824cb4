/*
 * Reads the loop, tempo and slices of a REX2 file, and divides the loop into ranges to play.
 * `readInfo` checks the ids at the start, lets `collect` walk the nested chunks into one
 * `Contents`, and builds an `Info` only if both the global and the sound chunk were found.
 * `playSlices` and `liveFrames` work from that `Info` alone, and `playSlices` counts on the order
 * its slices were sorted into.
 */
#include "audio/Rex2.h"

#include "base/ByteReader.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "platform/FileSystem.h"

namespace trell::Rex2 {
namespace {

constexpr int64_t highestRate = 384'000;

namespace Chunk {
constexpr int64_t headerSize = 8;
constexpr Field<uint32_t> bodySize{4};
constexpr int64_t groupTypeSize = 4;
}  // namespace Chunk

namespace Global {
constexpr int64_t size = 20;
constexpr Field<uint32_t> markers{0};
constexpr Field<uint16_t> bars{4};
constexpr Field<uint8_t> beats{6};
constexpr Field<uint8_t> num{7};
constexpr Field<uint8_t> den{8};
// 120,000 here is a tempo of 120.
constexpr Field<uint32_t> milliBPM{16};
}  // namespace Global

namespace Sound {
constexpr int64_t size = 18;
constexpr Field<uint8_t> channels{0};
constexpr Field<uint32_t> rate{2};
constexpr Field<uint32_t> frames{6};
constexpr Field<uint32_t> loopStart{10};
constexpr Field<uint32_t> loopEnd{14};
}  // namespace Sound

namespace SliceRecord {
constexpr int64_t size = 8;
constexpr Field<uint32_t> position{0};
constexpr Field<uint32_t> length{4};
}  // namespace SliceRecord

// Filled over the whole walk: a later global or sound chunk replaces an earlier one, while slices
// add up.
struct Contents {
    std::optional<ByteReader> global;
    std::optional<ByteReader> sound;
    std::vector<Slice> slices;
};

// Throws for a chunk that reaches past the end of the file.
void collect(const ByteReader& file, int64_t offset, int64_t end, int depth, Contents& contents) {
    // Each group inside a group is another call, so the depth is bounded to spare the stack.
    checkLimit(depth, Limits::nestingDepth, "levels of chunks");
    while (offset + Chunk::headerSize <= end) {
        const std::string_view id = file.textAt(offset, 4);
        const int64_t start = offset + Chunk::headerSize;
        const ByteReader body = file.slice(start, file.at(Chunk::bodySize + offset));
        if (id == "CAT ") {
            if (body.size() < Chunk::groupTypeSize) throw ConversionError("bad REX2 group");
            // The chunks of a group follow its four-byte type. The smaller end keeps the inner
            // walk within the outer one.
            collect(file, start + Chunk::groupTypeSize, std::min(start + body.size(), end), depth + 1, contents);
        } else if (id == "GLOB" && body.size() >= Global::size) {
            contents.global = body;
        } else if (id == "SINF" && body.size() >= Sound::size) {
            contents.sound = body;
        } else if (id == "SLCE" && body.size() >= SliceRecord::size && body.at(SliceRecord::length) > 1) {
            // Slices of one frame or none are left out by the condition above, which tests the
            // size before it reads the length.
            contents.slices.push_back({body.at(SliceRecord::position), body.at(SliceRecord::length)});
        }
        // A body of odd length is followed by a pad byte that its size does not count: 5 bytes
        // from offset 8 put the next chunk at 14.
        offset = start + body.size() + body.size() % 2;
    }
}

}  // namespace

std::optional<Info> readFile(const Path& file) {
    const auto mapped = tryMapFile(file);
    return mapped ? readInfo(mapped->bytes()) : std::nullopt;
}

std::optional<Info> readInfo(ByteView file) try {
    const ByteReader reader(file, std::endian::big);
    if (!reader.matches(0, "CAT ") || !reader.matches(Chunk::headerSize, "REX2")) return std::nullopt;
    Contents contents;
    collect(reader, 0, reader.size(), 0, contents);
    auto& [global, sound, slices] = contents;
    if (!global || !sound) return std::nullopt;
    std::ranges::stable_sort(slices);

    Info info{.rate = narrow<int>(sound->at(Sound::rate), "the sample rate"),
              .frames = sound->at(Sound::frames),
              .loopStart = sound->at(Sound::loopStart),
              .loopEnd = sound->at(Sound::loopEnd),
              .tempo = global->at(Global::milliBPM) / 1000.0,
              .bars = global->at(Global::bars),
              .beats = global->at(Global::beats),
              .num = global->at(Global::num),
              .den = global->at(Global::den),
              .slices = std::move(slices),
              .markers = global->at(Global::markers),
              .channels = sound->at(Sound::channels)};
    // `playSlices` starts from the loop as its first range, so an empty or reversed one is refused
    // here.
    if (info.rate < 1 || info.rate > highestRate || info.loopStart >= info.loopEnd) return std::nullopt;
    return info;
} catch (const ConversionError&) {
    return std::nullopt;
}

// Each slice that starts inside the loop cuts the last range in two, so the ranges adjoin and
// cover the loop; the slices' own lengths play no part. A loop from 100 to 1000 with slices at
// 100, 400, 400 and 1200 gives 100 to 400 and 400 to 1000.
std::vector<FrameRange> playSlices(const Info& info) {
    std::vector<FrameRange> ranges{{info.loopStart, info.loopEnd}};
    for (const Slice& slice : info.slices) {
        if (slice.position <= ranges.back().first || slice.position >= info.loopEnd) continue;
        ranges.back().end = slice.position;
        ranges.push_back({slice.position, info.loopEnd});
    }
    return ranges;
}

int64_t liveFrames(const Info& info) {
    // Ten seconds and eight times the loop: at 44,100 with a loop of 88,200 frames, 441,000 +
    // 705,600 = 1,146,600.
    return std::max<int64_t>(info.rate, 1) * 10 + std::max<int64_t>(info.loopEnd - info.loopStart, 1) * 8;
}

}  // namespace trell::Rex2
