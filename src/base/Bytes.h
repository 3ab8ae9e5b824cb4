// Runs of bytes, and the named fields of binary layouts.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace trell {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// Leaves the elements it makes room for as they are, where std::allocator clears them.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

// Bytes that a decoder writes in one go: making room for a long document is then not a pass over all its memory.
using DecodedBytes = std::vector<uint8_t, UnclearedAllocator<uint8_t>>;
// A text that a writer makes in place, for the same reason.
using UnclearedText = std::vector<char, UnclearedAllocator<char>>;

// An integer or floating-point number as a file stores it.
template <class T>
concept Scalar = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// A number at a fixed offset in a record. Its byte order is that of the reader or writer it is used with.
template <Scalar T>
struct Field {
    int64_t offset;

    // The same field in a record that starts at `base`.
    constexpr Field operator+(int64_t base) const { return {offset + base}; }
};

inline ByteView asBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }
inline std::string_view asText(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
inline Bytes toBytes(ByteView bytes) { return {bytes.begin(), bytes.end()}; }
inline Bytes toBytes(std::string_view text) { return toBytes(asBytes(text)); }

// Two lower-case digits for each byte.
std::string toHex(ByteView bytes);
// Pairs of digits in either case. White space between pairs is passed over; anything else gives none.
std::optional<Bytes> fromHex(std::string_view text);

// The standard alphabet, padded. Decoding accepts nothing else, white space included.
std::string toBase64(ByteView bytes);
std::optional<Bytes> fromBase64(std::string_view text);

}  // namespace trell
