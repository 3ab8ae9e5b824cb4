/*
 * Packs parameter vectors into settings data and reads them back. `pack` lays down a header, a pad
 * float, the values and a tail, and fills in the header's fields last, when the length is known.
 * `pstFloats` goes the other way, for either byte order. The Chord Trigger takes an extra step in
 * both directions, because its chord is in the tail of the data but behind the stored values in
 * the vector. `mfxHead` builds the separate header of a note effect.
 */
#include "devices/stock/PluginSettings.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Text.h"
#include "devices/stock/Values.h"

namespace trell {
namespace {

namespace Header {
constexpr Field<uint32_t> totalLength{0};
constexpr Field<uint32_t> version{4};     // the variant is its top byte
constexpr Field<uint32_t> valueCount{8};  // with the pad value that comes first
constexpr int64_t magic = 12;
constexpr Field<uint32_t> pluginID{20};
constexpr int64_t size = 24;
}  // namespace Header

// Each half is the other's spelled backwards, as happens to a four-byte word when its byte order
// is swapped.
constexpr std::string_view littleEndianMagic = "GAMETSPP", bigEndianMagic = "EMAGPPST";
constexpr int64_t wordSize = 4;

// A chunk with a tag of zeros. A zero word follows the keys.
namespace ChordChunk {
constexpr Field<uint32_t> length{4};
constexpr Field<uint32_t> keyCount{8};
constexpr int64_t keys = 12;
constexpr uint32_t mostKeys = 64;
}  // namespace ChordChunk

namespace NoteEffectHeader {
constexpr int64_t settingsName = 14, displayName = 120, maker = 132, size = 156;
constexpr size_t longestDisplayName = 11;
constexpr Field<uint32_t> pluginID{140};
constexpr Field<uint32_t> settingsLength{152};  // the Arpeggiator's, until the project writer sets it
}  // namespace NoteEffectHeader

// The count includes the pad float, and the length is that of the whole block: three values
// without a tail give a count of 4 and a length of 24 + 4 + 12 = 40. `counted` stands in for the
// number of values, and the pad is still added to it.
Bytes pack(int64_t id, int64_t version, std::span<const double> values, ByteView tail,
           std::optional<int64_t> counted = std::nullopt) {
    ByteWriter out;
    out.putZeros(Header::magic).putText(littleEndianMagic).putZeros(wordSize).put<float>(0);
    for (const double value : values) out.put<float>(static_cast<float>(value));
    out.putBytes(tail);
    out.set(Header::totalLength, narrow<uint32_t>(out.size(), "the length of a plug-in's settings"));
    out.set(Header::version, narrow<uint32_t>(version, "a plug-in's version"));
    out.set(Header::valueCount,
            narrow<uint32_t>(counted.value_or(std::ssize(values)) + 1, "the number of a plug-in's settings"));
    out.set(Header::pluginID, narrow<uint32_t>(id, "a plug-in's id"));
    return out.take();
}

}  // namespace

Bytes StockEQ::channelEQPst(std::span<const double> values) {
    return pack(channelEQID, 1, values, ByteWriter().putText("x8PL").put<uint32_t>(8).take());
}

std::optional<std::vector<double>> StockEQ::pstFloats(ByteView data, std::optional<int64_t> pluginID) {
    const bool swapped = ByteReader(data).matches(Header::magic, bigEndianMagic);
    const ByteReader in(data, swapped ? std::endian::big : std::endian::little);
    // A bare header is not enough: the pad float has to be there too.
    if (!in.has(Header::size, wordSize) || !(swapped || in.matches(Header::magic, littleEndianMagic)))
        return std::nullopt;
    if (pluginID && *pluginID != in.at(Header::pluginID)) return std::nullopt;

    const int64_t length = std::min<int64_t>(in.size(), in.at(Header::totalLength));
    // The smaller of the two limits holds, because the data can be cut short, a device can count
    // more values than it stores, and a tail can follow them. With 40 bytes and a count of 10, (40
    // - 24) / 4 = 4 words are there, and the loop reads the three after the pad.
    const int64_t count = std::min<int64_t>((length - Header::size) / wordSize, in.at(Header::valueCount));
    // A stated length below the header's size also ends here, as it makes the count zero or
    // negative.
    if (count < 2) return std::nullopt;
    std::vector<double> values;
    for (int64_t i = 1; i < count; ++i) values.push_back(in.at<float>(Header::size + wordSize * i));
    return values;
}

namespace StockFX {

std::vector<int> ChordVector::keys(std::span<const double> values) {
    if (values.size() < firstKey) return {};
    // A negative count gives no keys, and one that is too large stops at 12 or at the end of the
    // vector, which keeps `subspan` in range.
    const auto count =
        std::min<size_t>(std::max(whole(values[keyCount]), 0), std::min(mostKeys, values.size() - firstKey));
    std::vector<int> chord;
    for (const double key : values.subspan(firstKey, count)) chord.push_back(whole(key));
    return chord;
}

// The length covers the chunk's head and the closing zero word: three keys take 12 + 12 + 4 = 28
// bytes.
Bytes chordTail(std::span<const int> keys) {
    ByteWriter out;
    out.putZeros(ChordChunk::keys);
    for (const int key : keys) out.put<int32_t>(key);
    out.put<uint32_t>(0);
    out.set(ChordChunk::length, narrow<uint32_t>(out.size(), "the length of a chord"));
    out.set(ChordChunk::keyCount, narrow<uint32_t>(keys.size(), "the number of keys in a chord"));
    return out.take();
}

std::optional<std::vector<int>> chordKeys(ByteView data) {
    const ByteReader in(data);
    if (!in.matches(Header::magic, littleEndianMagic)) return std::nullopt;
    // The first byte after the values, as the count includes the pad. With the nine values stored
    // for a Chord Trigger this is 24 + 4 * 10 = 64.
    const int64_t tail = Header::size + wordSize * in.at(Header::valueCount);
    const std::optional<uint32_t> count = in.tryAt(ChordChunk::keyCount + tail);
    const int64_t first = tail + ChordChunk::keys;
    if (!count || *count > ChordChunk::mostKeys || !in.has(first, wordSize * *count)) return std::nullopt;

    std::vector<int> keys;
    for (int64_t i = 0; i < *count; ++i) keys.push_back(in.at<int32_t>(first + wordSize * i));
    return keys;
}

Bytes settingsData(int64_t id, int64_t version, std::span<const double> values, int64_t counted) {
    return pack(id, version, values, {}, counted);
}

Bytes logicPst(const LogicDevice& device, std::span<const double> values) {
    // Variant 33 of version 1 becomes 0x21000001.
    const int64_t version = device.version | int64_t{device.variant} << 24;
    if (device.key() != LogicKey::chordTrigger) return pack(device.id, version, values, device.tail);
    // The slots from `keyCount` on are not stored as floats: they go into the tail.
    const auto stored = values.first(std::min(values.size(), ChordVector::keyCount));
    return pack(device.id, version, stored, chordTail(ChordVector::keys(values)));
}

std::optional<std::vector<double>> logicPrm(ByteView data, int64_t key) {
    // The id in the header has no variant, so the key is reduced to match it: 147 + 33 * 65536
    // gives 147.
    auto values = StockEQ::pstFloats(data, key % keysPerVariant);
    if (!values || key != LogicKey::chordTrigger) return values;

    const std::vector<int> keys = chordKeys(data).value_or(std::vector<int>());
    // Restores the layout that `ChordVector::keys` reads: nine stored values, the number of keys,
    // then twelve slots for them. A chord of three fills slots 10 to 12 and leaves zeros up to 21.
    // Data without a readable chord gives a count of 0, and the last resize cuts off keys past the
    // twelfth.
    values->resize(ChordVector::keyCount, noDefault);
    values->push_back(static_cast<double>(keys.size()));
    append(*values, keys);
    values->resize(ChordVector::size, 0);
    return values;
}

Bytes mfxHead(const LogicDevice& device) {
    using namespace NoteEffectHeader;
    ByteWriter out;
    out.putZeros(size);
    // What these mean is not known. Logic stores them so for its Arpeggiator.
    out.set(Field<uint32_t>{0}, 424).set(Field<uint16_t>{4}, 2).set(Field<uint16_t>{10}, 4661);
    out.set(Field<uint32_t>{76}, 9575).set(Field<uint8_t>{81}, 1).set(Field<uint16_t>{116}, 2419);
    out.set(Field<uint16_t>{146}, 162).set(Field<uint16_t>{150}, 0x02FF);
    out.set(pluginID, narrow<uint32_t>(device.id, "a plug-in's id")).set(settingsLength, 588);

    Bytes head = out.take();
    storeBytes(head, settingsName, asBytes("#default.pst"));
    // Eleven bytes from 120 end at 130, so a zero byte is left before the maker at 132.
    storeBytes(head, displayName, asBytes(prefixUTF8(device.display, longestDisplayName)));
    storeBytes(head, maker, asBytes("GAME"));
    return head;
}

}  // namespace StockFX
}  // namespace trell
