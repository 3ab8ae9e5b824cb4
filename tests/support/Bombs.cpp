#include "support/Bombs.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "files/ZipLayout.h"
#include "files/ZipWriter.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell {
namespace {

// Bits from the least significant end of each byte; a Huffman code goes in from its first bit.
class BitWriter {
public:
    void put(uint32_t value, int count) {
        for (int bit = 0; bit < count; ++bit) putBit((value >> bit) & 1);
    }
    void putCode(uint32_t code, int length) {
        for (int bit = length - 1; bit >= 0; --bit) putBit((code >> bit) & 1);
    }
    Bytes bytes() && { return std::move(bytes_); }

private:
    void putBit(uint32_t bit) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<uint8_t>(bit << (used_ % 8));
        ++used_;
    }

    Bytes bytes_;
    int64_t used_ = 0;
};

}  // namespace

// One block of its own codes: the literal 0, the end of the block and the longest match, 258 bytes, each of one or two
// bits, and two distances of one bit. A zero and then matches one byte back, two bits for each 258 bytes.
Bytes deflatedZeros(int64_t count) {
    BitWriter bits;
    bits.put(1, 1);   // the last block
    bits.put(2, 2);   // with codes of its own
    bits.put(29, 5);  // 286 length symbols
    bits.put(1, 5);   // 2 distance symbols
    bits.put(14, 4);  // 18 code length symbols
    // The code of code lengths, in its order of sending: 0 takes one bit, 1 and 2 take two.
    constexpr uint8_t order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (const uint8_t symbol : order) bits.put(symbol == 0 ? 1 : symbol <= 2 ? 2 : 0, 3);
    const auto putLength = [&](int length) {
        if (length == 0) bits.putCode(0b0, 1);
        if (length == 1) bits.putCode(0b10, 2);
        if (length == 2) bits.putCode(0b11, 2);
    };
    for (int symbol = 0; symbol < 286; ++symbol) putLength(symbol == 0 || symbol == 256 ? 2 : symbol == 285 ? 1 : 0);
    putLength(1);
    putLength(1);
    // 285 is 0, the literal 0 is 10 and the end 11; the first distance, one byte, is 0.
    int64_t left = count;
    if (left > 0) {
        bits.putCode(0b10, 2);
        --left;
    }
    for (; left >= 258; left -= 258) bits.putCode(0b00, 2);
    for (; left > 0; --left) bits.putCode(0b10, 2);
    bits.putCode(0b11, 2);
    return std::move(bits).bytes();
}

void markDeflated(Bytes& archive, std::string_view name) {
    const ByteReader reader(archive);
    for (int64_t at = reader.find(Zip::DirectoryRecord::signature).value();;) {
        const int64_t facts = at + Zip::DirectoryRecord::facts;
        const int64_t length = reader.at(Field<uint16_t>{facts + Zip::Facts::nameLength.offset});
        if (reader.textAt(at + Zip::DirectoryRecord::size, length) == name) {
            store(archive, Field<uint16_t>{facts + Zip::Facts::method.offset}, uint16_t{Zip::deflated});
            return;
        }
        at += Zip::DirectoryRecord::size + length + reader.at(Field<uint16_t>{facts + Zip::Facts::extraLength.offset});
    }
}

Path writeArchiveWithStream(const Path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                            std::string_view streamName, ByteView stream) {
    const Path staging = path.string() + ".stored";
    {
        ZipWriter writer(staging);
        for (const auto& [name, content] : entries) writer.add(name, asBytes(content), true);
        writer.add(streamName, stream, false);
        writer.finish();
    }
    Bytes archive = readFile(staging);
    std::filesystem::remove(staging);
    markDeflated(archive, streamName);
    writeNewFile(path, archive);
    return path;
}

}  // namespace trell
