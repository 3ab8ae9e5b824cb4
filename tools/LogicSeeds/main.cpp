// Generates the stand-in seed of the Logic writer: a project of one instrument track and one audio track, and the
// record templates that new channels, tracks and regions are cloned from, built on the writer's own record layer.
// The folder is marked as generated. Seeds saved by Logic can replace these files unchanged.
#include <iostream>

#include "base/ByteWriter.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/format/SeedLayout.h"
#include "formats/logic/write/Infra.h"
#include "formats/logic/write/RecordBytes.h"
#include "formats/logic/write/SongPatchers.h"
#include "platform/Json.h"
#include "platform/Output.h"
#include "platform/PropertyList.h"

namespace trell::Logic {
namespace {

constexpr uint32_t instrumentRef = 0x480000, audioRef = 0x4C0000;  // the two channel objects
constexpr uint32_t protoChan = 0x5EED0001;                         // the region prototype's channel reference
constexpr uint16_t listedStrip = 0x1235;
constexpr int64_t songSize = 8192, registryStart = 7712;

Bytes record(std::string_view tag, int64_t size, uint32_t headerRef = 0, uint16_t seqClass = 0) {
    Bytes bytes(size, 0);
    std::copy(tag.begin(), tag.end(), bytes.begin());
    store(bytes, RecordHeader::seqClass, seqClass);
    store(bytes, RecordHeader::headerRef, headerRef);
    store(bytes, RecordHeader::payloadLength, static_cast<uint32_t>(size - RecordHeader::size));
    return bytes;
}

Bytes withPayload(Bytes header, const Bytes& payload) {
    header.resize(RecordHeader::size);
    store(header, RecordHeader::payloadLength, static_cast<uint32_t>(payload.size()));
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}

Bytes uuid(uint8_t seed) {
    Bytes bytes(ChannelStrip::uuidSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed * 16 + i + 1);
    bytes[4] = 0x00, bytes[5] = 0x80, bytes[6] = 0x00, bytes[7] = 0x00;
    return bytes;
}

Bytes song() {
    Bytes bytes = record(Tag::song, songSize);
    store(bytes, Song::lastObjectRef, audioRef);
    for (const auto copy : {Song::songTempo1, Song::songTempo2, Song::songTempo3}) store(bytes, copy, 1200000u);
    store(bytes, Song::panLaw, 2);
    store(bytes, Song::nextSlot, 2);
    store(bytes, Song::slotWordA, 3u << 16);
    store(bytes, Song::slotWordB, (3u << 16) + 1);
    store(bytes, Song::sampleRateCode, 0);
    store(bytes, Song::sampleRateWordA, 59760);
    store(bytes, Song::sampleRateWordB, 59760);
    store(bytes, Song::songEnd, static_cast<uint32_t>(Events::songStart + 64 * 960));
    // The first registry: one row for each track slot, tag 20 and an object number rising by 4.
    for (int row = 0; row < 2; ++row) {
        const int64_t at = registryStart + 24 * row;
        store(bytes, Field<uint32_t>{at}, 20u);
        store(bytes, Field<uint32_t>{at + 4}, static_cast<uint32_t>((instrumentRef >> 16) + 4 * row));
    }
    return bytes;
}

Bytes events(uint32_t headerRef, const Bytes& payload, uint16_t seqClass = sequenceClass) {
    return withPayload(record(Tag::events, RecordHeader::size, headerRef, seqClass), payload);
}

Bytes tempoSequence() {
    Bytes payload = SongEvents::tempoEvent(Events::songStart, 120, 7200000, false);
    payload.insert(payload.end(), SongEvents::tail().begin(), SongEvents::tail().end());
    return events(0, payload);
}

Bytes signatureSequence() {
    Bytes payload(SignatureEvent::prefixSize, 0);
    payload[0] = Events::signatureStatus;
    store(payload, SignatureEvent::position, static_cast<uint32_t>(Events::songStart));
    store(payload, SignatureEvent::denominatorExp, 2);
    store(payload, SignatureEvent::numerator, 4);
    store(payload, SignatureEvent::lastFlag, 0x80);
    payload.insert(payload.end(), SongEvents::tail().begin(), SongEvents::tail().end());
    return events(0, payload);
}

// An empty marker track: the end event alone.
Bytes markerSequence() { return events(Row::mainArrange, SongEvents::tail(), 22); }

// A text record without RTF, where marker names are placed after.
Bytes textAnchor() {
    Bytes bytes = record(Tag::text, RecordHeader::size + 98, 0, 32);
    store(bytes, Text::textBlockLength, 98u);
    return bytes;
}

Bytes object(uint32_t headerRef, std::string_view name, uint16_t stripKey, const Bytes& id) {
    const int64_t padded = paddedLength(std::ssize(name));
    Bytes bytes = record(Tag::object, Object::objectUuid + padded + ChannelStrip::uuidSize, headerRef);
    store(bytes, Object::objectNumber, headerRef >> 16);
    store(bytes, Object::objectKind, ObjectKind::channel);
    store(bytes, Object::nameLength, static_cast<uint16_t>(name.size()));
    std::copy(name.begin(), name.end(), bytes.begin() + Object::name);
    store(bytes, Object::stripRef + padded, static_cast<uint16_t>(stripKey + 1));
    std::copy(id.begin(), id.end(), bytes.begin() + Object::objectUuid + padded);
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
    std::copy(name.begin(), name.end(), bytes.begin() + ChannelStrip::stripName);
    if (kind == StripKind::instrument) bytes[ChannelStrip::instrumentMark] = 0x29, bytes[113] = 0xF5;
    store(bytes, ChannelStrip::stereoBits, 4);
    store(bytes, ChannelStrip::stereoFlag, 1);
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

Bytes row(uint16_t rank, uint32_t objectRef) {
    Bytes bytes = record(Tag::row, Row::writtenSize, Row::mainArrange);
    store(bytes, Row::rowRank, rank);
    store(bytes, Row::objectWord, objectRef);
    store(bytes, Row::objectNumber, objectRef >> 16);
    return bytes;
}

// The arrange: its sequence and the event sequence that holds the placements.
std::vector<Bytes> arrange() {
    Bytes sequence = record(Tag::sequence, 160, Row::mainArrange, sequenceClass);
    store(sequence, Sequence::containerHeight, 3 * 60);
    return {sequence, events(Row::mainArrange, SongEvents::tail())};
}

Bytes projectData() {
    const Bytes instrumentId = uuid(1), audioId = uuid(2);
    std::vector<Bytes> records{song(), tempoSequence(), signatureSequence()};
    for (Bytes& each : arrange()) records.push_back(std::move(each));
    records.push_back(markerSequence());
    records.push_back(textAnchor());
    records.push_back(object(instrumentRef, "Inst 1", 0, instrumentId));
    records.push_back(object(audioRef, "Audio 1", 1, audioId));
    records.push_back(strip(221, StripKind::instrument, 0, 0, instrumentId, "Inst 1"));
    records.push_back(strip(221, StripKind::audio, 0, 1, audioId, "Audio 1"));
    records.push_back(row(0, instrumentRef));
    records.push_back(row(1, audioRef));
    ByteWriter file;
    file.putBytes(magic).putZeros(RootHeader::size - std::ssize(magic));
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

Bytes placementPrototype(uint8_t status) {
    Bytes event(PlacementEvent::size, 0);
    event[0] = status;
    store(event, PlacementEvent::position, static_cast<uint32_t>(Events::regionStart));
    store(event, PlacementEvent::track, 1);
    store(event, PlacementEvent::mark, PlacementEvent::placementMark);
    store(event, PlacementEvent::childRef, PlacementEvent::noChild);
    store(event, PlacementEvent::dynamics, 6);
    store(event, PlacementEvent::gate, 6);
    store(event, PlacementEvent::mark2, PlacementEvent::placementMark2);
    return event;
}

Bytes audioFilePrototype() {
    Bytes bytes = record(Tag::audioFile, 46 + 400, 0);
    const int64_t wave = 46 + 318;
    const std::string_view tag = "EVAW";
    std::copy(tag.begin(), tag.end(), bytes.begin() + wave);
    return bytes;
}

Json infra() {
    const Bytes instrumentId(ChannelStrip::uuidSize, 0);
    Bytes newInstrument = object(0x600000, "Inst", 0, instrumentId);
    Bytes midiSequence = record(Tag::sequence, 160, 0, sequenceClass);
    store(midiSequence, Field<uint32_t>{100}, protoChan);
    Json::Object instrument{{"new_ivne", blob(newInstrument)},
                            {"ucua_v1", Json::Array{}},
                            {"ucua_v2", Json::Array{}},
                            {"trio", Json::Array{}},
                            {"strip241", blob(strip(241, StripKind::instrument, 1, 0, {}, ""))}};
    Json::Object audio{{"new_ivne", blob(object(0x600000, "Audio", 0, instrumentId))},
                       {"ucua", Json::Array{}},
                       {"trio", Json::Array{}},
                       {"strip241", blob(strip(241, StripKind::audio, 1, 0, {}, ""))}};
    Json::Object midi{{"group", group({{std::string(Tag::sequence), midiSequence},
                                       {std::string(Tag::events), events(0, SongEvents::tail())}})},
                      {"event", blob(placementPrototype(PlacementEvent::midiRegion))},
                      {"proto_chan", int64_t{protoChan}}};
    Json::Object audioRegion{{"group", group({{std::string(Tag::audioRegion), record(Tag::audioRegion, 240)},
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
    PropertyList meta = PropertyList::Dictionary{};
    meta.set("NumberOfTracks", 2);
    meta.set("SampleRate", 44100);
    writeNewFile(base / std::string(SeedLayout::metaDataFile), meta.serialiseBinary());
    writeNewFile(base / std::string(SeedLayout::projectInfoFile),
                 PropertyList(PropertyList::Dictionary{}).serialiseBinary());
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
