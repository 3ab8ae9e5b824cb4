/*
 * Decodes the bytes of an OctaMED module into a Med. parse checks the signature, takes four
 * offsets from the file header and follows them to the song record, the block table, the sample
 * table and the expansion data. Fields does the reading: a field outside the file throws, so
 * optional items are tested with has first and otherwise keep their defaults. Counts from the file
 * are capped, since several pointers may lead to the same bytes and the file's size alone does not
 * limit the result.
 */
#include "formats/med/MedFile.h"

#include "base/ByteReader.h"
#include "base/Text.h"
#include "platform/FileSystem.h"

namespace trell::MEDReader {
namespace {

// The slot count at byte 787 is the last field read, so one test of this size in parse covers the
// fixed fields of the song.
constexpr int64_t songRecordBytes = 788;
// Instrument entries take 8 bytes each from the start of the song record: 63 of them end at byte
// 504, where the block count lies.
constexpr int mostSlots = 63;
constexpr int mostTracks = 64;
// A cell counts once for itself and once for each command page, over all blocks.
constexpr int64_t mostCells = 2'000'000;
constexpr int64_t mostEntries = 100'000;  // of the play order, over all sections

[[noreturn]] void fail(const std::string& message) { throw MEDError(message); }

// Reads fields that must be in the file.
class Fields {
public:
    explicit Fields(ByteView bytes) : reader_(bytes, std::endian::big) {}

    int64_t size() const { return reader_.size(); }
    bool has(int64_t offset, int64_t count) const { return reader_.has(offset, count); }
    int u8(int64_t offset) const { return at<uint8_t>(offset); }
    int s8(int64_t offset) const { return at<int8_t>(offset); }
    int u16(int64_t offset) const { return at<uint16_t>(offset); }
    int s16(int64_t offset) const { return at<int16_t>(offset); }
    // Widened to 64 bits, so that adding sizes to an offset near the 32-bit limit does not
    // overflow.
    int64_t u32(int64_t offset) const { return at<uint32_t>(offset); }

    // Empty unless the whole range is in the file.
    std::string text(int64_t offset, int64_t length) const {
        if (offset < 1 || length < 1 || !has(offset, length)) return "";
        std::string text;
        for (const uint8_t byte : reader_.bytesAt(offset, length)) {
            // Text ends at the first zero byte. Control characters are dropped and bytes from 127
            // up become a question mark, so the result is plain ASCII.
            if (byte == 0) break;
            if (byte >= 32 && byte <= 126) text += static_cast<char>(byte);
            if (byte >= 127) text += '?';
        }
        return trimmed(text);
    }

private:
    template <class T>
    T at(int64_t offset) const {
        if (!has(offset, sizeof(T))) fail("MED file: a field lies outside the file");
        return reader_.at<T>(offset);
    }

    ByteReader reader_;
};

// An offset of 0 means that the table is not there. The counts and record sizes are as the file
// gives them and are tested where they are used.
struct Expansion {
    int64_t instExt = 0;
    int instExtCount = 0;
    int instExtSize = 0;
    int64_t instInfo = 0;
    int instInfoCount = 0;
    int instInfoSize = 0;
    int64_t trackInfo = 0;
};

Expansion readExpansion(const Fields& f, int64_t at, Med& med) {
    Expansion x;
    // 80 bytes cover all the fields read below, the last of which ends at byte 72.
    if (at < 1 || !f.has(at, 80)) return x;
    x.instExt = f.u32(at + 4);
    x.instExtCount = f.u16(at + 8);
    x.instExtSize = f.u16(at + 10);
    x.instInfo = f.u32(at + 20);
    x.instInfoCount = f.u16(at + 24);
    x.instInfoSize = f.u16(at + 26);
    x.trackInfo = f.u32(at + 68);
    // A length that runs past the end of the file gives an empty name, as text wants the whole
    // range.
    med.name = f.text(f.u32(at + 44), std::min<int64_t>(f.u32(at + 48), 256));
    const int64_t annotationLength = f.u32(at + 16);
    if (annotationLength > 1) med.annotation = f.text(f.u32(at + 12), std::min<int64_t>(annotationLength, 65536));
    return x;
}

// Builds slot i from the song's entry, then the extension record, the name and the sample header.
// The extension comes after the entry because its loop values replace the entry's.
Inst readInstrument(const Fields& f, ByteView bytes, int64_t song, int64_t sampleTable, const Expansion& x, int i) {
    Inst inst;
    const int64_t entry = song + 8 * i;
    // Stored in units of two bytes: 100 gives 200.
    inst.loopStart = int64_t{f.u16(entry)} * 2;
    inst.loopLen = int64_t{f.u16(entry + 2)} * 2;
    inst.midiCh = f.u8(entry + 4);
    inst.preset = f.u8(entry + 5);
    inst.volume = std::min(f.u8(entry + 6), 64);
    inst.transpose = f.s8(entry + 7);
    // The record size is both the step between records and the sign of which fields exist: with a
    // size of 4, hold, decay and finetune are read and the rest keep their defaults.
    if (x.instExt != 0 && i < x.instExtCount && x.instExtSize >= 1 && x.instExtSize <= 256 &&
        f.has(x.instExt + int64_t{x.instExtSize} * i, x.instExtSize)) {
        const int64_t e = x.instExt + int64_t{x.instExtSize} * i;
        const int size = x.instExtSize;
        inst.hold = f.u8(e);
        if (size >= 2) inst.decay = f.u8(e + 1);
        if (size >= 4) inst.finetune = f.s8(e + 3);
        if (size >= 5) inst.defaultPitch = f.u8(e + 4);
        // In shorter records loopOn stays without a value, which is not the same as a loop that is
        // off.
        if (size >= 6) {
            const int flags = f.u8(e + 5);
            inst.loopOn = (flags & 1) != 0;
            inst.disabled = (flags & 4) != 0;
            inst.pingpong = (flags & 8) != 0;
        }
        if (size >= 8) inst.longPreset = f.u16(e + 6);
        // These values are in bytes already, so they are not doubled, and they can go beyond the
        // 131070 that the entry's 16 bits reach.
        if (size >= 18) {
            inst.loopStart = f.u32(e + 10);
            inst.loopLen = f.u32(e + 14);
        }
        if (size >= 19) inst.extVolume = f.u8(e + 18);
    }
    if (x.instInfo != 0 && i < x.instInfoCount && x.instInfoSize >= 1 && x.instInfoSize <= 256) {
        const int64_t at = x.instInfo + int64_t{x.instInfoSize} * i;
        const int length = std::min(x.instInfoSize, 40);
        if (f.has(at, length)) inst.name = f.text(at, length);
    }
    // sampleData reads a header of 6 bytes and throws if they are not there, so they are tested
    // first; data then stays without a value.
    if (sampleTable != 0 && f.has(sampleTable + 4 * i, 4)) {
        const int64_t header = f.u32(sampleTable + 4 * i);
        if (header >= 1 && f.has(header, 6)) inst.data = sampleData(bytes, header);
    }
    return inst;
}

MedCell cellAt(const Fields& f, int version, int64_t at) {
    MedCell cell;
    if (version == 0) {
        const int b0 = f.u8(at);
        const int b1 = f.u8(at + 1);
        cell.note = b0 & 0x3F;
        // The two top bits of b0 are the high bits of the instrument, in swapped order. Bytes 0x8C
        // and 0x2F give note 12, instrument 0x12 (18) and command 15.
        cell.ins = (b0 & 0x80 ? 0x10 : 0) | (b0 & 0x40 ? 0x20 : 0) | (b1 >> 4);
        cell.cmds.push_back({b1 & 0x0F, f.u8(at + 2)});
    } else {
        const int b0 = f.u8(at);
        // 0x80 on its own becomes -1, to keep it apart from 0, an empty note; otherwise the top
        // bit is dropped.
        cell.note = b0 == 0x80 ? -1 : b0 & 0x7F;
        cell.ins = f.u8(at + 1) & 0x3F;
        cell.cmds.push_back({f.u8(at + 2), f.u8(at + 3)});
    }
    return cell;
}

// A block that cannot be read comes back with ok false instead of being left out, since the play
// order names blocks by number. total runs on from block to block.
Block readBlock(const Fields& f, int version, int64_t at, int64_t& total) {
    const int headerSize = version == 0 ? 2 : 8;
    const int cellSize = version == 0 ? 3 : 4;
    Block block;
    if (at < 1 || !f.has(at, headerSize)) return block;
    const int tracks = version == 0 ? f.u8(at) : f.u16(at);
    // The file stores one less than the number of rows: 63 means 64.
    const int rows = (version == 0 ? f.u8(at + 1) : f.u16(at + 2)) + 1;
    if (tracks < 1 || tracks > mostTracks || !f.has(at + headerSize, int64_t{tracks} * rows * cellSize)) return block;

    std::vector<int64_t> pages;
    std::string name;
    bool vol7bit = false;
    if (version >= 1) {
        const int64_t info = f.u32(at + 4);
        if (info >= 1 && f.has(info, 20)) {
            const int64_t namePointer = f.u32(info + 4);
            const int64_t nameLength = f.u32(info + 8);
            if (namePointer != 0 && nameLength != 0) name = f.text(namePointer, std::min<int64_t>(nameLength, 256));
            const int64_t table = f.u32(info + 12);
            if (table >= 1 && f.has(table, 4)) {
                const int count = std::min(f.u16(table), 16);
                for (int p = 0; p < count; ++p) {
                    if (!f.has(table + 4 + 4 * p, 4)) continue;
                    const int64_t page = f.u32(table + 4 + 4 * p);
                    // A missing page is kept as 0, so that the pages after it keep their place in
                    // cmds.
                    pages.push_back(page >= 1 && f.has(page, 2 * int64_t{tracks} * rows) ? page : 0);
                }
            }
            vol7bit = f.u32(info + 16) != 0;
        }
    }
    // 4 tracks of 64 rows with 2 pages add 768. The limit is tested before the cells are
    // allocated.
    total += int64_t{tracks} * rows * (std::ssize(pages) + 1);
    if (total > mostCells) fail("MED file: more pattern data than a song holds (a damaged file)");

    block.tracks = tracks;
    block.rows = rows;
    block.name = name;
    block.vol7bit = vol7bit;
    block.ok = true;
    block.cells.resize(rows);
    for (int row = 0; row < rows; ++row) {
        for (int track = 0; track < tracks; ++track) {
            // Cells lie row by row. With 4 tracks, row 2 and track 1 give number 9: a 4-byte cell
            // then starts 36 bytes after the header, and its command 18 bytes into each page.
            const int64_t number = int64_t{row} * tracks + track;
            MedCell cell = cellAt(f, version, at + headerSize + number * cellSize);
            for (const int64_t page : pages) {
                cell.cmds.push_back(page == 0 ? std::pair{0, 0}
                                              : std::pair{f.u8(page + 2 * number), f.u8(page + 2 * number + 1)});
            }
            block.cells[row].push_back(std::move(cell));
        }
    }
    return block;
}

// The sections of an MMD2 or MMD3 song, each a play sequence with its commands.
void readSections(const Fields& f, int64_t song, int sections, Med& med) {
    const int64_t pseqTable = f.u32(song + 508);
    const int64_t sectionTable = f.u32(song + 512);
    const int pseqCount = f.u16(song + 522);
    sections = std::min(sections, 4096);
    if (sectionTable < 1 || !f.has(sectionTable, 2 * int64_t{sections})) return;
    for (int k = 1; k <= sections; ++k) {
        // The section table holds indexes into the table of play sequences. Sections may name the
        // same sequence, whose entries are then added once more.
        const int number = f.u16(sectionTable + 2 * (k - 1));
        if (number >= pseqCount || !f.has(pseqTable + 4 * int64_t{number}, 4)) continue;
        const int64_t pseq = f.u32(pseqTable + 4 * int64_t{number});
        if (pseq < 1 || !f.has(pseq, 42)) continue;
        // The searches below start here, so that a command or jump stays within its own section.
        const size_t first = med.sequence.size();
        const int entries = std::min(f.u16(pseq + 40), 4096);
        for (int e = 0; e < entries; ++e) {
            if (!f.has(pseq + 42 + 2 * e, 2)) break;
            const int value = f.u16(pseq + 42 + 2 * e);
            if (value & 0x8000) continue;
            if (std::ssize(med.sequence) >= mostEntries)
                fail("MED file: a longer play order than a song holds (a damaged file)");
            // Commands name positions in the stored sequence, where skipped values count too. Of
            // the values 3, 0x8001 and 5, the first and last are kept, with positions 0 and 2.
            SeqE entry{.block = value, .pseqPos = e};
            if (med.sequence.size() == first) {
                const std::string name = f.text(pseq, 32);
                entry.section = name.empty() ? "Section " + std::to_string(k) : name;
            }
            med.sequence.push_back(std::move(entry));
        }
        // A command is a 2-byte position, a kind, a count of extra bytes and those bytes. The list
        // ends at position 0xFFFF, at the end of the file or after 256 commands.
        int64_t command = f.u32(pseq + 32);
        if (command < 1 || !f.has(command, 4)) continue;
        for (int c = 0; c < 256 && f.has(command, 4); ++c) {
            const int position = f.u16(command);
            if (position == 0xFFFF) break;
            const int kind = f.u8(command + 2);
            const int extra = f.u8(command + 3);
            for (size_t i = first; i < med.sequence.size(); ++i) {
                SeqE& entry = med.sequence[i];
                if (entry.pseqPos != position) continue;
                if (kind == 1) entry.stop = true;
                if (kind == 2 && extra >= 2 && f.has(command + 4, 2)) {
                    const int target = f.u16(command + 4);
                    // Turns the stored position into an index in med.sequence. A target that was
                    // skipped has no entry, so no jump is set.
                    for (size_t j = first; j < med.sequence.size(); ++j) {
                        if (med.sequence[j].pseqPos == target) {
                            entry.jump = static_cast<int>(j);
                            break;
                        }
                    }
                }
            }
            // A command with 2 extra bytes takes 6 in all.
            command += 4 + extra;
        }
    }
}

// Uses med.version and med.mix, which parse has to set first.
void readTrackTables(const Fields& f, int64_t song, const Expansion& x, Med& med) {
    const int64_t volumes = f.u32(song + 516);
    const int tracks = std::min(f.u16(song + 520), mostTracks);
    const int64_t pans = f.u32(song + 524);
    const int64_t flags3 = f.u32(song + 528);
    const int adjust = f.u16(song + 532);
    // 0 stands for the normal 100; larger values are capped at 800.
    med.volAdjust = adjust == 0 ? 100 : std::min(adjust, 800);
    med.freepan = med.mix && (flags3 & 2);
    // The table is taken whole or not at all, so trackVols has either an entry for each track or
    // none.
    if (volumes >= 1 && f.has(volumes, tracks)) {
        for (int t = 0; t < tracks; ++t) med.trackVols.push_back(std::min(f.u8(volumes + t), 64));
    }
    if (pans != 0 && (med.freepan || med.version == 3) && pans >= 1 && f.has(pans, tracks)) {
        for (int t = 0; t < tracks; ++t) med.trackPans.push_back(std::clamp(f.s8(pans + t), -16, 16));
    }
    for (int t = 0; t < tracks; ++t) {
        int64_t namePointer = 0;
        int64_t nameLength = 0;
        if (x.trackInfo != 0 && f.has(x.trackInfo + 4 * int64_t{t}, 4)) {
            int64_t tag = f.u32(x.trackInfo + 4 * int64_t{t});
            // Each tag is a 4-byte kind and a 4-byte value. A kind of 0 ends the list, and 64 tags
            // are the most that are read if none does.
            for (int n = 0; n < 64 && tag >= 1 && f.has(tag, 8); ++n, tag += 8) {
                const int64_t kind = f.u32(tag);
                if (kind == 0) break;
                // The mask drops the top three bits, so 0x80000001 counts as kind 1.
                if ((kind & 0x1FFFFFFF) == 1) namePointer = f.u32(tag + 4);
                if ((kind & 0x1FFFFFFF) == 2) nameLength = f.u32(tag + 4);
            }
        }
        // A track without a name gets an empty one, so that the index stays the track number.
        med.trackNames.push_back(
            namePointer != 0 && nameLength != 0 ? f.text(namePointer, std::min<int64_t>(nameLength, 256)) : "");
    }
}

}  // namespace

// The fourth byte is a digit character in the newer files, but a plain number from 2 to 4 in the
// old ones.
std::string signature(ByteView bytes) {
    if (bytes.size() < 4) return "";
    if (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 'D' && bytes[3] >= '0' && bytes[3] <= '3') return "mmd";
    if (bytes[0] == 'M' && bytes[1] == 'E' && bytes[2] == 'D' && bytes[3] >= 2 && bytes[3] <= 4) return "med_old";
    return "";
}

Bytes readBytes(const Path& path) {
    // Tested before the file is loaded. If the size cannot be had, the file is read anyway and
    // parse tests the length again.
    if (const std::optional<int64_t> size = fileSize(path); size && *size > mostFileBytes)
        fail("MED file: larger than 64 MB");
    Bytes bytes = readFile(path);
    const std::string kind = signature(bytes);
    if (kind == "med_old") fail("an old MED song (MED 2 / 3 format, before MMD0): not read yet");
    if (kind.empty()) fail("not an OctaMED module (MMD0 ... MMD3)");
    return bytes;
}

SData sampleData(ByteView bytes, int64_t offset) {
    const Fields f(bytes);
    SData data;
    data.length = f.u32(offset);
    data.type = f.s16(offset + 4);
    data.offset = offset + 6;
    // Flag 0x20 doubles the data: a length of 1000 then takes 2000 bytes. A negative type gets 0
    // bytes here, and so ok is false.
    data.bytes = data.type < 0 ? 0 : data.length * (data.type & 0x20 ? 2 : 1);
    data.ok = data.type >= 0 && !(data.type & 0x80) && !(data.type & 0x08) && data.bytes != 0 &&
              f.has(data.offset, data.bytes);
    return data;
}

// Throws MEDError when the header, the song record or the block table cannot be read; a single bad
// block, name or sample does not stop it.
Med parse(ByteView bytes) {
    if (std::ssize(bytes) > mostFileBytes) fail("MED file: larger than 64 MB");
    if (signature(bytes) != "mmd") fail("not an OctaMED module (MMD0 ... MMD3)");
    const Fields f(bytes);
    Med med;
    med.version = bytes[3] - '0';
    const int64_t song = f.u32(8);
    const int64_t blockTable = f.u32(16);
    const int64_t sampleTable = f.u32(24);
    const int64_t expansion = f.u32(32);
    // Tested before the range check below, which would also refuse a song offset of 0 but with a
    // less fitting message.
    if (song == 0 && blockTable == 0)
        fail("MED file: its header holds no offsets (the save was not finished); not readable");
    if (song < 52 || !f.has(song, songRecordBytes)) fail("MED file: the song header lies outside the file");
    med.extraSongs = f.size() >= 52 && expansion != 0 ? f.u8(51) : 0;

    med.deftempo = f.u16(song + 764);
    med.playTranspose = f.s8(song + 766);
    med.flags = f.u8(song + 767);
    med.flags2 = f.u8(song + 768);
    med.tempo2 = f.u8(song + 769);
    med.masterVol = f.u8(song + 786);
    const int blockCount = f.u16(song + 504);
    const int sequenceWord = f.u16(song + 506);
    med.mix = med.version >= 2 && (med.flags2 & 0x80);
    const int slots = std::min(f.u8(song + 787), mostSlots);

    // Has to come before the instruments, which take their extension records and names from it.
    const Expansion x = readExpansion(f, expansion, med);
    for (int i = 0; i < slots; ++i) med.instruments.push_back(readInstrument(f, bytes, song, sampleTable, x, i));

    if (blockCount >= 1) {
        if (blockTable < 1 || !f.has(blockTable, 4 * int64_t{blockCount}))
            fail("MED file: the block table lies outside the file");
        int64_t total = 0;
        for (int b = 0; b < blockCount; ++b)
            med.blocks.push_back(readBlock(f, med.version, f.u32(blockTable + 4 * b), total));
    }

    if (med.version <= 1) {
        // The order takes one byte for each entry, and 256 entries from byte 508 end at 764, where
        // deftempo begins. Later versions keep table offsets in these bytes, hence the two
        // branches.
        for (int i = 0; i < std::min(sequenceWord, 256); ++i) med.sequence.push_back({.block = f.u8(song + 508 + i)});
        for (int t = 0; t < 16; ++t) med.trackVols.push_back(std::min(f.u8(song + 770 + t), 64));
    } else {
        readTrackTables(f, song, x, med);
        readSections(f, song, sequenceWord, med);
    }
    // The positions count within one stored sequence and serve only to match commands to entries,
    // so they are cleared once the sections are joined.
    for (SeqE& entry : med.sequence) entry.pseqPos.reset();
    return med;
}

}  // namespace trell::MEDReader
