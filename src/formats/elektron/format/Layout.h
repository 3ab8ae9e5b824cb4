// Where the records lie in the memory image of a Digitakt II or a Digitone II, and in the older Digitakt's.
// All numbers in an image are big-endian.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/ByteReader.h"

namespace trell::ElektronReader {

inline constexpr uint32_t imageMagic = 0xBEEFBACE;

// The arrangement that both second-generation devices share, with their own sizes.
struct Layout {
    int64_t trackSize;  // one track block of a pattern
    int64_t settings;   // the track settings inside a block
    int64_t trigs;      // pattern offsets of the note records, the lock lanes and the meta block
    int64_t locks;
    int64_t meta;
    int64_t kitBase;  // image offsets from here on
    int64_t kitSize;
    int64_t sndSize;
    int64_t sndMachine;  // inside a sound record
    int64_t midiRec;     // kit offsets of the MIDI track records and mask
    int64_t midiMask;
    int64_t globals;
    int64_t songs5;  // the song area from image format version 5 on
    int64_t songs3;
    int midiMachine;  // the machine that makes a MIDI track
    int64_t samples;  // the sample slot table, Digitakt II only
    int64_t pool;
    const std::map<int, std::string>* machines;
    const std::map<int, std::string>* names;
    std::string_view device;
};

const Layout& dn2Layout();
const Layout& dt2Layout();

namespace ImageHeader {
inline constexpr Field<uint32_t> magic{0};
inline constexpr int64_t name = 8;  // 16 bytes of text
inline constexpr Field<uint32_t> identity{24};
inline constexpr Field<uint32_t> formatVersion{36};
inline constexpr int64_t nameWidth = 16;
}  // namespace ImageHeader

namespace PatternLayout {
inline constexpr int count = 128;  // and as many kits and pool sounds
inline constexpr int64_t first = 512;
inline constexpr int64_t size = 89'088;
inline constexpr int steps = 128;
inline constexpr int tracks = 16;
inline constexpr int noteRecords = 8192;
inline constexpr int64_t noteRecordSize = 6;
inline constexpr int lockLanes = 80;
inline constexpr int64_t lockLaneSize = 258;
inline constexpr int64_t chordMemory = 88'823;  // Digitone II, 256 bytes
inline constexpr int64_t chordMemorySize = 256;
}  // namespace PatternLayout

// Inside a track block: 128 trig words, then rows of one byte per step.
namespace TrackBlock {
inline constexpr int64_t condition = 256;
inline constexpr int64_t fill = 384;
inline constexpr int64_t probability = 512;
inline constexpr int64_t soundLock = 1024;
inline constexpr int64_t stepRows[] = {256, 384, 512, 640, 768, 896, 1024};
// From the settings on.
inline constexpr int64_t defaultNote = 0;
inline constexpr int64_t defaultVelocity = 1;
inline constexpr int64_t defaultLength = 2;
inline constexpr Field<uint16_t> length{12};
inline constexpr int64_t speed = 15;
}  // namespace TrackBlock

// Bits of a trig word.
namespace TrigBits {
inline constexpr int trig = 1 << 0;
inline constexpr int swing = 1 << 4;
inline constexpr int lock = 1 << 11;
inline constexpr int retrig = 1 << 15;
}  // namespace TrigBits

// The 44-byte pattern meta block, which the older Digitakt has too.
namespace Meta {
inline constexpr int64_t size = 44;
inline constexpr int64_t name = 0;  // 16 bytes
inline constexpr Field<uint16_t> mute{16};
inline constexpr Field<uint16_t> tempo{18};
inline constexpr Field<uint16_t> masterLength{20};
inline constexpr Field<uint16_t> changeLength{22};
inline constexpr Field<uint8_t> swing{24};
inline constexpr Field<uint8_t> perTrack{25};
inline constexpr Field<uint8_t> speed{26};
}  // namespace Meta

namespace KitLayout {
inline constexpr Field<uint32_t> magic{0};
inline constexpr int64_t name = 8;
inline constexpr int64_t levels = 28;  // one byte of every two
inline constexpr int64_t sounds = 60;
inline constexpr int64_t midiRecordSize = 268;
inline constexpr int64_t midiRecordName = 12;
}  // namespace KitLayout

namespace SoundLayout {
inline constexpr Field<uint32_t> magic{0};
inline constexpr int64_t name = 12;
inline constexpr int64_t params = 28;
inline constexpr Field<uint16_t> slot{100};
}  // namespace SoundLayout

// An entry of the sample slot table, of either generation.
namespace SampleSlot {
inline constexpr int64_t size = 16;
inline constexpr Field<uint32_t> location{0};
inline constexpr Field<uint32_t> hash{4};
inline constexpr Field<uint32_t> bytes{8};
inline constexpr uint32_t none = 0xFFFF'FFFF;
inline constexpr int lastSecondGeneration = 1023;
}  // namespace SampleSlot

namespace SongLayout {
inline constexpr int64_t size = 3072;
inline constexpr int slots = 16;
inline constexpr int64_t rowSize = 29;
inline constexpr int mostRows = 99;
inline constexpr Field<uint16_t> rowCount{2887};
inline constexpr Field<uint8_t> endMode{2889};
inline constexpr Field<uint16_t> tempo{2892};
// In a row.
inline constexpr Field<uint8_t> pattern{0};
inline constexpr Field<uint8_t> repeats{1};
inline constexpr Field<uint8_t> label{2};
inline constexpr Field<uint16_t> rowTempo{5};
inline constexpr Field<uint16_t> mute{7};
inline constexpr Field<uint16_t> length{9};
inline constexpr Field<uint8_t> swing{27};
}  // namespace SongLayout

namespace Globals {
inline constexpr int64_t size = 96;
inline constexpr Field<uint16_t> tempo{4};
inline constexpr Field<uint8_t> savedTrack{7};
inline constexpr Field<uint8_t> savedPattern{11};
inline constexpr int64_t channelTable = 24;
inline constexpr int64_t channelTableSize = 18;
}  // namespace Globals

// The older Digitakt's image, which a .dt2prj holds until the device upgrades it.
namespace FirstGeneration {
inline constexpr std::string_view magic = "DT1P";
inline constexpr int64_t patternSize = 25'088;
inline constexpr int64_t tracks = 516;
inline constexpr int64_t trackSize = 910;
inline constexpr int64_t locks = 15'076;
inline constexpr int64_t lockLaneSize = 130;
inline constexpr int64_t meta = 25'476;
inline constexpr int steps = 64;
inline constexpr int stepBytes = 12;
// In a track block.
inline constexpr int64_t stepRows = 128;
inline constexpr int64_t settings = 896;
inline constexpr int64_t settingsSize = 14;
inline constexpr int64_t length = 905;
inline constexpr int64_t speed = 907;
// Image offsets.
inline constexpr int64_t kits = 3'211'776;
inline constexpr int64_t kitSize = 2560;
inline constexpr int64_t kitName = 4;
inline constexpr int64_t kitLevels = 20;
inline constexpr int64_t kitSounds = 36;
inline constexpr int kitAudioTracks = 8;
inline constexpr int64_t pool = 3'539'460;
inline constexpr int64_t soundSize = 160;
inline constexpr int soundParams = 52;
inline constexpr Field<uint32_t> soundLocation{132};
inline constexpr Field<uint32_t> soundHash{136};
inline constexpr Field<uint32_t> soundBytes{140};
inline constexpr int64_t globals = 3'560'448;
inline constexpr Field<uint16_t> tempo{3'560'452};
inline constexpr int64_t sampleSlots = 3'560'518;
inline constexpr int sampleSlotCount = 128;
inline constexpr int64_t songs = 3'563'012;
inline constexpr int64_t extent = 3'562'562;  // the end of the last record read at a fixed place
}  // namespace FirstGeneration

// The image as every record reader sees it.
class Image {
public:
    explicit Image(Bytes bytes) : bytes_(std::move(bytes)), reader_(bytes_, std::endian::big) {}
    Image(const Image&) = delete;

    const ByteReader& reader() const { return reader_; }
    int64_t size() const { return reader_.size(); }

    int byte(int64_t offset) const { return reader_.at<uint8_t>(offset); }
    int word(int64_t offset) const { return reader_.at<uint16_t>(offset); }
    int64_t longWord(int64_t offset) const { return reader_.at<uint32_t>(offset); }
    template <Scalar T>
    int64_t at(Field<T> field) const {
        return reader_.at<T>(field);
    }
    // At most `count` bytes up to the first zero, each byte the character of its value, trailing blanks removed.
    std::string cstr(int64_t start, int64_t count) const;
    std::string hex(int64_t start, int64_t count) const;

private:
    Bytes bytes_;
    ByteReader reader_;
};

// Removes trailing characters that the device pads names with.
std::string rstrip(std::string_view text);
// Removes them at both ends. A character of several code points, such as CR LF, is never blank.
std::string strip(std::string_view text);

// "A01" for pattern 0, "H16" for pattern 127.
std::string patternLabel(int index);

}  // namespace trell::ElektronReader
