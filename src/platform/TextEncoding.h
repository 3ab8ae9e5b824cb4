// The encoding of a file's texts, where the file does not say it. Standard MIDI Files, for one, hold UTF-8 from newer
// programs, Latin-1 or Windows code pages from older European ones and Shift-JIS from Japanese ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bytes.h"

namespace trell {

// Reads texts of one file, all in the one encoding they most likely share.
class TextEncoding {
public:
    explicit TextEncoding(const std::vector<std::string_view>& texts);

    // As UTF-8.
    std::string decode(std::string_view bytes) const;
    // "UTF-8" when every text is valid UTF-8, else the charset's name.
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// Bytes in a charset that a file declares ("windows-1252"), as UTF-8; none when the charset is not known. What the
// charset has no character for becomes U+FFFD. Refuses a text longer than `mostBytes` decoded, before it takes room.
std::optional<DecodedBytes> decodeAs(std::string_view bytes, const std::string& charset, int64_t mostBytes);

}  // namespace trell
