#include "formats/module/S3MReader.h"

#include <fmt/core.h>

#include "formats/module/Buf.h"
#include "formats/module/SampleData.h"

namespace trell::S3MReader {
namespace {

using TrackerSong::Buf;
using TrackerSong::Cmd;

constexpr int headerChannels = 32;
// With this value in the header, a table of one pan byte per channel follows the pattern offsets.
constexpr int defaultPanMarker = 252;

struct Header {
    int orders, instruments, patterns, flags, version, sampleFormat;
    int globalVolume, speed, tempo;
    bool stereo;
    int panMarker;
};

Header readHeader(const Buf& buf) {
    if (!buf.matches(44, "SCRM")) throw TrackerSong::TrackerError("not a Scream Tracker 3 module");
    // The last five fields are placeholders, filled in once the counts have passed the check.
    Header header{buf.u16(32), buf.u16(34), buf.u16(36), buf.u8(38), buf.u16(40), buf.u16(42), 0, 0, 0, false, 0};
    if (header.orders > 256 || header.instruments > 99 || header.patterns > 100)
        buf.fail("order, instrument or pattern count out of range");
    header.globalVolume = buf.u8(48);
    header.speed = buf.u8(49);
    header.tempo = buf.u8(50);
    header.stereo = (buf.u8(51) & 0x80) != 0;
    header.panMarker = buf.u8(53);
    return header;
}

// A channel's setting: 0 to 15 are sample channels and bit 7 switches one off; the others are AdLib channels, or none
// at all (255).
bool isSampleChannel(int setting) { return (setting & 0x7F) < 16; }
bool isSwitchedOff(int setting) { return (setting & 0x80) != 0; }

// Gives a pan for each of the 32 channels. In stereo, sample channels 0 to 7 sit left at 48 and 8
// to 15 right at 192; the rest stay in the centre. A table byte with bit 5 set overrides this, in
// mono too: 0x2C gives 12 * 17 = 204.
std::vector<int> channelPans(const Buf& buf, const Header& header, const std::vector<int>& settings, int64_t panTable) {
    std::vector<int> pans;
    for (int channel = 0; channel < headerChannels; ++channel) {
        const int setting = settings[channel];
        int pan = TrackerSong::centrePan;
        if (header.stereo && isSampleChannel(setting)) pan = (setting & 0x7F) >= 8 ? 192 : 48;
        if (header.panMarker == defaultPanMarker) {
            const int byte = buf.u8(panTable + channel);
            if (byte & 0x20) pan = (byte & 15) * 17;
        }
        pans.push_back(pan);
    }
    return pans;
}

// Reads the sample whose instrument record starts at `at`. The instrument must already have its
// name, which the sample copies, and it receives the to-do when the data cannot be read.
TrackerSong::Smp readSample(const Buf& buf, int64_t at, const Header& header, TrackerSong::Inst& inst,
                            TrackerSong::SampleBudget& budget) {
    // The offset is split into a high byte and a low word, and counts 16-byte paragraphs: a high
    // byte of 1 with a word of 2 is 65538 * 16 = 1048608.
    const int64_t dataOffset = (int64_t{buf.u8(at + 13)} * 65536 + buf.u16(at + 14)) * 16;
    const int64_t length = std::min<int64_t>(buf.u32(at + 16), TrackerSong::mostFrames);
    const int64_t loopBegin = buf.u32(at + 20);
    const int64_t loopEnd = buf.u32(at + 24);
    const int volume = std::min<int>(buf.u8(at + 28), 64);
    const int pack = buf.u8(at + 30);
    const int flags = buf.u8(at + 31);
    const int64_t rate = buf.u32(at + 32);

    TrackerSong::Smp smp;
    smp.name = inst.name;
    smp.channels = flags & 2 ? 2 : 1;
    smp.volume = volume;
    // A rate of 0 means none was given. It is replaced here because `rateTune` would turn it into
    // the lowest rate.
    std::tie(smp.rate, smp.finetune) = TrackerSong::rateTune(rate == 0 ? TrackerSong::defaultRate : rate);
    if (pack != 0) {
        inst.todo.push_back("packed (DP30ADPCM) sample data is not read: silent");
    } else if (length > 0) {
        const Tracker::PcmLayout layout{flags & 4 ? 16 : 8, header.sampleFormat == 1};
        TrackerSong::setAudio(smp, TrackerSong::plainChannels(buf, dataOffset, length, smp.channels, layout, budget));
    }
    // Checked against the frames actually read, so a sample left silent, or cut before its loop
    // end, plays without a loop.
    if ((flags & 1) && loopBegin < loopEnd && loopEnd <= smp.frames) {
        smp.loop = "Forward";
        smp.loopStart = loopBegin;
        smp.loopEnd = loopEnd;
    }
    return smp;
}

// Unpacks one pattern. Each entry starts with a byte whose low five bits are the channel and whose
// top three say which fields follow: 0x20 note and instrument, 0x40 volume, 0x80 command and
// parameter. A zero byte ends the row. An offset of 0 gives an empty pattern of 64 rows.
// `channels` is only ever raised, so over all patterns it ends as the highest used channel plus
// one.
TrackerSong::Pat readPattern(const Buf& buf, int64_t at, const std::vector<int>& settings, int& channels) {
    TrackerSong::Pat pat;
    if (at == 0) return pat;
    const int64_t length = buf.u16(at);
    // The stated length includes its own two bytes, so anything below 2 leaves no rows to read.
    const int64_t end = std::min(at + std::max<int64_t>(length, 2), buf.size());
    int64_t position = at + 2;
    int row = 0;
    while (row < 64 && position < end) {
        const int b = buf.u8(position++);
        if (b == 0) {
            ++row;
            continue;
        }
        const int channel = b & 31;
        TrackerSong::Cell cell;
        bool holds = false;
        if (b & 0x20) {
            const int note = buf.u8(position);
            const int instrument = buf.u8(position + 1);
            position += 2;
            if (note == 254) {
                // The high digit is the octave and the low one the semitone: 0x40 is 4 * 12 + 0 =
                // key 48, and 0x95 is 113. A low digit above 11, or a key from 120 up, leaves the
                // cell without a note.
                cell.note = TrackerSong::Note::off;
            } else if (note < 255 && (note & 15) < 12 && (note >> 4) * 12 + (note & 15) < TrackerSong::keyCount) {
                cell.note = (note >> 4) * 12 + (note & 15);
            }
            // Instruments count from 1 in the file, so 0 becomes -1, the model's value for none.
            cell.inst = instrument - 1;
            holds = cell.note != TrackerSong::Note::none || instrument > 0;
        }
        if (b & 0x40) {
            const int volume = buf.u8(position++);
            // 255 stands for no volume; 65 to 254 are held to 64.
            if (volume <= 254) {
                cell.vol = std::min(volume, 64);
                holds = true;
            }
        }
        if (b & 0x80) {
            const int command = buf.u8(position);
            const int info = buf.u8(position + 1);
            position += 2;
            if (command >= 1) {
                cell.cmds = effect(command, info);
                holds = true;
            }
        }
        // Tested only now because the fields of an AdLib channel must still be stepped over to
        // reach the next entry. Switched-off sample channels pass the test: their cells are kept
        // and the channel is muted instead.
        if (holds && isSampleChannel(settings[channel])) {
            pat.cells[TrackerSong::Pat::keyOf(row, channel)] = std::move(cell);
            channels = std::max(channels, channel + 1);
        }
    }
    return pat;
}

// The lowest digit of the high byte is the major version: 0x1320 reads "3.20".
std::string version(int word) { return fmt::format("{:X}.{:02X}", (word >> 8) & 15, word & 255); }

// A table of offsets in 16-byte paragraphs.
std::vector<int64_t> paragraphs(const Buf& buf, int64_t table, int count) {
    std::vector<int64_t> offsets;
    for (int i = 0; i < count; ++i) offsets.push_back(int64_t{buf.u16(table + 2 * i)} * 16);
    return offsets;
}

// The song-wide settings of the header, and the words that name this format's effects in the module's notes.
void readSettings(const Buf& buf, const Header& header, const std::vector<int>& settings, TrackerSong::Module& module) {
    module.app = "Scream Tracker 3 module (made with tracker version " + version(header.version) + ")";
    module.title = buf.text(0, 28);
    module.speed = header.speed == 0 ? TrackerSong::defaultSpeed : header.speed;
    // Tempos below 32 count as not given, the same bound that the T effect and the player use.
    module.tempo = header.tempo < 32 ? TrackerSong::defaultTempo : header.tempo;
    module.gvol = std::min(header.globalVolume, 64) / 64.0;
    module.chanVol.assign(headerChannels, 1.0);
    // One flag per setting, so the index stays the channel number. AdLib channels are not flagged,
    // as their cells are dropped anyway.
    for (const int setting : settings) module.chanMute.push_back(isSampleChannel(setting) && isSwitchedOff(setting));
    module.linear = false;
    module.words = {{"retrigger (0R)", "retrigger (Qxy)"},
                    {"(0R)", "(Qxy)"},
                    {"volume column, 0M, 0C, 0T", "volume column, SCx, volume slides"},
                    {"panning column", "panning (S8x, Xxx)"}};
    module.arpCmd = "J";
    module.todo.push_back(
        "Scream Tracker pitch slides are Amiga periods: converted to semitones at the note's pitch (approximated)");
}

// Each instrument with its sample; AdLib instruments are kept as named, silent instruments.
void readInstruments(const Buf& buf, const Header& header, const std::vector<int64_t>& offsets,
                     TrackerSong::Module& module) {
    // An instrument is pushed for each offset, even an empty one, because cells refer to
    // instruments by position. Samples are pushed only for type 1, so the two indexes can drift
    // apart and the keymap has to link them.
    int adlib = 0;
    // One budget is shared by all samples of the module.
    TrackerSong::SampleBudget budget(buf);
    for (const int64_t at : offsets) {
        TrackerSong::Inst inst;
        if (at != 0) {
            const int type = buf.u8(at);
            inst.name = buf.text(at + 48, 28);
            if (inst.name.empty()) inst.name = buf.text(at + 1, 12);
            if (type == 1) {
                module.samples.push_back(readSample(buf, at, header, inst, budget));
                // The format has one sample per instrument, so all 120 keys map to the sample just
                // added.
                for (TrackerSong::Inst::Mapping& mapping : inst.keymap) mapping.sample = std::ssize(module.samples) - 1;
            } else if (type != 0) {
                inst.todo.push_back("an AdLib (OPL2 FM) instrument: not converted");
                ++adlib;
            }
        }
        module.instruments.push_back(std::move(inst));
    }
    if (adlib > 0) {
        module.todo.push_back(
            fmt::format("{} AdLib (OPL2 FM) instrument{} not converted", adlib, adlib == 1 ? " is" : "s are"));
    }
}

}  // namespace

// Reads the header, the settings and the tables before anything that depends on them. The tables
// follow each other from byte 96: with 10 orders, 4 instruments and 3 patterns, the instrument
// offsets start at 106, the pattern offsets at 114 and the pan table at 120.
TrackerSong::Module parse(ByteView bytes) {
    const Buf buf(bytes, displayName(DAWFormat::s3m));
    const Header header = readHeader(buf);
    std::vector<int> settings;
    for (int channel = 0; channel < headerChannels; ++channel) settings.push_back(buf.u8(64 + channel));

    TrackerSong::Module module;
    module.format = DAWFormat::s3m;
    module.orders = TrackerSong::orderList(buf, 96, header.orders);
    const int64_t instrumentTable = 96 + header.orders;
    const int64_t patternTable = instrumentTable + 2 * header.instruments;
    const std::vector<int64_t> instrumentOffsets = paragraphs(buf, instrumentTable, header.instruments);
    const std::vector<int64_t> patternOffsets = paragraphs(buf, patternTable, header.patterns);

    module.chanPan = channelPans(buf, header, settings, patternTable + 2 * header.patterns);
    readSettings(buf, header, settings, module);
    readInstruments(buf, header, instrumentOffsets, module);
    // `module.channels` starts at 0 and is known only after the last pattern.
    for (const int64_t at : patternOffsets) module.patterns.push_back(readPattern(buf, at, settings, module.channels));
    if ((header.flags & 0x40) || header.version == 0x1300)
        module.todo.push_back(
            "fast volume slides (Scream Tracker 3.00): volume slides start one tick early in the tracker");
    return module;
}

// What Scream Tracker 3 calls the "S" effects that are not played.
constexpr TrackerSong::SEffectTexts sTexts = {"Amiga filter (S0x)",
                                              "glissando (S1x)",
                                              "finetune (S2x)",
                                              "vibrato waveform (S3x)",
                                              "tremolo waveform (S4x)",
                                              "S5x",
                                              "S6x",
                                              "S7x",
                                              "",
                                              "S9x",
                                              "old stereo control (SAx)",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "funk repeat (SFx)"};

// Turns a command number, 1 for A to 26 for Z, and its parameter into commands. The third field of
// a command names its memory slot: D, E, F, J, K, L and Q share "all", while G with L and H with K
// and U have slots of their own, so a 0 recalls the right earlier value.
std::vector<Cmd> effect(int command, int info) {
    const int x = info >> 4;
    const int y = info & 15;
    const char letter = command >= 1 && command <= 26 ? static_cast<char>('A' + command - 1) : '?';
    const std::string xx = fmt::format("{}xx", letter);
    const std::string xy = fmt::format("{}xy", letter);
    const auto todo = [&](std::string text) { return std::vector<Cmd>{{"todo", info, "", std::move(text)}}; };
    switch (letter) {
        case 'A': return info > 0 ? std::vector<Cmd>{{"speed", info, "", xx}} : std::vector<Cmd>{};
        case 'B': return {{"jump", info, "", xx}};
        // The row is written as two decimal digits: 0x12 means row 12, not 18.
        case 'C': return {{"break", x * 10 + y, "", xx}};
        case 'D': return {{"D", info, "all", xy}};
        case 'E': return {{"E", info, "all", xx}};
        case 'F': return {{"F", info, "all", xx}};
        case 'G': return {{"tp", info, "G", xx}};
        case 'H': return {{"vib", info, "H", xy}};
        case 'I': return todo("tremor (Ixy)");
        case 'J': return {{"arp", info, "all", xy}};
        // K and L continue a running vibrato or glide, hence the 0 that recalls its slot, and
        // slide the volume by their own parameter.
        case 'K': return {{"vib", 0, "H", xy}, {"D", info, "all", xy}};
        case 'L': return {{"tp", 0, "G", xy}, {"D", info, "all", xy}};
        case 'O': return todo("sample offsets (Oxx)");
        case 'Q': return {{"retrig", info, "all", xy}};
        case 'R': return todo("tremolo (Rxy)");
        // Parameters below 32 are no tempo and give no command.
        case 'T': return info >= 32 ? std::vector<Cmd>{{"tempo", info, "", xx}} : std::vector<Cmd>{};
        case 'U': return {{"vib", info, "H", xy}};
        case 'V': return todo("global volume (Vxx)");
        // Parameters run from 0 to 128 and are doubled to the model's 0 to 256; anything above
        // goes to the surround to-do.
        case 'X': return info <= 128 ? std::vector<Cmd>{{"pan", info * 2, "", xx}} : todo("surround (XA4)");
        case 'Y': return todo("panbrello (Yxy)");
        // Leaves the switch for `sEffect`, which reads the effect from the parameter's first
        // digit.
        case 'S': break;
        default: return todo("unknown effects");
    }
    return TrackerSong::sEffect(info, sTexts);
}

}  // namespace trell::S3MReader
