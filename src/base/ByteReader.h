// The bounds-checked way to read bytes from outside.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>

#include "base/Bytes.h"

namespace trell {

// Reads at given offsets, or in sequence from a position. It views the bytes and does not own them.
// A read that does not fit throws a ConversionError, except where a function says otherwise.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(ByteView bytes, std::endian order = std::endian::little) : bytes_(bytes), order_(order) {}
    explicit ByteReader(Bytes&&, std::endian = std::endian::little) = delete;

    ByteView bytes() const { return bytes_; }
    int64_t size() const { return std::ssize(bytes_); }

    bool has(int64_t offset, int64_t count) const { return offset >= 0 && count >= 0 && count <= size() - offset; }
    template <Scalar T>
    bool has(Field<T> field) const {
        return has(field.offset, sizeof(T));
    }

    template <Scalar T>
    T at(int64_t offset) const {
        std::array<uint8_t, sizeof(T)> raw;
        std::memcpy(raw.data(), bytesAt(offset, sizeof(T)).data(), sizeof(T));
        if (order_ != std::endian::native) std::ranges::reverse(raw);
        return std::bit_cast<T>(raw);
    }
    template <Scalar T>
    T at(Field<T> field) const {
        return at<T>(field.offset);
    }

    // None where `at` would throw.
    template <Scalar T>
    std::optional<T> tryAt(int64_t offset) const {
        if (!has(offset, sizeof(T))) return std::nullopt;
        return at<T>(offset);
    }
    template <Scalar T>
    std::optional<T> tryAt(Field<T> field) const {
        return tryAt<T>(field.offset);
    }

    ByteView bytesAt(int64_t offset, int64_t count) const {
        if (!has(offset, count)) failPastEnd(offset, count);
        return bytes_.subspan(offset, count);
    }
    std::string_view textAt(int64_t offset, int64_t count) const { return asText(bytesAt(offset, count)); }
    ByteReader slice(int64_t offset, int64_t count) const { return ByteReader(bytesAt(offset, count), order_); }

    // These four never throw.
    // As many of the bytes as there are.
    ByteView bytesUpTo(int64_t offset, int64_t count) const;
    // The text in a field of `width` bytes, up to its first zero byte. Its encoding is the caller's to know.
    std::string_view cStringAt(int64_t offset, int64_t width) const;
    bool matches(int64_t offset, std::string_view signature) const;
    std::optional<int64_t> find(std::string_view signature, int64_t from = 0) const;

    int64_t position() const { return position_; }
    int64_t remaining() const { return size() - position_; }
    bool atEnd() const { return position_ == size(); }
    void seek(int64_t offset) {
        bytesAt(offset, 0);
        position_ = offset;
    }
    void skip(int64_t count) { take(count); }

    template <Scalar T>
    T read() {
        const T value = at<T>(position_);
        position_ += sizeof(T);
        return value;
    }
    ByteView take(int64_t count) {
        const ByteView taken = bytesAt(position_, count);
        position_ += count;
        return taken;
    }
    // As many of the bytes as are left.
    ByteView takeUpTo(int64_t count) { return take(std::clamp<int64_t>(count, 0, remaining())); }

private:
    [[noreturn]] void failPastEnd(int64_t offset, int64_t count) const;

    ByteView bytes_;
    std::endian order_ = std::endian::little;
    int64_t position_ = 0;
};

}  // namespace trell
