/*
 * Loads the 48 sample instruments of a project, each from a .pti or .mti file and, where needed, a
 * WAV. loadInstruments lists the folders once, then loadSlot picks the file for an index, has
 * parseInstrument check and decode it, looks for audio and makes the display name last, from what
 * was read. An instrument that cannot be used leaves its slot empty, so a position in the result
 * is still the instrument's index. Problems with files do not stop the loading but are noted in
 * Facts.
 */
#include "formats/polyend/read/Instruments.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>

#include "audio/Wav.h"
#include "base/Collections.h"
#include "base/NumberText.h"
#include "base/Text.h"
#include "formats/polyend/format/Tables.h"
#include "formats/polyend/read/Folder.h"
#include "platform/FileSystem.h"

namespace trell::PolyendReader {
namespace {

// 256 MiB. readBytes returns up to one byte more, and that extra byte is how loadSlot recognises a
// larger file.
constexpr int64_t largestFile = 268'435'456;
constexpr int ptiRate = 44100;

namespace InstrumentLayout {
// Offsets count from the start of the file, not of the body. A full body ends at 388 and a short
// one at 384, so reverbSend, overdrive and bitDepth lie past a short body and read as the zeros
// that Padded adds.
inline constexpr int64_t kind = 2;
inline constexpr int64_t version = 8;
inline constexpr int64_t bodySize = 12;
inline constexpr int64_t body = 16;
inline constexpr int64_t fullBody = 372;
inline constexpr int64_t shortBody = 368;
inline constexpr int64_t active = 16;
inline constexpr int64_t fileName = 21;
inline constexpr int64_t fileNameWidth = 32;
inline constexpr int64_t length = 60;
inline constexpr int64_t mode = 76;
inline constexpr int64_t start = 78;
inline constexpr int64_t loop1 = 80;
inline constexpr int64_t loop2 = 82;
inline constexpr int64_t end = 84;
inline constexpr int64_t envelopes = 96;
inline constexpr int64_t envelopeSize = 20;
inline constexpr int64_t filterOn = 269;
inline constexpr int64_t tune = 270;
inline constexpr int64_t finetune = 271;
inline constexpr int64_t volume = 272;
inline constexpr int64_t glide = 274;
inline constexpr int64_t pan = 276;
inline constexpr int64_t delaySend = 278;
inline constexpr int64_t playThru = 279;
inline constexpr int64_t slices = 280;
inline constexpr int64_t sliceCount = 376;
inline constexpr int64_t selectedSlice = 377;
inline constexpr int64_t reverbSend = 384;
inline constexpr int64_t overdrive = 385;
inline constexpr int64_t bitDepth = 386;
}  // namespace InstrumentLayout

// The header and a body padded to its full size.
class Padded {
public:
    explicit Padded(ByteView bytes) : bytes_(bytes.begin(), bytes.end()) {
        bytes_.resize(InstrumentLayout::body + InstrumentLayout::fullBody, 0);
    }
    // Not bounds-checked, nor are the readers built on it or on word: offsets have to lie below
    // 388, the padded size.
    int byte(int64_t at) const { return bytes_[at]; }
    // The cast reads the byte as two's complement, so 255 is -1.
    int signedByte(int64_t at) const { return static_cast<int8_t>(bytes_[at]); }
    int word(int64_t at) const { return bytes_[at] | bytes_[at + 1] << 8; }
    int signedWord(int64_t at) const { return static_cast<int16_t>(word(at)); }
    int64_t longWord(int64_t at) const { return u32(bytes_, at, 0); }
    std::string text(int64_t at, int64_t width) const { return str(bytes_, at, width); }

private:
    Bytes bytes_;
};

// Uses the first 16 of the 20 bytes that each envelope takes up. The sustain is stored as a 32-bit
// float, so its bits are reinterpreted, not converted as a number.
Env envelopeAt(const Padded& file, int64_t at) {
    return {.delay = file.word(at),
            .attack = file.word(at + 2),
            .hold = file.word(at + 4),
            .decay = file.word(at + 6),
            .sustain = std::bit_cast<float>(static_cast<uint32_t>(file.longWord(at + 8))),
            .release = file.word(at + 12),
            .loop = file.byte(at + 14),
            .enable = file.byte(at + 15)};
}

// Files before version 5 go through both scales, versions 5 to 8 through the second only, and
// version 9 keeps its value. A stored 100 becomes 51 and then 52 in version 4, but stays 100 in
// version 5.
int migratedVolume(int stored, int version) {
    int volume = stored;
    if (version < 5)
        volume = instrumentVolume(earlyInstrumentVolume(volume));
    else if (version <= 8)
        volume = instrumentVolume(volume);
    return std::min(volume, 100);
}

// What an instrument's slot plays: the .pti's own audio, else its WAV in the samples folder.
std::optional<Audio> ptiAudio(ByteView bytes, const Inst& inst) {
    // An offset at the end of the file means that it holds no audio, as with a file that stops
    // after its body.
    if (inst.offset >= std::ssize(bytes) || std::ssize(bytes) > largestFile) return std::nullopt;
    const int64_t d = std::ssize(bytes) - inst.offset;
    int64_t frames = inst.length;
    // The stated length is believed only if the bytes fit it as mono or stereo. With 400 bytes, a
    // length of 200 is mono and 100 is stereo, while 150 fits neither and is read as 200 mono
    // frames.
    if (frames == 0 || (d != 2 * frames && d != 4 * frames)) frames = d / 2;
    const int channels = d == 4 * frames && frames > 0 ? 2 : 1;
    const int64_t held = std::min(frames, d / (2 * channels));
    const int64_t taken = std::min(held, mostSampleFrames);
    if (frames < 1) return std::nullopt;
    // The channels one after the other: of a sample longer than is read, the start of each.
    const ByteView audio = bytes.subspan(inst.offset);
    Bytes planar = toBytes(audio.first(taken * 2));
    // The second channel starts after all the held frames of the first, not after those taken, so
    // the offset uses held.
    if (channels == 2) append(planar, audio.subspan(held * 2, taken * 2));
    return Audio{.rate = ptiRate, .ch = channels, .pcm = pcm16(planar, channels), .framesLeftOut = held - taken};
}

std::string displayName(const Slot& slot, bool pti, int index) {
    std::string name;
    if (pti) {
        // ptiList only lets in names with a number and a space, so the name is what follows the
        // first space, less the four characters of the extension: "03 Kick Drum.pti" gives "Kick
        // Drum".
        const size_t space = slot.file.find(' ');
        name = space == std::string::npos ? std::string() : slot.file.substr(space + 1);
        name = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
    } else {
        const size_t dot = slot.inst.fileName.rfind('.');
        name = dot == std::string::npos ? slot.inst.fileName : slot.inst.fileName.substr(0, dot);
    }
    name = trimmed(name, " \r\n");
    // A blank name falls back to the number counted from 1, so index 4 is "Instrument 05".
    return name.empty() ? fmt::format("Instrument {:02}", index + 1) : name;
}

struct Listings {
    std::map<int, Path> ptis;
    Entries instruments;
    Entries samples;
};

// A missing subfolder leaves its listing empty, so its lookups find nothing and no error is
// raised.
Listings listingsOf(const Path& folder) {
    const Entries project = entries(folder);
    Listings listings;
    if (const auto instruments = entry(project, "instruments"); instruments && isFolder(*instruments)) {
        listings.ptis = ptiList(*instruments);
        listings.instruments = entries(*instruments);
    }
    if (const auto samples = entry(project, "samples"); samples && isFolder(*samples)) {
        listings.samples = entries(*samples);
    }
    return listings;
}

std::optional<Slot> loadSlot(const Listings& listings, int index, Facts& facts) {
    const Path* ptiFile = findValue(listings.ptis, index);
    // A .pti for the index wins over an .mti. File names count from 1, so index 4 looks for
    // instrument_05.mti.
    const auto file =
        ptiFile ? std::optional(*ptiFile) : entry(listings.instruments, fmt::format("instrument_{:02}.mti", index + 1));
    // A slot without a file is simply empty and is not reported, unlike one whose file cannot be
    // parsed.
    if (!file || !pathExists(*file) || isFolder(*file)) return std::nullopt;
    Bytes bytes;
    try {
        bytes = readBytes(*file, largestFile);
    } catch (const std::exception&) {
        // An unreadable file is one the tracker does not open, as the user is told.
    }
    const ByteView parsed = ByteView(bytes).first(std::min<size_t>(bytes.size(), largestFile));
    const std::optional<Inst> inst = parseInstrument(parsed);
    Slot slot{.file = file->filename().string()};
    if (!inst) {
        facts.badInst.push_back(slot.file);
        return std::nullopt;
    }
    // An inactive instrument is dropped without a note in facts.
    if (inst->active == 0) return std::nullopt;
    slot.inst = *inst;
    // The settings of a file over the limit are still used, but its audio is not, so the slot
    // turns to the WAV below.
    if (ptiFile && std::ssize(bytes) <= largestFile) slot.audio = ptiAudio(bytes, slot.inst);
    if (!slot.audio) {
        const std::string wavName = fmt::format("instr{:02}.wav", index + 1);
        // A WAV that does not exist leaves the slot without audio and is not noted; only one that
        // is found but cannot be read goes to badWav.
        if (const auto wav = entry(listings.samples, wavName); wav && pathExists(*wav) && !isFolder(*wav)) {
            slot.audio = wavPCM(*wav);
            if (!slot.audio) facts.badWav.push_back(wav->filename().string());
            if (slot.audio && slot.audio->isCut) facts.cutWav.push_back(wav->filename().string());
            if (slot.audio && slot.audio->framesLeftOut > 0)
                facts.longSamples.emplace_back(wav->filename().string(), slot.audio->framesLeftOut);
        }
    } else if (slot.audio->framesLeftOut > 0) {
        facts.longSamples.emplace_back(slot.file, slot.audio->framesLeftOut);
    }
    slot.name = displayName(slot, ptiFile != nullptr, index);
    return slot;
}

}  // namespace

std::optional<Inst> parseInstrument(ByteView bytes) {
    namespace L = InstrumentLayout;
    const int64_t size = std::ssize(bytes);
    // The size check has to come first, since the header bytes are read without further checks.
    if (size < L::body || bytes[0] != 'T' || bytes[1] != 'I' || (bytes[L::kind] | bytes[L::kind + 1] << 8) != 1) {
        return std::nullopt;
    }
    const int v = bytes[L::version];
    // The version byte is stored four times and all four have to agree.
    if (v < 1 || v > 9 || bytes[L::version + 1] != v || bytes[L::version + 2] != v || bytes[L::version + 3] != v) {
        return std::nullopt;
    }
    const int64_t body = bytes[L::bodySize] | bytes[L::bodySize + 1] << 8;
    // The short body is accepted only up to version 7.
    if (body != L::fullBody && !(body == L::shortBody && v <= 7)) return std::nullopt;
    // The file either ends with the body or has at least four more bytes, which the audio offset
    // skips. With a full body, 388 bytes and 392 or more are accepted, and 389 to 391 are not.
    if (size < L::body + body || (size > L::body + body && size < L::body + body + 4)) return std::nullopt;

    const Padded file(bytes.first(L::body + body));
    Inst inst{.version = v,
              .offset = size == L::body + body ? L::body + body : L::body + body + 4,
              .active = file.byte(L::active),
              .fileName = file.text(L::fileName, L::fileNameWidth),
              .length = file.longWord(L::length),
              .mode = file.byte(L::mode),
              .start = file.word(L::start),
              .loop1 = file.word(L::loop1),
              .loop2 = file.word(L::loop2),
              .end = file.word(L::end)};
    // Version 1 has no beat slice at 5, so its later modes move up by one: 5 becomes 6, which
    // modeName calls wavetable.
    if (v < 2 && inst.mode > 4) ++inst.mode;
    for (int k = 0; k < 6; ++k) inst.env[k] = envelopeAt(file, L::envelopes + L::envelopeSize * k);
    inst.filterOn = file.byte(L::filterOn);
    inst.tune = file.signedByte(L::tune);
    inst.finetune = file.signedByte(L::finetune);
    inst.volume = migratedVolume(file.byte(L::volume), v);
    inst.glide = file.word(L::glide);
    // Read as signed before clamping, so a stored -1 becomes 0; as an unsigned word it would be
    // 65535 and end up at 100.
    inst.pan = std::clamp(file.signedWord(L::pan), 0, 100);
    inst.delaySend = v >= 4 ? std::min(file.byte(L::delaySend), 100) : 0;
    inst.playThru = file.byte(L::playThru);
    for (int k = 0; k < 48; ++k) inst.slices[k] = file.word(L::slices + 2 * k);
    // Capped at the size of the slices array, so a loop up to sliceCount stays inside it.
    inst.sliceCount = std::min(file.byte(L::sliceCount), 48);
    inst.selectedSlice = file.byte(L::selectedSlice);
    inst.reverbSend = v >= 4 ? std::min(file.byte(L::reverbSend), 100) : 0;
    inst.overdrive = v >= 6 ? file.byte(L::overdrive) : 0;
    // Versions without the field get 16 bits, the same default as in Inst.
    inst.bitDepth = v >= 7 ? file.byte(L::bitDepth) : 16;
    return inst;
}

std::map<int, Path> ptiList(const Path& instrumentsFolder) {
    std::map<int, Path> found;
    // Goes through the names in lowered order, which settles which file gets a number that occurs
    // twice: "01 b.pti" comes before "1 a.pti" and takes index 0.
    for (const auto& [key, path] : entries(instrumentsFolder)) {
        const std::string name = path.filename().string();
        if (name.size() < 5 || name.starts_with('.') || !key.ends_with(".pti")) continue;
        size_t digits = 0;
        while (digits < 2 && digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
        // At most two digits are counted and a space has to follow, so "123 x.pti" is passed over
        // and not taken as 12.
        if (digits == 0 || digits >= name.size() || name[digits] != ' ') continue;
        const int number = static_cast<int>(parseInteger(name.substr(0, digits)).value_or(0));
        if (number < 1 || number > 48 || !pathExists(path) || isFolder(path)) continue;
        found.try_emplace(number - 1, path);
    }
    return found;
}

// Stereo comes in as one whole channel after the other and goes out frame by frame: L0 L1 R0 R1
// becomes L0 R0 L1 R1. Mono is copied as it is.
Bytes pcm16(ByteView bytes, int channels) {
    if (channels == 1) return toBytes(bytes);
    const size_t frames = bytes.size() / 4;
    const size_t half = frames * 2;
    Bytes out;
    out.reserve(frames * 4);
    for (size_t k = 0; k < frames; ++k) {
        out.insert(out.end(), bytes.begin() + 2 * k, bytes.begin() + 2 * k + 2);
        out.insert(out.end(), bytes.begin() + half + 2 * k, bytes.begin() + half + 2 * k + 2);
    }
    return out;
}

std::optional<Audio> wavPCM(const Path& file) {
    Bytes bytes;
    try {
        bytes = readBytes(file, largestFile);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::optional<WavSamples> samples = wavSamples(bytes);
    if (!samples) return std::nullopt;
    const WavFormat& format = samples->format;
    // Only 16-bit integer samples in mono or stereo pass, because the bytes are handed on without
    // conversion.
    if (format.isFloat || format.bits != 16 || format.channels < 1 || format.channels > 2 || format.rate < 1000 ||
        format.rate > 384000) {
        return std::nullopt;
    }
    // What the file holds, which may be more than is read of it: a file longer than the reading takes is not cut.
    std::error_code unknown;
    const auto fileBytes = static_cast<int64_t>(std::filesystem::file_size(file, unknown));
    // Without a file size, only the bytes that were read count as held. Otherwise the clamp keeps
    // data after the samples from counting: if 1000 frames are stated and the file has room for
    // 600, held is 600 and the sample is cut.
    const int64_t heldBytes =
        unknown ? samples->bytes : std::clamp(fileBytes - samples->offset, samples->bytes, samples->statedBytes);
    const int64_t held = heldBytes / samples->frameBytes();
    const int64_t frames = std::min(samples->frames(), mostSampleFrames);
    return Audio{.rate = format.rate,
                 .ch = format.channels,
                 .pcm = toBytes(ByteView(bytes).subspan(samples->offset, frames * samples->frameBytes())),
                 .isCut = held < samples->statedBytes / samples->frameBytes(),
                 .framesLeftOut = held - frames};
}

Slots loadInstruments(const Path& folder, Facts& facts) {
    const Listings listings = listingsOf(folder);
    Slots slots;
    // Empty slots are pushed too, which keeps the count at 48.
    for (int index = 0; index < sampleInstruments; ++index) slots.push_back(loadSlot(listings, index, facts));
    return slots;
}

}  // namespace trell::PolyendReader
