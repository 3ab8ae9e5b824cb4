// The settings data (".pst") in which Logic keeps a built-in plug-in: a header, the parameter vector as 32-bit floats,
// and for some devices a tail of chunks.
#pragma once

#include <optional>
#include <span>

#include "devices/stock/LogicDevice.h"

namespace trell::StockFX {

inline constexpr std::string_view pstExt = ".pst";

// The Chord Trigger stores its chord in the tail. Its vector carries it after the stored values.
namespace ChordVector {
inline constexpr size_t keyCount = 9, firstKey = 10, mostKeys = 12, size = firstKey + mostKeys;

// The chord in such a vector, as semitones from the played key.
std::vector<int> keys(std::span<const double> values);
}  // namespace ChordVector

Bytes logicPst(const LogicDevice& device, std::span<const double> values);
// The settings data of the built-in device `id` that stores `values` and counts `counted`, where a device counts more
// values than it stores.
Bytes settingsData(int64_t id, int64_t version, std::span<const double> values, int64_t counted);
// None when the data does not decode or is another plug-in's.
std::optional<std::vector<double>> logicPrm(ByteView data, int64_t key);

Bytes chordTail(std::span<const int> keys);
std::optional<std::vector<int>> chordKeys(ByteView data);

// The insert header that precedes the settings data of a note effect.
Bytes mfxHead(const LogicDevice& device);

}  // namespace trell::StockFX

namespace trell::StockEQ {

inline constexpr int64_t channelEQID = 236;

Bytes channelEQPst(std::span<const double> values);
// The stored values of any built-in plug-in, as far as the data reaches. Either byte order is read.
std::optional<std::vector<double>> pstFloats(ByteView data, std::optional<int64_t> pluginID);

}  // namespace trell::StockEQ
