/*
 * Turns a sampler into an NN-XT patch file plus a folder of copied samples, and puts into words
 * what the patch does not carry. The entry point, instrument, compares velocity responses with
 * velOffset, copies each zone's sample, converts the zone to frames, keys and cents, and has
 * sxtBytes serialise the finished Patch. Zones name their samples by index, so the order of
 * Patch::samples must match the order of the references written. The carryDB passed in must
 * already have been added at the mixer channel, or the overall loudness shifts.
 */
#include "formats/reason/write/NNXTPatch.h"

#include <fmt/format.h>

#include <cmath>

#include "audio/PcmFile.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Interpolation.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/sampler/SampleFrames.h"
#include "devices/sampler/SamplerPreset.h"
#include "files/FileNames.h"
#include "formats/reason/format/Leaves.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Unicode.h"

namespace trell::ReasonSXT {

namespace {

constexpr std::array<uint8_t, 25> parmTemplate{0xBC, 0x01, 0, 0,    0, 0x09, 0x05, 0,    0x06, 0x01, 0x07, 0, 0x08,
                                               0,    0x09, 0, 0x0A, 0, 0x0B, 0,    0x0C, 0,    0x0D, 0x64, 0};
constexpr std::array<uint8_t, 7> groupTemplate{0x08, 0x2F, 0x00, 0xFF, 0xFF, 0xFD, 0xE8};
constexpr std::array<uint8_t, 17> emptyRef{0xBC, 1, 0, 0, 0, 0xBC, 1, 2, 0, 0, 0, 0xBC, 1, 4, 0, 0, 0};
constexpr std::string_view zoneHex = "000000002460017f3c00000000000000"
                                     "00562200000000000056220000562200"
                                     "00008000000000000000000000000000"
                                     "00000000000000000000000000000000"
                                     "00000000000002580000000000000000"
                                     "01010100000000000001010101fffffd"
                                     "e80affffd6fc01650000000000000000"
                                     "0000000059fffffde8ffffd6fc010000"
                                     "000000000000ffffd6fc01ffffcc9900"
                                     "ffffc7c001fffffb5000000000fffffb"
                                     "50000000000000000000000000070000"
                                     "00000000000064010000371400000000"
                                     "3d00000000ffffd6fc01ffffc7c001ff"
                                     "ffc7c001ffffe39900000000ffffe399"
                                     "00000000000000000000000057000000"
                                     "00";
// Pairs of velocity and dB in ascending velocity, relative to velocity 127 at 0 dB. velOffset
// treats them as the NN-XT's own response.
constexpr Knot nnxtVelDB[] = {{1, -23.6},   {2, -23.29},  {4, -22.68},  {8, -21.54}, {12, -20.45}, {16, -19.4},
                              {20, -18.35}, {24, -17.38}, {32, -15.54}, {40, -13.8}, {48, -12.19}, {56, -10.67},
                              {64, -9.22},  {72, -7.86},  {80, -6.55},  {88, -5.32}, {96, -4.13},  {104, -3.01},
                              {112, -1.93}, {120, -0.88}, {127, 0.0}};
constexpr std::string_view urlSafe = "/!$&'()*+,;=:@-._~";
// This system cannot ask for a volume's name; Reason's default name of the boot volume stands in.
constexpr std::string_view bootVolume = "Macintosh HD";

// Decoded on first use and then kept. zoneBytes patches a copy, so the shared bytes must stay
// unchanged.
const Bytes& zoneTemplate() {
    static const Bytes bytes = fromHex(zoneHex).value();
    return bytes;
}

// Masking to 32 bits keeps a negative value as two's complement: a level of -1440 is written as FF
// FF FA 60.
Bytes be32(int64_t value) {
    ByteWriter out(std::endian::big);
    out.put<uint32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFF));
    return out.take();
}

// The size field counts the body without the pad byte that brings an odd body to an even length. A
// 5-byte body gives 4 + 4 + 5 + 1 = 14 bytes with 5 in the size field.
Bytes chunk(std::string_view id, ByteView body) {
    ByteWriter out(std::endian::big);
    out.putText(id).put<uint32_t>(narrow<uint32_t>(body.size(), "the size of a patch chunk")).putBytes(body);
    if (body.size() % 2) out.put<uint8_t>(0);
    return out.take();
}

Bytes comps(const std::vector<std::string>& parts) {
    Bytes out = be32(std::ssize(parts));
    for (const std::string& part : parts) {
        append(out, be32(std::ssize(part)));
        append(out, asBytes(part));
    }
    return out;
}

std::vector<std::string> pathParts(const Path& path) { return split(path.string(), '/'); }

// An absolute path here begins with a volume name. The parts Volumes, Disk, a.wav become Disk,
// a.wav, while a path outside Volumes gets the boot volume's name put in front.
std::vector<std::string> absParts(const Path& path) {
    std::vector<std::string> parts = pathParts(path);
    if (parts.size() >= 2 && parts.front() == "Volumes") {
        parts.erase(parts.begin());
    } else {
        parts.insert(parts.begin(), std::string(bootVolume));
    }
    return parts;
}

// Returns how many folders to climb from `base`, then the parts to descend to the file. For
// a/b/Samples/x.wav against a/b/Songs two parts are shared, so the result is 1 and Samples, x.wav.
// `base` must be a folder, because its last part counts as a level.
std::pair<int64_t, std::vector<std::string>> relParts(const Path& file, const Path& base) {
    const std::vector<std::string> a = pathParts(file);
    const std::vector<std::string> b = pathParts(base);
    size_t shared = 0;
    while (shared < std::min(a.size(), b.size()) && a[shared] == b[shared]) ++shared;
    return {static_cast<int64_t>(b.size() - shared),
            std::vector<std::string>(a.begin() + static_cast<std::ptrdiff_t>(shared), a.end())};
}

std::string quote(std::string_view path) {
    std::string out;
    for (const char c : path) {
        // isalnum is undefined for a negative char, so bytes of non-ASCII text must go through
        // unsigned char. Escaping works byte by byte: a space becomes %20 and a UTF-8 character
        // becomes one escape per byte.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || containsText(urlSafe, std::string_view(&c, 1))) {
            out += c;
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

// One sample reference, which stores the same location several ways: relative to the patch's
// folder, absolute from the volume name, and as a file URL. The relative and absolute blocks are
// each built once and written twice, so the repeats cannot differ.
Bytes refe(const Path& file, const Path& base) {
    const auto [up, rest] = relParts(file, base);
    Bytes relative{0x01};
    append(relative, be32(up));
    append(relative, comps(rest));
    Bytes absolute{0x01, 0x00};
    append(absolute, be32(15));
    append(absolute, comps(absParts(file)));
    const std::string name = fileName(file);
    const std::string url = "file://" + quote(file.string());
    ByteWriter out(std::endian::big);
    out.putBytes(Bytes{0xBC, 1, 3, 0, 0});
    out.putBytes(Bytes{0xBC, 1, 1, 0, 0}).putBytes(relative);
    out.putBytes(Bytes{0xBC, 1, 2, 0, 0, 0});
    out.putBytes(Bytes{0xBC, 1, 4, 0, 0})
        .putBytes(absolute)
        .put<uint8_t>(0)
        .putBytes(be32(std::ssize(name)))
        .putText(name);
    out.putZeros(8).put<uint8_t>(0x0D).putZeros(4).putBytes(be32(std::ssize(name))).putText(name);
    out.putBytes(Bytes{0xBC, 1, 5, 0, 0}).putBytes(relative).put<uint8_t>(0);
    out.putBytes(Bytes{0xBC, 1, 5, 0, 0, 0});
    out.putBytes(Bytes{0xBC, 1, 9, 0, 0}).putBytes(absolute).putBytes(Bytes{0x00, 0x49});
    out.putBytes(be32(std::ssize(url))).putText(url).put<uint8_t>(0);
    return out.take();
}

// Overwrites fixed offsets in the template; the last one written is byte 231, so a replacement
// template must keep this layout. The 0x7F masks wrap rather than clamp (128 would become 0),
// which is why patchZone limits keys and velocities beforehand.
Bytes zoneBytes(const Zone& zone) {
    Bytes bytes = zoneTemplate();
    bytes[4] = static_cast<uint8_t>(zone.keyLo & 0x7F);
    bytes[5] = static_cast<uint8_t>(zone.keyHi & 0x7F);
    bytes[6] = static_cast<uint8_t>(zone.velLo & 0x7F);
    bytes[7] = static_cast<uint8_t>(zone.velHi & 0x7F);
    bytes[8] = static_cast<uint8_t>(zone.root & 0x7F);
    store(bytes, Field<int16_t>{9}, static_cast<int16_t>(zone.tune), std::endian::big);
    // A missing end means the whole sample, and a missing loop end means the zone's end. An
    // unlooped zone of 44100 frames thus stores 44100 for both.
    const int64_t end = std::max<int64_t>(zone.end.value_or(zone.frames), 0);
    storeBytes(bytes, 11, be32(std::max<int64_t>(zone.start, 0)));
    storeBytes(bytes, 15, be32(end));
    storeBytes(bytes, 19, be32(std::max<int64_t>(zone.loopStart, 0)));
    storeBytes(bytes, 23, be32(std::max<int64_t>(zone.loopEnd.value_or(end), 0)));
    storeBytes(bytes, 27, be32(zone.frames));
    bytes[31] = static_cast<uint8_t>(zone.mode);
    storeBytes(bytes, 228, be32(zone.level));
    return bytes;
}

// The sampler's gain at a velocity, in one of three shapes: linear, squared for a negative
// velVolume, or a slope in dB. With velVolume 1 the slope is 0.4 dB per step, so velocity 77 gives
// 0.4 * -50 = -20 dB; with 0 every velocity has gain 1.
double samplerResponse(const Sampler& sampler, int velocity) {
    const double v = velocity / 127.0;
    if (sampler.velLinear) return v;
    if (sampler.velVolume < 0) return v * v;
    return gainFromDB(0.4 * std::min(sampler.velVolume, 1.0) * (velocity - 127));
}

// Converts a fraction of the sample to a frame within 0 to `frames`; 0.25 of 44100 is 11025. NaN
// and infinity count as 0.
int64_t frameOf(double fraction, int64_t frames) {
    const double value = std::isfinite(fraction) ? roundHalfEven(fraction * static_cast<double>(frames)) : 0;
    return clampToInteger<int64_t>(value, 0, frames);
}

}  // namespace

// The scale is 1440 * 10^(dB/60) - 1440, so -60 dB gives 144 - 1440 = -1296. Any non-finite input,
// positive infinity included, yields the minimum. The cap of 846 is reached just above +12 dB.
int64_t levelValue(double decibels) {
    if (!std::isfinite(decibels) || decibels <= -200) return -1440;
    return std::clamp<int64_t>(clampToInteger<int64_t>(roundHalfEven(1440 * std::pow(10.0, decibels / 60))) - 1440,
                               -1440, 846);
}

// Takes the velocities by value because it clamps and sorts them. With a linear sampler and a
// median velocity of 64, the curve gives -9.22 dB and the sampler about -5.95 dB, so the offset is
// -3.27 and `median` is +3.27 dB, the amount that makes the two agree at that velocity. With no
// notes the correction is 0.
VelocityMatch velOffset(const Sampler& sampler, std::vector<int> velocities) {
    for (int& velocity : velocities) velocity = std::clamp(velocity, 1, 127);
    std::ranges::sort(velocities);
    VelocityMatch match{0, {}};
    if (velocities.empty()) return match;
    const auto offsetOf = [&](int v) {
        const double own = v >= 1 && v <= 127 ? interpolate(nnxtVelDB, v) : 0;
        return own - dbFromGain(samplerResponse(sampler, v));
    };
    for (const int v : velocities) {
        // Sorting puts equal velocities side by side, so comparing with the last entry is enough
        // to list each one once.
        if (match.offsets.empty() || match.offsets.back().first != v) match.offsets.emplace_back(v, offsetOf(v));
    }
    // The repeats are still in `velocities`, so the median weighs notes and not distinct values:
    // 40, 100, 100 gives 100. An even count takes the upper of the two middle notes.
    match.median = -offsetOf(velocities[velocities.size() / 2]);
    return match;
}

Bytes sxtBytes(const Patch& patch, const Path& base) {
    Bytes refs = toBytes("REFS");
    // A reference's position in this list is the index that Zone::sample holds.
    for (const Path& sample : patch.samples) append(refs, chunk("REFE", refe(sample, base)));
    ByteWriter desc(std::endian::big);
    desc.putBytes(Bytes{0xBC, 1, 3, 0, 0, 0x12}).putBytes(be32(std::ssize(patch.name))).putText(patch.name);
    desc.putBytes(be32(std::ssize(Reason::nnxtType))).putText(Reason::nnxtType);
    ByteWriter body(std::endian::big);
    body.putBytes(Reason::NNXTBodyLayout::head);
    // Without zones the group count and zone count are both 0 and no group record is written;
    // otherwise a single group holds every zone.
    if (patch.zones.empty()) {
        body.putBytes(be32(0)).putBytes(Reason::NNXTBodyLayout::zonesMark).putBytes(be32(0));
    } else {
        body.putBytes(be32(1))
            .putBytes(groupTemplate)
            .putBytes(Reason::NNXTBodyLayout::zonesMark)
            .putBytes(be32(std::ssize(patch.zones)));
        for (const Zone& zone : patch.zones) body.putBytes(zoneBytes(zone));
        // The sample indices follow as a second run after all zone records. Both loops must walk
        // the zones in the same order, since position is what pairs a record with its sample.
        for (const Zone& zone : patch.zones)
            body.putBytes(Bytes{0x01, 0xBC, 0x04, 0x01, 0, 0, 0x01}).putBytes(be32(zone.sample));
    }
    body.putBytes(emptyRef).putBytes(emptyRef);
    Bytes form = toBytes("PTCH");
    append(form, chunk("CAT ", refs));
    append(form, chunk("DESC", desc.bytes()));
    append(form, chunk("PARM", parmTemplate));
    append(form, chunk("BODY", body.bytes()));
    return chunk("FORM", form);
}

namespace {

// The index of a zone's sample in the patch; the first time, the sample is copied into the sample folder.
int64_t patchSample(const Path& file, const Path& sampleFolder, Patch& patch,
                    std::map<std::string, int64_t>& sampleIndex, UniqueNames& takenSamples) {
    const std::string source = file.string();
    // Keyed by full source path, so a file shared by five zones is copied once, while equal file
    // names from two folders stay separate samples. Creating the folder here means an instrument
    // with no readable sample leaves no empty folder.
    if (!sampleIndex.contains(source)) {
        createFolders(sampleFolder);
        const std::string extension = lowerExtension(file);
        const Path copy = takenSamples.makeFile(sampleFolder, safeFileName(fileStem(file), 80),
                                                extension.empty() ? "" : "." + extension,
                                                [&](const Path& at) { copyToNewFile(file, at); });
        // The index is the list size before the push, and it is recorded after the copy has
        // returned.
        sampleIndex[source] = std::ssize(patch.samples);
        patch.samples.push_back(copy);
    }
    return sampleIndex.at(source);
}

// A zone of the patch, playing its sample of `frames` frames at `level` dB. A root key outside the keyboard is set to
// the nearest key, and sets `rootOutside`.
Zone patchZone(const Sampler& zone, int64_t sample, int64_t frames, double level, bool& rootOutside) {
    const double tune = std::isfinite(zone.tune) ? zone.tune : 0;
    // Splits the tuning into whole semitones, taken off the root key, and a remainder in cents.
    // With root 60 and tune 0.6, the root becomes 59 (one semitone up) and the remainder is -40
    // cents, which together make +60.
    const double semitones = std::floor(tune + 0.5);
    int root = zone.rootKey - toInteger<int>(semitones);
    if (root < 0 || root > 127) {
        rootOutside = true;
        root = std::clamp(root, 0, 127);
    }
    const int cents = std::clamp(toInteger<int>(std::floor((tune - semitones) * 100 + 0.5)), -50, 50);
    int64_t start = frameOf(zone.start, frames);
    int64_t end = frameOf(zone.end, frames);
    // An empty or inverted range falls back to the whole sample.
    if (start >= end) {
        start = 0;
        end = frames;
    }
    const int64_t loopStart = frameOf(zone.loopStart, frames);
    // A loop must begin inside the played range and always runs to the zone's end. A reversed zone
    // never loops; patchLosses reports that case.
    const bool loops = zone.loop && !zone.reverse && start <= loopStart && loopStart < end;
    return {.sample = sample,
            .frames = frames,
            .keyLo = std::clamp(zone.keyLo, 0, 127),
            .keyHi = std::clamp(zone.keyHi, 0, 127),
            .velLo = std::clamp(zone.velLo, 1, 127),
            .velHi = std::clamp(zone.velHi, 1, 127),
            .root = root,
            .tune = cents,
            .start = start,
            .end = end,
            .loop = loops,
            .loopStart = loops ? loopStart : 0,
            .loopEnd = loops ? std::optional(end) : std::nullopt,
            .mode = zone.reverse ? 4
                    : loops      ? 1
                                 : 0,
            .level = levelValue(level)};
}

// What the patch leaves out of the instrument besides its samples.
void patchLosses(const Sampler& s, bool panned, bool rootOutside, double excess, const VelocityMatch& match,
                 std::vector<std::string>& losses) {
    if (s.attack > 0 || s.decay > 0 || s.hold > 0 || s.release > 0 || !s.gated || s.sustain < 1) {
        losses.push_back(std::string("its envelope (") + (s.gated ? "" : "one-shot, ") +
                         "attack, decay, sustain, release: the NN-XT starts with its own)");
    }
    if (panned) losses.emplace_back("its pan");
    if (s.reverse && s.loop) losses.emplace_back("the loop of the reversed sample");
    if (s.mono) losses.emplace_back("one voice at a time (mono)");
    if (rootOutside) losses.emplace_back("a root key outside the keyboard (set to the nearest key)");
    if (excess > 0) {
        losses.push_back(fmt::format(
            "the level of its loudest zone (up to {:.1f} dB more than the NN-XT's +12 dB zone level)", excess));
    }
    // After the zone level is corrected by `median`, each velocity is still off by median + offset
    // dB, which is 0 at the median note. In the linear example with median 64, a note at 127 has
    // offset 0 and plays about 3.3 dB louder. The largest deviation in either direction is
    // reported, and those within 1 dB are ignored.
    std::optional<std::pair<int, double>> loudest;
    for (const auto& [velocity, offset] : match.offsets) {
        const double d = match.median + offset;
        if (std::abs(d) > 1 && (!loudest || std::abs(d) > std::abs(loudest->second))) loudest = std::pair(velocity, d);
    }
    if (loudest) {
        losses.push_back(fmt::format(
            "its velocity response (the NN-XT's own; the zone levels match the track's median note: a velocity-{} note "
            "plays {:.1f} dB {} than in the song)",
            loudest->first, std::abs(loudest->second), loudest->second < 0 ? "quieter" : "louder"));
    }
}

}  // namespace

Written instrument(const SamplerPtr& sampler, std::string_view name, const Path& song, UniqueNames& used,
                   const std::vector<int>& velocities, double carryDB) {
    const Path songFolder = song.parent_path();
    const Path sampleFolder = songFolder / (safeFileName(fileStem(song), 80) + " Samples") / safeFileName(name, 60);
    const VelocityMatch match = velOffset(*sampler, velocities);
    Written written;
    Patch patch{Unicode::prefix(name, 63), {}, {}};
    std::map<std::string, int64_t> sampleIndex;
    UniqueNames takenSamples;
    bool rootOutside = false;
    double excess = 0;
    bool panned = false;
    for (const SamplerPtr& zone : SamplerPreset::zoneList(sampler)) {
        panned = panned || zone->pan != 0;
        const auto audio = SamplerAudio::SampleFrames::open(zone->file);  // its length, from the header
        if (!audio) {
            written.losses.push_back("the sample '" + fileName(zone->file) + "' (not a PCM WAV or AIFF)");
            continue;
        }
        const int64_t frames = audio->frames();
        const int64_t sample = patchSample(zone->file, sampleFolder, patch, sampleIndex, takenSamples);
        // nnxtTrack uses the same 8.95 dB when it works out the carry, so change both together.
        // With median 3, volume 6 and no carry the level is 17.95 and the excess 5.95; a carry of
        // 5.95 brings it to 12. The margin of 0.005 keeps rounding from being reported as a loss.
        const double level = match.median + 8.95 - carryDB + zone->volume;
        if (std::isfinite(zone->volume) && level > 12.005) excess = std::max(excess, level - 12);
        patch.zones.push_back(patchZone(*zone, sample, frames, level, rootOutside));
    }
    // Nothing has been copied at this point, as each copied sample is followed by its zone.
    // Callers recognise this result by `zones` being 0, and `losses` names the samples that could
    // not be read.
    if (patch.zones.empty()) return written;
    patchLosses(*sampler, panned, rootOutside, excess, match, written.losses);
    // References are made relative to the folder of the path actually chosen, so the bytes are
    // built inside the callback.
    const Path file = used.makeFile(songFolder, safeFileName(name, 60), ".sxt",
                                    [&](const Path& at) { writeNewFile(at, sxtBytes(patch, at.parent_path())); });
    written.patch = file;
    written.zones = std::ssize(patch.zones);
    return written;
}

}  // namespace trell::ReasonSXT
