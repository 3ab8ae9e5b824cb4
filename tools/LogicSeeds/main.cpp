// Generates the stand-in seed of the Logic writer: a project of one instrument track and one audio track, and the
// record templates that new channels, tracks and regions are cloned from, built on the writer's own record layer.
// The folder is marked as generated. Seeds saved by Logic can replace these files unchanged.
#include <iostream>
#include <optional>
#include <stdexcept>

#include "HyperSets.h"
#include "base/ByteWriter.h"
#include "formats/logic/format/BuiltStrips.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/format/SeedLayout.h"
#include "formats/logic/write/Infra.h"
#include "formats/logic/write/InsertRecords.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/SongPatchers.h"
#include "formats/logic/write/StripSlots.h"
#include "platform/Json.h"
#include "platform/Output.h"
#include "platform/PropertyList.h"

namespace trell::Logic {
namespace {

// The master's object, then the seed's instrument and audio track. New objects follow from 0x600000 on.
constexpr uint32_t masterRef = 0x500000, instrumentRef = 0x580000, audioRef = 0x5C0000;
constexpr uint32_t protoChan = 0x5EED0001;  // the region prototype's channel reference, found nowhere else
constexpr uint16_t listedStrip = 0x1235;
constexpr int64_t registryStart = 7712, registryRows = 6;
constexpr int64_t mixerStripSize = 205;
constexpr int64_t songSize = 33192;  // the Song record of every real project of this layout
constexpr std::string_view drummerStates =
    R"({"genInstDrummerBaseModel.state":{"drummerModelTrackStates":{},"autoSelectRegions":false,"stateVersion":1},)"
    R"("stateVersion":5})";

// What projects saved by Logic 11 hold, learned from real projects. The root header's version fields; byte 26 of every
// record header, 1 in projects of earlier versions; and for each kind of record the version of its layout (bytes 4-5)
// and its class (bytes 6-7). Sequences and their rows and events take the class of their family instead.
constexpr std::array<uint8_t, 12> rootVersion{0xCF, 0x09, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00};
constexpr uint8_t generation = 2;
struct KindFacts {
    std::string_view tag;
    uint16_t version, kindClass;
};
constexpr KindFacts kindFacts[] = {
    {"gnoS", 6, 0xFFFF}, {"OCuA", 6, 14}, {"UCuA", 4, 14}, {"nCuA", 1, 14}, {"ivnE", 12, 20}, {"karT", 5, 23},
    {"qeSM", 5, 23},     {"qSvE", 1, 23}, {"qSxT", 1, 32}, {"gRuA", 2, 11}, {"lFuA", 4, 11},  {"MneG", 1, 30},
    {"MroC", 1, 14},     {"OgnS", 1, 14}, {"lytS", 1, 12}, {"rpyH", 1, 15}, {"ryaL", 2, 14},  {"tScS", 1, 14},
    {"tSnI", 1, 2},      {"tSxT", 1, 4},  {"ediV", 3, 14}};

const KindFacts& factsOf(std::string_view tag) {
    const auto found = std::ranges::find(kindFacts, tag, &KindFacts::tag);
    if (found == std::end(kindFacts)) throw std::logic_error("no facts for a record of kind " + std::string(tag));
    return *found;
}

// Header bytes 12-21 are FF where no field of the kind lies: a strip's key and a region's number lie at 14-15, a
// slot's key and code at 14-15 and 18-19, with zero bytes between; the Song record has no field there at all.
void fillHeader(Bytes& bytes, std::string_view tag) {
    const auto fill = [&](int64_t from, int64_t to, uint8_t value) {
        std::fill(bytes.begin() + from, bytes.begin() + to, value);
    };
    fill(tag == Tag::song ? 12 : 14, 22, 0xFF);
    if (tag == Tag::strip || tag == Tag::audioRegion || tag == Tag::events) fill(14, 18, 0);
    if (tag == Tag::slot) fill(14, 22, 0);
    if (tag == Tag::row) bytes[21] = 0x7F;  // rows of a sequence that do not count: its closing row
    bytes[22] = 2;
    bytes[26] = generation;
}

Bytes record(std::string_view tag, int64_t size, uint32_t headerRef = 0, std::optional<uint16_t> seqClass = {}) {
    const KindFacts& facts = factsOf(tag);
    Bytes bytes(size, 0);
    std::copy(tag.begin(), tag.end(), bytes.begin());
    fillHeader(bytes, tag);
    store(bytes, Field<uint16_t>{4}, facts.version);
    store(bytes, RecordHeader::seqClass, seqClass.value_or(facts.kindClass));
    store(bytes, RecordHeader::headerRef, headerRef);
    store(bytes, RecordHeader::payloadLength, static_cast<uint32_t>(size - RecordHeader::size));
    return bytes;
}

void append(std::vector<Bytes>& records, std::vector<Bytes> more) {
    for (Bytes& each : more) records.push_back(std::move(each));
}

void append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

Bytes withPayload(Bytes header, const Bytes& payload) {
    header.resize(RecordHeader::size);
    store(header, RecordHeader::payloadLength, static_cast<uint32_t>(payload.size()));
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}

Bytes uuid(uint16_t seed) {
    Bytes bytes(ChannelStrip::uuidSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x10 + i);
    bytes[0] = static_cast<uint8_t>(seed & 0xFF);
    bytes[1] = static_cast<uint8_t>(bytes[1] + (seed >> 8));
    bytes[4] = 0x00, bytes[5] = 0x80, bytes[6] = 0x00, bytes[7] = 0x00;
    return bytes;
}

Bytes song() {
    // Four registries of six rows: (stride, tag offset, value offset, tag).
    constexpr std::array<std::array<int64_t, 4>, 4> registries{
        {{24, 0, 4, 20}, {24, 0, 4, 23}, {16, 8, 12, 20}, {16, 8, 12, 23}}};
    Bytes bytes = record(Tag::song, songSize);
    store(bytes, Song::lastObjectRef, audioRef);
    for (const auto copy : {Song::songTempo1, Song::songTempo2, Song::songTempo3}) store(bytes, copy, 1200000u);
    store(bytes, Song::panLaw, 2);
    store(bytes, Song::slotWordA, 3u << 16);
    store(bytes, Song::nextSlot, 2);
    store(bytes, Song::slotWordB, (3u << 16) + 1);
    store(bytes, Song::sampleRateWordA, 59760);
    store(bytes, Song::sampleRateWordB, 59760);
    store(bytes, Song::songEnd, static_cast<uint32_t>(Events::songStart + 64 * 960));
    store(bytes, Field<uint32_t>{7700}, 0x7EA5EED5u);  // the registries' key
    int64_t at = registryStart;
    for (const auto& [stride, tagOffset, valueOffset, tag] : registries) {
        for (int64_t row = 0; row < registryRows; ++row, at += stride) {
            store(bytes, Field<uint32_t>{at + tagOffset}, static_cast<uint32_t>(tag));
            store(bytes, Field<uint32_t>{at + valueOffset}, static_cast<uint32_t>((instrumentRef >> 16) + 4 * row));
        }
    }
    return bytes;
}

Bytes events(uint32_t headerRef, const Bytes& payload, uint16_t seqClass = sequenceClass) {
    return withPayload(record(Tag::events, RecordHeader::size, headerRef, seqClass), payload);
}

// Every sequence record of a real project of this layout is 333 bytes and its name.
constexpr int64_t sequenceSize = 333;
Bytes namedSequence(uint32_t headerRef, std::string_view name, uint16_t seqClass = sequenceClass) {
    Bytes bytes = record(Tag::sequence, sequenceSize + paddedLength(std::ssize(name)), headerRef, seqClass);
    store(bytes, Sequence::nameLength, static_cast<uint16_t>(name.size()));
    std::ranges::copy(name, bytes.begin() + Sequence::name);
    return bytes;
}

// A sequence as real projects frame it: its record, its rows, a closing row of the header alone, its events.
std::vector<Bytes> framed(Bytes sequence, std::vector<Bytes> rows, const Bytes& payload) {
    const RecordView view(sequence);
    const uint32_t headerRef = view.get(RecordHeader::headerRef);
    const uint16_t seqClass = view.get(RecordHeader::seqClass);
    std::vector<Bytes> records{std::move(sequence)};
    append(records, std::move(rows));
    records.push_back(record(Tag::row, RecordHeader::size, headerRef, sequenceClass));
    records.push_back(events(headerRef, payload, seqClass));
    return records;
}

Bytes withTail(Bytes payload) {
    payload.insert(payload.end(), SongEvents::tail().begin(), SongEvents::tail().end());
    return payload;
}

// The families of song-wide sequences, by the class their records carry, as in every real project.
constexpr uint16_t signatureClass = 1, tempoClass = 3, markerClass = 22;

std::vector<Bytes> tempoSequence() {
    return framed(namedSequence(0, "Untitled", tempoClass), {},
                  withTail(SongEvents::tempoEvent(Events::songStart, 120, 7200000, false)));
}

// The signature in force from the song start, then the song's key, C major.
std::vector<Bytes> signatureSequence() {
    Bytes payload = SongEvents::firstSignatureEvent(4, 4);
    append(payload, SongEvents::keyEvent(KeyEvent::cMajor));
    return framed(namedSequence(0, "Untitled", signatureClass), {}, withTail(payload));
}

// An empty marker track, the end event alone, after a sequence of the same family.
std::vector<Bytes> markerSequences() {
    std::vector<Bytes> records = framed(namedSequence(0, "Untitled", markerClass), {}, SongEvents::tail());
    append(records, framed(namedSequence(Row::mainArrange, "Untitled", markerClass), {}, SongEvents::tail()));
    return records;
}

// The records of kinds that every real project holds and that no stage of the writer reads or changes: layers,
// screensets and the like. Each is as long as the shortest of its kind in real projects, its payload zero,
// numbered as real projects number them.
struct QuietRecords {
    std::string_view tag;
    int64_t size;
    std::vector<uint32_t> numbers;  // the upper half of each record's reference word

    std::vector<Bytes> make() const {
        std::vector<Bytes> records;
        for (const uint32_t number : numbers) records.push_back(record(tag, size, number << 16));
        return records;
    }
};

const QuietRecords instruments{"tSnI", 100, {0}}, layers{"ryaL", 264, {8}}, screensets{"tScS", 3788, {12}},
    video{"ediV", 166, {24}}, firstSongRecord{"OgnS", 692, {224}}, moreSongRecords{"OgnS", 68, {244, 264}},
    colours{"MroC", 42, {232, 236}};

// The 32 text styles of the score, by name and font, as every real project holds them: the name's length and the
// name from payload byte 100, then the font's the same way.
constexpr std::pair<std::string_view, std::string_view> textStyleNames[] = {
    {"Plain Text", "Times"},      {"Page Numbers", "Times"},
    {"Bar Numbers", "Times"},     {"Instrument Names", "Times"},
    {"Tuplets", "Times-Italic"},  {"Repeat Endings", "Times"},
    {"Chord Root", "Times"},      {"Chord Ext.", "Times"},
    {"Mult. Rests", "Times"},     {"Tablature", "Times"},
    {"Tempo Symbols", "Times"},   {"Octave Symbols", "Times-Italic"},
    {"Note Heads", "Times"},      {"Guitar Grid Fingerings", "Times"},
    {"Guitar Markings", "Times"}, {"Fingerings", "Times"}};
constexpr int64_t textStyleCount = 32, textStyleName = RecordHeader::size + 100;

Bytes lengthAndText(std::string_view text) {
    Bytes bytes(2 + paddedLength(std::ssize(text)), 0);
    store(bytes, Field<uint16_t>{0}, static_cast<uint16_t>(text.size()));
    std::ranges::copy(text, bytes.begin() + 2);
    return bytes;
}

// A hyper set: each lane's fixed part, then its name. The set's words stand in every lane, as Logic 11 holds them.
Bytes hyperSet(const HyperSets::Set& set) {
    Bytes bytes = record(Tag::hyperSet, RecordHeader::size, set.number << 16);
    for (size_t i = 0; i < set.lanes.size(); ++i) {
        const HyperSets::Lane& lane = set.lanes[i];
        Bytes each(HyperLane::nameLength.offset, 0);  // and then the name's length and the name
        store(each, HyperLane::setWord, set.word);
        store(each, HyperLane::setWord2, set.word2);
        const bool bend = lane.status == HyperSets::pitchBend;
        store(each, HyperLane::shape, static_cast<int16_t>(i == 0 ? 0 : bend ? -4 : -6));
        store(each, HyperLane::mark, 0x80);
        store(each, HyperLane::form, static_cast<uint16_t>(lane.status == HyperSets::note ? 16 : bend ? 3 : 6));
        if (i == 1) store(each, HyperLane::setMark, set.nameMark);
        store(each, HyperLane::mark2, 0xF0);
        store(each, HyperLane::grouped, lane.grouped ? 1 : 0);
        store(each, HyperLane::status, lane.status);
        store(each, HyperLane::number, lane.number);
        const bool volume = lane.status == HyperSets::controller && lane.number == HyperSets::volume;
        store(each, HyperLane::range, volume ? 0xFF : HyperLane::anyNumber);
        append(each, lengthAndText(lane.name));
        append(bytes, each);
    }
    store(bytes, RecordHeader::payloadLength, static_cast<uint32_t>(bytes.size() - RecordHeader::size));
    return bytes;
}

std::vector<Bytes> textStyles() {
    std::vector<Bytes> records;
    for (int64_t k = 0; k < textStyleCount; ++k) {
        const std::string reserved = "reserved" + std::to_string(k);
        const auto [name, font] = k < std::ssize(textStyleNames)
                                      ? textStyleNames[k]
                                      : std::pair<std::string_view, std::string_view>{reserved, "Times"};
        Bytes bytes = record("tSxT", textStyleName, static_cast<uint32_t>(4 * k) << 16);
        store(bytes, Field<uint16_t>{RecordHeader::size + 8}, 0x1E);
        store(bytes, Field<uint16_t>{RecordHeader::size + 10}, 0x1E);
        append(bytes, lengthAndText(name));
        append(bytes, lengthAndText(font));
        bytes.resize(bytes.size() + 10, 0);
        store(bytes, RecordHeader::payloadLength, static_cast<uint32_t>(bytes.size() - RecordHeader::size));
        records.push_back(std::move(bytes));
    }
    return records;
}

// The 32 staff styles, by name: the name's length at payload byte 38, the name after it.
constexpr std::string_view staffStyleNames[] = {
    " Auto",        " Piano",       "Piano 1/3",     "Piano 1+2/3",   "Piano 1/3+4",     "Piano 1+2/3+4",
    "Organ 1/1/5",  "Organ 1/3/5",  "Organ 1+2/3/5", "Organ 1/3+4/5", "Organ 1+2/3+4/5", " Bass",
    " Treble+8",    "Trumpet in B", "Trumpet in A",  "Horn in F",     "Horn in E",       "Piccolo",
    "Baritone Sax", "Tenor Sax",    "Alto Sax",      "Soprano Sax",   "Viola",           "Violoncello",
    "Contrabass",   " Treble-8",    " Treble",       "Drums",         "Guitar",          "Guitar Mix",
    " Lead Sheet",  "Guitar Mix 2"};
constexpr int64_t staffStyleSize = 136, staffStyleName = RecordHeader::size + 38;

std::vector<Bytes> staffStyles() {
    std::vector<Bytes> records;
    for (size_t k = 0; k < std::size(staffStyleNames); ++k) {
        const std::string_view name = staffStyleNames[k];
        Bytes bytes = record("lytS", std::max<int64_t>(staffStyleSize, staffStyleName + 2 + std::ssize(name)),
                             static_cast<uint32_t>(4 * k) << 16);
        const Bytes named = lengthAndText(name);
        std::ranges::copy(named.begin(), named.begin() + 2 + std::ssize(name), bytes.begin() + staffStyleName);
        records.push_back(std::move(bytes));
    }
    return records;
}

// A text record without RTF, where marker names are placed after.
Bytes textAnchor() {
    Bytes bytes = record(Tag::text, RecordHeader::size + 98, 0, 32);
    store(bytes, Text::textBlockLength, 98u);
    return bytes;
}

// A channel object, which names its strip, if it has one, by the strip's key + 1.
Bytes object(uint32_t headerRef, std::string_view name, std::optional<uint16_t> stripKey, const Bytes& id) {
    const int64_t padded = paddedLength(std::ssize(name));
    Bytes bytes = record(Tag::object, Object::objectUuid + padded + ChannelStrip::uuidSize, headerRef);
    store(bytes, Object::objectNumber, headerRef >> 16);
    store(bytes, Object::objectKind, ObjectKind::channel);
    store(bytes, Object::nameLength, static_cast<uint16_t>(name.size()));
    std::copy(name.begin(), name.end(), bytes.begin() + Object::name);
    if (stripKey) store(bytes, Object::stripRef + padded, static_cast<uint16_t>(*stripKey + 1));
    store(bytes, Object::paramsMarker + padded, Object::paramsPresent);  // as every channel object of a real project
    std::copy(id.begin(), id.end(), bytes.begin() + Object::objectUuid + padded);
    return bytes;
}

// The objects every real project starts its environment with, before Preview, Click, Stereo Out and Master: their
// references, kinds, names and sizes.
struct StandardObject {
    uint32_t headerRef;
    uint16_t kind;
    std::string_view name;
    int64_t size;
};
constexpr StandardObject standardObjects[] = {
    {0x000000, 3, "No Output", 216},       {0x0C0000, 2, "MIDI Click", 414},     {0x100000, 3, "(Folder)", 214},
    {0x140000, 2, "Sequencer Input", 222}, {0x180000, 2, "Physical Input", 244}, {0x400000, 2, "Input View", 742},
    {0x440000, 2, "Input Notes", 354}};

Bytes standardObject(const StandardObject& made) {
    Bytes bytes = record(Tag::object, made.size, made.headerRef);
    store(bytes, Object::objectNumber, made.headerRef >> 16);
    store(bytes, Object::objectKind, made.kind);
    store(bytes, Object::nameLength, static_cast<uint16_t>(made.name.size()));
    std::ranges::copy(made.name, bytes.begin() + Object::name);
    return bytes;
}

Bytes strip(int64_t size, uint8_t kind, uint16_t number, uint16_t key, const Bytes& id, std::string_view name) {
    Bytes bytes = record(Tag::strip, size, ChannelStrip::mainList);
    store(bytes, ChannelStrip::stripKey, key);
    store(bytes, ChannelStrip::stripKind, kind);
    store(bytes, ChannelStrip::stripNumber, number);
    store(bytes, Field<uint16_t>{46}, listedStrip);
    store(bytes, ChannelStrip::insertBase, 3);
    store(bytes, ChannelStrip::pluginSlots, 2);
    // Real strips' names start with a space.
    const std::string named = name.empty() ? "" : " " + std::string(name);
    std::ranges::copy(named, bytes.begin() + ChannelStrip::stripName);
    if (kind == StripKind::instrument) bytes[ChannelStrip::instrumentMark] = 0x29, bytes[113] = 0xF5;
    store(bytes, ChannelStrip::stereoBits, 4);
    store(bytes, ChannelStrip::stereoFlag, kind == StripKind::aux ? 0 : 1);  // an Aux is free until a return takes it
    store(bytes, ChannelStrip::faderByte, 0x5A);
    store(bytes, ChannelStrip::pan, 64);
    store(bytes, ChannelStrip::outputSel, 0);
    store(bytes, ChannelStrip::slotNumber, 255);
    store(bytes, ChannelStrip::inputSelHigh, 255);
    store(bytes, ChannelStrip::fader, 0x5A000000u);
    store(bytes, ChannelStrip::channelCount, 2);
    if (!id.empty()) std::copy(id.begin(), id.end(), bytes.begin() + ChannelStrip::stripUuid);
    return bytes;
}

// An arrange row names its object's reference; a track-list row its object's number. Real rows are of type 1 but
// for the master's, and a track-list row holds 20 at byte 38.
constexpr uint8_t trackType = 1;
Bytes row(uint32_t headerRef, uint16_t rank, uint32_t objectRef, uint8_t type = trackType) {
    Bytes bytes = record(Tag::row, Row::writtenSize, headerRef);
    const Bytes block{0xFF, 0xFF, static_cast<uint8_t>(rank & 0xFF), static_cast<uint8_t>(rank >> 8), 0, 0, 2, 0};
    std::ranges::copy(block, bytes.begin() + Row::rowBlock);
    store(bytes, Row::rowType, type);
    if (headerRef == Row::mainArrange) {
        store(bytes, Row::objectWord, objectRef);
    } else {
        store(bytes, Row::objectNumber, objectRef >> 16);
        bytes[38] = 20;
    }
    return bytes;
}

// The automation root folder: sequence 2, whose rows are the track list. Its entries, one for each automated object,
// and their "*Automation" sequences are made as the writer needs them.
std::vector<Bytes> automationRoot(std::vector<Bytes> trackList) {
    Bytes folder = namedSequence(Row::trackList, "Track Automation Root Folder");
    markSequenceParameters(folder);
    return framed(std::move(folder), std::move(trackList), SongEvents::tail());
}

// The arrange: its sequence, whose height counts the rows, the rows, and the event sequence that holds the placements.
std::vector<Bytes> arrange(std::vector<Bytes> rows) {
    Bytes sequence = namedSequence(Row::mainArrange, "");
    store(sequence, Sequence::containerHeight, 3 * 60);
    return framed(std::move(sequence), std::move(rows), SongEvents::tail());
}

// The strip-list header: the number of strips after the first, the count of each kind, and a word for each strip
// after the first.
Bytes stripList(const std::vector<Bytes>& strips) {
    constexpr int64_t wordsStart = 168;
    Bytes bytes = record(Tag::stripList, wordsStart, ChannelStrip::mainList);
    store(bytes, StripList::stripCount, static_cast<uint16_t>(strips.size() - 1));
    for (const Bytes& strip : strips) {
        const uint8_t kind = strip[ChannelStrip::stripKind.offset];
        const auto count = StripList::kindCount(kind);
        if (count.offset >= RecordHeader::size && count.offset + 2 <= wordsStart) {
            store(bytes, count, static_cast<uint16_t>(RecordView(bytes).get(count) + 1));
        }
    }
    for (size_t i = 1; i < strips.size(); ++i) {
        const Bytes one = lxPack32(1);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    store(bytes, RecordHeader::payloadLength, static_cast<uint32_t>(bytes.size() - RecordHeader::size));
    return bytes;
}

// The drummer's state of every row, as JSON after the payload's length, words that real projects hold there, and the
// JSON's length.
Bytes drummer() {
    Bytes bytes = record(Tag::drummer, Drummer::json + std::ssize(drummerStates));
    store(bytes, Drummer::stateLengthA, static_cast<uint32_t>(bytes.size() - RecordHeader::size));
    for (const auto& [at, word] :
         {std::pair<int64_t, uint32_t>{44, 0x17}, {48, 4}, {52, 0xFFFFFFFF}, {56, 0xFFFFFFFF}, {60, 6}})
        store(bytes, Field<uint32_t>{at}, word);
    store(bytes, Drummer::stateLengthB, static_cast<uint32_t>(drummerStates.size()));
    std::ranges::copy(drummerStates, bytes.begin() + Drummer::json);
    return bytes;
}

// A project keeps 13 strip lists, numbered 0 to 12 by their reference: the main list (1) names every strip; the others
// are empty, holding what every real project's empty lists of this layout hold.
constexpr int64_t stripLists = 13;
constexpr std::array<uint32_t, stripLists> stripListRefs{0x200000, ChannelStrip::mainList,
                                                         0x280000, 0x2C0000,
                                                         0x300000, 0x340000,
                                                         0x380000, 0x3C0000,
                                                         0x400000, 0x440000,
                                                         0x780000, 0x7C0000,
                                                         0x800000};
Bytes otherStripList(int64_t list) {
    Bytes bytes = record(Tag::stripList, 168, stripListRefs[size_t(list)]);
    for (const auto& [at, value] : {std::pair<int64_t, uint8_t>{36, 208},
                                    {40, 192},
                                    {46, 0x35},
                                    {47, 0x12},
                                    {52, 208},
                                    {56, 3},
                                    {60, 1},
                                    {113, 81},
                                    {114, 1}})
        bytes[size_t(at)] = value;
    store(bytes, Field<uint16_t>{58}, static_cast<uint16_t>(list));
    return bytes;
}

// Two more sequences every real project holds: the MIDI ports' (57, of its own class) and one of the screensets'.
constexpr uint32_t portsSequence = 57;
constexpr uint16_t portsClass = 14, screensetClass = 25;

// The strips of the seed and the keys and identifiers that the environment's objects link them by.
struct SeedStrips {
    std::vector<Bytes> records;
    Bytes instrumentId = uuid(1), audioId = uuid(2), masterId = uuid(3);
    Bytes masterStripId = uuid(30), previewId = uuid(31), clickId = uuid(32);
    uint16_t masterKey = 0, stereoOutKey = 0, previewKey = 0, clickKey = 0;
    Bytes clickSlot;  // after the Click's strip
};

// A strip that Logic builds into every project: mono where it has one channel, with its own selections.
Bytes builtStrip(const BuiltStrips::Strip& built, uint16_t key, const Bytes& id) {
    Bytes bytes = strip(mixerStripSize, built.kind, built.number, key, id, "");
    std::ranges::copy(built.name, bytes.begin() + ChannelStrip::stripName);
    if (built.channels == 1) {
        bytes[ChannelStrip::stereoBits.offset] = static_cast<uint8_t>(bytes[ChannelStrip::stereoBits.offset] & ~4);
        store(bytes, ChannelStrip::stereoFlag, 0);
    }
    store(bytes, ChannelStrip::channelCount, built.channels);
    store(bytes, ChannelStrip::outputSel, built.output);
    store(bytes, ChannelStrip::slotNumber, built.input);
    store(bytes, ChannelStrip::inputSelHigh, 0);
    return bytes;
}

// The Click's strip plays Klopfgeist, its one slot, in the instrument slot as every real project holds it: the slot
// record follows the strip, whose flag word of the slot's code is set.
Bytes clickInstrument(Bytes& clickStrip) {
    LXRecord strip{std::string(Tag::strip), std::move(clickStrip)};
    const int64_t code = StripView(strip.raw).insertBase();
    LogicExtras::setFlag(strip, code, true);
    clickStrip = std::move(strip.raw);
    const Bytes header = record(Tag::slot, RecordHeader::size, ChannelStrip::mainList);
    LXRecord slot = LogicExtras::clickInstrumentRecord(
        header, {.stripKey = StripView(clickStrip).stripKey(), .code = code, .index = 0});
    const Bytes id = uuid(33);
    std::ranges::copy(id, slot.raw.end() - std::ssize(id));  // the slot's identifier ends it
    return std::move(slot.raw);
}

SeedStrips seedStrips() {
    SeedStrips made;
    // Strip keys are positions in the list. In the order of real projects: the used and the free instrument strip,
    // the same for audio, the inputs, a free Aux, the outputs, the buses, the master, the stereo input and Stereo
    // Out, and a last short strip without a mixer. The bus-side strips are not 221 bytes long: the writer gives the
    // first strip of that length the template's track strip.
    std::vector<Bytes>& strips = made.records;
    strips = {
        strip(241, StripKind::instrument, 0, 0, made.instrumentId, "Inst 1"),
        strip(205, StripKind::instrument, 1, 1, {}, "Inst 2"),
        strip(241, StripKind::audio, 0, 2, made.audioId, "Audio 1"),
        strip(205, StripKind::audio, 1, 3, {}, "Audio 2"),
    };
    uint16_t builtId = 0x40;
    const auto addBuilt = [&](const auto& list) {
        for (const BuiltStrips::Strip& built : list)
            strips.push_back(builtStrip(built, static_cast<uint16_t>(strips.size()), uuid(builtId++)));
    };
    addBuilt(BuiltStrips::inputs);
    strips.push_back(strip(mixerStripSize, StripKind::aux, 0, static_cast<uint16_t>(strips.size()), uuid(4), "Aux 1"));
    addBuilt(BuiltStrips::outputs);
    for (uint16_t bus = 0; bus < BuiltStrips::buses; ++bus) {
        strips.push_back(strip(mixerStripSize, StripKind::bus, bus, static_cast<uint16_t>(strips.size()),
                               uuid(static_cast<uint16_t>(0x100 + bus)), "Bus " + std::to_string(bus + 1)));
    }
    made.masterKey = static_cast<uint16_t>(strips.size());
    strips.push_back(strip(mixerStripSize, StripKind::master, 0, made.masterKey, made.masterStripId, "Master"));
    addBuilt(BuiltStrips::stereoInputs);
    made.stereoOutKey = static_cast<uint16_t>(strips.size());
    strips.push_back(strip(mixerStripSize, StripKind::stereoOut, 0, made.stereoOutKey, made.masterId, "Stereo Out"));
    // Preview plays through an audio strip and Click through an instrument strip of their own, as in real projects.
    made.previewKey = static_cast<uint16_t>(strips.size());
    strips.push_back(strip(mixerStripSize, StripKind::audio, 2, made.previewKey, made.previewId, "Audio 3"));
    made.clickKey = static_cast<uint16_t>(strips.size());
    strips.push_back(strip(mixerStripSize, StripKind::instrument, 2, made.clickKey, made.clickId, "Inst 3"));
    made.clickSlot = clickInstrument(strips.back());
    Bytes last = record(Tag::strip, 50, ChannelStrip::mainList);
    store(last, ChannelStrip::stripKey, static_cast<uint16_t>(strips.size()));
    strips.push_back(last);
    return made;
}

// The environment's objects: the standard ones, then those linked to the seed's strips.
std::vector<Bytes> environment(const SeedStrips& strips) {
    std::vector<Bytes> records;
    for (const StandardObject& each : standardObjects) records.push_back(standardObject(each));
    records.push_back(object(Object::previewRef, "Preview", strips.previewKey, strips.previewId));
    records.push_back(object(Object::clickRef, "Click", strips.clickKey, strips.clickId));
    records.push_back(object(masterRef, "Stereo Out", strips.stereoOutKey, strips.masterId));
    records.push_back(object(Object::masterRef, "Master", strips.masterKey, strips.masterStripId));
    records.push_back(object(instrumentRef, "Inst 1", 0, strips.instrumentId));
    Bytes audioObject = object(audioRef, "Audio 1", 2, strips.audioId);
    store(audioObject, Object::lastObjectFlag, 1);
    records.push_back(audioObject);
    return records;
}

// The sequences after the environment: the markers, the trash, the screenset, the arrange and the automation.
std::vector<Bytes> sequences() {
    std::vector<Bytes> records = markerSequences();
    append(records, framed(namedSequence(0, "TRASH"), {}, SongEvents::tail()));
    append(records, framed(namedSequence(0, "Untitled", screensetClass), {}, SongEvents::tail()));
    append(records, arrange({row(Row::mainArrange, 0, instrumentRef), row(Row::mainArrange, 1, audioRef),
                             row(Row::mainArrange, 2, masterRef, Row::masterType)}));
    std::vector<Bytes> trackList{row(Row::trackList, 0, instrumentRef), row(Row::trackList, 1, audioRef)};
    for (const uint32_t own : {Object::previewRef, Object::clickRef, Object::stereoOutRef, Object::masterRef})
        trackList.push_back(row(Row::trackList, static_cast<uint16_t>(trackList.size()), own));
    append(records, automationRoot(std::move(trackList)));
    return records;
}

Bytes projectData() {
    SeedStrips strips = seedStrips();
    // In the order of real projects: the song, its signatures, tempo and styles, the strips, the song records, the
    // environment, then the sequences of markers, the arrange and the automation, the drummer and the texts.
    std::vector<Bytes> records{song()};
    append(records, signatureSequence());
    append(records, instruments.make());
    append(records, tempoSequence());
    append(records, textStyles());
    append(records, staffStyles());
    for (const QuietRecords* quiet : {&layers, &screensets, &video}) append(records, quiet->make());
    records.push_back(otherStripList(0));
    records.push_back(stripList(strips.records));
    for (size_t key = 0; key < strips.records.size(); ++key) {
        records.push_back(strips.records[key]);
        if (key == strips.clickKey) records.push_back(strips.clickSlot);
    }
    for (int64_t list = 2; list < stripLists; ++list) records.push_back(otherStripList(list));
    append(records, firstSongRecord.make());
    append(records, framed(namedSequence(portsSequence << 18, "", portsClass), {}, SongEvents::tail()));
    for (const QuietRecords* quiet : {&colours, &moreSongRecords}) append(records, quiet->make());
    for (const HyperSets::Set& set : HyperSets::sets) records.push_back(hyperSet(set));
    append(records, environment(strips));
    append(records, sequences());
    records.push_back(drummer());
    records.push_back(textAnchor());
    ByteWriter file;
    file.putBytes(magic).putBytes(rootVersion).putZeros(RootHeader::size - std::ssize(magic) - std::ssize(rootVersion));
    for (const Bytes& each : records) file.putBytes(each);
    file.set(RootHeader::bodyLength, static_cast<uint32_t>(file.size() - RootHeader::size));
    return file.take();
}

Json blob(const Bytes& bytes) { return toBase64(bytes); }
Json group(const std::vector<TaggedBlob>& entries) {
    Json::Array out;
    for (const auto& [tag, bytes] : entries) {
        Json::Array pair;
        pair.emplace_back(tag);
        pair.push_back(blob(bytes));
        out.emplace_back(std::move(pair));
    }
    return out;
}

// Bytes 39 and 71 mark the third and fifth slots of the entry as continuations, as real projects mark them.
Bytes placementPrototype(uint8_t status) {
    const bool audio = status == PlacementEvent::audioRegion;
    Bytes event(PlacementEvent::size, 0);
    event[0] = status;
    event[39] = audio ? 0xBC : 0x88;
    event[71] = audio ? 0x89 : 0x88;
    store(event, PlacementEvent::position, static_cast<uint32_t>(Events::regionStart));
    store(event, PlacementEvent::track, 1);
    store(event, PlacementEvent::mark, PlacementEvent::placementMark);
    store(event, PlacementEvent::loopEnd, PlacementEvent::loopToEnd);
    store(event, PlacementEvent::childRef, PlacementEvent::noChild);
    if (!audio) {
        store(event, PlacementEvent::dynamics, 6);
        store(event, PlacementEvent::gate, 6);
    }
    store(event, PlacementEvent::mark2, PlacementEvent::placementMark2);
    return event;
}

// As real files of this layout: 624 bytes and the name, the wave-format block 456 bytes after the name, after a
// block of 138 that starts with the record's kind, then the folder name.
Bytes audioFilePrototype() {
    constexpr int64_t nameEnd = 46;
    Bytes bytes = record(Tag::audioFile, 624, 0);
    const std::string_view kind = "LFUA";
    std::ranges::copy(kind, bytes.begin() + nameEnd);
    bytes[nameEnd + 4] = 1, bytes[nameEnd + 5] = 1;
    const int64_t wave = nameEnd + 456;
    const std::string_view tag = "EVAW";
    std::copy(tag.begin(), tag.end(), bytes.begin() + wave);
    return bytes;
}

// The bytes after the name that every MIDI region's sequence of a real project holds besides its parameters' mark,
// by their offset from the name's end.
constexpr std::pair<int64_t, uint8_t> regionSequenceBytes[] = {
    {20, 0x20}, {75, 0x54}, {213, 0xFF}, {262, 0x02}, {268, 0xFF}};

// A region sequence named "Region": its length then lies at 120 and its start at 284, as the writer expects.
Bytes midiRegionPrototype() {
    constexpr std::string_view name = "Region";
    Bytes bytes = namedSequence(0, name);
    const int64_t p = paddedLength(std::ssize(name));
    for (const auto& [at, value] : regionSequenceBytes) bytes[size_t(Sequence::name + p + at)] = value;
    markSequenceParameters(bytes);
    store(bytes, Sequence::regionLength + p, 3840u);
    store(bytes, Sequence::clipFlags + p, 4);  // Clip Length on
    store(bytes, Field<uint32_t>{200}, protoChan);
    return bytes;
}

Json infra() {
    const Bytes noId(ChannelStrip::uuidSize, 0);
    Bytes newInstrument = object(0x600000, "Inst", 0, noId);
    Bytes newAudio = object(0x600000, "Audio", 0, noId);
    Json::Object instrument{{"new_ivne", blob(newInstrument)},
                            {"ucua_v1", Json::Array{}},
                            {"ucua_v2", Json::Array{}},
                            {"trio", Json::Array{}},
                            {"strip241", blob(strip(241, StripKind::instrument, 1, 0, {}, ""))}};
    Json::Object audio{{"new_ivne", blob(newAudio)},
                       {"ucua", Json::Array{}},
                       {"trio", Json::Array{}},
                       {"strip241", blob(strip(241, StripKind::audio, 1, 0, {}, ""))}};
    Json::Object midi{{"group", group({{std::string(Tag::sequence), midiRegionPrototype()},
                                       {std::string(Tag::row), record(Tag::row, RecordHeader::size, 0, sequenceClass)},
                                       {std::string(Tag::events), events(0, SongEvents::tail())}})},
                      {"event", blob(placementPrototype(PlacementEvent::midiRegion))},
                      {"proto_chan", int64_t{protoChan}}};
    Json::Object audioRegion{{"group", group({{std::string(Tag::audioRegion), record(Tag::audioRegion, 238)},
                                              {std::string(Tag::audioFile), audioFilePrototype()}})},
                             {"event", blob(placementPrototype(PlacementEvent::audioRegion))}};
    return Json::Object{{std::string(InfraKeys::instrument), instrument},
                        {std::string(InfraKeys::audio), audio},
                        {std::string(InfraKeys::midiRegion), midi},
                        {std::string(InfraKeys::audioRegion), audioRegion}};
}

void generate(const Path& folder) {
    const Path base = folder / std::string(SeedLayout::baseFolder);
    createFolders(base);
    writeNewFile(base / std::string(SeedLayout::projectDataFile), projectData());
    // The keys every real project's metadata holds, with the values of a project in C major at 44.1 kHz.
    PropertyList meta = PropertyList::Dictionary{};
    meta.set("NumberOfTracks", 2);
    meta.set("SampleRate", 44100);
    meta.set("BeatsPerMinute", 120.0);
    meta.set("SongSignatureNumerator", 4);
    meta.set("SongSignatureDenominator", 4);
    meta.set("SongKey", "C");
    meta.set("SongGenderKey", "major");
    meta.set("SignatureKey", int64_t{KeyEvent::cMajor});
    meta.set("Version", 3);
    meta.set("isTimeCodeBased", false);
    meta.set("FrameRateIndex", 1);
    meta.set("SurroundFormatIndex", 5);
    meta.set("HasARAPlugins", false);
    for (const char* files : {"AudioFiles", "ImpulsResponsesFiles", "PlaybackFiles", "SamplerInstrumentsFiles",
                              "UltrabeatFiles", "UnusedAudioFiles"})
        meta.set(files, PropertyList::Array{});
    writeNewFile(base / std::string(SeedLayout::metaDataFile), meta.serialiseBinary());
    // The keys every real project's information holds, as a project of this layout has them.
    PropertyList information = PropertyList::Dictionary{};
    information.set("HasProjectFolder", false);
    information.set("LastSavedFrom", "Logic Pro 11.2 (6306)");
    information.set("WasOnceSavedFromLPX", true);
    information.set("projectAssetFlags", 1);
    information.set("BundleVersion", 2.0);
    writeNewFile(base / std::string(SeedLayout::projectInfoFile), information.serialiseBinary());
    writeNewFile(folder / std::string(SeedLayout::infraFile), toBytes(infra().serialise({.pretty = true})));
    writeNewFile(folder / std::string(SeedLayout::generatedMark),
                 toBytes("Generated by the build: no project built on these seeds has been opened in Logic.\n"));
}

}  // namespace
}  // namespace trell::Logic

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: generateLogicSeeds FOLDER\n";
        return 1;
    }
    try {
        trell::Logic::generate(trell::Path(argv[1]));
    } catch (const std::exception& error) {
        std::cerr << "generateLogicSeeds: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
