// Small archives that unpack to a great deal, as a hostile song would hold them.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "base/Path.h"

namespace trell {

// A raw DEFLATE stream of that many zero bytes, a thousandth of their size, made without them: a bomb of gigabytes
// takes megabytes and no time.
Bytes deflatedZeros(int64_t count);

// Makes the directory of an archive call an entry that was stored deflated, so that its bytes are read as a stream.
// Its size is still the stored length, as a liar would state it.
void markDeflated(Bytes& archive, std::string_view name);

// An archive of the entries, each deflated, and `streamName` holding `stream` as its deflated bytes, as above.
Path writeArchiveWithStream(const Path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                            std::string_view streamName, ByteView stream);

}  // namespace trell
