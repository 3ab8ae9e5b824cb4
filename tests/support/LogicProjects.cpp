/*
 * Builds project packages for tests out of small byte builders, and reads the records of such a
 * project back. Some builders return bare events, which the caller joins and hands to events() to
 * be wrapped in a record; others return a whole record. projectData() puts the records behind a
 * file header and writePackage() writes the result to disk with its two property lists. Records
 * refer to one another by number, not by offset, so the numbers given to related builders have to
 * agree. walkRecords() and sequenceNames() go the other way, from project bytes to records and
 * names.
 */
#include "support/LogicProjects.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/Collections.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "support/RealSongs.h"
#include "support/Scratch.h"

namespace trell::LogicFixture {

// Keeps the low 8 bits, so a larger value is cut without notice, while at() throws if the position
// lies outside the buffer. The wider writers and putText() all end here and share both rules.
void put8(Bytes& bytes, int64_t at, uint32_t value) { bytes.at(at) = static_cast<uint8_t>(value); }
// Low byte first: 0x1235 is stored as 0x35, 0x12.
void put16(Bytes& bytes, int64_t at, uint32_t value) {
    put8(bytes, at, value & 0xFF);
    put8(bytes, at + 1, value >> 8 & 0xFF);
}
void put32(Bytes& bytes, int64_t at, uint32_t value) {
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}
void putText(Bytes& bytes, int64_t at, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) put8(bytes, at + static_cast<int64_t>(i), static_cast<uint8_t>(text[i]));
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every record starts with the same 36 bytes, and the length at 28 counts only what follows them:
// a 93-byte record stores 57. The size must therefore be at least 36.
Bytes record(std::string_view tag, int64_t size, uint32_t headerRef, uint16_t seqClass) {
    Bytes bytes(size, 0);
    putText(bytes, 0, tag);
    put16(bytes, 6, seqClass);
    put32(bytes, 8, headerRef);
    put32(bytes, 28, static_cast<uint32_t>(size - 36));
    return bytes;
}

Bytes projectData(const std::vector<Bytes>& records) {
    Bytes file{0x23, 0x47, 0xC0, 0xAB};
    file.resize(24, 0);
    for (const Bytes& each : records) file.insert(file.end(), each.begin(), each.end());
    // The length leaves out the 24-byte header, so it can be filled in only once all records are
    // appended.
    put32(file, 16, static_cast<uint32_t>(file.size() - 24));
    return file;
}

Path writePackage(const Path& path, const Package& package) {
    std::filesystem::create_directories(path / "Alternatives/000");
    std::filesystem::create_directories(path / "Resources");
    writeNewFile(path / "Alternatives/000/ProjectData", package.projectData);
    writeNewFile(path / "Alternatives/000/MetaData.plist", package.meta.serialiseBinary());
    writeNewFile(path / "Resources/ProjectInformation.plist", package.info.serialiseBinary());
    return path;
}

// The numbers tie the records together: row 0 names object 10, the placement's content 5 names
// sequence 5, and events(5) holds that sequence's two notes. The placements themselves go under
// number 1. Change one of these and its partner must change too.
Path writeOneRegionPackage(const Path& path) {
    Bytes notes;
    for (const Bytes& part : {note(0, 60, 100, 480), note(480, 64, 90, 480), endEvent()}) append(notes, part);
    Bytes placements = placement({.row = 1, .tick = 0, .content = 5});  // rows count from 1
    append(placements, endEvent());
    const std::vector<Bytes> records{
        songRecord(),         strip({.kind = 0x43, .key = 0}), object({.number = 10, .name = "Keys", .stripRef = 9}),
        row(0, 10),           sequence(5, "Verse", 3840),      events(5, notes),
        events(1, placements)};
    return writePackage(path, {projectData(records)});
}

Bytes songRecord(int panLaw, int panFlags) {
    Bytes bytes = record("gnoS", 1000);
    put8(bytes, 178, panLaw);
    put8(bytes, 319, panFlags);
    return bytes;
}

Bytes strip(const StripFields& fields) {
    Bytes bytes = record("OCuA", 221, 0x240000);
    put16(bytes, 14, fields.key);
    put8(bytes, 40, fields.kind);
    put16(bytes, 42, fields.number);
    put16(bytes, 64, fields.insertBase);
    // At most 15 bytes, 96 to 110, so at least one zero byte always follows the name.
    putText(bytes, 96, fields.name.substr(0, 15));
    // The fader is stored twice, its top byte here and all 32 bits at 152; both come from the same
    // field, so they can't disagree.
    put8(bytes, 121, fields.fader >> 24);
    put8(bytes, 125, fields.pan);
    put8(bytes, 128, fields.output);
    put8(bytes, 130, fields.input);
    // An input of 255 fills both bytes, so the pair reads as 0xFFFF and not as 255.
    put8(bytes, 131, fields.input == 255 ? 255 : 0);
    put32(bytes, 152, fields.fader);
    put8(bytes, 159, fields.channels);
    if (!fields.uuid.empty()) {
        put8(bytes, 188, 0xFF);
        // The record ends at 221, which leaves room for 32 bytes from here; the copy has no bounds
        // check of its own.
        std::ranges::copy(fields.uuid, bytes.begin() + 189);
    }
    return bytes;
}

// The state goes last and sets the record's length. The texts before it have fixed places: the
// short name is cut to 12 bytes because the family begins at 168, and family, type and subtype
// have four bytes each.
Bytes pluginSlot(const SlotFields& fields) {
    Bytes bytes = record("UCuA", 192 + std::ssize(fields.state), 0x240000);
    put16(bytes, 14, fields.key);
    put16(bytes, 18, fields.code);
    putText(bytes, 50, fields.preset);
    putText(bytes, 156, fields.shortName.substr(0, 12));
    putText(bytes, 168, fields.family);
    putText(bytes, 172, fields.type);
    putText(bytes, 176, fields.subtype);
    std::ranges::copy(fields.state, bytes.begin() + 192);
    return bytes;
}

// A slot whose state is a block that opens with its own size, followed by a text in bytes 12 to
// 19, so blockSize must be at least 20.
Bytes builtInSlot(int key, int code, std::string shortName, uint32_t deviceId, int blockSize) {
    Bytes block(blockSize, 0);
    put32(block, 0, blockSize);
    putText(block, 12, "GAMETSPP");
    Bytes bytes =
        pluginSlot({key, code, "GAME", std::string(4, '\0'), std::string(4, '\0'), std::move(shortName), "", block});
    // Has to come after pluginSlot(), which writes the subtype text over these same four bytes.
    put32(bytes, 176, deviceId);
    return bytes;
}

Bytes sendSlot(int key, int code, uint32_t destination, uint32_t level, const Bytes& busId) {
    // The longer form leaves exactly 16 bytes, 96 to 111, for the bus id.
    Bytes bytes = record("UCuA", busId.empty() ? 80 : 112, 0x240000);
    put16(bytes, 14, key);
    put16(bytes, 18, code);
    put16(bytes, 46, 0x1235);
    put32(bytes, 56, destination);
    put32(bytes, 60, level);
    std::ranges::copy(busId, bytes.begin() + 96);
    return bytes;
}

Bytes object(const ObjectFields& fields) {
    // An odd name gets one zero byte after it, and every field behind the name moves by the padded
    // length. With a 5-byte name the strip reference sits at 202, yet the stored length stays 5.
    const int64_t padded = std::ssize(fields.name) + (fields.name.size() & 1);
    Bytes bytes = record("ivnE", 499 + padded, static_cast<uint32_t>(fields.number) << 16);
    put16(bytes, 126, fields.kind);
    put8(bytes, 191, fields.colour);
    put16(bytes, 194, static_cast<uint32_t>(fields.name.size()));
    putText(bytes, 196, fields.name);
    put16(bytes, 196 + padded, fields.stripRef);
    std::ranges::copy(fields.uuid, bytes.begin() + 483 + padded);
    return bytes;
}

Bytes row(int rank, int objectNumber, int type, int depth, int flags) {
    // 0x40000 is 1 << 18, the reference events() writes for number 1, so rows carry the same
    // number as the placements in writeOneRegionPackage().
    Bytes bytes = record("karT", 93, 0x40000);
    put16(bytes, 18, rank);
    put8(bytes, 36, type);
    put32(bytes, 44, objectNumber);
    put16(bytes, 50, depth);
    put8(bytes, 76, flags);
    return bytes;
}

// The reference is the number shifted by 18, as in events(), which is how a sequence and its
// events match: number 5 gives 0x140000 in both. "Verse" is padded to 6 bytes, so its region
// length lands at 120.
Bytes sequence(int number, std::string_view name, uint32_t regionLength) {
    const int64_t padded = std::ssize(name) + (name.size() & 1);
    Bytes bytes = record("qeSM", 328 + padded, static_cast<uint32_t>(number) << 18, 23);
    put16(bytes, 52, static_cast<uint32_t>(name.size()));
    putText(bytes, 54, name);
    put32(bytes, 114 + padded, regionLength);
    put8(bytes, 133 + padded, 4);  // Clip Length on
    return bytes;
}

Bytes events(int number, const Bytes& payload, uint16_t seqClass) {
    Bytes bytes = record("qSvE", 36 + std::ssize(payload), static_cast<uint32_t>(number) << 18, seqClass);
    std::ranges::copy(payload, bytes.begin() + 36);
    return bytes;
}

// Ticks are stored with 38400 added, so tick 0 becomes 38400 and positions before zero stay
// positive down to -38400. The channel shares a byte with the status and must be 0 to 15.
Bytes note(int64_t tick, int pitch, int velocity, uint32_t length, int channel) {
    Bytes bytes(32, 0);
    put8(bytes, 0, 0x90 + channel);
    put32(bytes, 4, static_cast<uint32_t>(tick + 38400));
    put8(bytes, 11, velocity);
    put8(bytes, 12, pitch);
    put8(bytes, 15, 1);
    put8(bytes, 16, 0x40);
    put8(bytes, 23, 0x89);
    put32(bytes, 28, length);
    return bytes;
}

Bytes placement(const PlacementFields& fields) {
    Bytes bytes(80, 0);
    put8(bytes, 0, fields.marker);
    // The offset here is 34560, 3840 less than the one for notes and tempo events; the two must
    // not be mixed up.
    put32(bytes, 4, static_cast<uint32_t>(fields.tick + 34560));
    // The marker decides where the content goes: here for 0x20, at 44 for 0x24, and nowhere for
    // other values. Content 5 is stored as 20, which is the upper half of that sequence's
    // reference, 0x140000.
    put32(bytes, 8, fields.marker == 0x20 ? fields.content * 4 : 0);
    put32(bytes, 12, fields.flags);
    put32(bytes, 16, fields.objectRef);
    put16(bytes, 20, fields.row);
    put8(bytes, 23, 0x89);
    put32(bytes, 28, fields.loopEnd);
    // Without a child all bits are set, since zero would be the reference of child 0.
    put32(bytes, 32, fields.child ? static_cast<uint32_t>(*fields.child * 4) : 0xFFFFFFFF);
    put32(bytes, 40, fields.regionNumber);
    put32(bytes, 44, fields.marker == 0x24 ? fields.content * 4 : 0);
    put8(bytes, 49, fields.dynamics);
    put8(bytes, 52, static_cast<uint8_t>(fields.velocityOffset));
    // A negative value wraps to its two's complement byte: -12 is stored as 244.
    put8(bytes, 53, static_cast<uint8_t>(fields.transpose));
    put8(bytes, 54, fields.gate);
    put8(bytes, 55, 0x8A);
    return bytes;
}

Bytes tempoEvent(int64_t tick, double bpm) {
    Bytes bytes(32, 0);
    put8(bytes, 0, 0x60);
    put32(bytes, 4, static_cast<uint32_t>(tick + 38400));
    // Tempo is kept in ten-thousandths, so 120.5 becomes 1205000. Rounding keeps a product that
    // falls just under a whole number from losing one.
    put32(bytes, 16, static_cast<uint32_t>(std::lround(bpm * 10000)));
    return bytes;
}

// Already closed with an end event, so callers must not add another. The first signature takes 80
// bytes at tick 0 and later ones 48 each, appended in the order given, without sorting.
Bytes signatureSequence(int numerator, int denominatorExponent, std::vector<std::tuple<int64_t, int, int>> later) {
    Bytes bytes(80, 0);
    put8(bytes, 0, 0x30);
    put32(bytes, 4, 38400);
    put8(bytes, 11, denominatorExponent);
    put8(bytes, 12, numerator);
    for (const auto& [tick, num, exponent] : later) {
        Bytes event(48, 0);
        put8(event, 0, 0x30);
        put32(event, 4, static_cast<uint32_t>(tick + 38400));
        put8(event, 11, exponent);
        put8(event, 12, num);
        bytes.insert(bytes.end(), event.begin(), event.end());
    }
    const Bytes end = endEvent();
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

Bytes markerEvent(int64_t tick, uint32_t linkId) {
    Bytes bytes(48, 0);
    put8(bytes, 0, 0x12);
    put32(bytes, 4, static_cast<uint32_t>(tick + 38400));
    put32(bytes, 16, linkId);
    return bytes;
}

// The link id sits in the upper half of the reference, while markerEvent() stores the same id
// unshifted. The name goes into the RTF as it is, so the caller must escape braces and
// backslashes.
Bytes textRecord(int linkId, std::string_view rtfName) {
    const std::string text =
        std::string("{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue0;}\\cf2 ") + std::string(rtfName) + "}";
    Bytes bytes = record("qSxT", 134 + std::ssize(text), static_cast<uint32_t>(linkId) << 16, 32);
    putText(bytes, 134, text);
    return bytes;
}

Bytes automationEvent(int status, int id, int64_t tick, double value, bool ramp) {
    Bytes bytes(16, 0);
    put8(bytes, 0, status);
    put32(bytes, 4, static_cast<uint32_t>(tick + 38400));
    // Fixed point with 24 fractional bits: 0.5 is stored as 8388608 and 1.0 as 16777216.
    put32(bytes, 8, static_cast<uint32_t>(std::lround(value * (1 << 24))));
    put16(bytes, 12, id);
    put8(bytes, 15, ramp ? 0x40 : 0);
    return bytes;
}

Bytes curveWord(int amount) {
    Bytes bytes(16, 0);
    put8(bytes, 6, static_cast<uint8_t>(amount));
    put8(bytes, 7, 0xBB);
    return bytes;
}

// Bytes 4 to 7, where other events keep their tick, read as 0x3FFFFFFF, far behind ordinary
// positions.
Bytes endEvent() { return {0xF1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}; }

Bytes unitState(std::string_view name) {
    PropertyList state = PropertyList::Dictionary{};
    state.set("type", 1635083896);
    state.set("subtype", 1094861636);
    state.set("manufacturer", 1094861636);
    state.set("name", std::string(name));
    state.set("data", Bytes{1, 2, 3, 250});
    return state.serialiseBinary();
}

Bytes audioFile(int number, std::u16string_view name) {
    Bytes bytes = record("lFuA", 46 + 2 * std::ssize(name) + 100, static_cast<uint32_t>(number) << 18);
    // Counts UTF-16 units, not bytes: "kick.wav" stores 8 but takes 16 bytes, and a character
    // outside the basic plane counts twice.
    put16(bytes, 44, static_cast<uint32_t>(name.size()));
    for (size_t i = 0; i < name.size(); ++i) put16(bytes, 46 + 2 * static_cast<int64_t>(i), name[i]);
    return bytes;
}

Bytes audioRegion(int file, int region, uint32_t sourceStart, uint32_t frames, std::string_view name) {
    const int64_t padded = std::ssize(name) + (name.size() & 1);
    // Shifted like the number in audioFile(), so a region finds its file by equal references. The
    // region's own number goes into the next field, shifted by 16.
    Bytes bytes = record("gRuA", 112 + padded + 40, static_cast<uint32_t>(file) << 18);
    put32(bytes, 12, static_cast<uint32_t>(region) << 16);
    put32(bytes, 42, sourceStart);
    put32(bytes, 58, frames);
    put16(bytes, 110, static_cast<uint32_t>(name.size()));
    putText(bytes, 112, name);
    return bytes;
}

std::optional<Path> realProjectsFolder() {
    const Path logic = realSongsFolder() / "logic";
    if (!isFolder(logic)) return std::nullopt;
    return logic;
}

// Edits touch only the copy. The target folder must exist and must not already hold files of this
// package, as the copy doesn't overwrite. An empty edit function leaves the copy as it is.
Path copyPackage(const Path& package, const Path& folder, const std::function<void(Bytes&)>& edit) {
    const Path copy = folder / package.filename();
    std::filesystem::copy(package, copy, std::filesystem::copy_options::recursive);
    if (edit) {
        const Path data = copy / "Alternatives/000/ProjectData";
        Bytes bytes = readFile(data);
        edit(bytes);
        // The copy can inherit a read-only mode, which on some platforms blocks removal.
        std::filesystem::permissions(data, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        std::filesystem::remove(data);
        writeNewFile(data, bytes);
    }
    return copy;
}

uint16_t get16(const Bytes& bytes, int64_t at) { return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8); }
// The upper half is widened before the shift, because a uint16_t would be promoted to a signed
// int.
uint32_t get32(const Bytes& bytes, int64_t at) { return get16(bytes, at) | uint32_t{get16(bytes, at + 2)} << 16; }

std::vector<RecordAt> walkRecords(const Bytes& projectData) {
    std::vector<RecordAt> records;
    for (int64_t at = 24; at + 36 <= std::ssize(projectData);) {
        // At least 36, so the walk always moves on, and 64 bits wide so that a large stored length
        // can't wrap. A row record at 24 stores 57, which puts the next record at 117.
        const int64_t size = 36 + int64_t{get32(projectData, at + 28)};
        records.push_back({std::string(projectData.begin() + at, projectData.begin() + at + 4), at, size,
                           get16(projectData, at + 6), get32(projectData, at + 8)});
        at += size;
    }
    return records;
}

std::map<int64_t, std::string> sequenceNames(const Bytes& projectData, const std::vector<RecordAt>& records) {
    std::map<int64_t, std::string> names;
    for (const RecordAt& record : records) {
        // Class 23 is what sequence() writes. The size test makes sure the length field at 52 lies
        // inside the record.
        if (record.tag != "qeSM" || record.seqClass != 23 || record.size < 56) continue;
        const int64_t length = get16(projectData, record.at + 52);
        const auto from = projectData.begin() + record.at + 54;
        // The name is cut at the record's end if its stored length runs further. When two records
        // share a number, the later name wins.
        names[record.number()] = std::string(from, from + std::min(length, record.size - 54));
    }
    return names;
}

}  // namespace trell::LogicFixture
