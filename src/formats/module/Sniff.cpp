/*
 * Looks for a fixed signature, at byte 0 for XM and IT and at byte 44 for S3M, and returns nothing
 * otherwise.
 */
#include "formats/module/Sniff.h"

#include "base/ByteReader.h"

namespace trell::TrackerSong {

std::optional<std::string> sniff(ByteView bytes) {
    const ByteReader start(bytes.first(std::min<size_t>(bytes.size(), 64)));
    if (start.matches(0, "Extended Module: ")) return "xm";
    if (start.matches(0, "IMPM")) return "it";
    if (start.matches(44, "SCRM")) return "s3m";
    return std::nullopt;
}

}  // namespace trell::TrackerSong
