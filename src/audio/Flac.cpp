/*
 * Decodes FLAC data to interleaved PCM and checks it against the MD5 signature in the file. Both
 * entry points begin with `readMetadata`; `facts` stops there, while `decode` goes on from frame
 * to frame until it has the stated total or finds no more. Samples are widened to whole bytes, at
 * least two, so both report 16 bits for an 8-bit file.
 */
#include "audio/Flac.h"

#include "audio/FlacFrame.h"
#include "audio/Pcm.h"
#include "platform/Digest.h"

namespace trell::Flac {
namespace {

struct StreamInfo {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    int64_t totalFrames = 0;  // 0 when unknown
    Bytes signature;
};

StreamInfo readStreamInfo(ByteView body) {
    constexpr size_t size = 34;
    constexpr size_t rateOffset = 10;
    constexpr size_t signatureOffset = 18;
    if (body.size() < size) throw Bad();
    Bits bits(body.subspan(rateOffset));
    // The reads depend on the order of these members, as a braced list is evaluated from left to
    // right. The fields take 20, 3, 5 and 36 bits, together the 8 bytes between the rate and the
    // signature. Channels and bits are stored less one, so a stored 15 means 16 bits.
    return {.rate = bits.readInt(20),
            .channels = bits.readInt(3) + 1,
            .bits = bits.readInt(5) + 1,
            .totalFrames = bits.read(36),
            .signature = toBytes(body.subspan(signatureOffset, size - signatureOffset))};
}

// Leaves the reader at the first frame.
StreamInfo readMetadata(ByteReader& file) {
    constexpr int streamInfoType = 0;
    if (asText(file.takeUpTo(4)) != "fLaC") throw Bad();
    StreamInfo info;
    for (bool isLast = false; !isLast;) {
        Bits header(file.takeUpTo(4));
        isLast = header.read(1) != 0;
        const int type = header.readInt(7);
        const int64_t length = header.read(24);
        // Checked before the block is read or skipped, so a false length cannot lead past the end.
        if (length > file.remaining()) throw Bad();
        if (type == streamInfoType) info = readStreamInfo(file.bytes().subspan(file.position()));
        file.skip(length);
    }
    // The rate is still 0 when no stream info block was found.
    if (info.rate == 0) throw Bad();
    return info;
}

bool skipToFrame(ByteReader& file) {
    constexpr uint16_t sync = 0xFFF8;
    for (; file.remaining() >= 2; file.skip(1)) {
        // The lowest bit tells fixed from variable block sizes, so 0xFFF8 and 0xFFF9 both match. A
        // reader that already stands at a frame does not move.
        if ((file.at<uint16_t>(file.position()) & ~1) == sync) return true;
    }
    return false;
}

template <int width>
void interleave(const std::vector<Block>& channels, int shift, std::span<uint8_t> target) {
    const size_t stride = channels.size() * width;
    for (size_t channel = 0; channel < channels.size(); ++channel) {
        const int64_t* sample = channels[channel].data();
        // The target's size ends the loop, not the block's, which is how `decode` cuts a last
        // block that is too long. In 16-bit stereo the left samples go to bytes 0, 4 and 8 and the
        // right ones to 2, 6 and 10.
        for (size_t at = channel * width; at < target.size(); at += stride)
            Pcm::put(&target[at], *sample++ << shift, width);
    }
}

// The returned view points into `bytes` and is valid only until that grows again. The width must
// be 1 to 4, as it picks the function.
ByteView appendFrames(Bytes& bytes, const std::vector<Block>& channels, int64_t frames, int width, int shift) {
    constexpr std::array byWidth{&interleave<1>, &interleave<2>, &interleave<3>, &interleave<4>};
    const size_t start = bytes.size();
    bytes.resize(start + frames * channels.size() * width);
    const auto added = std::span(bytes).subspan(start);
    byWidth[width - 1](channels, shift, added);
    return added;
}

}  // namespace

std::optional<Facts> facts(ByteView file) {
    try {
        ByteReader reader(file, std::endian::big);
        const StreamInfo info = readMetadata(reader);
        return Facts{info.rate, info.channels, std::max((info.bits + 7) / 8, 2) * 8, info.totalFrames};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Decoded decode(ByteView file, int64_t mostBytes, int64_t room) {
    ByteReader reader(file, std::endian::big);
    const StreamInfo info = readMetadata(reader);
    const int ownWidth = (info.bits + 7) / 8;
    const int width = std::max(ownWidth, 2);
    // Moves samples to the top of their bytes: 20 bits are stored in 3 bytes with a shift of 4,
    // and 8 bits in 2 bytes with a shift of 8.
    const int shift = width * 8 - info.bits;
    const int64_t mostFrames = mostBytes / (info.channels * width);
    const int64_t wanted = info.totalFrames != 0 ? info.totalFrames : std::numeric_limits<int64_t>::max();

    Decoded decoded{info.rate, info.channels, width * 8};
    constexpr int64_t likelyRatio = 16;  // the stated length is only trusted this far
    decoded.pcm.reserve(room +
                        std::min({info.totalFrames * info.channels * width, reader.size() * likelyRatio, mostBytes}));
    // The caller's room lies in front of the samples and does not count towards `mostBytes`.
    decoded.pcm.resize(room);
    Digest digest(Digest::Algorithm::md5);
    std::vector<Block> channels(info.channels);
    while (decoded.frames < wanted && skipToFrame(reader)) {
        reader.skip(readFrame(file.subspan(reader.position()), info.bits, channels));
        const int64_t frames = std::min(std::ssize(channels.front()), wanted - decoded.frames);
        decoded.frames += frames;
        // Checked before the block is appended, so the samples never outgrow the limit.
        if (decoded.frames > mostFrames) throw Bad();

        // The signature is of the samples at their own width.
        const ByteView added = appendFrames(decoded.pcm, channels, frames, width, shift);
        Bytes unshifted;
        // Shifted samples are laid out a second time, unshifted, for the digest alone.
        digest.add(shift == 0 ? added : appendFrames(unshifted, channels, frames, ownWidth, 0));
    }
    // A mismatch does not throw: the samples are returned and the caller decides. A signature of
    // zeros, by which FLAC marks that none was stored, counts as a match.
    decoded.md5OK = info.signature == Bytes(info.signature.size()) || info.signature == digest.finish();
    return decoded;
}

}  // namespace trell::Flac
