/*
 * Checks single pieces of a news document and answers with the first problem found as text, or
 * none. Links are held against the rules' hosts; pictures are decoded, probed for type and size,
 * and compared with what their description claims. Versions become lists of numbers, so that they
 * compare by value and not as text. The functions share no state and can be called in any order.
 */
#include "appkit/news/NewsChecks.h"

#include <fmt/core.h>

#include "appkit/Http.h"
#include "base/ByteReader.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "platform/Digest.h"

namespace tavrin {

using namespace trell;

namespace {

constexpr size_t mostVersionParts = 4;

std::optional<NewsImages::Facts> probePNG(const ByteReader& file) {
    // A PNG begins with an 8-byte signature, then the length and name of its first chunk, IHDR,
    // whose data starts at 16. If the height's bytes (20 to 23) are there, so are the earlier
    // ones.
    constexpr Field<uint32_t> width{16};
    constexpr Field<uint32_t> height{20};
    if (!file.has(height) || !file.matches(0, "\x89PNG\r\n\x1A\n") || !file.matches(12, "IHDR")) return std::nullopt;
    return NewsImages::Facts{"png", file.at(width), file.at(height)};
}

std::optional<NewsImages::Facts> probeJPEG(const ByteReader& file) {
    constexpr Field<uint8_t> markerCode{1};
    constexpr Field<uint16_t> segmentLength{2};
    constexpr Field<uint16_t> height{5};
    constexpr Field<uint16_t> width{7};
    constexpr int64_t frameHeaderSize = 10;

    if (!file.matches(0, "\xFF\xD8")) return std::nullopt;
    for (int64_t at = 2; file.has(at, frameHeaderSize) && file.matches(at, "\xFF");) {
        const ByteReader marker = file.slice(at, frameHeaderSize);
        const int code = marker.at(markerCode);
        at += 2;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) continue;  // these have no segment
        if (marker.at(segmentLength) < 2) break;
        // These three codes lie in the range of the frames but mark tables or are reserved, so
        // their bytes hold no picture size.
        const bool startsFrame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (startsFrame) return NewsImages::Facts{"jpeg", marker.at(width), marker.at(height)};
        // The length counts its own two bytes but not the marker's, which were added above: a
        // segment at 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
        at += marker.at(segmentLength);
    }
    return std::nullopt;
}

}  // namespace

bool NewsText::hasControl(std::string_view text, bool allowNewline) {
    return std::ranges::any_of(decodeUTF8(text), [&](char32_t c) {
        // Decided first, since a newline is itself below 0x20. A tab has no such exception.
        if (c == '\n') return !allowNewline;
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    });
}

std::optional<std::string> NewsLinks::problem(const std::string& link, const News::Rules& rules) {
    constexpr int httpsPort = 443;
    const QUrl url = strictUrl(link);
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    if (!url.isValid() || host.empty()) return fmt::format("'{}' is not a web address", link);
    if (url.scheme() != "https") return fmt::format("'{}' is not https", link);
    if (url.authority(QUrl::FullyEncoded).contains('@'))
        return fmt::format("'{}' has a user name or password in it", link);
    if (url.port(httpsPort) != httpsPort) return fmt::format("'{}' uses port {}", link, url.port());
    // Hosts must be equal, so a subdomain needs its own entry. The encoded form makes a non-ASCII
    // host ASCII before the comparison.
    if (std::ranges::none_of(rules.linkHosts,
                             [&](const std::string& allowed) { return lowerASCII(allowed) == host; })) {
        return fmt::format("'{}' is not one of the allowed hosts", host);
    }
    return std::nullopt;
}

std::optional<NewsImages::Facts> NewsImages::probe(ByteView file) {
    const ByteReader reader(file, std::endian::big);
    const auto png = probePNG(reader);
    return png ? png : probeJPEG(reader);
}

std::optional<std::string> NewsImages::problem(const News::Image& image, const News::Rules& rules) {
    const auto file = fromBase64(image.data);
    if (!file) return "not base64";
    if (file->size() > rules.maxImageBytes) {
        return fmt::format("{} KB (at most {} KB)", file->size() / 1000, rules.maxImageBytes / 1000);
    }
    const auto facts = probe(*file);
    if (!facts) return "not a PNG or JPEG";
    if (facts->type != image.type || facts->width != image.w || facts->height != image.h) {
        return "the file does not match its description";
    }
    // By now the described size equals the one in the file, so testing the description is enough.
    if (std::min(image.w, image.h) < 1 || std::max(image.w, image.h) > rules.maxImageSide) {
        return fmt::format("{0} × {1} px (at most {2} × {2})", image.w, image.h, rules.maxImageSide);
    }
    // The checksum covers the decoded bytes, not the base64 text.
    if (toHex(sha256(*file)) != lowerASCII(image.sha256)) return "the checksum does not match";
    return std::nullopt;
}

std::optional<std::vector<int64_t>> NewsVersions::parts(std::string_view version) {
    constexpr size_t mostDigits = 6;
    // Empty pieces are kept so that "1..2" is refused instead of passing as "1.2".
    const auto pieces = split(version, '.', EmptyParts::keep);
    if (pieces.size() > mostVersionParts) return std::nullopt;
    std::vector<int64_t> numbers;
    for (const std::string& piece : pieces) {
        const std::u32string digits = decodeUTF8(piece);
        const bool numeric = std::ranges::all_of(digits, [](char32_t c) { return QChar::isNumber(c); });
        if (digits.empty() || digits.size() > mostDigits || !numeric) return std::nullopt;
        if (const auto number = parseInteger(piece)) numbers.push_back(*number);
    }
    return numbers;
}

int NewsVersions::compare(std::string_view a, std::string_view b) {
    const auto padded = [](std::string_view version) {
        std::vector<int64_t> numbers = parts(version).value_or(std::vector<int64_t>());
        numbers.resize(mostVersionParts);
        return numbers;
    };
    const auto order = padded(a) <=> padded(b);
    return (order > 0) - (order < 0);
}

}  // namespace tavrin
