// The X15 container of a Reason song: a 52-byte header with two checksummed slots that each name a directory block,
// then blocks of a fixed size that hold stream directories and stream data. Stream 1 is the song's chunk tree;
// recordings are further streams.
#pragma once

#include <functional>
#include <map>

#include "base/ByteWriter.h"
#include "base/Bytes.h"
#include "base/Path.h"

namespace trell::Reason {

namespace ContainerLayout {
inline constexpr std::string_view magic = "X15_FILE";
inline constexpr int64_t headerBytes = 52;
inline constexpr Field<uint32_t> blockSize{8};
inline constexpr Field<uint32_t> unknownWord{12};
inline constexpr std::array<int64_t, 2> slots{16, 34};  // sequence number u64, directory block u64, CRC u16
inline constexpr int64_t largestBlock = 0x4000000;
inline constexpr int64_t writtenBlock = 0x40000;
inline constexpr uint32_t writtenWord = 36;
inline constexpr std::array<uint8_t, 4> entryMarker{0xC0, 0xCA, 0xC0, 0x1A};
inline constexpr std::array<uint8_t, 4> directoryEnd{0xB0, 0xBA, 0xFE, 0x77};
inline constexpr uint8_t filler = 0xFE;
inline constexpr int64_t songStream = 1;
}  // namespace ContainerLayout

// CRC-16/XMODEM.
uint16_t crc16(ByteView bytes);

// Where a stream lies: its length and its blocks in order.
struct StreamEntry {
    int64_t length = 0;
    std::vector<int64_t> blocks;
};
using Directory = std::map<int64_t, StreamEntry>;

struct DirectoryBlock {
    int64_t block;
    Directory directory;
};

struct HeaderSlot {
    int64_t sequence;
    int64_t directoryBlock;
};

// The container of a song file, which it views and does not own.
class Container {
public:
    // Fails when the file is no container or holds no directory.
    explicit Container(ByteView file);

    bool has(int64_t stream) const { return streams_.contains(stream); }
    // The declared length, cut to the stream's blocks. 0 for a stream it does not hold.
    int64_t length(int64_t stream) const;
    // The stream's bytes, as views of its blocks in order. Empty for a stream it does not hold.
    std::vector<ByteView> pieces(int64_t stream) const;
    // Fails when the stream is larger than `mostBytes`.
    Bytes read(int64_t stream, int64_t mostBytes) const;

    // The two scans that opening runs.
    static std::vector<DirectoryBlock> directories(ByteView file, int64_t blockSize);
    static std::vector<HeaderSlot> headerSlots(ByteView file);

private:
    ByteView file_;
    int64_t blockSize_ = 0;
    int64_t blockCount_ = 0;
    Directory streams_;  // only those whose blocks all lie in the file
};

// The BODY leaf of the song stream's X15S group.
Bytes songBody(const Container& container);

// Writes a container file as its streams come, each into the blocks after the last: a song's recordings as they are
// made, so that none waits in memory for the others, and its own stream when it is done. The head, which names the
// directory, is written last, over the room kept for it at the start.
class ContainerWriter {
public:
    using Put = std::function<void(ByteView)>;
    using PutAt = std::function<void(int64_t offset, ByteView)>;  // over bytes put before
    ContainerWriter(Put put, PutAt putAt);

    void addStream(int64_t number, ByteView bytes);
    // Stream 1: the song's chunks, with their Hash chunk appended.
    void addSong(ByteView songChunks);
    // The directory and the head.
    void finish();

private:
    void block(ByteView bytes);

    Put put_;
    PutAt putAt_;
    ByteWriter directory_{std::endian::big};  // the entries
    int64_t streams_ = 0;
    int64_t dataBlocks_ = 0;
};

// A whole container file in memory: stream 1 is `song`, with its Hash chunk appended; the others follow in the order
// given.
Bytes writeContainer(ByteView songChunks, std::vector<std::pair<int64_t, Bytes>> audioStreams);

// The Hash chunk that closes a song stream: a small head and the SHA-256 of everything before it.
Bytes hashChunk(ByteView songChunks);

}  // namespace trell::Reason
