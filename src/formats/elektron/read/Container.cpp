/*
 * Opens a project archive, unpacks its payload into the device's memory image and hands that image
 * to the reader for its generation. decode drives it all: it parses the manifest, finds the
 * payload entry through it, and lets decodePayload walk the block chain and check the trailer. The
 * magic at the start of the image, not the payload's device kind, decides between the
 * first-generation reader and the second. Damage that still leaves something to read adds a
 * warning to the project, while a broken structure throws a readerError.
 */
#include "formats/elektron/read/Container.h"

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>

#include "base/ByteReader.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "files/Lz4.h"
#include "files/ZipReader.h"
#include "formats/elektron/format/Layout.h"
#include "formats/elektron/read/FirstGeneration.h"
#include "formats/elektron/read/ImageRecords.h"
#include "platform/Deflate.h"
#include "platform/Json.h"

namespace trell::ElektronReader {
namespace {

constexpr std::string_view manifestName = "manifest.json";
constexpr int64_t manifestBytes = 16 * Limits::mebibyte;
constexpr int64_t leastChainBuffer = 65'536;
constexpr int64_t secondGenerationHeader = 4096;
constexpr int64_t songAreaBytes = 52'224;

// A value as the manifest's writer would print it.
std::string rendered(const Json& value) {
    // Text is tried first so that a string comes out bare, without JSON quotes. What is neither
    // text, number nor flag is written as JSON.
    if (const auto text = value.text()) return *text;
    if (const auto integer = value.integer()) return std::to_string(*integer);
    if (const auto number = value.number()) return realText(*number);
    if (const auto flag = value.boolean()) return *flag ? "true" : "false";
    return value.serialise();
}

// A decimal text with an optional sign, or a number without its fraction.
std::optional<int64_t> integerOf(const Json& value) {
    if (const auto text = value.text()) {
        return parseInteger(!text->empty() && text->front() == '+' ? std::string_view(*text).substr(1) : *text);
    }
    if (const auto integer = value.integer()) return integer;
    if (const auto number = value.number()) {
        // The bounds lie just inside the 64-bit range of about ±9.22e18, so the conversion can't
        // overflow. NaN fails both comparisons and gives no value.
        if (*number > -9.2e18 && *number < 9.2e18) return toInteger<int64_t>(*number);
    }
    return std::nullopt;
}

uint32_t be32(ByteView bytes, int64_t offset) { return ByteReader(bytes, std::endian::big).at<uint32_t>(offset); }

// The trailer is the last twelve bytes of the payload: checksum, chain length and magic, four
// bytes each. It is located from the end, so extra bytes between chain and trailer do no harm.
// Every mismatch is only a warning, and reading goes on.
void checkTrailer(ByteView payload, int64_t chainEnd, std::vector<std::string>& warnings) {
    const ByteView trailer = payload.subspan(chainEnd);
    const int64_t size = std::ssize(trailer);
    if (size < Payload::trailerSize || asText(trailer.subspan(size - 4)) != Payload::trailerMagic) {
        warnings.push_back("Elektron project: no checksum trailer; read anyway");
        return;
    }
    // The checksum covers the chain as stored, with its length prefixes and the closing zero, not
    // the unpacked image. A chain that ends at offset 1031 must have a stored length of 1031 - 31
    // = 1000.
    const ByteView chain = payload.subspan(Payload::chain, chainEnd - Payload::chain);
    const uint32_t stored = be32(trailer, size - 12);
    const uint32_t length = be32(trailer, size - 8);
    if (CRC32::checksum(chain, 0xFFFF'FFFF) != stored || length != chainEnd - Payload::chain) {
        warnings.push_back("Elektron project: the payload checksum does not match (file damaged?); read anyway");
    }
}

// The result refers into `holder`, which the caller owns and must keep alive and unchanged for as
// long as it uses the manifest.
const Json& parsedManifest(const ZipReader& archive, std::optional<Json>& holder) {
    holder = Json::parse(asText(archive.read(manifestName, manifestBytes)));
    if (!holder) throw readerError("Elektron project: manifest.json is not valid JSON");
    if (!holder->isObject()) throw readerError("Elektron project: bad manifest");
    return *holder;
}

std::vector<std::string> bundledSamples(const ZipReader& archive) {
    std::vector<std::string> names;
    for (const auto& [name, entry] : archive.entries()) {
        // The folder must match exactly, but the extension may be in either case:
        // "Samples/Kick.WAV" counts and "samples/kick.wav" does not.
        if (name.starts_with("Samples/") && lowerASCII(name).ends_with(".wav")) names.push_back(name);
    }
    std::ranges::sort(names);
    return names;
}

// Checks that the image is one of the two second-generation layouts, and gives it.
const Layout& secondGenerationLayout(const Image& image, int kind) {
    // The size is tested first, so the magic is read only from an image that is long enough.
    if (image.size() < secondGenerationHeader || image.at(ImageHeader::magic) != imageMagic) {
        throw readerError("Elektron project: unknown image layout");
    }
    // Must come before the choice below, which takes every kind other than the Digitakt II for a
    // Digitone II.
    if (kind != Payload::digitoneII && kind != Payload::digitaktII) {
        throw readerError(fmt::format("Elektron project: unsupported device (kind {})", kind));
    }
    const Layout& layout = kind == Payload::digitaktII ? dt2Layout() : dn2Layout();
    // The image must reach to the end of the song area, which is measured from the layout's songs5
    // offset.
    if (image.size() < layout.songs5 + songAreaBytes) throw readerError("Elektron project: image too short");
    return layout;
}

}  // namespace

// The default argument is evaluated where readerError is called, so the code names the place of
// the error and not this function. Helpers that wrap this call would all report their own position
// unless they pass `where` on.
ConversionError readerError(const std::string& message, std::source_location where) {
    return ConversionError(message, fmt::format("ElektronReader-{}", where.line()));
}

// Each block is a big-endian 32-bit length followed by that many bytes, and a zero length closes
// the chain. All blocks decode into one buffer, because a linked block may refer back to the
// output of earlier ones. From start 31, a block of 500 bytes occupies 35 to 534, and the next
// length is read at 535.
Chain lz4LinkedBlocks(ByteView payload, int64_t start, int64_t sizeHint) {
    Chain chain;
    // The hint comes from the payload's header and only sizes the reservation. The clamp keeps a
    // wrong value from reserving more than the image limit.
    chain.output.reserve(static_cast<size_t>(std::clamp(sizeHint, leastChainBuffer, Limits::elektronImageBytes)));
    const ByteReader reader(payload, std::endian::big);
    for (int64_t position = start;;) {
        if (!reader.has(position, 4)) throw readerError("Elektron project: LZ4 block chain is cut off");
        const int64_t length = reader.at<uint32_t>(position);
        position += 4;
        if (length == 0) {
            chain.end = position;
            return chain;
        }
        if (!reader.has(position, length)) throw readerError("Elektron project: LZ4 block is cut off");
        if (!Lz4::decodeBlock(reader.bytesAt(position, length), chain.output, Limits::elektronImageBytes)) {
            throw readerError("Elektron project: corrupt LZ4 data");
        }
        position += length;
    }
}

Unpacked decodePayload(ByteView payload, std::vector<std::string>& warnings) {
    const ByteReader reader(payload, std::endian::big);
    // A payload of at least 31 bytes covers every header field, the last of which ends at 29, so
    // the reads below need no checks of their own.
    if (reader.size() < Payload::chain || !reader.matches(0, Payload::magic)) {
        throw readerError("not an Elektron project (payload magic)");
    }
    const int kind = reader.at(Payload::kind);
    const int64_t imageSize = reader.at(Payload::imageSize);
    Chain chain = lz4LinkedBlocks(payload, Payload::chain, imageSize);
    checkTrailer(payload, chain.end, warnings);
    // A differing size is no error here, since decode tests the real size of the image before it
    // picks a reader.
    if (std::ssize(chain.output) != imageSize) {
        warnings.push_back(
            fmt::format("Elektron project: decoded {} bytes, the header says {}", chain.output.size(), imageSize));
    }
    ExtValue::Object header{{"device_kind", kind},
                            {"storage_version", int64_t{reader.at(Payload::storageVersion)}},
                            {"drive_slot", int64_t{reader.at(Payload::driveSlot)}},
                            {"image_size", imageSize},
                            {"header_hex", toHex(reader.bytesAt(0, Payload::chain))}};
    return {kind, std::move(chain.output), std::move(header)};
}

// Both numbers go through integerOf, so text and numeric forms give the same key: a Hash of "+12"
// with a FileSize of 3400 becomes "12:3400". Entries without a usable hash, size or file name are
// skipped, and of two with the same key the later wins.
ManifestSamples manifestSamples(const Json& manifest) {
    ManifestSamples samples;
    for (const Json& sample : manifest["Samples"].elements()) {
        if (!sample.isObject()) continue;
        const auto hash = integerOf(sample["Hash"]);
        const auto size = integerOf(sample["FileSize"]);
        if (!hash || !size || !sample.members().contains("FileName")) continue;
        samples.insert_or_assign(fmt::format("{}:{}", *hash, *size), rendered(sample["FileName"]));
    }
    return samples;
}

Decoded decode(const Path& file) {
    const ZipReader archive(file);
    std::optional<Json> holder;
    const Json& manifest = parsedManifest(archive, holder);
    const std::string payloadName =
        manifest.members().contains("Payload") ? rendered(manifest["Payload"]) : std::string();

    Decoded project;
    project.bundled = bundledSamples(archive);
    Unpacked unpacked = decodePayload(archive.read(payloadName, Limits::elektronImageBytes), project.warnings);
    // Header and image are moved out of `unpacked`; only its kind is still used after this.
    project.container = std::move(unpacked.header);
    const Image image(std::move(unpacked.image));
    const ManifestSamples samples = manifestSamples(manifest);

    if (image.size() < 24) throw readerError("Elektron project: unknown image layout");
    // Tested before the payload's kind is looked at, because a newer project may still hold a
    // first-generation image.
    if (image.reader().matches(0, FirstGeneration::magic)) {
        if (image.size() < FirstGeneration::extent) throw readerError("Elektron project: image too short");
        readDT1(image, samples, project);
        project.name = image.cstr(ImageHeader::name, ImageHeader::nameWidth);
        project.warnings.push_back(
            "Digitakt (mk1) project inside a .dt2prj (not yet upgraded by the device): read with the mk1 layout, "
            "which is known less well");
    } else {
        readSecondGeneration(image, secondGenerationLayout(image, unpacked.kind), samples, project);
    }
    project.manifest = ExtValue::from(manifest);
    if (manifest.members().contains("FirmwareVersion")) project.firmware = rendered(manifest["FirmwareVersion"]);
    return project;
}

}  // namespace trell::ElektronReader
