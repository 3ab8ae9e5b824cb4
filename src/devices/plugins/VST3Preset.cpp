/*
 * Builds and parses .vstpreset containers in memory, and wraps a VST2 chunk as a bank. The writers
 * put a header of 48 bytes first, then the chunks, then the list, so the offsets follow from the
 * chunk sizes alone. The readers go the other way: from the offset in the header to the list, and
 * from its entries to the chunks, with a range check before bytes are taken. Input that fails a
 * check gives none, an empty chunk or false.
 */
#include "devices/plugins/VST3Preset.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "devices/plugins/ClassIDs.h"

namespace trell::VST3Twins {
namespace {

// A preset is little-endian: this header, the chunks, and the list of the chunks.
namespace Header {
constexpr std::string_view signature = "VST3";
constexpr uint32_t version = 1;
constexpr Field<int64_t> listOffset{40};
constexpr int64_t size = 48;
}  // namespace Header

namespace List {
constexpr std::string_view signature = "List";
constexpr Field<int32_t> count{4};
constexpr int64_t headSize = 8;
// Bounds the work on a corrupt count: entries past the 64th are not looked at.
constexpr int32_t mostEntries = 64;
}  // namespace List

namespace Entry {
constexpr std::string_view component = "Comp";
constexpr std::string_view controller = "Cont";
constexpr Field<int64_t> offset{4};
constexpr Field<int64_t> length{12};
constexpr int64_t size = 20;
}  // namespace Entry

// A bank is big-endian: a wrapper, then a VST2 bank that holds one opaque chunk.
namespace Bank {
// Counts the two fields that follow it, 2 x 4 bytes, and not the bank.
constexpr uint32_t wrapperSize = 8;
constexpr uint32_t wrapperVersion = 1;
constexpr uint32_t notBypassed = 0;
// The bytes after the size field, without the chunk: six fields of four bytes and the 128
// reserved, 24 + 128 = 152.
constexpr int64_t sizeWithoutChunk = 152;
constexpr uint32_t formatVersion = 2;
constexpr int64_t uniqueIDOffset = 3;  // in the class identifier
constexpr int64_t reservedBytes = 128;
}  // namespace Bank

Bytes chunkNamed(std::string_view id, const ByteReader& preset, const ByteReader& entries) {
    for (int64_t at = 0; at < entries.size(); at += Entry::size) {
        const int64_t offset = entries.at(Entry::offset + at);
        const int64_t length = entries.at(Entry::length + at);
        // Offsets count from the start of the file, so the range is taken from the preset and not
        // from the entries. An entry that does not fit is passed over, and a later one of the same
        // name can still serve.
        if (entries.matches(at, id) && preset.has(offset, length)) return toBytes(preset.bytesAt(offset, length));
    }
    return {};
}

}  // namespace

Bytes vstPreset(std::string_view cid, ByteView comp, ByteView cont) {
    // With 100 bytes of comp, cont starts at 48 + 100 = 148; 20 bytes of cont then put the list at
    // 168.
    const int64_t contOffset = Header::size + std::ssize(comp);
    ByteWriter preset;
    preset.putText(Header::signature).put<uint32_t>(Header::version).putPadded(cid, classIDDigits);
    preset.put<int64_t>(contOffset + std::ssize(cont)).putBytes(comp).putBytes(cont);
    preset.putText(List::signature).put<int32_t>(2);
    preset.putText(Entry::component).put<int64_t>(Header::size).put<int64_t>(std::ssize(comp));
    preset.putText(Entry::controller).put<int64_t>(contOffset).put<int64_t>(std::ssize(cont));
    return preset.take();
}

std::optional<PresetChunks> presetChunks(ByteView bytes) {
    const ByteReader preset(bytes);
    if (preset.size() < Header::size || !preset.matches(0, Header::signature)) return std::nullopt;
    const int64_t list = preset.at(Header::listOffset);
    if (list < Header::size || !preset.has(list, List::headSize) || !preset.matches(list, List::signature)) {
        return std::nullopt;
    }
    // A negative count reads as no entries, which gives two empty chunks. A count of 1000 reads as
    // 64, whose 1280 bytes must then fit.
    const int64_t entriesSize = Entry::size * std::clamp(preset.at(List::count + list), 0, List::mostEntries);
    if (!preset.has(list + List::headSize, entriesSize)) return std::nullopt;
    const ByteReader entries = preset.slice(list + List::headSize, entriesSize);
    return PresetChunks{chunkNamed(Entry::component, preset, entries), chunkNamed(Entry::controller, preset, entries)};
}

Bytes emptyVSTPreset(std::string_view cid) {
    ByteWriter preset;
    // The identifier goes in unpadded, so it must fill bytes 8 to 39 for the list offset to land
    // at 40.
    preset.putText(Header::signature).put<uint32_t>(Header::version).putText(cid).put<int64_t>(Header::size);
    preset.putText(List::signature).put<int32_t>(1);
    preset.putText(Entry::component).put<int64_t>(Header::size).put<int64_t>(0);
    return preset.take();
}

bool vstpresetHasState(ByteView bytes) {
    const ByteReader preset(bytes);
    if (preset.size() < Header::size) return false;
    const int64_t list = preset.at(Header::listOffset);
    if (list < 0 || !preset.has(list, List::headSize) || !preset.matches(list, List::signature)) return false;
    // Read as unsigned, a count of -1 becomes huge and is cut to 64, so those entries are still
    // searched.
    const int64_t count = std::min<int64_t>(static_cast<uint32_t>(preset.at(List::count + list)), List::mostEntries);
    for (int64_t i = 0, at = list + List::headSize; i < count; ++i, at += Entry::size) {
        if (!preset.has(at, Entry::size)) return false;
        const int64_t length = preset.at(Entry::length + at);
        if (length >= 1 && length <= (int64_t{1} << 62) - 1) return true;
    }
    return false;
}

Bytes vst2Bank(std::string_view cid, ByteView chunk, int64_t version, int programs) {
    const Bytes classID = hex(cid);
    const auto size = narrow<uint32_t>(Bank::sizeWithoutChunk + std::ssize(chunk), "the size of a plug-in's state");
    ByteWriter bank(std::endian::big);
    bank.putText("VstW")
        .put<uint32_t>(Bank::wrapperSize)
        .put<uint32_t>(Bank::wrapperVersion)
        .put<uint32_t>(Bank::notBypassed);
    bank.putText("CcnK").put<uint32_t>(size).putText("FBCh").put<uint32_t>(Bank::formatVersion);
    // An identifier too short to hold four bytes there gives 0.
    bank.put<uint32_t>(ByteReader(classID, std::endian::big).tryAt<uint32_t>(Bank::uniqueIDOffset).value_or(0));
    bank.put<uint32_t>(version).put<uint32_t>(programs).putZeros(Bank::reservedBytes);
    bank.put<uint32_t>(chunk.size()).putBytes(chunk);
    return bank.take();
}

}  // namespace trell::VST3Twins
