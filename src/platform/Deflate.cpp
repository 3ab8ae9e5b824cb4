#include "platform/Deflate.h"

#include <fmt/core.h>
#include <libdeflate.h>

#include <algorithm>
#include <memory>

#include "base/ConversionError.h"
#include "platform/HugePages.h"

namespace trell {
namespace {

// The documents of songs are long and repetitive: the fastest level packs them in half the time of the middle one,
// and only some 15 percent larger.
constexpr int compressionLevel = 1;
constexpr int64_t greatestRatio = 1032;  // no DEFLATE stream expands more

// Room for a decoded stream, not cleared: the decoder writes it. A long one is written through at once, so it takes
// huge pages.
DecodedBytes room(int64_t size) {
    DecodedBytes bytes;
    bytes.reserve(static_cast<size_t>(size));
    preferHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

template <class Coder>
auto owned(Coder* coder, void (*release)(Coder*)) {
    if (!coder) throw ConversionError("compression init failed", "Archive-30");
    return std::unique_ptr<Coder, decltype(release)>(coder, release);
}

}  // namespace

Deflate::Encoder::Encoder()
    : coder_(owned(libdeflate_alloc_compressor(compressionLevel), libdeflate_free_compressor)) {}

Deflate::Encoder::Encoder(Encoder&&) noexcept = default;
Deflate::Encoder& Deflate::Encoder::operator=(Encoder&&) noexcept = default;
Deflate::Encoder::~Encoder() = default;

Bytes Deflate::Encoder::encode(ByteView bytes) {
    // The bound is about the size of the input, and most of it is never written: left unfilled, its pages are never
    // touched, and only the stream is copied out.
    const size_t bound = libdeflate_deflate_compress_bound(coder_.get(), bytes.size());
    if (roomSize_ < bound) {
        room_ = std::make_unique_for_overwrite<uint8_t[]>(bound);
        roomSize_ = bound;
        preferHugePages(room_.get(), bound);
    }
    if (bytes.empty()) bytes = asBytes("");  // the library wants a real address even for no bytes
    const size_t size = libdeflate_deflate_compress(coder_.get(), bytes.data(), bytes.size(), room_.get(), roomSize_);
    return Bytes(room_.get(), room_.get() + size);
}

Bytes Deflate::encode(ByteView bytes) { return Encoder().encode(bytes); }

namespace {

constexpr std::string_view damagedCode = "Archive-42";

}  // namespace

void Deflate::failDamaged() { throw ConversionError("deflate stream error", std::string(damagedCode)); }

bool Deflate::isDamage(const ConversionError& error) { return error.code() == damagedCode; }

DecodedBytes Deflate::decode(ByteView stream, int64_t mostBytes, int64_t expectedBytes) {
    const auto coder = owned(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    const int64_t mostPossible = (std::ssize(stream) + 1) * greatestRatio;
    const int64_t firstGuess = expectedBytes > 0 ? expectedBytes : std::ssize(stream) * 4 + 1024;

    // The library decodes in one call, so a buffer that proves too small means starting again with a larger one.
    for (int64_t size = std::min({firstGuess, mostPossible, mostBytes});; size = std::min(size * 2 + 1024, mostBytes)) {
        DecodedBytes bytes = room(size);
        size_t decoded = 0;
        const libdeflate_result result = libdeflate_deflate_decompress(coder.get(), stream.data(), stream.size(),
                                                                       bytes.data(), bytes.size(), &decoded);
        if (result == LIBDEFLATE_SUCCESS) {
            bytes.resize(decoded);
            return bytes;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || size >= mostPossible) {
            failDamaged();
        }
        if (size >= mostBytes) {
            throw ConversionError(fmt::format("compressed data unpacks to more than {} bytes", mostBytes));
        }
    }
}

std::optional<int64_t> Deflate::decodeInto(ByteView stream, std::span<uint8_t> room) {
    const auto coder = owned(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    size_t decoded = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(coder.get(), stream.data(), stream.size(), room.data(), room.size(), &decoded);
    if (result == LIBDEFLATE_SUCCESS) return static_cast<int64_t>(decoded);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return std::nullopt;
    failDamaged();
}

uint32_t CRC32::checksum(ByteView bytes, uint32_t start) {
    return bytes.empty() ? start : libdeflate_crc32(start, bytes.data(), bytes.size());
}

namespace {

// Polynomials over the two-element field, held as the checksum holds them: the coefficient of x^0 in the top bit.
constexpr uint32_t crcPolynomial = 0xEDB8'8320;  // x^32 left out
constexpr uint32_t xToTheZero = uint32_t{1} << 31;

// a times b, modulo the checksum's polynomial.
uint32_t timesModulo(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t bit = xToTheZero; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ crcPolynomial : b >> 1;
    }
    return product;
}

// x^(8 * bytes), modulo the checksum's polynomial, by squaring.
uint32_t shiftOver(uint64_t bytes) {
    uint32_t result = xToTheZero;
    uint32_t square = xToTheZero >> 8;  // x^8, one byte
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1) result = timesModulo(result, square);
        square = timesModulo(square, square);
    }
    return result;
}

}  // namespace

// The first run's checksum carried over the second run's bits, then the second run's own: the checksum's starting
// and final complements cancel out in between.
uint32_t CRC32::joined(uint32_t first, uint32_t second, int64_t secondSize) {
    return timesModulo(shiftOver(static_cast<uint64_t>(secondSize)), first) ^ second;
}

}  // namespace trell
