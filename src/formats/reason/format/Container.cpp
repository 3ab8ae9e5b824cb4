/*
 * Unpacks numbered streams from a file of equal-sized blocks, and writes such a file. On reading,
 * the constructor scans the blocks for directories, lets the header slots pick one, and keeps the
 * streams whose blocks hold up; length, pieces and read then work from that table. On writing, the
 * constructor puts out an empty head and an empty directory, addStream appends data blocks while
 * it collects their entries, and finish writes the real directory and then the head. So finish
 * must come last, and once.
 */
#include "formats/reason/format/Container.h"

#include <algorithm>
#include <set>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "formats/reason/format/Chunks.h"
#include "platform/Digest.h"

namespace trell::Reason {

using namespace ContainerLayout;

namespace {

constexpr std::array<uint8_t, 8> directoryMark{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A partial block at the end of the file is not counted, so every counted block can be read in
// full.
int64_t blockCount(ByteView file, int64_t size) {
    return std::ssize(file) < headerBytes ? 0 : (std::ssize(file) - headerBytes) / size;
}

int64_t blockStart(int64_t index, int64_t size) { return headerBytes + index * size; }

// None when any field of an entry lies past the end of the file or a marker is wrong.
std::optional<Directory> readDirectory(const ByteReader& in, int64_t position, uint32_t count) {
    Directory directory;
    for (uint32_t i = 0; i < count; ++i) {
        if (!in.has(position, 20)) return std::nullopt;
        const int64_t stream = in.at<uint32_t>(position);
        const auto length = in.at<uint64_t>(position + 4);
        const auto blocks = in.at<uint64_t>(position + 12);
        position += 20;
        // Checked before the reserve, so a damaged count cannot ask for huge memory; dividing
        // avoids the overflow that blocks * 8 could have. With 80 bytes left, 10 blocks pass and
        // 11 do not.
        if (blocks > static_cast<uint64_t>(in.size() - position) / 8) return std::nullopt;
        StreamEntry entry{.length = static_cast<int64_t>(std::min<uint64_t>(length, INT64_MAX))};
        entry.blocks.reserve(blocks);
        for (uint64_t b = 0; b < blocks; ++b, position += 8) entry.blocks.push_back(in.at<int64_t>(position));
        if (!in.has(position, 4) || !std::ranges::equal(in.bytesAt(position, 4), entryMarker)) return std::nullopt;
        position += 4;
        // When a directory lists a stream twice, the later entry replaces the earlier.
        directory.insert_or_assign(stream, std::move(entry));
    }
    return directory;
}

}  // namespace

// Polynomial 0x1021, start value 0, highest bit first. The single byte 0x01 becomes 0x0100,
// reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
uint16_t crc16(ByteView bytes) {
    uint16_t crc = 0;
    for (const uint8_t byte : bytes) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
    }
    return crc;
}

// Looks only at block starts and skips a directory that does not read to its end. The result is in
// ascending block order, which the constructor relies on when it merges from the back.
std::vector<DirectoryBlock> Container::directories(ByteView file, int64_t size) {
    const ByteReader in(file, std::endian::big);
    std::vector<DirectoryBlock> found;
    const int64_t blocks = blockCount(file, size);
    for (int64_t i = 0; i < blocks; ++i) {
        const int64_t p = blockStart(i, size);
        if (!in.has(p, 8) || !std::ranges::equal(in.bytesAt(p, 8), directoryMark)) continue;
        const std::optional<uint32_t> count = in.tryAt<uint32_t>(p + 8);
        if (!count) continue;
        if (std::optional<Directory> directory = readDirectory(in, p + 12, *count)) {
            found.push_back({i, std::move(*directory)});
        }
    }
    return found;
}

std::vector<HeaderSlot> Container::headerSlots(ByteView file) {
    const ByteReader in(file, std::endian::big);
    std::vector<HeaderSlot> valid;
    for (const int64_t offset : slots) {
        if (!in.has(offset, 18) || crc16(in.bytesAt(offset, 16)) != in.at<uint16_t>(offset + 16)) continue;
        valid.push_back({in.at<int64_t>(offset), in.at<int64_t>(offset + 8)});
    }
    return valid;
}

Container::Container(ByteView file) : file_(file) {
    const ByteReader in(file, std::endian::big);
    if (!in.has(0, 12) || !in.matches(0, magic)) {
        throw ConversionError("not a Reason song (no X15_FILE header)", "ReasonReader-32");
    }
    blockSize_ = in.at(blockSize);
    // Must come before blockCount, which divides by this size.
    if (blockSize_ < 1 || blockSize_ > largestBlock)
        throw ConversionError("Reason song: bad block size", "ReasonReader-35");
    blockCount_ = blockCount(file, blockSize_);

    std::vector<DirectoryBlock> found = directories(file, blockSize_);
    if (found.empty()) throw ConversionError("Reason song: no stream directory", "ReasonReader-87");

    // The newest valid slot that names a directory decides; without one, every directory counts, the last block first.
    std::optional<HeaderSlot> chosen;
    for (const HeaderSlot& slot : headerSlots(file)) {
        const bool named = std::ranges::any_of(found, [&](const auto& d) { return d.block == slot.directoryBlock; });
        if (!named) continue;
        // The higher sequence wins, and on a tie the higher block number.
        if (!chosen ||
            std::pair(slot.sequence, slot.directoryBlock) > std::pair(chosen->sequence, chosen->directoryBlock)) {
            chosen = slot;
        }
    }
    Directory merged;
    if (chosen) {
        merged = std::move(std::ranges::find(found, chosen->directoryBlock, &DirectoryBlock::block)->directory);
    } else {
        // merge leaves an entry that is already there, so the first directory merged wins. If
        // blocks 0 and 7 both list a stream, the entry from block 7 stays.
        for (auto it = found.rbegin(); it != found.rend(); ++it) merged.merge(it->directory);
    }
    // A block belongs to one stream, once: a stream that names a block again, or one that another stream holds, would
    // unpack the same bytes over and over, and is left out.
    std::set<int64_t> held;
    for (auto& [stream, entry] : merged) {
        const bool inFile = std::ranges::all_of(entry.blocks, [&](int64_t b) { return b >= 0 && b < blockCount_; });
        // The set drops repeats: blocks 4, 5, 4 give two members against three entries, and the
        // stream is left out. Blocks are added to held only once a stream is accepted, so a
        // rejected one does not shut out a later one.
        const std::set<int64_t> own(entry.blocks.begin(), entry.blocks.end());
        const bool alone =
            own.size() == entry.blocks.size() && std::ranges::none_of(own, [&](int64_t b) { return held.contains(b); });
        if (!inFile || !alone) continue;
        held.insert(own.begin(), own.end());
        streams_.emplace(stream, std::move(entry));
    }
}

int64_t Container::length(int64_t stream) const {
    const StreamEntry* entry = findValue(streams_, stream);
    if (!entry) return 0;
    // A directory may name a block many times: the length is what the blocks hold, never more.
    const auto blocks = static_cast<int64_t>(entry->blocks.size());
    const int64_t held = blocks > INT64_MAX / blockSize_ ? INT64_MAX : blocks * blockSize_;
    return std::clamp<int64_t>(entry->length, 0, held);
}

// With blocks of 4096 bytes, a length of 10000 gives pieces of 4096, 4096 and 1808; blocks named
// beyond that are ignored. The subspan stays inside the file because the constructor kept only
// streams with valid block numbers.
std::vector<ByteView> Container::pieces(int64_t stream) const {
    std::vector<ByteView> parts;
    const StreamEntry* entry = findValue(streams_, stream);
    if (!entry) return parts;
    int64_t left = length(stream);
    for (const int64_t block : entry->blocks) {
        if (left <= 0) break;
        const int64_t take = std::min(left, blockSize_);
        parts.push_back(file_.subspan(blockStart(block, blockSize_), take));
        left -= take;
    }
    return parts;
}

Bytes Container::read(int64_t stream, int64_t mostBytes) const {
    const int64_t size = length(stream);
    // Before the reserve, so that an oversized stream fails without taking the memory.
    checkLimit(static_cast<double>(size), mostBytes, "bytes in one stream of the song");
    Bytes bytes;
    bytes.reserve(size);
    for (const ByteView piece : pieces(stream)) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

Bytes songBody(const Container& container) {
    const Bytes stream = container.read(songStream, Limits::inflatedDocumentBytes);
    if (stream.empty()) throw ConversionError("Reason song: no song stream", "ReasonReader-140");
    const Chunks top = readChunks(stream);
    const std::vector<ByteView> bodies = leaves(firstList(top, "X15S"), "BODY");
    if (bodies.empty()) throw ConversionError("Reason song: no song body", "ReasonReader-141");
    // Copied, because the bodies are views into `stream`, which ends with this function.
    return toBytes(bodies.front());
}

// Five fixed bytes and the 32-byte digest make a body of 37, so serialize adds a pad byte after
// it.
Bytes hashChunk(ByteView songChunks) {
    Bytes raw{0xBC, 0x01, 0x00, 0x00, 0x00};
    append(raw, sha256(songChunks));
    return serialize({Node::leaf("Hash", std::move(raw))});
}

// The empty directory takes block 0, which is why the data blocks are numbered from 1.
ContainerWriter::ContainerWriter(Put put, PutAt putAt) : put_(std::move(put)), putAt_(std::move(putAt)) {
    put_(Bytes(headerBytes, 0));  // the head, which names the directory, is written last
    ByteWriter empty(std::endian::big);
    empty.putBytes(directoryMark).put<uint32_t>(0).putBytes(directoryEnd);
    block(empty.bytes());
}

// `bytes` must not be longer than writtenBlock, or the filler length would wrap around; both
// callers see to that.
void ContainerWriter::block(ByteView bytes) {
    static const Bytes filling(writtenBlock, filler);
    put_(bytes);
    put_(ByteView(filling).first(writtenBlock - bytes.size()));
}

void ContainerWriter::addStream(int64_t number, ByteView bytes) {
    const int64_t count = (std::ssize(bytes) + writtenBlock - 1) / writtenBlock;
    directory_.put<uint32_t>(narrow<uint32_t>(number, "a stream number"));
    directory_.put<uint64_t>(bytes.size()).put<uint64_t>(count);
    // Blocks are named in the order they are about to be written. With 3 data blocks already out,
    // a stream of two gets 4 and 5, so dataBlocks_ may grow only after this loop.
    for (int64_t b = 0; b < count; ++b) directory_.put<uint64_t>(dataBlocks_ + 1 + b);
    directory_.putBytes(entryMarker);
    dataBlocks_ += count;
    ++streams_;
    for (int64_t at = 0; at < std::ssize(bytes); at += writtenBlock) {
        block(bytes.subspan(at, std::min<int64_t>(writtenBlock, std::ssize(bytes) - at)));
    }
}

void ContainerWriter::addSong(ByteView songChunks) {
    Bytes song = toBytes(songChunks);
    // The digest covers the song's chunks alone, not the hash chunk that follows them.
    append(song, hashChunk(songChunks));
    addStream(songStream, song);
}

void ContainerWriter::finish() {
    ByteWriter directory(std::endian::big);
    directory.putBytes(directoryMark).put<uint32_t>(narrow<uint32_t>(streams_, "the number of streams"));
    directory.putBytes(directory_.bytes()).putBytes(directoryEnd);
    if (directory.size() > writtenBlock) throw ConversionError("Reason song: too many blocks for one stream directory");
    block(directory.bytes());

    ByteWriter head(std::endian::big);
    head.putText(magic).put<uint32_t>(writtenBlock).put<uint32_t>(writtenWord);
    auto slot = [&head](uint64_t sequence, uint64_t blockIndex) {
        ByteWriter fields(std::endian::big);
        fields.put<uint64_t>(sequence).put<uint64_t>(blockIndex);
        head.putBytes(fields.bytes()).put<uint16_t>(crc16(fields.bytes()));
    };
    // The directory just written follows the last data block. Its sequence of 2 beats the 1 of the
    // empty directory in block 0, so the Container constructor picks it.
    slot(2, dataBlocks_ + 1);
    slot(1, 0);
    putAt_(0, head.bytes());
}

// The audio numbers must differ from songStream and from one another, since on reading a later
// entry replaces an earlier one with the same number.
Bytes writeContainer(ByteView songChunks, std::vector<std::pair<int64_t, Bytes>> audioStreams) {
    Bytes file;
    ContainerWriter writer([&](ByteView bytes) { append(file, bytes); },
                           [&](int64_t offset, ByteView bytes) { storeBytes(file, offset, bytes); });
    writer.addSong(songChunks);
    for (const auto& [number, bytes] : audioStreams) writer.addStream(number, bytes);
    writer.finish();
    return file;
}

}  // namespace trell::Reason
