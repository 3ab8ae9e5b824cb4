// The layouts of the ProjectData records that the Logic reader and writer use: for each tag its fields by name, and a
// typed view that reads them. Offsets count from the record's first byte. Names of `nameLength` bytes are padded to
// even length, and the fields after them are stated at their offset for an empty name: add the padded length.
#pragma once

#include "formats/logic/format/RecordView.h"

namespace trell::Logic {

// What a table of facts by layout version gives for a version, or for the latest it knows.
template <size_t N>
constexpr auto byVersion(const auto(&table)[N], uint8_t version) {
    for (const auto& [known, value] : table)
        if (known == version) return value;
    return table[N - 1].second;
}

namespace Tag {
inline constexpr std::string_view song = "gnoS", strip = "OCuA", slot = "UCuA", stripList = "nCuA", object = "ivnE",
                                  row = "karT", sequence = "qeSM", events = "qSvE", text = "qSxT", audioRegion = "gRuA",
                                  audioFile = "lFuA", drummer = "MneG", hyperSet = "rpyH";
}  // namespace Tag

// The records of a sequence: its qeSM, its qSvE events and the karT rows of a folder or take sequence.
inline constexpr uint16_t sequenceClass = 23;

// gnoS: the song's settings, object counters and registries.
namespace Song {
inline constexpr Field<uint32_t> lastObjectRef{128};  // headerRef of the newest channel object
inline constexpr Field<uint32_t> songTempo1{146};     // the first tempo, BPM x 10000, in three copies
inline constexpr Field<uint8_t> panLaw{178};          // 0-6
inline constexpr Field<uint32_t> songTempo2{234};
inline constexpr Field<uint32_t> slotWordA{244};  // (n + 1) x 0x10000, n the next arrange slot
inline constexpr Field<uint16_t> nextSlot{246};
inline constexpr Field<uint32_t> slotWordB{248};  // (n + 1) x 0x10000 + 1
inline constexpr Field<uint8_t> panFlags{319};    // bit 1: compensation on stereo balancers
inline constexpr uint8_t compensatedBalancers = 2;
// Both words hold the same code of the project's sample rate. Byte 259 is no rate: real projects at 48 kHz hold 0
// there.
inline constexpr Field<uint16_t> sampleRateWordA{322};
inline constexpr Field<uint16_t> sampleRateWordB{324};
inline constexpr std::pair<int64_t, uint16_t> sampleRateWords[] = {{44100, 59760}, {48000, 63660}};
inline constexpr Field<uint32_t> songEnd{420};  // a position: tick + 38400
inline constexpr Field<uint32_t> markerSpanStart{500};
inline constexpr Field<uint32_t> markerSpanEnd{508};
inline constexpr Field<uint32_t> songTempo3{934};
inline constexpr int64_t registryKey = 7700, registryStart = 7712;
}  // namespace Song

// OCuA: a channel strip.
namespace ChannelStrip {
inline constexpr int64_t mixerSize = 160;       // the least a strip with a mixer has
inline constexpr uint32_t mainList = 0x240000;  // the headerRef of the main strip list
inline constexpr Field<uint16_t> stripKey{14};
inline constexpr Field<uint32_t> stripClass{36};  // 16 and 32 are no mixer strips
inline constexpr Field<uint8_t> stripKind{40};
inline constexpr Field<uint16_t> stripNumber{42};  // within its kind, from 0
inline constexpr Field<uint8_t> uuidShift{62};     // 4-byte words inserted before the identifier
inline constexpr Field<uint16_t> insertBase{64};   // the slot code of insert 1
inline constexpr Field<uint16_t> pluginSlots{66};
inline constexpr Field<uint16_t> midiFxSlots{68};
inline constexpr Field<uint8_t> stampFlagA{60}, stampFlagB{61};  // set when the strip is linked to an object
inline constexpr int64_t stripName = 96, stripNameWidth = 16;
inline constexpr int64_t instrumentMark = 112;       // 29 F5 on instrument strips
inline constexpr Field<uint8_t> stereoBits{114};     // bit 2: stereo
inline constexpr Field<uint8_t> dmdStripFlags{116};  // 0x28 on the Aux of a Drum Machine Designer stack
inline constexpr Field<uint8_t> stereoFlag{122};
inline constexpr Field<uint8_t> faderByte{121};   // the fader as a whole number
inline constexpr Field<uint8_t> solo{124};        // bit 0
inline constexpr Field<uint8_t> pan{125};         // 0-127, 64 is the centre
inline constexpr Field<uint8_t> mute{126};        // bit 0
inline constexpr Field<uint8_t> outputSel{128};   // from half the output count up: a bus
inline constexpr Field<uint8_t> slotNumber{130};  // the input of an Aux: from half the input count up, a bus
inline constexpr Field<uint8_t> inputSelHigh{131};
inline constexpr Field<uint32_t> fader{152};  // 8.24 fixed point, 0-127
inline constexpr Field<uint8_t> channelCount{159};
inline constexpr int64_t slotFlags = 168;                                    // one u32 for each slot code
inline constexpr int64_t busIdMarker = 188, stripUuid = 189, uuidSize = 16;  // moved by 4 x `uuidShift`
inline constexpr uint8_t busMarker = 0xFF;
inline constexpr uint8_t noSelection = 0xFF;  // of an output or input
// Strips of this layout version are Logic 10.1 to 10.3's.
inline constexpr uint8_t firstLayoutVersion = 1;

// The input of an Aux names a bus from this input up: after half the input strips, after every one of them in Logic
// 10.1 to 10.3, and from input 0 in a project that holds no input strips.
constexpr int64_t firstBusInput(int64_t inputStrips, uint8_t stripVersion) {
    return stripVersion == firstLayoutVersion ? inputStrips : inputStrips / 2;
}
}  // namespace ChannelStrip

namespace StripKind {
inline constexpr uint8_t audio = 0x40, input = 0x41, aux = 0x42, instrument = 0x43, output = 0x44, bus = 0x45,
                         master = 0x46, stereoOut = 0x4C;
}  // namespace StripKind

class StripView : public RecordView {
public:
    using RecordView::RecordView;
    uint16_t stripKey() const { return get(ChannelStrip::stripKey); }
    uint32_t stripClass() const { return get(ChannelStrip::stripClass); }
    uint8_t kind() const { return get(ChannelStrip::stripKind); }
    uint16_t number() const { return get(ChannelStrip::stripNumber); }
    uint16_t insertBase() const { return get(ChannelStrip::insertBase); }
    std::string name() const { return cString(ChannelStrip::stripName, ChannelStrip::stripNameWidth); }
    // The fader position on Logic's 0-127 scale. The whole-number byte wins where the two disagree.
    double fader() const;
    uint8_t pan() const { return get(ChannelStrip::pan); }
    bool mute() const { return (get(ChannelStrip::mute) & 1) != 0; }
    bool solo() const { return (get(ChannelStrip::solo) & 1) != 0; }
    uint8_t outputSelection() const { return get(ChannelStrip::outputSel); }
    uint8_t inputSelection() const { return get(ChannelStrip::slotNumber); }
    uint8_t inputSelectionHigh() const { return get(ChannelStrip::inputSelHigh); }
    int channels() const { return get(ChannelStrip::channelCount) > 1 ? 2 : 1; }
    int64_t uuidOffset() const { return ChannelStrip::stripUuid + 4 * int64_t{get(ChannelStrip::uuidShift)}; }
    ByteView uuid() const { return bytes(uuidOffset(), uuidOffset() + ChannelStrip::uuidSize); }
    // The identifier of a bus strip, with the marker byte before it.
    std::optional<ByteView> busId() const;
};

// UCuA: a slot of a channel strip: a plug-in slot or a send slot, told apart by their kind.
namespace Slot {
inline constexpr int64_t pluginSize = 180;  // the least a plug-in slot has
inline constexpr Field<uint16_t> stripKey{14};
inline constexpr Field<uint16_t> code{18};
inline constexpr Field<uint16_t> slotKind{40};  // 0 a send; 1, 5 and 7 plug-ins of different kinds
inline constexpr uint16_t sendKind = 0;
inline constexpr Field<uint16_t> slotClass{46};  // 0x1235 on every slot
inline constexpr uint16_t slotClassValue = 0x1235;
inline constexpr int64_t presetName = 50, presetNameWidth = 256;
inline constexpr Field<uint8_t> bypassed{148};
inline constexpr int64_t shortName = 156, shortNameWidth = 12;
inline constexpr int64_t manufacturer = 168, type = 172, subtype = 176, codeWidth = 4;
inline constexpr Field<uint32_t> variant{172};  // of a built-in device, where an Audio Unit has its type
inline constexpr Field<uint32_t> deviceId{176};
inline constexpr int64_t state = 192;
inline constexpr uint16_t instrumentCode = 3;  // of an instrument strip
// The layout version (header byte 4) of the slots that go with strips of a layout version, as real projects hold
// them from Logic 10.1 to Logic 11.
inline constexpr std::pair<uint8_t, uint8_t> versionOfStripVersion[] = {{1, 1}, {2, 2}, {5, 2}, {6, 4}};
}  // namespace Slot

// A built-in device's settings block, found by its marker in the slot's state area.
namespace SettingsBlock {
inline constexpr std::string_view family = "GAME", instrumentFamily = "MELC";
inline constexpr std::string_view marker = "GAMETSPP", dualMonoMarker = "GAMEOMUM";
inline constexpr int64_t markerAt = 12;            // in the block
inline constexpr int64_t searchEnd = 1216;         // the end of the window the marker is looked for in
inline constexpr int64_t wholeRecordDevice = 279;  // whose block may lie anywhere
inline constexpr uint32_t smallestSize = 28;
inline constexpr Field<uint32_t> size{0};
}  // namespace SettingsBlock

// A send slot as Logic writes it: 80 bytes, the slot's code below its strip's first insert, the send's number at
// `index`. Logic 10.1 to 10.3 (slots of layout version 1) give the slot a code among the inserts' own, so that only
// `index` numbers the send there. Earlier packages of this writer held 112 bytes, with the bus's identifier at 96.
namespace SendSlot {
inline constexpr uint8_t codedAmongInserts = 1;  // the layout version
inline constexpr int64_t size = 80;
inline constexpr int64_t readSize = 64;  // up to the level
inline constexpr Field<uint32_t> leadWord{36};
// The lead word by the slot layout's version (header byte 4), as Logic's own send slots hold it. It is not the word
// that the plug-in slots of the version lead with: Logic 11's lead with 64.
inline constexpr std::pair<uint8_t, uint32_t> leadOfVersion[] = {{1, 44}, {2, 48}, {4, 48}};
inline constexpr Field<uint16_t> index{42};  // the send's number, from 0
inline constexpr Field<uint8_t> sendPostPan{52};
inline constexpr Field<uint8_t> levelTop{53};  // the level's top byte
inline constexpr Field<uint8_t> sendPre{54};
// The bus, counted after the output strips. The word above it is no part of it: Logic 10.1 to 10.3 keep other bits
// there.
inline constexpr Field<uint16_t> sendDest{56};
inline constexpr Field<uint32_t> sendLevel{60};  // 8.24 on the fader scale
inline constexpr int64_t olderSize = 112, sendBusId = 96, busIdSize = 16;

// The word a send to a bus (from 0) holds, and back, given the count of output strips by which the mixer numbers
// its buses.
constexpr int64_t destinationOf(int64_t bus, int64_t outputStrips) { return bus + outputStrips; }
constexpr int64_t busOf(int64_t destination, int64_t outputStrips) { return destination - outputStrips; }
}  // namespace SendSlot

class SlotView : public RecordView {
public:
    using RecordView::RecordView;
    uint16_t stripKey() const { return get(Slot::stripKey); }
    uint16_t code() const { return get(Slot::code); }
    std::string presetName() const { return cString(Slot::presetName, Slot::presetNameWidth); }
    bool bypassed() const { return size() > Slot::bypassed.offset && get(Slot::bypassed) != 0; }
    // ASCII, or empty when a byte before the first zero is not printable.
    std::string shortName() const;
    // The four-character codes as stored.
    std::string manufacturer() const { return code4(Slot::manufacturer); }
    std::string type() const { return code4(Slot::type); }
    std::string subtype() const { return code4(Slot::subtype); }
    ByteView state() const { return bytes(Slot::state, size()); }
    // The slot's payload, as the plug-in codecs take it.
    ByteView payload() const { return bytes(RecordHeader::size, size()); }

    // A slot of the send layout, whether or not it is long enough to read.
    bool isSendSlot() const {
        return size() >= Slot::slotClass.offset + 2 && get(Slot::slotKind) == Slot::sendKind &&
               get(Slot::slotClass) == Slot::slotClassValue;
    }
    bool isReadableSend() const { return isSendSlot() && size() >= SendSlot::readSize; }
    // Only in the sends of earlier packages of this writer.
    std::optional<ByteView> sendBusId() const {
        if (size() < SendSlot::olderSize) return std::nullopt;
        return bytes(SendSlot::sendBusId, SendSlot::sendBusId + SendSlot::busIdSize);
    }

private:
    std::string code4(int64_t at) const;
};

// ivnE: an environment object, the thing behind a track or channel.
namespace Object {
inline constexpr int64_t readSize = 197;             // the least the reader takes
inline constexpr Field<uint32_t> objectNumber{52};   // headerRef >> 16, on cloned channel objects
inline constexpr Field<uint16_t> parentObject{74};   // of a Drum Machine Designer pad
inline constexpr Field<int16_t> trackDelayMs{78};    // tenths of a millisecond
inline constexpr Field<uint8_t> trackDelayUnit{80};  // bit 0: the delay is `trackDelayMs`
inline constexpr Field<uint8_t> nameSetFlag{81};
inline constexpr Field<uint8_t> lastObjectFlag{116};  // 1 on the newest channel object
inline constexpr Field<uint16_t> layoutOffset{118};
inline constexpr Field<uint16_t> objectKind{126};
// Logic's own objects that have strips, before those of the tracks.
inline constexpr uint32_t previewRef = 0x480000, clickRef = 0x4C0000, stereoOutRef = 0x500000, masterRef = 0x540000;
inline constexpr Field<uint8_t> dmdMark{132};  // 0x40 on a Drum Machine Designer stack, 0xC0 on its pads
inline constexpr Field<uint8_t> padNote{134}, padPlay{135}, padChoke{136}, padLogicIndex{137};
inline constexpr Field<uint8_t> noTranspose{188};  // bit 0
inline constexpr Field<int8_t> trackDelay{189};    // ticks
inline constexpr Field<uint8_t> colourIndex{191};
inline constexpr Field<uint16_t> nameLength{194};
inline constexpr int64_t name = 196;
// After the padded name:
inline constexpr Field<uint16_t> stripRef{196};  // the linked strip's key + 1
inline constexpr Field<int8_t> trackVelocity{422};
inline constexpr Field<int8_t> trackTranspose{423};
inline constexpr Field<uint8_t> paramsMarker{425};
inline constexpr uint8_t paramsPresent = 0x8A;
inline constexpr int64_t objectUuid = 483;
}  // namespace Object

namespace ObjectKind {
inline constexpr uint16_t midi = 3, channel = 4, otherChannel = 5;
}  // namespace ObjectKind

class ObjectView : public RecordView {
public:
    using RecordView::RecordView;
    int64_t number() const { return referenceNumber(); }
    uint16_t kind() const { return get(Object::objectKind); }
    bool linksStrip() const { return kind() == ObjectKind::channel || kind() == ObjectKind::otherChannel; }
    int64_t nameLength() const { return get(Object::nameLength); }
    // The padded name's length, by which the later fields move.
    int64_t shift() const { return paddedLength(nameLength()); }
    std::string name() const { return RecordView::name(Object::name, nameLength()); }
    uint16_t stripRef() const { return get(Object::stripRef + shift()); }
    ByteView uuid() const {
        return bytes(Object::objectUuid + shift(), Object::objectUuid + shift() + ChannelStrip::uuidSize);
    }
};

// karT: a row of the arrange's track list.
namespace Row {
inline constexpr int64_t readSize = 80;
inline constexpr int64_t writtenSize = 93;
inline constexpr uint32_t trackList = 0x80000;
inline constexpr int64_t rowBlock = 16, rowBlockSize = 8;  // FF FF, the rank, 00 00 00 02 00
inline constexpr uint32_t mainArrange = 0x40000;
inline constexpr Field<uint16_t> rowRank{18};      // from 0
inline constexpr Field<uint32_t> rankWord{18};     // rank and group together
inline constexpr uint32_t uncounted = 0x7FFFFFFF;  // a row that does not decide take folders
inline constexpr Field<uint16_t> rowGroup{20};
inline constexpr Field<uint8_t> rowType{36};
inline constexpr uint8_t masterType = 3;
inline constexpr Field<uint32_t> objectWord{42};  // headerRef of the row's object
inline constexpr uint32_t notATrack = 0x500000, templateRow = 0x580000;
inline constexpr Field<uint32_t> objectNumber{44};
inline constexpr Field<uint16_t> rowDepth{50};
inline constexpr int64_t rowUuid = 60, uuidSize = 16;
inline constexpr Field<uint8_t> rowFlags{76};
inline constexpr uint8_t selectedRow = 0x20;
inline constexpr uint8_t stackHeader = 0xC0;
}  // namespace Row

// qeSM: a sequence: a region, a folder or the arrange.
namespace Sequence {
inline constexpr Field<uint16_t> nameLength{52};
inline constexpr int64_t name = 54;
// After the padded name:
inline constexpr Field<uint8_t> seqColour{63};
inline constexpr Field<uint16_t> containerHeight{64};  // of the arrange: (rows + 1) x 60
inline constexpr Field<uint32_t> regionLength{114};    // ticks
inline constexpr Field<uint8_t> regionFlags{132};      // bit 0: muted
inline constexpr Field<uint8_t> clipFlags{133};        // bit 2 clear: Clip Length is off
inline constexpr Field<int32_t> seqDelay{152};         // ticks
// The mark of a sequence's parameters, by offset from the padded name's end, that every region, folder and automation
// sequence of a real project holds: 06 ... 06 8A, as a region's placement holds them.
inline constexpr std::pair<int64_t, uint8_t> parameterMark[] = {{157, 0x06}, {162, 0x06}, {163, 0x8A}};
// In the record template of a MIDI region, before its name is written.
inline constexpr Field<uint32_t> regionStart{284};
inline constexpr uint32_t arrangeContainer = 0x40000;
inline constexpr int64_t numbers = int64_t{1} << 14;       // a sequence's number is its reference >> 18
inline constexpr uint32_t firstWrittenRegion = 0x1200000;  // then one 0x40000 step for each
}  // namespace Sequence

class SequenceView : public RecordView {
public:
    using RecordView::RecordView;
    int64_t nameLength() const { return get(Sequence::nameLength); }
    int64_t shift() const { return paddedLength(nameLength()); }
    std::string name() const { return size() > Sequence::name ? RecordView::name(Sequence::name, nameLength()) : ""; }
};

// qSxT: a text record. Marker names are RTF.
namespace Text {
inline constexpr Field<uint32_t> textBlockLength{36};  // the payload length
inline constexpr Field<uint32_t> textOffset{52};       // 98: the text starts at payload + 98
inline constexpr Field<uint32_t> textBlockLength2{56};
inline constexpr Field<uint32_t> textKind{60};  // 19 for a marker's name
inline constexpr int64_t prefixTag = 64, rtfText = 134;
inline constexpr std::string_view nameStart = "\\cf2 ";
inline constexpr char nameEnd = '}';
}  // namespace Text

// gRuA: an audio region.
namespace AudioRegion {
inline constexpr int64_t readSize = 16;
inline constexpr Field<uint32_t> subRef{12};  // >> 16: the region's number within its file
inline constexpr int64_t subRefShift = 16;
inline constexpr Field<uint8_t> colourIndex{39};
inline constexpr Field<uint32_t> sourceStart{42};   // sample frames
inline constexpr Field<uint32_t> sampleLength{58};  // sample frames
inline constexpr Field<uint16_t> nameLength{110};
inline constexpr int64_t name = 112;
inline constexpr Field<uint32_t> regionNumber{160};  // the same number as `subRef` holds; after the name
inline constexpr int64_t prototypeUuid = 202;        // in the record template, before its name is written
inline constexpr std::string_view fadeBlock = "EDAF";
inline constexpr Field<uint32_t> fadeIn{16}, fadeOut{20};  // in the fade block, sample frames
}  // namespace AudioRegion

// lFuA: an audio file.
namespace AudioFile {
inline constexpr int64_t readSize = 16;
inline constexpr Field<uint16_t> fileNameLength{44};  // UTF-16 code units
inline constexpr int64_t fileName = 46;
// From the first "EVAW" after the header, W (a record of an AIFF file has "FFIA" in its place, followed alike):
inline constexpr std::string_view waveTag = "EVAW", aiffTag = "FFIA";
inline constexpr int64_t folderName = -318, folderNameWidth = 220;
inline constexpr Field<uint32_t> fileSize{-50};
inline constexpr Field<uint32_t> formatWordA{4}, formatWordB{8}, frameCount{12}, sampleRate{20};
inline constexpr Field<uint16_t> channelCount{24}, bitsPerSample{26};
inline constexpr Field<uint32_t> clearedWord{74};
}  // namespace AudioFile

// MneG: the drummer's record. Its JSON follows two lengths, that of the payload and that of the JSON itself.
namespace Drummer {
inline constexpr Field<uint32_t> stateLengthA{36}, stateLengthB{64};
inline constexpr int64_t json = 72;
}  // namespace Drummer

// nCuA: the header of the strip list.
namespace StripList {
inline constexpr Field<uint16_t> stripCount{62};
// The count of each kind of strip.
constexpr Field<uint16_t> kindCount(uint8_t kind) { return {2 * int64_t{kind} - 64}; }
}  // namespace StripList

// rpyH: a hyper set, the Hyper Editor's lanes one after another from the payload's start. A lane is 92 bytes and its
// name, UTF-8 padded to even length; it draws the events of one status and, unless `anyNumber`, one first data byte.
// Its first lane is the set's own, and its second carries the set's name. No stage of the writer reads them.
namespace HyperLane {
inline constexpr int64_t size = 92;
// Two words of the set's own: Logic 11 repeats them in every lane, earlier versions hold them in the first alone.
inline constexpr Field<uint16_t> setWord{0}, setWord2{4};
inline constexpr Field<int16_t> shape{2};     // -6; -4 on a pitch-bend lane; Logic 11 holds 0 in the set's own
inline constexpr Field<uint8_t> mark{16};     // 0x80
inline constexpr Field<uint16_t> form{18};    // 6 a controller's lane, 3 pitch bend's, 16 a note's
inline constexpr Field<uint8_t> setMark{30};  // 0x13 on the name lane of the drum kit's set
inline constexpr Field<uint8_t> mark2{38};    // 0xF0
inline constexpr Field<uint8_t> grouped{57};  // 1 on the drum kit's hi-hat and tom lanes
// A short copy of the name in the system's old encoding, which Logic 10.8 and later leave empty.
inline constexpr int64_t shortName = 58, shortNameWidth = 16;
inline constexpr Field<uint8_t> status{74}, number{75};
inline constexpr Field<uint8_t> range{76};  // 0xFF on a volume lane, 0x80 on the others
inline constexpr Field<uint16_t> nameLength{90};
inline constexpr int64_t name = 92;
inline constexpr uint8_t anyNumber = 0x80;
}  // namespace HyperLane

// The low bits of the reference words that a counted audio record leaves clear.
inline constexpr uint32_t audioFileLowBits = (1u << 18) - 1;
inline constexpr uint32_t audioRegionLowBits = (1u << 16) - 1;

}  // namespace trell::Logic
