// Building binary data, and changing it in place.
#pragma once

#include <algorithm>
#include <array>

#include "base/Bytes.h"

namespace trell {

template <Scalar T>
std::array<uint8_t, sizeof(T)> encodeScalar(T value, std::endian order) {
    auto raw = std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
    if (order != std::endian::native) std::ranges::reverse(raw);
    return raw;
}

// Overwrites bytes that are there. Throws a ConversionError when they are not.
void storeBytes(std::span<uint8_t> target, int64_t offset, ByteView bytes);

template <Scalar T>
void store(std::span<uint8_t> target, Field<T> field, std::type_identity_t<T> value,
           std::endian order = std::endian::little) {
    storeBytes(target, field.offset, encodeScalar(value, order));
}

// Appends. The width of a number is always spelled out: `put<uint16_t>(x)`. See `narrow` for values that may not fit.
class ByteWriter {
public:
    explicit ByteWriter(std::endian order = std::endian::little) : order_(order) {}

    template <Scalar T>
    ByteWriter& put(std::type_identity_t<T> value) {
        return putBytes(encodeScalar(value, order_));
    }
    ByteWriter& putBytes(ByteView bytes);
    ByteWriter& putText(std::string_view text) { return putBytes(asBytes(text)); }
    ByteWriter& putZeros(int64_t count);
    // The text cut or padded with zero bytes to the width.
    ByteWriter& putPadded(std::string_view text, int64_t width);

    // Changes what was put before.
    template <Scalar T>
    ByteWriter& set(Field<T> field, std::type_identity_t<T> value) {
        store(bytes_, field, value, order_);
        return *this;
    }

    void reserve(int64_t count) { bytes_.reserve(count); }
    int64_t size() const { return std::ssize(bytes_); }
    const Bytes& bytes() const { return bytes_; }
    // Hands the bytes over and leaves the writer empty.
    Bytes take();

private:
    Bytes bytes_;
    std::endian order_;
};

}  // namespace trell
