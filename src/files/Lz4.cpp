/*
 * Unpacks one LZ4 block as a run of sequences: a token, literals, then a match copied from output
 * already there. BlockCursor holds the read position, and decodeBlock checks sizes before it takes
 * or copies. On false, what was decoded so far stays in the output.
 */
#include "files/Lz4.h"

#include <algorithm>
#include <optional>

#include "base/Limits.h"

namespace trell::Lz4 {
namespace {

constexpr int minimumMatch = 4;

class BlockCursor {
public:
    explicit BlockCursor(ByteView block) : block_(block) {}

    bool atEnd() const { return position_ == std::ssize(block_); }
    int64_t left() const { return std::ssize(block_) - position_; }

    std::optional<int> byte() {
        if (atEnd()) return std::nullopt;
        return block_[position_++];
    }
    // A count that goes on in bytes of 255 when its four bits are all set.
    std::optional<int64_t> count(int nibble) {
        // A nibble of 15 followed by the bytes 255 and 10 gives 280; a 255 at the block's end
        // leaves the count unfinished and gives none.
        int64_t total = nibble;
        if (nibble != 15) return total;
        for (;;) {
            const auto more = byte();
            if (!more) return std::nullopt;
            total += *more;
            if (*more != 255) return total;
        }
    }
    // The caller makes sure that `count` is no more than `left()`.
    ByteView take(int64_t count) {
        const ByteView taken = block_.subspan(position_, count);
        position_ += count;
        return taken;
    }

private:
    ByteView block_;
    int64_t position_ = 0;
};

void grow(Bytes& output, int64_t more, int64_t mostBytes) {
    const int64_t needed = std::ssize(output) + more;
    // Checked before room is made, so that a length past the limit reserves nothing. The doubling
    // below keeps many small sequences from copying the output each time.
    checkLimit(static_cast<double>(needed), mostBytes, "bytes of unpacked data");
    const auto wanted = static_cast<size_t>(needed);
    if (wanted > output.capacity()) output.reserve(std::max(wanted, 2 * output.capacity()));
}

}  // namespace

bool decodeBlock(ByteView block, Bytes& output, int64_t mostBytes) {
    BlockCursor cursor(block);
    while (!cursor.atEnd()) {
        const int token = *cursor.byte();
        const auto literals = cursor.count(token >> 4);
        if (!literals || *literals > cursor.left()) return false;
        grow(output, *literals, mostBytes);
        const ByteView run = cursor.take(*literals);
        output.insert(output.end(), run.begin(), run.end());
        // The last sequence has literals alone.
        if (cursor.atEnd()) break;

        const auto low = cursor.byte();
        const auto high = cursor.byte();
        if (!low || !high) return false;
        const int64_t offset = *low | (*high << 8);
        const auto length = cursor.count(token & 15);
        if (!length) return false;
        if (offset == 0 || offset > std::ssize(output)) return false;
        // The token stores the length less 4: a nibble of 0 is a match of 4 bytes.
        const int64_t total = *length + minimumMatch;
        grow(output, total, mostBytes);
        // Byte by byte: a match that overlaps what it writes repeats it.
        const size_t from = output.size() - static_cast<size_t>(offset);
        for (int64_t i = 0; i < total; ++i) output.push_back(output[from + static_cast<size_t>(i)]);
    }
    return true;
}

}  // namespace trell::Lz4
