// Packing a long text into one DEFLATE stream on the machine's cores. The text comes in pieces of about a megabyte,
// each packed on its own and joined to the one before it, so that a text is packed while it is still being written
// and is never held whole. A piece starts with nothing before it to match against, which makes the stream about one
// percent longer; a text of one piece is one stream as the library packs it.
#pragma once

#include <memory>

#include "base/Bytes.h"

namespace trell {

// A DEFLATE stream with what a zip entry or a gzip member tells of the bytes it holds.
struct Deflated {
    Bytes stream;
    uint32_t checksum = 0;  // the CRC-32 of the bytes
    int64_t size = 0;
};

// Bytes held whole, packed as a writer given them would pack them.
Deflated deflate(ByteView bytes);

class DeflateWriter {
public:
    // What a piece best holds, about: large enough that the pieces' fresh starts cost about one percent, small enough
    // that a text of a few megabytes is packed on several cores.
    static constexpr size_t pieceBytes = size_t{1} << 20;

    DeflateWriter();
    DeflateWriter(const DeflateWriter&) = delete;
    DeflateWriter& operator=(const DeflateWriter&) = delete;
    // Waits for the pieces being packed; their stream is dropped.
    ~DeflateWriter();

    // Takes the next piece of the text, of about `pieceBytes`, and leaves `piece` empty, perhaps with the room of one
    // packed before, to be filled again.
    void write(UnclearedText& piece);
    // The stream of all that was written. Fails as packing failed.
    Deflated finish() &&;

    class Packer;

private:
    std::unique_ptr<Packer> packer_;  // from the second piece
    UnclearedText held_;              // the last piece, packed once it is known whether another follows
};

}  // namespace trell
