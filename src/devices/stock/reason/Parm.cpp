/*
 * Decodes a big-endian leaf front to back: a count byte and its pairs fill the small table, then a
 * second count byte and five-byte records fill the big one.
 */
#include "devices/stock/reason/Parm.h"

#include "base/ByteReader.h"

namespace trell::ReasonFX {

using namespace ParmLayout;

ParmTables parmTables(ByteView leaf) {
    ParmTables tables;
    const ByteReader in(leaf, std::endian::big);
    if (in.size() <= smallCount) return tables;
    const int64_t pairs = in.at<uint8_t>(smallCount);
    const int64_t whole = std::min(pairs, (in.size() - smallPairs) / 2);
    for (int64_t i = 0; i < whole; ++i) {
        tables.small[in.at<uint8_t>(smallPairs + 2 * i)] = in.at<uint8_t>(smallPairs + 2 * i + 1);
    }
    // The record count sits after the declared pairs, so a leaf cut short among them has no big
    // table.
    if (whole < pairs) return tables;
    const int64_t countAt = smallPairs + 2 * pairs;
    const std::optional<uint8_t> records = in.tryAt<uint8_t>(countAt);
    if (!records) return tables;
    for (int64_t i = 0, at = countAt + 1; i < *records && in.has(at, bigRecord); ++i, at += bigRecord) {
        tables.big[in.at<uint8_t>(at)] = in.at<int32_t>(at + 1);
    }
    return tables;
}

}  // namespace trell::ReasonFX
