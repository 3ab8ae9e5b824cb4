/*
 * Reads a FastTracker 2 module front to back: the file header and order list, then the patterns,
 * then the instruments with their samples. One offset, `at`, runs through the last two stages;
 * `readPatterns` leaves it at the first instrument, so the stages cannot trade places. `volume`
 * and `effect` translate a cell's bytes into commands, and `envelope` reads the volume points. An
 * out-of-range channel, pattern or instrument count stops the read, while sample data is cut short
 * where the file ends.
 */
#include "formats/module/XMReader.h"

#include <fmt/core.h>

#include "formats/module/SampleBudget.h"
#include "tracker/building/SamplePcm.h"

namespace trell::XMReader {
namespace {

using TrackerSong::Buf;
using TrackerSong::Cmd;

// `readInstruments` fills these by position, so the order of the fields must match its list.
// Length and loop values are in bytes, as stored.
struct SampleHeader {
    int64_t length, loopStart, loopLength;
    int volume, finetune, type, pan, relative;
    std::string name;
};

void readPatterns(const Buf& buf, int64_t& at, int count, TrackerSong::Module& module) {
    for (int p = 0; p < count; ++p) {
        const int64_t headerLength = buf.u32(at);
        const int rows = buf.u16(at + 5);
        const int64_t packed = buf.u16(at + 7);
        if (rows < 1 || rows > 256 || headerLength < 9) buf.fail("a pattern header is damaged");
        const int64_t start = at + headerLength;
        buf.need(start, packed);
        TrackerSong::Pat pat;
        pat.rows = rows;
        const int64_t end = start + packed;
        int64_t position = start;
        for (int row = 0; row < rows && packed > 0; ++row) {
            for (int channel = 0; channel < module.channels && position < end; ++channel) {
                int values[5] = {};
                const int first = buf.u8(position++);
                // With the top bit set, the low five bits tell which values follow: 0x83 means
                // only note and instrument do. Without it, the byte is itself the note and the
                // other four values follow.
                if (first & 0x80) {
                    for (int i = 0; i < 5; ++i) {
                        if (first & (1 << i)) values[i] = buf.u8(position++);
                    }
                } else {
                    buf.need(position, 4);
                    values[0] = first;
                    for (int i = 1; i < 5; ++i) values[i] = buf.u8(position++);
                }
                // The loop tests the position between cells, so a cell that begins inside the data
                // and crosses its end is caught here.
                if (position > end) buf.fail("pattern data runs past its size");
                const auto [note, instrument, volumeByte, number, parameter] = values;
                if (note == 0 && instrument == 0 && volumeByte == 0 && number == 0 && parameter == 0) continue;
                TrackerSong::Cell cell;
                // Notes 1 to 96 become 0 to 95, and 97 is a note off. Instruments also count from
                // 0, so an empty field becomes -1.
                cell.note = note >= 1 && note <= 96 ? note - 1
                            : note == 97            ? TrackerSong::Note::off
                                                    : TrackerSong::Note::none;
                cell.inst = instrument - 1;
                auto [vol, cmds] = volume(volumeByte);
                cell.vol = vol;
                cell.cmds = std::move(cmds);
                if (number != 0 || parameter != 0) {
                    const std::vector<Cmd> more = effect(number, parameter);
                    cell.cmds.insert(cell.cmds.end(), more.begin(), more.end());
                }
                pat.cells[TrackerSong::Pat::keyOf(row, channel)] = std::move(cell);
            }
        }
        module.patterns.push_back(std::move(pat));
        at = end;
    }
}

// True when nothing would silence a note after its release: a sustain point exists, no fade is set
// and no later point reaches zero. The last test covers a sustain on the final point, where the
// loop has nothing to look at.
bool ringsOnAfterNoteOff(const TrackerSong::Env& env, int fadeout) {
    if (env.sustain < 0 || fadeout != 0) return false;
    for (size_t i = env.sustain + 1; i < env.points.size(); ++i) {
        if (env.points[i].second <= 0) return false;
    }
    return env.points.back().second > 0;
}

TrackerSong::Smp decodeSample(const Buf& buf, const SampleHeader& header, int64_t& at,
                              TrackerSong::SampleBudget& budget) {
    const bool wide = header.type & 0x10;
    const ByteView data = buf.avail(at, header.length);
    // Moves on by the stored length even if the file held less, so the next sample starts where
    // its header puts it.
    at += header.length;
    budget.spend(static_cast<int64_t>(data.size()) / (wide ? 2 : 1));
    std::vector<int> frames;
    frames.reserve(data.size());
    if (wide) {
        // Samples are stored as differences, so each value is the running sum, wrapped to 16 bits.
        // An odd byte at the end is left out.
        uint16_t last = 0;
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
            last = static_cast<uint16_t>(last + (data[i] | data[i + 1] << 8));
            frames.push_back(static_cast<int16_t>(last));
        }
    } else {
        // The sum wraps at 8 bits and is then scaled to 16: the bytes 5 and 254 give 5 and 3,
        // stored as 1280 and 768.
        uint8_t last = 0;
        for (const uint8_t byte : data) {
            last = static_cast<uint8_t>(last + byte);
            frames.push_back(static_cast<int8_t>(last) * 256);
        }
    }
    if (std::ssize(frames) > TrackerSong::mostFrames) frames.resize(TrackerSong::mostFrames);

    TrackerSong::Smp smp;
    smp.name = header.name;
    smp.frames = std::ssize(frames);
    smp.pcm = Tracker::pcm16(frames);
    smp.transpose = header.relative;
    smp.finetune = header.finetune;
    smp.volume = std::min(header.volume, 64);
    smp.pan = header.pan;
    // Loop points are stored in bytes: in a 16-bit sample, start 100 and length 50 become frames
    // 50 to 75.
    const int bytesPerFrame = wide ? 2 : 1;
    smp.loopStart = header.loopStart / bytesPerFrame;
    smp.loopEnd = (header.loopStart + header.loopLength) / bytesPerFrame;
    const int loopType = header.type & 3;
    if (loopType != 0 && header.loopLength != 0 && smp.loopStart < smp.frames) {
        smp.loop = loopType == 2 ? "PingPong" : "Forward";
        smp.loopEnd = std::min(smp.loopEnd, smp.frames);
    }
    return smp;
}

// The budget spans all instruments, because its limit is for the module as a whole. Within an
// instrument the sample headers come first, all together, and then the sample data in the same
// order.
void readInstruments(const Buf& buf, int64_t at, int count, TrackerSong::Module& module) {
    TrackerSong::SampleBudget budget(buf);
    for (int number = 1; number <= count; ++number) {
        const int64_t size = buf.u32(at);
        TrackerSong::Inst inst;
        inst.name = buf.text(at + 4, 22);
        const int samples = buf.u16(at + 27);
        if (samples > 16 || size < 29 || size > 1'048'576) buf.fail(fmt::format("instrument {} is damaged", number));
        // An instrument without samples has none of the fields read below. It is still added, so
        // that the instrument numbers in the cells keep pointing at the right entries.
        if (samples == 0) {
            module.instruments.push_back(std::move(inst));
            at += size;
            continue;
        }
        const int64_t stored = buf.u32(at + 29);
        // A stored sample header size outside 40 to 65536 is replaced by 40, the least that holds
        // the fields read below.
        const int64_t headerSize = stored >= 40 && stored <= 65536 ? stored : 40;
        std::vector<int> keys;
        for (int k = 0; k < 96; ++k) keys.push_back(buf.u8(at + 33 + k));
        const int envelopeType = buf.u8(at + 233);
        inst.env = envelope(buf, at + 129, buf.u8(at + 225), envelopeType, buf.u8(at + 227));
        if (buf.u8(at + 234) & 1) inst.todo.push_back("panning envelope not carried");
        if (buf.u8(at + 237) != 0) inst.todo.push_back("auto-vibrato not carried");
        const int fadeout = buf.u16(at + 239);
        if (inst.env) {
            // The fade becomes a time in ticks: 512 gives 64. Zero leaves `fade` empty, and so
            // does an instrument without a volume envelope.
            if (fadeout != 0) inst.fade = 32768.0 / fadeout;
            if (inst.env->loop) inst.todo.push_back("volume envelope loop not carried");
            if (ringsOnAfterNoteOff(*inst.env, fadeout))
                inst.todo.push_back(
                    "after a note off it went on sounding in FastTracker 2; here it ends with the note");
        }

        std::vector<SampleHeader> headers;
        for (int j = 0; j < samples; ++j) {
            const int64_t h = at + size + j * headerSize;
            headers.push_back({buf.u32(h), buf.u32(h + 4), buf.u32(h + 8), buf.u8(h + 12), buf.s8(h + 13),
                               buf.u8(h + 14), buf.u8(h + 15), buf.s8(h + 16), buf.text(h + 18, 22)});
        }
        // Taken before this instrument's samples are appended. Keys name samples within the
        // instrument, while the module keeps one list: with 5 samples already there, key value 2
        // becomes 7. A key that names a sample beyond the count keeps its default mapping.
        const int first = std::ssize(module.samples);
        int64_t data = at + size + samples * headerSize;
        for (const SampleHeader& header : headers) {
            module.samples.push_back(decodeSample(buf, header, data, budget));
            if (module.samples.back().loop == "PingPong")
                inst.todo.push_back("a ping-pong loop plays as a forward loop");
        }
        for (int k = 0; k < 96; ++k) {
            if (keys[k] < samples) inst.keymap[k] = {first + keys[k], 0};
        }
        module.instruments.push_back(std::move(inst));
        at = data;
    }
}

}  // namespace

TrackerSong::Module parse(ByteView bytes) {
    const Buf buf(bytes, displayName(DAWFormat::xm));
    if (!buf.matches(0, "Extended Module: ")) throw TrackerSong::TrackerError("not a FastTracker 2 module");
    const int minor = buf.u8(58);
    const int major = buf.u8(59);
    if ((major << 8 | minor) < 0x0104)
        throw TrackerSong::TrackerError(
            fmt::format("XM version {}.{:02} is not read (only 1.04, FastTracker 2.08 and later)", major, minor));
    const int64_t headerSize = buf.u32(60);
    const int songLength = buf.u16(64);
    const int channels = buf.u16(68);
    const int patterns = buf.u16(70);
    const int instruments = buf.u16(72);
    const int flags = buf.u16(74);
    if (channels < 1 || channels > 64 || patterns > 256 || instruments > 128)
        buf.fail("channel, pattern or instrument count out of range");
    // The order list has at most 256 entries, so a song length of 300 is read as 256.
    const int orders = songLength >> 8 ? 256 : songLength;
    buf.need(80, orders);

    TrackerSong::Module module;
    module.format = DAWFormat::xm;
    for (int i = 0; i < orders; ++i) module.orders.push_back(buf.u8(80 + i));
    const std::string tracker = buf.text(38, 20);
    module.title = buf.text(17, 20);
    const int speed = buf.u16(76);
    const int bpm = buf.u16(78);
    module.app = tracker.empty()
                     ? fmt::format("FastTracker 2 module (XM {}.{:02})", major, minor)
                     : fmt::format("FastTracker 2 module (XM {}.{:02}, saved by {})", major, minor, tracker);
    module.channels = channels;
    module.speed = speed == 0 ? TrackerSong::defaultSpeed : std::min(speed, 255);
    module.tempo = bpm == 0 ? TrackerSong::defaultTempo : std::min(bpm, 999);
    module.chanPan.assign(channels, TrackerSong::centrePan);
    module.chanVol.assign(channels, 1.0);
    module.chanMute.assign(channels, false);
    module.linear = flags & 1;
    if (!module.linear)
        module.todo.push_back(
            "the module uses Amiga frequencies: pitch slides are converted to semitones at the note's pitch "
            "(approximated)");
    module.words = {{"retrigger (0R)", "retrigger (E9x / Rxy)"},
                    {"(0R)", "(E9x / Rxy)"},
                    {"volume column, 0M, 0C, 0T", "volume column, Cxx, ECx, volume slides"},
                    {"panning column", "panning (8xx)"}};
    module.arpCmd = "0";

    // A damaged size would put the patterns far past the file's end, at a byte that nobody could look up.
    if (60 + headerSize > buf.size()) buf.fail("its header size runs past the end of the file");
    // The header size counts from its own field at byte 60: a size of 276 puts the first pattern
    // at 336.
    int64_t at = 60 + headerSize;
    readPatterns(buf, at, patterns, module);
    readInstruments(buf, at, instruments, module);
    return module;
}

// A first value of -1 means that no volume is set. Bytes 0x10 to 0x50 are volumes 0 to 64, so 0x30
// gives 32; from 0x60 on, the high four bits choose the command and the low four are its strength.
std::pair<int, std::vector<Cmd>> volume(int byte) {
    const int x = byte & 15;
    if (byte >= 0x10 && byte <= 0x50) return {byte - 0x10, {}};
    switch (byte >> 4) {
        case 0x6: return {-1, {{"vsd", x, "", "volume column slide down"}}};
        case 0x7: return {-1, {{"vsu", x, "", "volume column slide up"}}};
        case 0x8: return {-1, {{"fvsd", x, "", "volume column fine down"}}};
        case 0x9: return {-1, {{"fvsu", x, "", "volume column fine up"}}};
        case 0xA: return {-1, {{"vibmem", x, "", "volume column vibrato speed"}}};
        case 0xB: return {-1, {{"vib", x, "4", "volume column vibrato"}}};
        case 0xC: return {-1, {{"pan", x * 16, "", "volume column panning"}}};
        case 0xD:
        case 0xE: return {-1, {{"todo", byte, "", "panning slides (volume column)"}}};
        case 0xF: return {-1, {{"tp", x * 16, "3", "volume column glide"}}};
        default: return {-1, {}};
    }
}

std::vector<Cmd> effect(int number, int p) {
    const int x = p >> 4;
    const int y = p & 15;
    const auto todo = [&](std::string text) { return std::vector<Cmd>{{"todo", p, "", std::move(text)}}; };
    switch (number) {
        case 0: return p == 0 ? std::vector<Cmd>{} : std::vector<Cmd>{{"arp", p, "", "0xy"}};
        case 1: return {{"pu", p, "1", "1xx"}};
        case 2: return {{"pd", p, "2", "2xx"}};
        case 3: return {{"tp", p, "3", "3xx"}};
        case 4: return {{"vib", p, "4", "4xy"}};
        // Two commands in one effect: the glide goes on with parameter 0, and `p` belongs to the
        // volume slide. 6xy does the same for vibrato.
        case 5: return {{"tp", 0, "3", "5xy"}, {"A", p, "A", "5xy"}};
        case 6: return {{"vib", 0, "4", "6xy"}, {"A", p, "A", "6xy"}};
        case 7: return todo("tremolo (7xy)");
        case 8: return {{"pan", p, "", "8xx"}};
        case 9: return todo("sample offsets (9xx)");
        case 10: return {{"A", p, "A", "Axy"}};
        case 11: return {{"jump", p, "", "Bxx"}};
        case 12: return {{"vol", std::min(p, 64), "", "Cxx"}};
        // The row is written in decimal digits, one for each half byte: 0x12 means row 12, not 18.
        case 13: return {{"break", x * 10 + y, "", "Dxx"}};
        case 14:
            switch (x) {
                case 1: return {{"fpu", y, "E1", "E1x"}};
                case 2: return {{"fpd", y, "E2", "E2x"}};
                case 6: return {{"loop", y, "", "E6x"}};
                case 8: return {{"pan", y * 16, "", "E8x"}};
                case 9: return y == 0 ? std::vector<Cmd>{} : std::vector<Cmd>{{"retrig", y, "", "E9x"}};
                case 10: return {{"fvsu", y, "EA", "EAx"}};
                case 11: return {{"fvsd", y, "EB", "EBx"}};
                case 12: return {{"cut", y, "", "ECx"}};
                case 13: return {{"delay", y, "", "EDx"}};
                case 14: return {{"pdelay", y, "", "EEx"}};
                case 0: return todo("Amiga filter (E0x)");
                case 3: return todo("glissando (E3x)");
                case 4: return todo("vibrato waveform (E4x)");
                case 5: return todo("finetune (E5x)");
                case 7: return todo("tremolo waveform (E7x)");
                default: return todo("E Fx");
            }
        case 15:
            if (p == 0) return {};
            return p <= 31 ? std::vector<Cmd>{{"speed", p, "", "Fxx"}} : std::vector<Cmd>{{"tempo", p, "", "Fxx"}};
        // From here on the number is the effect's letter counted from A = 10: 16 is G, 20 is K, 33
        // is X.
        case 16: return todo("global volume (Gxx)");
        case 17: return todo("global volume slides (Hxy)");
        case 20: return {{"keyoff", p, "", "Kxx"}};
        case 21: return todo("envelope positions (Lxx)");
        case 25: return todo("panning slides (Pxy)");
        case 27: return {{"retrig", p, "R", "Rxy"}};
        case 29: return todo("tremor (Txy)");
        case 33:
            if (x == 1) return {{"xfpu", y, "X1", "X1x"}};
            if (x == 2) return {{"xfpd", y, "X2", "X2x"}};
            return todo("X effects other than X1x / X2x");
        default: return todo("unknown effects");
    }
}

// Bit 0 of `type` switches the envelope on, bit 1 the sustain and bit 2 the loop. A returned
// envelope has at least one point, because the first is accepted whatever its tick;
// `ringsOnAfterNoteOff` relies on that.
std::optional<TrackerSong::Env> envelope(const Buf& buf, int64_t points, int count, int type, int sustain) {
    if (!(type & 1) || count < 1) return std::nullopt;
    TrackerSong::Env env;
    for (int i = 0; i < std::min(count, 12); ++i) {
        const int tick = buf.u16(points + 4 * i);
        const int value = std::min<int>(buf.u16(points + 4 * i + 2), 64);
        // Ticks must rise, so the list ends at the first that does not: ticks 0, 10, 5 keep two
        // points.
        if (!env.points.empty() && tick <= env.points.back().first) break;
        env.points.emplace_back(tick, value);
    }
    // An index that names a dropped point counts as no sustain: with two points kept, sustain 2
    // becomes -1.
    env.sustain = (type & 2) && sustain < std::ssize(env.points) ? sustain : -1;
    env.loop = (type & 4) != 0;
    return env;
}

}  // namespace trell::XMReader
