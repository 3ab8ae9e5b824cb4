/*
 * Recognises a module and decodes it into a Module. A known tag at byte 1080 settles both the kind
 * and the channel count; without one, the file's name and a plausible header must agree. parse
 * then reads the sample headers, the order table, the patterns and the sample data in the order in
 * which they lie, since the channel count gives the size of a pattern and the number of patterns
 * gives the start of the sample data. Cells and sample bytes past the end of the file are counted,
 * not refused.
 */
#include "formats/mod/ModFile.h"

#include <fmt/core.h>

#include "base/ByteReader.h"
#include "base/ConversionError.h"
#include "base/Text.h"

namespace trell::ModReader {
namespace {

constexpr int64_t tagOffset = 1080;
constexpr int64_t headerBytes = 1084;
constexpr int64_t soundtrackerHeader = 600;
constexpr int headerSize = 30;

struct Layout {
    int samples;
    int64_t songLength;  // the offset of the song length byte
    int64_t patterns;    // where pattern data begins
};

// The offsets follow from a title of 20 bytes and headers of 30: 20 + 31 * 30 = 950 and 20 + 15 *
// 30 = 470. The length byte, the restart byte and 128 orders come next, which ends the older
// header at 600 and puts the tag at 1080.
constexpr Layout proTracker{31, 950, headerBytes};
constexpr Layout soundtracker{15, 470, soundtrackerHeader};

bool isDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Printable bytes up to the first zero, each the code point of its value, trimmed of spaces.
std::string name(ByteView bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        if (byte == 0) break;
        if (byte < 32 || byte == 127) continue;
        appendUTF8(text, byte);
    }
    return trimmed(text, " ");
}

bool printable(ByteView bytes) {
    return std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0 || (byte >= 32 && byte <= 126); });
}

ModSample sampleHeader(const ByteReader& file, int64_t at, bool inBytes) {
    ModSample sample;
    sample.name = name(file.bytesAt(at, 22));
    // Lengths are stored in words of two bytes, so 65535 stands for 131070 bytes.
    sample.length = int64_t{file.at<uint16_t>(at + 22)} * 2;
    const int ft = file.at<uint8_t>(at + 24) & 15;
    // The low four bits are a signed number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    sample.ft = ft >= 8 ? ft - 16 : ft;
    sample.volume = std::min<int>(file.at<uint8_t>(at + 25), 64);
    // The older modules state the start of the loop in bytes, though its length is in words in
    // both kinds.
    sample.loopStart = int64_t{file.at<uint16_t>(at + 26)} * (inBytes ? 1 : 2);
    sample.loopLen = int64_t{file.at<uint16_t>(at + 28)} * 2;
    return sample;
}

}  // namespace

int channelsOf(ByteView tag) {
    static const std::pair<std::string_view, int> tags[] = {{"M.K.", 4}, {"M!K!", 4}, {"M&K!", 4},
                                                            {"N.T.", 4}, {"FLT4", 4}, {"FLT8", 8},
                                                            {"CD81", 8}, {"OKTA", 8}, {"OCTA", 8}};
    if (tag.size() != 4) return 0;
    const std::string_view text = asText(tag);
    if (std::ranges::all_of(tag, [](uint8_t byte) { return byte < 128; })) {
        for (const auto& [known, channels] : tags) {
            if (text == known) return channels;
        }
    }
    // One digit before "CHN", so "6CHN" gives 6.
    if (text.substr(1, 2) == "CH") return text[3] == 'N' && tag[0] >= '1' && tag[0] <= '9' ? tag[0] - '0' : 0;
    if (text.substr(2, 2) == "CH") {
        if (!isDigit(tag[0]) || !isDigit(tag[1])) return 0;
        const int channels = (tag[0] - '0') * 10 + (tag[1] - '0');
        // Two digits cover 10 to 32 channels: "16CH" gives 16, while "08CH" gives 0.
        return channels >= 10 && channels <= 32 ? channels : 0;
    }
    if (text.substr(0, 3) == "TDZ") return tag[3] >= '1' && tag[3] <= '9' ? tag[3] - '0' : 0;
    return 0;
}

bool soundtrackerOK(ByteView bytes) {
    // 1624 bytes are the header of 600 and one pattern of 64 rows, 4 channels and 4 bytes a cell.
    // The size is tested first, as the fixed offsets below rely on it.
    if (bytes.size() < 1624 || !printable(bytes.first(20))) return false;
    for (int i = 0; i < soundtracker.samples; ++i) {
        const ByteView header = bytes.subspan(20 + headerSize * i, headerSize);
        if (!printable(header.first(22)) || header[24] != 0 || header[25] > 64) return false;
    }
    if (bytes[470] < 1 || bytes[470] > 128) return false;
    const int largest = *std::ranges::max_element(bytes.subspan(472, 128));
    // The file must hold every pattern that the table names: with 3 as the largest entry, 600 + 4
    // * 1024 = 4696 bytes.
    return largest < 64 && std::ssize(bytes) >= soundtrackerHeader + 1024 * (largest + 1);
}

bool namedAsModule(std::string_view fileName) {
    const std::string lower = lowerASCII(fileName);
    return lower.ends_with(".mod") || lower.starts_with("mod.");
}

bool sniff(ByteView bytes, std::string_view fileName) {
    if (bytes.size() >= headerBytes && channelsOf(bytes.subspan(tagOffset, 4)) > 0) return true;
    return namedAsModule(fileName) && soundtrackerOK(bytes);
}

Module parse(ByteView bytes, std::string_view fileName) {
    const ByteReader file(bytes, std::endian::big);
    Module module;
    const int tagged = bytes.size() >= headerBytes ? channelsOf(bytes.subspan(tagOffset, 4)) : 0;
    Layout layout = proTracker;
    if (tagged > 0) {
        module.channels = tagged;
        module.tag = fromLatin1(asText(bytes.subspan(tagOffset, 4)));
    } else if (sniff(bytes, fileName)) {
        layout = soundtracker;
        module.soundtracker = true;
    } else {
        throw ConversionError("not a ProTracker module (no known tag)");
    }
    for (int i = 0; i < layout.samples; ++i)
        module.samples.push_back(sampleHeader(file, 20 + headerSize * i, module.soundtracker));
    const int songLength = file.at<uint8_t>(layout.songLength);
    if (songLength == 0 || songLength > 128)
        throw ConversionError(fmt::format("song length {} is out of range", songLength));
    module.restart = file.at<uint8_t>(layout.songLength + 1);
    // FLT8 stores a pattern of eight channels as two blocks of four and numbers the blocks, so
    // entry 6 means pattern 3.
    const bool flt8 = tagged > 0 && asText(bytes.subspan(tagOffset, 4)) == "FLT8";
    std::vector<int> table;
    for (const uint8_t entry : file.bytesAt(layout.songLength + 2, 128)) table.push_back(flt8 ? entry / 2 : entry);
    module.orders.assign(table.begin(), table.begin() + songLength);

    const int64_t patternBytes = int64_t{module.channels} * 256;
    // The whole table counts, even past the song length, as patterns named only there still take
    // up room before the sample data. When the file is too short for that many, only the entries
    // that are played count. Either way each order has a pattern.
    int count = *std::ranges::max_element(table) + 1;
    if (file.size() < layout.patterns + count * patternBytes) count = *std::ranges::max_element(module.orders) + 1;
    for (int p = 0; p < count; ++p) {
        ModPattern& pattern = module.patterns.emplace_back();
        for (int row = 0; row < patternRows; ++row) {
            for (int channel = 0; channel < module.channels; ++channel) {
                // In FLT8, channels 4 to 7 lie in the second block: pattern 1, row 2, channel 5 is
                // at 3 * 1024 + 2 * 16 + 1 * 4 = 3108 from the start of the patterns.
                const int64_t at =
                    flt8 ? layout.patterns + (2 * p + (channel > 3 ? 1 : 0)) * 1024 + row * 16 + (channel % 4) * 4
                         : layout.patterns + p * patternBytes + row * module.channels * 4 + channel * 4;
                // Added before the test for the file's end, so that a row has a cell for each
                // channel even in a short file.
                ModCell& cell = pattern[row].emplace_back();
                if (!file.has(at, 4)) {
                    ++module.missingCells;
                    continue;
                }
                const ByteView b = file.bytesAt(at, 4);
                // The sample number is split over two bytes: 11 AC 2C 40 in hex is period 428,
                // sample 18, command 12 and parameter 64.
                cell = {(b[0] & 0x0F) * 256 + b[1], (b[0] & 0xF0) + (b[2] >> 4), b[2] & 0x0F, b[3]};
            }
        }
    }
    int64_t at = layout.patterns + count * patternBytes;
    for (ModSample& sample : module.samples) {
        const ByteView data = file.bytesUpTo(at, sample.length);
        sample.data = toBytes(data);
        module.missingBytes += sample.length - std::ssize(data);
        // Moves on by the stated length, not by the bytes found.
        at += sample.length;
    }
    module.title = name(file.bytesAt(0, 20));
    return module;
}

double startTempo(const Module& module) {
    constexpr double usual = 125;
    constexpr int unset = 0x78;
    // A byte of 240 or more would make the divisor below zero or negative. For a byte of 100 the
    // formula gives 1773447.5 / (140 * 122), about 103.8.
    if (!module.soundtracker || module.restart == 0 || module.restart == unset || module.restart >= 240) return usual;
    // A tick lasts (240 - byte) * 122 counts of the Amiga's 709379 Hz timer, and a beat is 24 ticks at speed 6.
    return 1773447.5 / ((240 - module.restart) * 122.0);
}

}  // namespace trell::ModReader
