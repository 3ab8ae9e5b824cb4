/*
 * Helpers that read and build the raw bytes of Logic records, together with the source of random
 * bytes. Numbers are checked against the width of their field and throw when they do not fit, so a
 * record never gets a silently shortened value. Functions that change a name keep its length
 * field, its padding and the record's payload length in step. The random source either follows a
 * seed from the environment, which makes its output repeatable, or draws on the system.
 */
#include "formats/logic/write/RecordBytes.h"

#include <fmt/format.h>

#include <limits>

#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "base/Text.h"
#include "formats/logic/format/Records.h"
#include "platform/Environment.h"
#include "platform/Random.h"

namespace trell::Logic {

// Takes 64 bits so that the test sees the caller's real value: -1 or 4294967296 throws here
// instead of wrapping round in the cast.
void lxPut32(Bytes& bytes, int64_t offset, int64_t value) {
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
        throw ConversionError(fmt::format("Logic writer: value {} does not fit a u32 field", value),
                              "LogicWriterCore-24");
    }
    store(bytes, Field<uint32_t>{offset}, static_cast<uint32_t>(value));
}

void lxPut16(Bytes& bytes, int64_t offset, int64_t value) {
    if (value < 0 || value > std::numeric_limits<uint16_t>::max()) {
        throw ConversionError(fmt::format("Logic writer: value {} does not fit a u16 field", value),
                              "LogicWriterCore-31");
    }
    store(bytes, Field<uint16_t>{offset}, static_cast<uint16_t>(value));
}

uint8_t lxByte(int64_t value) {
    if (value < 0 || value > 255) {
        throw ConversionError(fmt::format("Logic writer: byte value {} out of range", value), "LogicWriterCore-39");
    }
    return static_cast<uint8_t>(value);
}

Bytes lxPack32(uint32_t value) {
    const auto raw = encodeScalar(value, std::endian::little);
    return {raw.begin(), raw.end()};
}

// Reads two digits a byte, so "1F" gives 31; an unpaired last digit is not read. A wrong character
// is a logic_error, not a ConversionError, since it means a bad template in the program and not a
// bad song.
Bytes lxHex(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::logic_error("not a hexadecimal template");
    };
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    }
    return out;
}

// The result counts from the start of the haystack, not from `from`. A negative `from` is taken as
// 0, and an empty needle is never found. The range test comes first because the search must not
// start past the end.
std::optional<int64_t> lxFind(ByteView haystack, ByteView needle, int64_t from) {
    const int64_t size = std::ssize(haystack), length = std::ssize(needle);
    from = std::max<int64_t>(from, 0);
    if (length == 0 || length > size || from > size - length) return std::nullopt;
    const auto found = std::search(haystack.begin() + from, haystack.end(), needle.begin(), needle.end());
    if (found == haystack.end()) return std::nullopt;
    return found - haystack.begin();
}

// Gives one byte for each code point; those from 256 up become "?".
Bytes latin1Replace(std::string_view text) {
    Bytes out;
    for (const char32_t scalar : decodeUTF8(text)) out.push_back(scalar < 256 ? static_cast<uint8_t>(scalar) : '?');
    return out;
}

uint16_t lxGet16(ByteView bytes, int64_t offset) { return RecordView(bytes).get(Field<uint16_t>{offset}); }
uint32_t lxGet32(ByteView bytes, int64_t offset) { return RecordView(bytes).get(Field<uint32_t>{offset}); }

// The length leaves out the header, so this has to run again after any change to the record's
// size.
void setPayloadLength(Bytes& record) {
    lxPut32(record, RecordHeader::payloadLength.offset, std::ssize(record) - RecordHeader::size);
}

void markSequenceParameters(Bytes& sequence) {
    // The marks lie behind the name, at offsets from its padded end, so the name must have its
    // final length before this is called.
    const int64_t end = Sequence::name + paddedLength(lxGet16(sequence, Sequence::nameLength.offset));
    for (const auto& [at, value] : Sequence::parameterMark) {
        if (end + at >= std::ssize(sequence)) {
            throw ConversionError("sequence record too short for its parameters", "LogicWriterCore-84");
        }
        sequence[size_t(end + at)] = value;
    }
}

// Returns a copy with the name replaced and everything after it moved along. The length field sits
// in the two bytes before the name and holds the length without padding: a name of five bytes
// stores 5 and takes up six. A name too long for that field throws.
Bytes withName(const Bytes& record, int64_t nameAt, std::string_view name) {
    const int64_t lengthAt = nameAt - 2;
    const int64_t old = paddedLength(lxGet16(record, lengthAt));
    const Bytes encoded = toBytes(repairUTF8(name));
    Bytes out(record.begin(), record.begin() + nameAt);
    lxPut16(out, lengthAt, std::ssize(encoded));
    out.insert(out.end(), encoded.begin(), encoded.end());
    if (encoded.size() % 2 == 1) out.push_back(0);
    // Limited to the record's size, so a stored name length that runs past the end leaves nothing
    // to copy instead of reading outside the record.
    const int64_t rest = std::min<int64_t>(nameAt + old, std::ssize(record));
    out.insert(out.end(), record.begin() + rest, record.end());
    setPayloadLength(out);
    return out;
}

// Counts code points, not bytes, so the cut never falls inside a multi-byte character.
std::string scalarPrefix(std::string_view text, size_t count) {
    const std::u32string scalars = decodeUTF8(text);
    return encodeUTF8(std::u32string_view(scalars).substr(0, std::min(count, scalars.size())));
}

bool scalarLess(std::string_view a, std::string_view b) { return decodeUTF8(a) < decodeUTF8(b); }

std::optional<uint64_t> LogicRandom::parseSeed(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, as the product itself could overflow. 18446744073709551615 is
        // still accepted; with a last digit of 6 it is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<uint64_t> LogicRandom::environmentSeed() {
    const auto text = environmentValue("TRELL_LOGIC_SEED");
    return text ? parseSeed(*text) : std::nullopt;
}

// The seed is read once, here. If the variable is unset or not a plain decimal number, the state
// stays empty and the system's source is used.
LogicRandom::LogicRandom() : state_(environmentSeed()) {}

// Bytes are handed out in the order they were made, however the requests split them; the system's source is asked
// for a block at a time, which a request a region would otherwise each pay a system call for.
Bytes LogicRandom::bytes(size_t count) {
    constexpr size_t systemBlock = 4096;
    // Drops the bytes already handed out, then adds more. The system's source meets the request in
    // one round, while a seeded one makes eight bytes a round: 20 bytes from an empty buffer take
    // three rounds and leave four for the next request.
    while (buffer_.size() - used_ < count) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<int64_t>(used_));
        used_ = 0;
        if (!state_) {
            const Bytes more = randomBytes(std::max(count, systemBlock));
            buffer_.insert(buffer_.end(), more.begin(), more.end());
            continue;
        }
        uint64_t z = (*state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // A fixed byte order keeps a seed's output the same on every platform.
        const auto raw = encodeScalar(z, std::endian::little);
        buffer_.insert(buffer_.end(), raw.begin(), raw.end());
    }
    Bytes out(buffer_.begin() + static_cast<int64_t>(used_), buffer_.begin() + static_cast<int64_t>(used_ + count));
    used_ += count;
    return out;
}

}  // namespace trell::Logic
