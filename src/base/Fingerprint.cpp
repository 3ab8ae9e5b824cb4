/*
 * Mixes bytes into 64 bits in three stages, each taking up where `done` stands: blocks of 32 bytes
 * over four lanes, then single words, then single bytes. Of 45 bytes, one block takes 32, one word
 * 8 and the last loop 5. Changing a constant or the order of steps changes the results.
 */
#include "base/Fingerprint.h"

#include <bit>
#include <cstring>

namespace trell {

namespace {

constexpr uint64_t prime1 = 0x9E3779B185EBCA87;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4F;
constexpr uint64_t prime3 = 0x165667B19E3779F9;

// Eight bytes as a little-endian word, whatever the machine's order.
uint64_t wordAt(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

uint64_t mixed(uint64_t lane, uint64_t word) { return std::rotl(lane + word * prime2, 31) * prime1; }

}  // namespace

uint64_t fingerprint(ByteView bytes) {
    const uint8_t* at = bytes.data();
    const size_t size = bytes.size();
    // Four lanes of eight bytes each, which the processor works on side by side.
    uint64_t a = prime1 + prime2, b = prime2, c = 0, d = 0 - prime1;
    size_t done = 0;
    for (; done + 32 <= size; done += 32) {
        a = mixed(a, wordAt(at + done));
        b = mixed(b, wordAt(at + done + 8));
        c = mixed(c, wordAt(at + done + 16));
        d = mixed(d, wordAt(at + done + 24));
    }
    // The size seeds the hash, and the lanes are folded in even when no block was read. Empty
    // input therefore reads no memory and still gets a fixed value.
    uint64_t hash = size * prime3;
    for (const uint64_t lane : {a, b, c, d}) hash = (hash ^ mixed(0, lane)) * prime1 + prime3;
    for (; done + 8 <= size; done += 8) hash = std::rotl(hash ^ mixed(0, wordAt(at + done)), 27) * prime1 + prime3;
    for (; done < size; ++done) hash = std::rotl(hash ^ (at[done] * prime3), 11) * prime1;
    // Carries high bits down into the low ones. Each step can be undone, so none makes two
    // different hashes equal.
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    return hash ^ (hash >> 32);
}

}  // namespace trell
