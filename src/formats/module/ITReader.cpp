/*
 * Reads a module's header, channel settings, offset tables and patterns into TrackerSong::Module,
 * and translates its volume column and effects into commands. parse() drives the whole: the
 * header's counts locate the tables, and the tables locate samples, patterns and instruments.
 * Samples are loaded before instruments, which refer to them by index. volume() and effect() hand
 * each command a parameter, the name of a memory slot and a label; the memory itself is resolved
 * later, when cells are rendered.
 */
#include "formats/module/ITReader.h"

#include <fmt/core.h>

namespace trell::ITReader {
namespace {

using TrackerSong::Buf;
using TrackerSong::Cmd;

constexpr int headerChannels = 64;
constexpr int surroundPan = 100;

// Names of the memory slots that pitch slides and glides use. Equal names make the two share one
// remembered value.
struct Keys {
    std::string slide;
    std::string glide;
};

// Carried through the reading of all patterns, so the channel count and the number of skipped
// notes cover the whole module.
struct PatternReading {
    const Buf& buf;
    Keys keys;
    int channels = 0;
    int lowNotes = 0;
};

// What a channel's last cell left, which later cells can repeat through their mask.
struct Memory {
    int mask = 0, note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

TrackerSong::Pat readPattern(PatternReading& reading, int64_t at) {
    const Buf& buf = reading.buf;
    TrackerSong::Pat pat;
    // An offset of 0 stands for a pattern with no stored data, and gives one without cells.
    if (at == 0) return pat;
    const int64_t length = buf.u16(at);
    const int rows = buf.u16(at + 2);
    if (rows < 1 || rows > 1024) buf.fail("a pattern header is damaged");
    // Checks the packed size against the file before unpacking starts.
    buf.need(at + 8, length);
    pat.rows = rows;
    std::array<Memory, headerChannels> memory{};
    int64_t position = at + 8;
    const int64_t end = at + 8 + length;
    // Data may stop before the last row; the remaining rows are then empty.
    for (int row = 0; row < rows && position < end;) {
        const int b = buf.u8(position++);
        // A zero byte closes the row. Other bytes name a channel in their lower seven bits,
        // counted from 1.
        if (b == 0) {
            ++row;
            continue;
        }
        const int channel = (b - 1) & 63;
        Memory& last = memory[channel];
        // Without the top bit no mask follows and the channel's previous mask applies again, so
        // repeated layouts cost one byte less.
        if (b & 0x80) last.mask = buf.u8(position++);
        const int m = last.mask;
        // The low four mask bits bring new values and the high four repeat remembered ones. New
        // values are stored first, so the tests below can take both from `last`: 0x11 covers a new
        // and a repeated note.
        if (m & 1) last.note = buf.u8(position++);
        if (m & 2) last.instrument = buf.u8(position++);
        if (m & 4) last.volume = buf.u8(position++);
        if (m & 8) {
            last.effect = buf.u8(position);
            last.parameter = buf.u8(position + 1);
            position += 2;
        }
        if (position > end) buf.fail("pattern data runs past its size");

        TrackerSong::Cell cell;
        if (m & 0x11) {
            if (last.note >= 120) {
                cell.note = TrackerSong::Note::off;
            } else if (last.note >= 12) {
                // The model's keys start an octave higher than the format's: note 60 becomes key
                // 48. The 12 notes below have no key and are only counted.
                cell.note = last.note - 12;
            } else {
                ++reading.lowNotes;
            }
        }
        // Stored numbers start at 1 and 0 means none, which becomes -1 in the cell.
        const int instrument = m & 0x22 ? last.instrument : 0;
        cell.inst = instrument - 1;
        if (m & 0x44) std::tie(cell.vol, cell.cmds) = volume(last.volume, reading.keys.slide, reading.keys.glide);
        if ((m & 0x88) && last.effect >= 1) {
            // Effect commands go behind those of the volume column, so they are carried out second
            // and their settings win.
            const std::vector<Cmd> more = effect(last.effect, last.parameter, reading.keys.slide, reading.keys.glide);
            cell.cmds.insert(cell.cmds.end(), more.begin(), more.end());
        }
        // Cells that ended up with nothing in them are not stored and do not raise the channel
        // count.
        if (cell.note == TrackerSong::Note::none && instrument == 0 && cell.vol < 0 && cell.cmds.empty()) continue;
        pat.cells[TrackerSong::Pat::keyOf(row, channel)] = std::move(cell);
        reading.channels = std::max(reading.channels, channel + 1);
    }
    return pat;
}

std::vector<int64_t> offsets(const Buf& buf, int64_t at, int count) {
    std::vector<int64_t> table;
    for (int i = 0; i < count; ++i) table.push_back(buf.u32(at + 4 * i));
    return table;
}

// The panning, muting and volume of the header's channels; whether any of them is set to surround.
bool readChannels(const Buf& buf, TrackerSong::Module& module) {
    bool surround = false;
    for (int channel = 0; channel < headerChannels; ++channel) {
        const int byte = buf.u8(64 + channel);
        const int pan = byte & 127;
        // 0 to 64 becomes 0 to 256, so 32 gives 128. Values above 64, surround included, are
        // placed in the centre.
        module.chanPan.push_back(pan <= 64 ? pan * 4 : TrackerSong::centrePan);
        module.chanMute.push_back((byte & 0x80) != 0);
        surround = surround || pan == surroundPan;
    }
    // The volumes form a second table behind the 64 panning bytes and are scaled to the range 0 to
    // 1.
    for (int channel = 0; channel < headerChannels; ++channel)
        module.chanVol.push_back(std::min<int>(buf.u8(128 + channel), 64) / 64.0);
    return surround;
}

struct Header {
    int orders, instruments, samples, patterns;
    int created, compatible, flags;
    int globalVolume, speed, tempo;
};

Header readHeader(const Buf& buf) {
    // Checked before any other field, so a file of another kind is reported as such and not as
    // damaged.
    if (!buf.matches(0, "IMPM")) throw TrackerSong::TrackerError("not an Impulse Tracker module");
    Header header{.orders = buf.u16(32),
                  .instruments = buf.u16(34),
                  .samples = buf.u16(36),
                  .patterns = buf.u16(38),
                  .created = buf.u16(40),
                  .compatible = buf.u16(42),
                  .flags = buf.u16(44),
                  .globalVolume = 0,
                  .speed = 0,
                  .tempo = 0};
    // Bounds the tables and loops that are sized by these counts.
    if (header.orders > 256 || header.instruments > 200 || header.samples > 200 || header.patterns > 200)
        buf.fail("order, instrument, sample or pattern count out of range");
    header.globalVolume = buf.u8(48);
    header.speed = buf.u8(50);
    header.tempo = buf.u8(51);
    return header;
}

// The song-wide settings of the header, and the words that name this format's effects in the module's notes.
void readSettings(const Buf& buf, const Header& header, bool surround, TrackerSong::Module& module) {
    const int created = header.created;
    // The version is held in hexadecimal digits: 0x0214 is shown as 2.14.
    module.app =
        fmt::format("Impulse Tracker module (made with tracker version {:X}.{:02X})", created >> 8, created & 255);
    module.title = buf.text(4, 26);
    // Values that could not drive playback, a speed of 0 or a tempo below 32, give way to the
    // defaults.
    module.speed = header.speed == 0 ? TrackerSong::defaultSpeed : header.speed;
    module.tempo = header.tempo < 32 ? TrackerSong::defaultTempo : header.tempo;
    module.gvol = std::min(header.globalVolume, 128) / 128.0;
    module.linear = (header.flags & 8) != 0;
    if (!module.linear)
        module.todo.push_back(
            "the module uses Amiga slides: pitch slides are converted to semitones at the note's pitch "
            "(approximated)");
    if (surround) module.todo.push_back("surround channels play as centre");
    module.words = {{"retrigger (0R)", "retrigger (Qxy)"},
                    {"(0R)", "(Qxy)"},
                    {"volume column, 0M, 0C, 0T", "volume column, SCx, volume slides"},
                    {"panning column", "panning (Xxx, S8x)"}};
    module.arpCmd = "J";
}

void readPatterns(const Buf& buf, int flags, const std::vector<int64_t>& patternAt, TrackerSong::Module& module) {
    PatternReading reading{buf, flags & 0x20 ? Keys{"EF", "G"} : Keys{"EFG", "EFG"}};
    // Keeps the table's order and adds empty patterns too, so the pattern numbers in the order
    // list stay valid.
    for (const int64_t at : patternAt) module.patterns.push_back(readPattern(reading, at));
    // The highest used channel over all patterns plus one, known only once the last pattern is
    // read.
    module.channels = reading.channels;
    if (reading.lowNotes > 0) {
        module.todo.push_back(fmt::format("{} note{} in the lowest octave (C-0 ... B-0) left out", reading.lowNotes,
                                          reading.lowNotes == 1 ? "" : "s"));
    }
}

// A module in instrument mode has instrument headers; one in sample mode plays each sample as an instrument of
// its own.
void readInstruments(const Buf& buf, const Header& header, const std::vector<int64_t>& instrumentAt,
                     TrackerSong::Module& module) {
    if (header.flags & 4) {
        for (const int64_t at : instrumentAt)
            module.instruments.push_back(instrument(buf, at, header.compatible, module));
        return;
    }
    for (int i = 0; i < std::ssize(module.samples); ++i) {
        TrackerSong::Inst inst;
        inst.name = module.samples[i].name;
        // In sample mode each key plays the instrument's one sample without transposition.
        for (TrackerSong::Inst::Mapping& mapping : inst.keymap) mapping = {i, 0};
        inst.todo = module.samples[i].notes;
        module.instruments.push_back(std::move(inst));
    }
}

// What Impulse Tracker calls the "S" effects that are not played.
constexpr TrackerSong::SEffectTexts sTexts = {"S0x",
                                              "glissando (S1x)",
                                              "finetune (S2x)",
                                              "vibrato waveform (S3x)",
                                              "tremolo waveform (S4x)",
                                              "panbrello waveform (S5x)",
                                              "fine pattern delays (S6x)",
                                              "new note action / envelope commands (S7x)",
                                              "",
                                              "sound control (S9x)",
                                              "high sample offsets (SAx)",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "MIDI macros (SFx)"};

}  // namespace

TrackerSong::Module parse(ByteView bytes) {
    const Buf buf(bytes, displayName(DAWFormat::it));
    const Header header = readHeader(buf);
    TrackerSong::Module module;
    module.format = DAWFormat::it;
    const bool surround = readChannels(buf, module);
    module.orders = TrackerSong::orderList(buf, 192, header.orders);
    // One byte per order, then three tables of 4-byte offsets. With 10 orders, 2 instruments and 5
    // samples they start at 202, 210 and 230.
    const int64_t instrumentTable = 192 + header.orders;
    const int64_t sampleTable = instrumentTable + 4 * header.instruments;
    const std::vector<int64_t> instrumentAt = offsets(buf, instrumentTable, header.instruments);
    const std::vector<int64_t> sampleAt = offsets(buf, sampleTable, header.samples);
    const std::vector<int64_t> patternAt = offsets(buf, sampleTable + 4 * header.samples, header.patterns);
    readSettings(buf, header, surround, module);

    // One budget spans the whole module, so the samples draw on a common limit and not on one
    // each.
    TrackerSong::SampleBudget budget(buf);
    for (const int64_t at : sampleAt) module.samples.push_back(sample(buf, at, budget));
    readPatterns(buf, header.flags, patternAt, module);
    readInstruments(buf, header, instrumentAt, module);
    return module;
}

std::pair<int, std::vector<Cmd>> volume(int v, const std::string& slideKey, const std::string& glideKey) {
    static constexpr int glides[] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};
    // The ranges adjoin and are tested in rising order, so each line needs only its upper bound.
    // 110 gives a pitch slide down of 20, and 160 a panning of 128.
    if (v <= 64) return {v, {}};
    // The four volume slides share the slot "vc", so a 0 in one of them repeats the last amount
    // used by another.
    if (v <= 74) return {-1, {{"fvsu", v - 65, "vc", "volume column fine up"}}};
    if (v <= 84) return {-1, {{"fvsd", v - 75, "vc", "volume column fine down"}}};
    if (v <= 94) return {-1, {{"vsu", v - 85, "vc", "volume column slide up"}}};
    if (v <= 104) return {-1, {{"vsd", v - 95, "vc", "volume column slide down"}}};
    if (v <= 114) return {-1, {{"E", (v - 105) * 4, slideKey, "volume column pitch slide down"}}};
    if (v <= 124) return {-1, {{"F", (v - 115) * 4, slideKey, "volume column pitch slide up"}}};
    if (v <= 127) return {-1, {}};
    if (v <= 192) return {-1, {{"pan", (v - 128) * 4, "", "volume column panning"}}};
    // The digit picks a speed from the table: 195 is entry 2, a speed of 4.
    if (v <= 202) return {-1, {{"tp", glides[v - 193], glideKey, "volume column glide"}}};
    // The value fits in the low digit, so it sets the depth alone and the speed comes from the
    // memory.
    if (v <= 212) return {-1, {{"vib", v - 203, "H", "volume column vibrato"}}};
    return {-1, {}};
}

std::vector<Cmd> effect(int number, int p, const std::string& slideKey, const std::string& glideKey) {
    const char letter = number >= 1 && number <= 26 ? static_cast<char>('A' + number - 1) : '?';
    const std::string xx = fmt::format("{}xx", letter);
    const auto todo = [&](std::string text) { return std::vector<Cmd>{{"todo", p, "", std::move(text)}}; };
    if (number == 0) return {};
    if (number > 26) return todo("unknown effects");
    switch (letter) {
        case 'A': return p == 0 ? std::vector<Cmd>{} : std::vector<Cmd>{{"speed", p, "", xx}};
        case 'B': return {{"jump", p, "", xx}};
        case 'C': return {{"break", p, "", xx}};
        case 'D': return {{"D", p, "D", "Dxy"}};
        case 'E': return {{"E", p, slideKey, xx}};
        case 'F': return {{"F", p, slideKey, xx}};
        case 'G': return {{"tp", p, glideKey, xx}};
        case 'H': return {{"vib", p, "H", "Hxy"}};
        case 'I': return todo("tremor (Ixy)");
        case 'J': return {{"arp", p, "J", "Jxy"}};
        // The 0 repeats the remembered vibrato, speed and depth, while the parameter drives a
        // volume slide that shares its memory with Dxy.
        case 'K': return {{"vib", 0, "H", "Kxy"}, {"D", p, "D", "Kxy"}};
        // Built the same way: the glide goes on at its remembered speed while the volume slides.
        case 'L': return {{"tp", 0, glideKey, "Lxy"}, {"D", p, "D", "Lxy"}};
        case 'M': return todo("channel volume (Mxx)");
        case 'N': return todo("channel volume slides (Nxy)");
        case 'O': return todo("sample offsets (Oxx)");
        case 'P': return todo("panning slides (Pxy)");
        case 'Q': return {{"retrig", p, "Q", "Qxy"}};
        case 'R': return todo("tremolo (Rxy)");
        // From 32 up the parameter is a tempo and needs no memory. Below that it is a tempo slide
        // with a slot of its own.
        case 'T': return std::vector<Cmd>{{p >= 32 ? "tempo" : "tslide", p, p >= 32 ? "" : "T", xx}};
        // Shares its memory with Hxy. The label matters: the renderer divides the depth by 4 for
        // labels that start with "U".
        case 'U': return {{"vib", p, "H", "Uxy"}};
        case 'V': return todo("global volume (Vxx)");
        case 'W': return todo("global volume slides (Wxy)");
        case 'X': return {{"pan", p, "", xx}};
        case 'Y': return todo("panbrello (Yxy)");
        case 'Z': return todo("MIDI macros (Zxx)");
        default: break;
    }
    // Reached by S alone, whose high digit selects the actual effect.
    return TrackerSong::sEffect(p, sTexts);
}

}  // namespace trell::ITReader
