// The leaves that describe a rack device, and the byte helpers that reading them shares. Numbers are big-endian.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "devices/stock/reason/Parm.h"
#include "model/Palettes.h"

namespace trell::Reason {

// None when the four bytes do not fit.
std::optional<uint32_t> u32At(ByteView bytes, int64_t position);
std::optional<int32_t> i32At(ByteView bytes, int64_t position);

// A u32 length and that many bytes of UTF-8; ("", position + 4) when they do not fit.
std::pair<std::string, int64_t> countedString(ByteView bytes, int64_t position);

// The first occurrence at or after `from`.
std::optional<int64_t> findBytes(ByteView bytes, ByteView pattern, int64_t from = 0);
inline std::optional<int64_t> findBytes(ByteView bytes, std::string_view pattern, int64_t from = 0) {
    return findBytes(bytes, asBytes(pattern), from);
}

inline constexpr int paletteSize = std::ssize(Colours::reason);

// DESC: BC, a version byte, an id at 6, the name from 10, and after it the kind (which is also the type identifier)
// and a colour.
namespace DescLayout {
inline constexpr uint8_t mark = 0xBC;
inline constexpr int64_t id = 6;
inline constexpr int64_t name = 10;
inline constexpr int64_t kindLength = 12;  // after the name: one byte, then the product name
inline constexpr int64_t colourFromEnd = 7;
inline constexpr int64_t shortest = 14;
inline constexpr int64_t shortestColoured = 26;
}  // namespace DescLayout

// DESC of a device's patch (PTCH): the patch's name, counted, at 6.
namespace PatchDescLayout {
inline constexpr int64_t name = 6;
inline constexpr int64_t shortest = name + 4;
}  // namespace PatchDescLayout

struct Desc {
    uint32_t id = 0;
    std::string name;
    std::string kind;  // the product name, empty when it is not clean text
    std::string type;  // the type identifier: the same text
    std::optional<int> colour;
};

// None for a leaf too short to be one.
std::optional<Desc> readDesc(ByteView leaf);
// Whether a DESC leaf has a colour word, whatever it holds now (a seed's is 99, no colour of the palette).
bool hasColourWord(ByteView leaf);
std::optional<int> descColour(ByteView leaf);

// A device's On/Off/Bypass switch. A Rack Extension keeps it in its PARM ("VRTG") as the property "Enabled": the name
// counted, a type code and the big-endian value. A device with an XML patch keeps it as a patch property, and another
// as the first of its PARM's one-byte parameters when that is number 0.
namespace SwitchLayout {
inline constexpr int off = 0;  // no sound passes
inline constexpr int on = 1;
inline constexpr int bypass = 2;
inline constexpr std::string_view extensionParm = "VRTG";
inline constexpr std::string_view enabledKey{"\0\0\0\x07"
                                             "Enabled",
                                             11};
static_assert(enabledKey.substr(4) == "Enabled");
// The bytes of the value after its type code: 1 is a 32-bit value, 4 a 16-bit, 3 an 8-bit one; 0 for any other code.
constexpr int64_t valueWidth(uint8_t code) { return code == 1 ? 4 : code == 4 ? 2 : code == 3 ? 1 : 0; }
inline constexpr std::string_view patchProperty = "builtin_onoffbypass";
inline constexpr uint8_t parmMark = 0xBC;
inline constexpr int64_t shortestParm = 8;
inline constexpr int parmNumber = 0;
inline constexpr int64_t parmValue = ReasonFX::ParmLayout::smallPairs + 1;
// Whether a PARM of one-byte parameters begins with the switch.
inline bool inParm(ByteView parm) {
    return std::ssize(parm) >= shortestParm && parm[0] == parmMark && parm[ReasonFX::ParmLayout::smallCount] != 0 &&
           parm[ReasonFX::ParmLayout::smallPairs] == parmNumber;
}
}  // namespace SwitchLayout

// DCHL, a chain of devices: BC 01 00 00 00, the u32 count at 5, then the device ids from 9.
namespace ChainLayout {
inline constexpr std::array<uint8_t, 5> mark{0xBC, 0x01, 0x00, 0x00, 0x00};
inline constexpr int64_t count = 5;
inline constexpr int64_t devices = 9;
}  // namespace ChainLayout
std::vector<int64_t> readChain(ByteView leaf);

// Port, in the PARM of a MIDI Out device: the port's name counted at 9, then a counted block that holds the port once
// more.
namespace MidiPortLayout {
inline constexpr int64_t nameLength = 9;
inline constexpr int64_t name = 13;
}  // namespace MidiPortLayout
// The MIDI channel of a MIDI Out device, 0 to 15: the i32 after this key in the PrpV leaf of its PARM's DPro group.
inline constexpr std::string_view midiChannelKey{"\0\0\0\x0C"
                                                 "Midi Channel\x01",
                                                 17};
static_assert(midiChannelKey.substr(4, 12) == "Midi Channel");

// BODY of the patch of a VST3 plug-in's host device: BC 01 00 00 00, then the plug-in's preset file.
namespace VST3BodyLayout {
inline constexpr std::array<uint8_t, 5> mark{0xBC, 0x01, 0x00, 0x00, 0x00};
inline constexpr int64_t preset = 5;
}  // namespace VST3BodyLayout

// The type of an ID8, the instrument of the template's prototype track.
inline constexpr std::string_view id8Type = "RBI Device";
// The type of an NN-XT sampler, in its DESC and in its patch's.
inline constexpr std::string_view nnxtType = "NNXT Digital Sampler";
// BODY of an NN-XT patch: BC 01 00 00 00 and BC 02 00 00 00, the u32 number of groups at 10 and the groups from 14,
// then BC 02 02 00 00, the u32 number of zones and the zones.
namespace NNXTBodyLayout {
inline constexpr std::array<uint8_t, 10> head{0xBC, 0x01, 0x00, 0x00, 0x00, 0xBC, 0x02, 0x00, 0x00, 0x00};
inline constexpr int64_t groups = 10;
inline constexpr int64_t groupsFrom = 14;
inline constexpr std::array<uint8_t, 5> zonesMark{0xBC, 0x02, 0x02, 0x00, 0x00};
inline constexpr int64_t zoneCount = 5;  // after the mark
}  // namespace NNXTBodyLayout

// CNCT: device A's socket A receives what device B's socket B sends; audio, notes or control voltage.
enum class CableSignal : uint8_t { audio = 0, notes = 1, cv = 2 };
struct Cable {
    int64_t deviceA;
    int64_t socketA;
    int64_t deviceB;
    int64_t socketB;
    CableSignal signal = CableSignal::audio;

    bool operator==(const Cable&) const = default;
};
namespace CableLayout {
inline constexpr int64_t signal = 5;
inline constexpr int64_t deviceA = 6;
inline constexpr int64_t socketA = 10;
inline constexpr int64_t deviceB = 14;
inline constexpr int64_t socketB = 18;
inline constexpr int64_t shortestRead = 22;  // the reader passes over shorter leaves
inline constexpr int64_t written = 26;
// A mixer channel's stereo input, where an instrument or the last of its effects is cabled in.
inline constexpr int64_t channelInput = 4;
}  // namespace CableLayout
std::optional<Cable> readCable(ByteView leaf);

}  // namespace trell::Reason
