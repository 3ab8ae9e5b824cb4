/*
 * Wraps a DEFLATE stream as a gzip member and unwraps one. compress puts the fixed header before
 * the stream, and checksum and size after it; decompress cuts off those ends, steps over the
 * optional header fields and leaves the unpacking to Deflate.
 */
#include "files/Gzip.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "files/DeflateWriter.h"
#include "platform/Deflate.h"

namespace trell::Gzip {
namespace {

// Deflate, no optional fields, no time, made on macOS.
constexpr uint8_t header[] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0x13};
constexpr Field<uint8_t> flagsField{3};
constexpr int64_t trailerSize = 8;
constexpr std::string_view notGzipCode = "Archive-57";

enum Flag : uint8_t { hasHeaderCRC = 2, hasExtra = 4, hasName = 8, hasComment = 16 };

void skipOptionalFields(ByteReader& member) {
    const uint8_t flags = member.at(flagsField);
    const auto skipText = [&] { member.skip(std::ssize(member.cStringAt(member.position(), member.size())) + 1); };
    // The order is the format's own: the extra field, which starts with its length in two bytes,
    // then name and comment, each ended by a zero byte that the 1 above counts.
    if (flags & hasExtra) member.skip(member.read<uint16_t>());
    if (flags & hasName) skipText();
    if (flags & hasComment) skipText();
    if (flags & hasHeaderCRC) member.skip(2);
}

}  // namespace

bool isGzip(ByteView bytes) { return bytes.size() >= 3 && ByteReader(bytes).matches(0, "\x1F\x8B"); }

Bytes compress(ByteView bytes) {
    const Deflated packed = deflate(bytes);
    ByteWriter member;
    member.putBytes(header).putBytes(packed.stream);
    // The format keeps the size modulo 2^32, so the cast may drop the higher bits.
    member.put<uint32_t>(packed.checksum).put<uint32_t>(static_cast<uint32_t>(packed.size));
    return member.take();
}

DecodedBytes decompress(ByteView bytes, int64_t mostBytes) {
    const ByteReader file(bytes);
    if (!isGzip(bytes) || file.size() < std::ssize(header) + trailerSize) {
        throw ConversionError("not gzip data", std::string(notGzipCode));
    }
    // With the trailer left out of the slice, its 8 bytes can't be taken for stream.
    ByteReader member = file.slice(0, file.size() - trailerSize);
    member.seek(std::ssize(header));
    skipOptionalFields(member);
    return Deflate::decode(member.take(member.remaining()), mostBytes, file.at<uint32_t>(file.size() - 4));
}

bool isDamage(const ConversionError& error) { return error.code() == notGzipCode || Deflate::isDamage(error); }

}  // namespace trell::Gzip
