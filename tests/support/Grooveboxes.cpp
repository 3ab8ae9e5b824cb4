/*
 * Builds project files of several grooveboxes byte by byte, so that tests can choose what a reader
 * will find. ElektronImage starts as an unused project image, and its setters write single fields
 * at offsets taken from the reader's own layouts. The finished image is cut into blocks by
 * elektronPayload() and zipped with a manifest and samples by writeElektronProject().
 * PolyendProject instead writes a folder of separate files, each through file(), with
 * little-endian numbers where the Elektron image has big-endian ones.
 */
#include "support/Grooveboxes.h"

#include <fmt/core.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "files/ZipWriter.h"
#include "platform/Deflate.h"
#include "platform/Output.h"

namespace trell {
namespace {

using namespace ElektronReader;
namespace G1 = FirstGeneration;

// Marks a lane, record or step value as unused; the zeros of a new image would not do so.
constexpr int none = 0xFF;
constexpr int64_t songArea = 52'224;
constexpr int64_t firstGenerationSize = G1::songs + (SongLayout::slots + 1) * SongLayout::size;

// A device outside the switch gets an empty image, and the constructor's first write then throws.
int64_t imageSize(ElektronImage::Device device) {
    switch (device) {
        case ElektronImage::Device::digitaktII: return dt2Layout().songs5 + songArea;
        case ElektronImage::Device::digitoneII: return dn2Layout().songs5 + songArea;
        case ElektronImage::Device::digitakt: return firstGenerationSize;
    }
    return 0;
}

}  // namespace

// The image begins as zeros, and clearPatterns() then sets the places where unused is not zero.
// Setters called afterwards overwrite these marks.
ElektronImage::ElektronImage(Device device, std::string_view name)
    : device_(device), bytes_(static_cast<size_t>(imageSize(device))) {
    if (device == Device::digitakt) {
        putText(0, G1::magic);
    } else {
        put32(0, imageMagic);
        put32(ImageHeader::formatVersion.offset, 5);
    }
    putText(ImageHeader::name, name);
    clearPatterns();
}

// Every device but digitoneII gets dt2Layout(), digitakt included, so code for digitakt has to
// take its offsets from G1 instead.
const Layout& ElektronImage::layout() const { return device_ == Device::digitoneII ? dn2Layout() : dt2Layout(); }

// The patterns of digitakt are counted from byte 0, where the magic stands too; the others come
// after a header.
int64_t ElektronImage::pattern(int index) const {
    return device_ == Device::digitakt ? index * G1::patternSize : PatternLayout::first + index * PatternLayout::size;
}

int64_t ElektronImage::trackBlock(int index, int track) const {
    if (device_ == Device::digitakt) return pattern(index) + G1::tracks + track * G1::trackSize;
    // Four bytes stand before the first track block of a pattern.
    return pattern(index) + 4 + track * layout().trackSize;
}

int64_t ElektronImage::kit(int index) const {
    return device_ == Device::digitakt ? G1::kits + index * G1::kitSize : layout().kitBase + index * layout().kitSize;
}

int64_t ElektronImage::songs() const {
    if (device_ == Device::digitakt) return G1::songs;
    return layout().songs5;
}

// Keeps the low eight bits, so -1 becomes 0xFF. at() makes an offset outside the image throw, and
// the other put functions end up here as well.
void ElektronImage::put8(int64_t offset, int value) { bytes_.at(offset) = static_cast<uint8_t>(value); }
// The high byte goes first: 14400, which is 0x3840, is stored as 38 40.
void ElektronImage::put16(int64_t offset, int value) {
    put8(offset, value >> 8);
    put8(offset + 1, value & 0xFF);
}
void ElektronImage::put32(int64_t offset, uint32_t value) {
    put16(offset, static_cast<int>(value >> 16));
    put16(offset + 2, static_cast<int>(value & 0xFFFF));
}
// Writes neither a terminator nor padding. A short text ends at the zeros already there, so a
// shorter name put over a longer one keeps its tail, and the caller must keep the text within its
// field.
void ElektronImage::putText(int64_t offset, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) put8(offset + static_cast<int64_t>(i), static_cast<uint8_t>(text[i]));
}

// What a device leaves in an unused pattern: no note records, no lock lanes, no conditions.
void ElektronImage::clearPatterns() {
    for (int p = 0; p < PatternLayout::count; ++p) {
        if (device_ == Device::digitakt) {
            // The first byte of a lane is the pid that setLock() writes, so marking it alone frees
            // the lane.
            for (int lane = 0; lane < PatternLayout::lockLanes; ++lane)
                put8(pattern(p) + G1::locks + lane * G1::lockLaneSize, none);
            for (int t = 0; t < PatternLayout::tracks; ++t) {
                // These are the rows of note, velocity and code. The fourth, which setNote() fills
                // with micro, stays zero.
                for (int row = 0; row < 3; ++row) {
                    for (int s = 0; s < G1::steps; ++s) put8(trackBlock(p, t) + G1::stepRows + 64 * row + s, none);
                }
            }
            continue;
        }
        // A record begins with its track, so this one byte marks all six as unused.
        for (int r = 0; r < PatternLayout::noteRecords; ++r) put8(pattern(p) + layout().trigs + r * 6, none);
        for (int lane = 0; lane < PatternLayout::lockLanes; ++lane) {
            put8(pattern(p) + layout().locks + lane * PatternLayout::lockLaneSize, none);
        }
        for (int t = 0; t < PatternLayout::tracks; ++t) {
            for (const int64_t row :
                 {TrackBlock::condition, TrackBlock::fill, TrackBlock::probability, TrackBlock::soundLock}) {
                for (int s = 0; s < PatternLayout::steps; ++s) put8(trackBlock(p, t) + row + s, none);
            }
        }
    }
    if (device_ == Device::digitakt) {
        // Only the location word is marked. On the other devices the sample slots stay zero.
        for (int slot = 0; slot < G1::sampleSlotCount; ++slot)
            put32(G1::sampleSlots + slot * SampleSlot::size, SampleSlot::none);
    }
}

// A step has a word of two bytes, so step 5 is 10 bytes into the track block. The note itself is
// set apart from this, by setNote().
void ElektronImage::setTrig(int index, int track, int step, int word) {
    put16(trackBlock(index, track) + 2 * step, word);
}

// On digitakt the values go into four rows indexed by step and `record` is ignored, so a second
// note on a step replaces the first. Elsewhere a note is a record of six bytes that names its
// track and step; several notes can share a step if the caller gives each its own record number.
void ElektronImage::setNote(int index, int track, int step, int note, int velocity, int code, int micro, int record) {
    if (device_ == Device::digitakt) {
        const int values[] = {note, velocity, code, micro & 0xFF};
        for (int k = 0; k < 4; ++k) setStepByte(index, track, step, k, values[k]);
        return;
    }
    const int64_t at = pattern(index) + layout().trigs + record * PatternLayout::noteRecordSize;
    // Masking keeps a negative micro as two's complement: -3 is stored as 0xFD.
    const int values[] = {track, step, note, velocity, code, micro & 0xFF};
    for (int i = 0; i < 6; ++i) put8(at + i, values[i]);
}

void ElektronImage::setStepByte(int index, int track, int step, int row, int value) {
    if (device_ == Device::digitakt) {
        put8(trackBlock(index, track) + G1::stepRows + 64 * row + step, value);
    } else {
        // The rows are looked up in a table here, while those of digitakt lie 64 bytes apart
        // whatever the row.
        put8(trackBlock(index, track) + TrackBlock::stepRows[row] + step, value);
    }
}

// The length has one byte on digitakt and two elsewhere, so on digitakt a length above 255 loses
// its high bits.
void ElektronImage::setTrackDefaults(int index, int track, int note, int velocity, int code, int length, int speed) {
    const int64_t block = trackBlock(index, track);
    if (device_ == Device::digitakt) {
        put8(block + G1::settings, note);
        put8(block + G1::settings + 1, velocity);
        put8(block + G1::settings + 2, code);
        put8(block + G1::length, length);
        put8(block + G1::speed, speed);
        return;
    }
    const int64_t settings = block + layout().settings;
    put8(settings, note);
    put8(settings + 1, velocity);
    put8(settings + 2, code);
    put16(settings + TrackBlock::length.offset, length);
    put8(settings + TrackBlock::speed, speed);
}

void ElektronImage::setMeta(int index, const Meta& meta) {
    const int64_t at = pattern(index) + (device_ == Device::digitakt ? G1::meta : layout().meta);
    putText(at, meta.name);
    // The qualified name is needed because plain Meta is the type of the parameter here, not the
    // reader's offsets. These offsets serve all devices; only the base differs.
    put16(at + ElektronReader::Meta::mute.offset, meta.mute);
    put16(at + ElektronReader::Meta::tempo.offset, meta.tempoRaw);
    put16(at + ElektronReader::Meta::masterLength.offset, meta.masterLength);
    // Swing is stored as its distance from 50, so 50 becomes 0 and 66 becomes 16.
    put8(at + ElektronReader::Meta::swing.offset, meta.swing - 50);
    put8(at + ElektronReader::Meta::perTrack.offset, meta.perTrack ? 1 : 0);
    put8(at + ElektronReader::Meta::speed.offset, meta.speed);
}

// A lane is the pid, the track and then a word for each step, so step 3 is at byte 8. Steps
// missing from the map get 0xFFFF, which clears what an earlier call left in the lane, and map
// entries past the last step are ignored.
void ElektronImage::setLock(int index, int lane, int pid, int track, const std::map<int, int>& steps) {
    const bool first = device_ == Device::digitakt;
    const int64_t at = pattern(index) + (first ? G1::locks + lane * G1::lockLaneSize
                                               : layout().locks + lane * PatternLayout::lockLaneSize);
    put8(at, pid);
    put8(at + 1, track);
    for (int s = 0; s < (first ? G1::steps : PatternLayout::steps); ++s) {
        const auto found = steps.find(s);
        put16(at + 2 + 2 * s, found == steps.end() ? 0xFFFF : found->second);
    }
}

void ElektronImage::setSound(int index, int track, const SoundSpec& sound) {
    const bool first = device_ == Device::digitakt;
    const int64_t at =
        kit(index) + (first ? G1::kitSounds + track * G1::soundSize : KitLayout::sounds + track * layout().sndSize);
    put32(at, imageMagic);
    putText(at + SoundLayout::name, sound.name);
    // The id is the index of a two-byte word: id 58 is 116 bytes into the parameters. Parameters
    // not given keep what is there.
    for (const auto& [id, value] : sound.params) put16(at + SoundLayout::params + 2 * id, value);
    // On digitakt a sound names its sample by location, hash and size. The others refer to a
    // number in the table that setSampleSlot() fills.
    if (first) {
        put32(at + G1::soundLocation.offset, sound.location);
        put32(at + G1::soundHash.offset, sound.hash);
        put32(at + G1::soundBytes.offset, sound.size);
        return;
    }
    put16(at + SoundLayout::slot.offset, sound.slot);
    put8(at + layout().sndMachine, sound.machine);
}

// Levels lie two bytes apart and only the first byte of a pair is written.
void ElektronImage::setLevel(int index, int track, int level) {
    put8(kit(index) + (device_ == Device::digitakt ? G1::kitLevels : KitLayout::levels) + 2 * track, level);
}

void ElektronImage::setKitName(int index, std::string_view name) {
    if (device_ == Device::digitakt) {
        putText(kit(index) + G1::kitName, name);
        return;
    }
    put32(kit(index), imageMagic);
    putText(kit(index) + KitLayout::name, name);
}

void ElektronImage::setMidiMask(int index, int mask) { put16(kit(index) + layout().midiMask, mask); }

// Both layouts store the same three words, so only the start of the table differs.
void ElektronImage::setSampleSlot(int slot, uint32_t location, uint32_t hash, uint32_t size) {
    const int64_t at = device_ == Device::digitakt ? G1::sampleSlots + slot * SampleSlot::size
                                                   : layout().samples + slot * SampleSlot::size;
    put32(at, location);
    put32(at + 4, hash);
    put32(at + 8, size);
}

// The rows start 16 bytes after the name, so a longer name would be overwritten by the first row.
// Repeats are stored less one, so a row played once holds 0.
void ElektronImage::setSong(int index, std::string_view name, const std::vector<Row>& rows) {
    const int64_t at = songs() + index * SongLayout::size;
    putText(at, name);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int64_t row = at + 16 + static_cast<int64_t>(r) * SongLayout::rowSize;
        put8(row, rows[r].pattern);
        put8(row + 1, rows[r].repeats - 1);
        put8(row + 2, rows[r].label);
        put16(row + 5, rows[r].tempoRaw);
        put16(row + 7, rows[r].mute);
        put16(row + 9, rows[r].length);
        put8(row + 27, rows[r].swing - 50);
    }
    // Only this count says how many rows are in use; calling again with fewer rows leaves the old
    // ones behind it.
    put16(at + SongLayout::rowCount.offset, static_cast<int>(rows.size()));
}

void ElektronImage::setProjectTempo(int raw) {
    put16(device_ == Device::digitakt ? G1::tempo.offset : layout().globals + Globals::tempo.offset, raw);
}

namespace {

// A length past the 15 that a token holds.
void putLongLength(ByteWriter& block, int64_t length) {
    // The token's 15 means that more bytes follow, so 15 itself needs a 0. A byte of 255 means
    // that another comes: 270 leaves 255 and is written as 255, 0.
    if (length < 15) return;
    int64_t rest = length - 15;
    for (; rest >= 255; rest -= 255) block.put<uint8_t>(255);
    block.put<uint8_t>(static_cast<uint8_t>(rest));
}

void putLiterals(ByteWriter& block, ByteView bytes) {
    // The count fills the upper four bits and the lower four stay zero, as no match follows. 20
    // literals give 0xF0, then 5, then the bytes.
    block.put<uint8_t>(static_cast<uint8_t>(std::min<int64_t>(std::ssize(bytes), 15) << 4));
    putLongLength(block, std::ssize(bytes));
    block.putBytes(bytes);
}

}  // namespace

Bytes literalBlock(ByteView bytes) {
    ByteWriter block;
    putLiterals(block, bytes);
    return block.take();
}

// Compresses in the manner of an LZ4 block, taking the first match it finds. A hundred zeros
// become one literal and a match of 87 bytes at distance 1, five bytes in all, and then a token
// with the last 12 literals: 18 bytes.
Bytes packedBlock(ByteView bytes) {
    constexpr int64_t shortestMatch = 4;
    constexpr int64_t farthest = 65'535;
    constexpr int64_t literalTail = 12;  // the format ends a block with literals
    // Zero or less for up to 12 bytes, which then all become literals. The tail also keeps the
    // four-byte read below inside the input.
    const int64_t end = std::ssize(bytes) - literalTail;
    std::unordered_map<uint32_t, int64_t> lastSeen;  // by four bytes, where they began last
    ByteWriter block;
    int64_t literalsFrom = 0;
    for (int64_t at = 0; at < end;) {
        uint32_t key = 0;
        std::memcpy(&key, &bytes[at], sizeof key);
        const auto [seen, isNew] = lastSeen.try_emplace(key, at);
        // Takes the former position and stores this one in a single step. For a new key both are
        // `at`, which is why isNew has to be checked before comparing.
        const int64_t from = std::exchange(seen->second, at);
        int64_t length = 0;
        // The distance must fit the 16 bits written for it. The match may run past `at` into its
        // own bytes, which is how a run repeats.
        if (!isNew && at - from <= farthest) {
            while (at + length < end && bytes[from + length] == bytes[at + length]) ++length;
        }
        if (length < shortestMatch) {
            // literalsFrom stays behind, so the skipped bytes gather until the next match or the
            // end.
            ++at;
            continue;
        }
        const int64_t literals = at - literalsFrom;
        const int64_t extra = length - shortestMatch;
        // Literals go into the upper half of the token and the match length, less its minimum of
        // 4, into the lower. The order of what follows is fixed: long literal length, literals,
        // distance, long match length.
        block.put<uint8_t>(static_cast<uint8_t>(std::min<int64_t>(literals, 15) << 4 | std::min<int64_t>(extra, 15)));
        putLongLength(block, literals);
        block.putBytes(bytes.subspan(literalsFrom, literals));
        block.put<uint16_t>(static_cast<uint16_t>(at - from));
        putLongLength(block, extra);
        at += length;
        literalsFrom = at;
    }
    putLiterals(block, bytes.subspan(literalsFrom));
    return block.take();
}

// After the header come the blocks, each behind its size, and a size of 0 ends the chain.
// blockBytes must be above zero or the loop would not advance. Blocks are packed separately, so no
// match reaches into an earlier one.
Bytes elektronPayload(ByteView image, int kind, bool checksum, int64_t blockBytes, bool packed) {
    ByteWriter payload(std::endian::big);
    payload.putBytes(asBytes("\xAC\x11\xD3\x03"));
    payload.put<uint32_t>(0);
    payload.put<uint8_t>(static_cast<uint8_t>(kind));
    payload.putBytes(Bytes(8));
    payload.put<uint32_t>(2);  // the storage version
    payload.put<uint32_t>(1);  // the drive slot
    payload.put<uint32_t>(static_cast<uint32_t>(image.size()));
    payload.put<uint16_t>(0);
    const int64_t chainStart = payload.size();
    for (int64_t at = 0; at < std::ssize(image); at += blockBytes) {
        const ByteView part = image.subspan(at, std::min<int64_t>(blockBytes, std::ssize(image) - at));
        const Bytes block = packed ? packedBlock(part) : literalBlock(part);
        payload.put<uint32_t>(static_cast<uint32_t>(block.size()));
        payload.putBytes(block);
    }
    payload.put<uint32_t>(0);
    if (checksum) {
        // The chain covers the sizes, the blocks and the closing zero, but not the header. The
        // view points into the payload, so the checksum and length are taken before anything is
        // appended, as growth could move the bytes.
        const ByteView chain = ByteView(payload.bytes()).subspan(chainStart);
        const uint32_t crc = CRC32::checksum(chain, 0xFFFF'FFFF);
        const auto length = static_cast<uint32_t>(chain.size());
        payload.put<uint32_t>(crc);
        payload.put<uint32_t>(length);
        payload.putBytes(asBytes("\xAA\xA1\xDA\xAA"));
    }
    return payload.take();
}

// One reference leads to the next: the sound uses slot 1, the slot holds hash 7, the manifest
// gives that hash a file name, and the archive has an entry of this name. The name goes into the
// JSON unescaped, so it must have no quotes or backslashes.
Path writeOneSampleProject(const Path& path, std::string_view name, Bytes sample) {
    constexpr int oneShot = 0;
    ElektronImage image(ElektronImage::Device::digitaktII);
    image.setProjectTempo(120 * 120);
    image.setMeta(0, {.name = "ONE", .masterLength = 16});
    for (int track = 0; track < 16; ++track) image.setTrackDefaults(0, track, 60, 100, 14, 16);
    image.setTrig(0, 0, 0);
    image.setNote(0, 0, 0, 60, 100, 14);
    image.setSampleSlot(1, 0x100, 7, 1016);
    image.setSound(0, 0, {.name = "ONE", .machine = oneShot, .params = {{58, 127 * 256}}, .slot = 1});
    image.setLevel(0, 0, 100);
    const std::string entry = fmt::format("Samples/{}", name);
    const ElektronFile file{
        .samples = {{entry, std::move(sample)}},
        .samplesManifest = fmt::format(R"([{{"Hash":"7","FileSize":1000,"FileName":"{}"}}])", entry)};
    return writeElektronProject(path, image.bytes(), file);
}

Path writeElektronProject(const Path& path, ByteView image, const ElektronFile& file) {
    ZipWriter zip(path);
    // manifestExtra stands directly before the first key, so it must end with a comma unless it is
    // empty. The samples are put in as ready JSON.
    const std::string manifest = fmt::format(R"({{{}"Payload":"project.bin","FirmwareVersion":"1.10","Samples":{}}})",
                                             file.manifestExtra, file.samplesManifest);
    zip.add("manifest.json", asBytes(manifest), true);
    zip.add("project.bin", elektronPayload(image, file.kind, file.checksum, 1 << 20, file.packed), true);
    for (const auto& [name, bytes] : file.samples) zip.add(name, bytes, false);
    zip.finish();
    return path;
}

}  // namespace trell

namespace trell {
namespace {

void put16le(Bytes& bytes, size_t at, int value) {
    bytes.at(at) = static_cast<uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The low half goes first: 0x12345678 is stored as 78 56 34 12.
void put32le(Bytes& bytes, size_t at, uint32_t value) {
    put16le(bytes, at, static_cast<int>(value & 0xFFFF));
    put16le(bytes, at + 2, static_cast<int>(value >> 16));
}

}  // namespace

// A small size makes a shortened file: the tempo is left out unless all four of its bytes fit, and
// the run of eight at 1232 stops at the end. The size must be at least 9 for the fixed bytes, and
// a playlist that does not fit throws.
PolyendProject& PolyendProject::project(int version, float tempo, const std::vector<int>& playlist, int size) {
    Bytes bytes(static_cast<size_t>(size), 0);
    bytes[0] = 'M';
    bytes[1] = 'T';
    bytes[8] = static_cast<uint8_t>(version);
    for (size_t i = 0; i < playlist.size(); ++i) bytes.at(16 + i) = static_cast<uint8_t>(playlist[i]);
    // The float is stored by its bits: 120 is 0x42F00000, written as 00 00 F0 42.
    if (size >= 452) put32le(bytes, 448, std::bit_cast<uint32_t>(tempo));
    for (int t = 0; t < 8 && 1232 + t < size; ++t) bytes[1232 + t] = 100;
    return file("project.mt", bytes);
}

PolyendProject& PolyendProject::pattern(int number, const PolyendPattern& pattern) {
    // Before version 6 a step has no room for vol and mm, the last two values below, and they are
    // dropped. The file then has 12336 bytes instead of 16432.
    const int stepBytes = pattern.version < 6 ? 6 : 8;
    const int size = 28 + 16 * (128 * stepBytes + 1) + 4;
    Bytes bytes(static_cast<size_t>(size), 0);
    bytes[8] = static_cast<uint8_t>(pattern.version);
    put16le(bytes, 12, size);
    for (int track = 0; track < 16; ++track) {
        const size_t base = 28 + static_cast<size_t>(track) * (128 * stepBytes + 1);
        // A track starts with its last step's index, so a length of 64 is stored as 63. Its 128
        // steps follow, and those not in the map get the defaults of PolyendStep.
        bytes[base] = static_cast<uint8_t>(pattern.length - 1);
        for (int s = 0; s < 128; ++s) {
            const auto found = pattern.steps.find({track, s});
            const PolyendStep step = found == pattern.steps.end() ? PolyendStep{} : found->second;
            const int values[] = {step.note, step.inst, step.at, step.av, step.bt, step.bv, step.vol, step.mm};
            for (int b = 0; b < stepBytes; ++b) bytes[base + 1 + s * stepBytes + b] = static_cast<uint8_t>(values[b]);
        }
    }
    return file(fmt::format("patterns/pattern_{:02}.mtp", number), bytes);
}

// The version decides the size: up to 7 the settings end at byte 384, later ones at 388 with a
// count of slices. A file name has 39 bytes before the audio length overwrites it.
Bytes polyendInstrument(const PolyendInstrument& instrument) {
    const int body = instrument.version <= 7 ? 368 : 372;
    Bytes bytes(static_cast<size_t>(16 + body), 0);
    bytes[0] = 'T';
    bytes[1] = 'I';
    put16le(bytes, 2, 1);
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(instrument.version);
    put16le(bytes, 12, body);
    bytes[16] = 1;  // active
    for (size_t i = 0; i < instrument.fileName.size(); ++i)
        bytes[21 + i] = static_cast<uint8_t>(instrument.fileName[i]);
    // The length is counted in samples of two bytes.
    put32le(bytes, 60, static_cast<uint32_t>(instrument.audio.size() / 2));
    bytes[76] = static_cast<uint8_t>(instrument.mode);
    put16le(bytes, 78, instrument.start);
    put16le(bytes, 80, instrument.loop1);
    put16le(bytes, 82, instrument.loop2);
    put16le(bytes, 84, instrument.end);
    bytes[270] = static_cast<uint8_t>(instrument.tune);
    bytes[271] = static_cast<uint8_t>(instrument.finetune);
    bytes[272] = static_cast<uint8_t>(instrument.volume);
    put16le(bytes, 276, instrument.pan);
    // 48 slices fill bytes 280 to 375, right up to the count.
    for (size_t k = 0; k < instrument.slices.size(); ++k) put16le(bytes, 280 + 2 * k, instrument.slices[k]);
    if (body == 372) bytes[376] = static_cast<uint8_t>(instrument.slices.size());
    // Audio follows the settings after four zero bytes. Without audio the file ends with the
    // settings.
    if (!instrument.audio.empty()) {
        bytes.resize(bytes.size() + 4, 0);
        bytes.insert(bytes.end(), instrument.audio.begin(), instrument.audio.end());
    }
    return bytes;
}

// The index counts from 0 and the file names from 1, so index 0 gives instrument_01.mti and
// instr01.wav. The audio is cleared from a copy, as the sound goes into its own file here, and an
// empty wav leaves that file out.
PolyendProject& PolyendProject::mti(int index, const PolyendInstrument& instrument, const Bytes& wav) {
    PolyendInstrument settings = instrument;
    settings.audio.clear();
    file(fmt::format("instruments/instrument_{:02}.mti", index + 1), polyendInstrument(settings));
    if (!wav.empty()) file(fmt::format("samples/instr{:02}.wav", index + 1), wav);
    return *this;
}

PolyendProject& PolyendProject::pti(std::string_view name, const PolyendInstrument& instrument) {
    return file(Path("instruments") / std::string(name), polyendInstrument(instrument));
}

PolyendProject& PolyendProject::file(const Path& relative, ByteView bytes) {
    createFolders((folder_ / relative).parent_path());
    // Removing an earlier file lets a test write the same path again with other contents; a path
    // that does not exist is no error.
    std::filesystem::remove(folder_ / relative);
    writeNewFile(folder_ / relative, bytes);
    return *this;
}

}  // namespace trell
