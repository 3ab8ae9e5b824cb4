/*
 * Writes small tracker modules into memory byte by byte, in five formats that share one square
 * wave. Each function writes its file front to back through a `ByteWriter`. Pointers to later
 * parts are computed beforehand as constants, and zeros or exact sizes bring the writer to those
 * places, so a field added or resized means checking the constants after it. `squareWave` gives
 * the same wave in 16 bits for comparison with what a reader decodes.
 */
#include "support/ModuleFiles.h"

#include "base/ByteWriter.h"

namespace trell {
namespace {

constexpr int sampleFrames = 1000;

// 8-bit signed values.
std::vector<int8_t> squareBytes() {
    std::vector<int8_t> values;
    // A cycle is ten frames at 64 and ten at -64, so 1000 frames hold 50 whole cycles and the loop
    // joins without a break.
    for (int i = 0; i < sampleFrames; ++i) values.push_back(i % 20 < 10 ? 64 : -64);
    return values;
}

// The offset must not lie behind what is already written, or the count of zeros would be negative.
void padTo(ByteWriter& out, int64_t offset) { out.putZeros(offset - out.size()); }

}  // namespace

std::vector<int> squareWave() {
    std::vector<int> frames;
    // Scales 8 bits to 16: 64 becomes 16384.
    for (const int8_t value : squareBytes()) frames.push_back(value * 256);
    return frames;
}

Bytes oneNoteXM(int plays) {
    ByteWriter out;
    out.putText("Extended Module: ").putPadded("One Note", 20).put<uint8_t>(0x1A).putPadded("", 20);
    // The header size counts from its own field: 4 bytes, eight 16-bit words and the 256-byte
    // order table make 276.
    out.put<uint16_t>(0x0104).put<uint32_t>(276);
    out.put<uint16_t>(static_cast<uint16_t>(plays)).put<uint16_t>(0).put<uint16_t>(1).put<uint16_t>(1).put<uint16_t>(1);
    // The order table is all zeros, so each position played names pattern 0; its 256 entries are
    // what limits `plays`.
    out.put<uint16_t>(1).put<uint16_t>(6).put<uint16_t>(125).putZeros(256);
    // The pattern: a note and an instrument, then 63 empty cells.
    out.put<uint32_t>(9).put<uint8_t>(0).put<uint16_t>(64).put<uint16_t>(3 + 63);
    // The top bit marks a packed cell and the two lowest bits promise a note and an instrument;
    // 0x80 alone is thus an empty cell. Note 49 is C-4, counting from 1 at C-0.
    out.put<uint8_t>(0x83).put<uint8_t>(49).put<uint8_t>(1);
    for (int row = 1; row < 64; ++row) out.put<uint8_t>(0x80);
    // The instrument, its sample header and the delta-coded data.
    const int64_t instrument = out.size();
    out.put<uint32_t>(263).putPadded("Square", 22).put<uint8_t>(0).put<uint16_t>(1).put<uint32_t>(40);
    // The fields so far take 33 bytes; the sample header has to begin at the 263 that the
    // instrument declares.
    padTo(out, instrument + 263);
    out.put<uint32_t>(sampleFrames).put<uint32_t>(0).put<uint32_t>(sampleFrames);
    out.put<uint8_t>(64).put<int8_t>(0).put<uint8_t>(1).put<uint8_t>(128).put<int8_t>(0).put<uint8_t>(0);
    out.putPadded("square", 22);
    int8_t last = 0;
    for (const int8_t value : squareBytes()) {
        // Each byte is the step from the frame before, modulo 256: 64 first, then zeros, then 0x80
        // at frame 10 for the fall of 128 and 0x80 again at frame 20 for the rise.
        out.put<uint8_t>(static_cast<uint8_t>(value - last));
        last = value;
    }
    return out.take();
}

Bytes oneNoteS3M() {
    // S3M stores these places in units of 16 bytes, so each must be a multiple of 16: 112, 192 and
    // 272 are written as 7, 12 and 17.
    constexpr int instrumentAt = 112;
    constexpr int patternAt = 192;
    constexpr int dataAt = 272;
    ByteWriter out;
    out.putPadded("One Note", 28).put<uint8_t>(0x1A).put<uint8_t>(16).putZeros(2);
    out.put<uint16_t>(2).put<uint16_t>(1).put<uint16_t>(1).put<uint16_t>(0).put<uint16_t>(0x1320).put<uint16_t>(1);
    out.putText("SCRM").put<uint8_t>(64).put<uint8_t>(6).put<uint8_t>(125).put<uint8_t>(0xB0);
    out.putZeros(12);
    out.put<uint8_t>(0);
    // 255 switches a channel off, which leaves the first alone in use.
    for (int channel = 1; channel < 32; ++channel) out.put<uint8_t>(255);
    out.put<uint8_t>(0).put<uint8_t>(255).put<uint16_t>(instrumentAt / 16).put<uint16_t>(patternAt / 16);
    padTo(out, instrumentAt);
    out.put<uint8_t>(1).putPadded("SQUARE.SMP", 12).put<uint8_t>(0).put<uint16_t>(dataAt / 16);
    out.put<uint32_t>(sampleFrames).put<uint32_t>(0).put<uint32_t>(sampleFrames);
    out.put<uint8_t>(64).put<uint8_t>(0).put<uint8_t>(0).put<uint8_t>(1).put<uint32_t>(8363).putZeros(12);
    out.putPadded("Square", 28).putText("SCRS");
    padTo(out, patternAt);
    // The length counts its own two bytes, the four of the first row and one zero for each of the
    // 63 empty rows. 0x20 announces a note and an instrument on channel 0, and 0x40 is octave 4,
    // note C.
    out.put<uint16_t>(2 + 4 + 63).put<uint8_t>(0x20).put<uint8_t>(0x40).put<uint8_t>(1).put<uint8_t>(0);
    out.putZeros(63);
    padTo(out, dataAt);
    for (const int8_t value : squareBytes()) out.put<int8_t>(value);
    return out.take();
}

Bytes oneNoteIT() {
    constexpr int sampleAt = 208;
    constexpr int patternAt = 288;
    ByteWriter out;
    out.putText("IMPM").putPadded("One Note", 26).putZeros(2);
    out.put<uint16_t>(2).put<uint16_t>(0).put<uint16_t>(1).put<uint16_t>(1);
    // Flag 4 is left clear, so notes number samples directly and the file needs no instruments.
    out.put<uint16_t>(0x0214).put<uint16_t>(0x0214).put<uint16_t>(8 | 1).put<uint16_t>(0);
    out.put<uint8_t>(128).put<uint8_t>(48).put<uint8_t>(6).put<uint8_t>(125).putZeros(12);
    for (int channel = 0; channel < 64; ++channel) out.put<uint8_t>(32);
    for (int channel = 0; channel < 64; ++channel) out.put<uint8_t>(64);
    out.put<uint8_t>(0).put<uint8_t>(255).put<uint32_t>(sampleAt).put<uint32_t>(patternAt);
    padTo(out, sampleAt);
    // The sample follows the pattern's 8-byte header, 5 bytes for the first row and 63 row ends:
    // 288 + 76 = 364.
    const int dataAt = patternAt + 8 + 5 + 63;
    out.putText("IMPS").putPadded("SQUARE.SMP", 13).put<uint8_t>(64).put<uint8_t>(0x11).put<uint8_t>(64);
    out.putPadded("Square", 26).put<uint8_t>(1).put<uint8_t>(0);
    out.put<uint32_t>(sampleFrames).put<uint32_t>(0).put<uint32_t>(sampleFrames).put<uint32_t>(8363);
    out.put<uint32_t>(0).put<uint32_t>(0).put<uint32_t>(dataAt).putZeros(4);
    padTo(out, patternAt);
    out.put<uint16_t>(5 + 63).put<uint16_t>(64).putZeros(4);
    // 0x81 is the first channel with a mask to follow, mask 3 promises note and instrument, and 0
    // ends the row. At note 60 a sample plays at its own rate.
    out.put<uint8_t>(0x81).put<uint8_t>(3).put<uint8_t>(60).put<uint8_t>(1).put<uint8_t>(0);
    out.putZeros(63);
    for (const int8_t value : squareBytes()) out.put<int8_t>(value);
    return out.take();
}

}  // namespace trell

namespace trell {

Bytes protrackerModule(const std::vector<ModNote>& notes, int plays) {
    ByteWriter out(std::endian::big);
    out.putPadded("Tune", 20);
    // Lengths count 16-bit words, so 500 stands for the 1000 bytes.
    out.putPadded("square", 22).put<uint16_t>(500).put<uint8_t>(0).put<uint8_t>(64).put<uint16_t>(0).put<uint16_t>(500);
    for (int i = 1; i < 31; ++i) out.putZeros(30);
    out.put<uint8_t>(static_cast<uint8_t>(plays)).put<uint8_t>(127).putZeros(128).putText("M.K.");
    Bytes pattern(1024);
    for (const ModNote& note : notes) {
        // A row is 4 channels of 4 bytes. Rows run from 0 to 63 and channels from 0 to 3; nothing
        // here checks them.
        uint8_t* cell = pattern.data() + note.row * 16 + note.channel * 4;
        // The sample number is split over two bytes around the 12-bit period: sample 17, period
        // 428 and effect 12 give 0x11, 0xAC, 0x1C and then the parameter.
        cell[0] = static_cast<uint8_t>((note.sample & 0xF0) | (note.period >> 8));
        cell[1] = static_cast<uint8_t>(note.period);
        cell[2] = static_cast<uint8_t>((note.sample & 15) << 4 | note.fx);
        cell[3] = static_cast<uint8_t>(note.par);
    }
    out.putBytes(pattern);
    for (const int8_t value : squareBytes()) out.put<int8_t>(value);
    return out.take();
}

}  // namespace trell

namespace trell {

Bytes octamedModule() {
    constexpr int song = 52;
    // The song takes 788 bytes: 63 instruments of 8, two counts and a 256-byte play sequence up to
    // 764, then 24 of tempo, flags and volumes.
    constexpr int blockTable = song + 788;
    constexpr int block = blockTable + 8;
    constexpr int rows = 16;
    constexpr int sampleTable = block + 8 + rows * 2 * 4;
    constexpr int sample = sampleTable + 8;
    ByteWriter out(std::endian::big);
    out.putText("MMD1").put<uint32_t>(0).put<uint32_t>(song).put<uint32_t>(0).put<uint32_t>(blockTable);
    out.put<uint32_t>(0).put<uint32_t>(sampleTable).put<uint32_t>(0).put<uint32_t>(0);
    padTo(out, song);
    out.put<uint16_t>(0).put<uint16_t>(500).put<uint8_t>(0).put<uint8_t>(0).put<uint8_t>(64).put<int8_t>(0);
    out.put<uint16_t>(0).put<uint16_t>(0).put<uint8_t>(3).put<uint8_t>(5).put<uint8_t>(64).put<int8_t>(0);
    padTo(out, song + 504);
    out.put<uint16_t>(1).put<uint16_t>(1).put<uint8_t>(0);
    padTo(out, song + 764);
    // 0x23 is the BPM mode bit 0x20 with the lines to a beat, less one, below it: 3 for 4 lines.
    out.put<uint16_t>(125).put<int8_t>(0).put<uint8_t>(0x10).put<uint8_t>(0x23).put<uint8_t>(6);
    for (int track = 0; track < 16; ++track) out.put<uint8_t>(64);
    out.put<uint8_t>(64).put<uint8_t>(2);
    out.put<uint32_t>(block).put<uint32_t>(0);
    // The row count is stored less one, so 15 means 16 rows.
    out.put<uint16_t>(2).put<uint16_t>(rows - 1).put<uint32_t>(0);
    for (int row = 0; row < rows; ++row) {
        const uint8_t first[4] = {row == 0 ? uint8_t{13} : uint8_t{0}, row == 0 ? uint8_t{1} : uint8_t{0}, 0, 0};
        uint8_t second[4] = {row == 0 ? uint8_t{61} : uint8_t{0}, row == 0 ? uint8_t{2} : uint8_t{0}, 0, 0};
        // Row 4 chooses controller 7, and row 5 then sends it the value 64.
        if (row == 4) second[2] = 0x05, second[3] = 7;
        if (row == 5) second[2] = 0x00, second[3] = 64;
        out.putBytes(first).putBytes(second);
    }
    out.put<uint32_t>(sample).put<uint32_t>(0);
    out.put<uint32_t>(1000).put<int16_t>(0);
    for (const int8_t value : squareBytes()) out.put<int8_t>(value);
    return out.take();
}

}  // namespace trell
