// Logic packages for tests, built record by record from the layouts that Logic itself writes. The offsets are spelled
// out here rather than taken from the reader's layouts, so that a misreading there shows up as a failing test.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Path.h"
#include "platform/PropertyList.h"

namespace trell::LogicFixture {

void put8(Bytes& bytes, int64_t at, uint32_t value);
void put16(Bytes& bytes, int64_t at, uint32_t value);
void put32(Bytes& bytes, int64_t at, uint32_t value);
void putText(Bytes& bytes, int64_t at, std::string_view text);
Bytes join(std::initializer_list<Bytes> parts);

// A record of `size` bytes with its tag, reference word and payload length.
Bytes record(std::string_view tag, int64_t size, uint32_t headerRef = 0, uint16_t seqClass = 0);
Bytes projectData(const std::vector<Bytes>& records);

struct Package {
    Bytes projectData;
    PropertyList meta = PropertyList::Dictionary{};
    PropertyList info = PropertyList::Dictionary{};
};
Path writePackage(const Path& path, const Package& package);
// A package of one instrument track, "Keys", whose one region "Verse" holds two notes.
Path writeOneRegionPackage(const Path& path);

Bytes songRecord(int panLaw = 2, int panFlags = 0);

struct StripFields {
    int kind = 0x43;  // instrument
    int number = 0;
    int key = 0;
    uint32_t fader = 0x5A000000;  // 0 dB
    int pan = 64;
    int channels = 2;
    Bytes uuid;  // 16 bytes, or none
    int insertBase = 0;
    int output = 255;
    int input = 255;
    std::string name;
};
Bytes strip(const StripFields& fields);

struct SlotFields {
    int key = 0;  // of the strip
    int code = 3;
    std::string family;  // four characters as stored
    std::string type;
    std::string subtype;
    std::string shortName;
    std::string preset;
    Bytes state;
};
Bytes pluginSlot(const SlotFields& fields);
// A built-in device's slot with a settings block of `blockSize` bytes for the device id.
Bytes builtInSlot(int key, int code, std::string shortName, uint32_t deviceId, int blockSize = 40);
Bytes sendSlot(int key, int code, uint32_t destination, uint32_t level, const Bytes& busId = {});

struct ObjectFields {
    int number;
    int kind = 4;
    std::string name;
    int stripRef = 0;  // the strip's key + 1
    Bytes uuid;
    int colour = 0;
};
Bytes object(const ObjectFields& fields);

Bytes row(int rank, int objectNumber, int type = 0, int depth = 0, int flags = 0);
Bytes sequence(int number, std::string_view name, uint32_t regionLength = 0);
Bytes events(int number, const Bytes& payload, uint16_t seqClass = 23);

// Events, each as the bytes of its slots.
Bytes note(int64_t tick, int pitch, int velocity, uint32_t length, int channel = 0);
struct PlacementFields {
    int marker = 0x20;
    int row;
    int64_t tick;
    int content = 0;  // the MIDI region's sequence, or the audio file
    int regionNumber = 0;
    uint32_t flags = 0;
    uint32_t loopEnd = 0;
    int dynamics = 6;
    int velocityOffset = 0;
    int transpose = 0;
    int gate = 6;
    std::optional<int> child;
    int objectRef = 0;
};
Bytes placement(const PlacementFields& fields);
Bytes tempoEvent(int64_t tick, double bpm);
Bytes signatureSequence(int numerator, int denominatorExponent, std::vector<std::tuple<int64_t, int, int>> later = {});
Bytes markerEvent(int64_t tick, uint32_t linkId);
Bytes textRecord(int linkId, std::string_view rtfName);
Bytes automationEvent(int status, int id, int64_t tick, double value, bool ramp = false);
Bytes curveWord(int amount);
Bytes endEvent();

// An Audio Unit preset as Logic saves one: a dictionary that names the unit.
Bytes unitState(std::string_view name = "Warm");

Bytes audioFile(int number, std::u16string_view name);
Bytes audioRegion(int file, int region, uint32_t sourceStart, uint32_t frames, std::string_view name);

// The projects that Logic saved, in the folder of real songs (`realSongsFolder`); none without it.
std::optional<Path> realProjectsFolder();
// A copy of a package in `folder`, whose ProjectData `edit` may change on the way.
Path copyPackage(const Path& package, const Path& folder, const std::function<void(Bytes&)>& edit = {});

// The records of a ProjectData file as this walk finds them, without the reader's help.
struct RecordAt {
    std::string tag;
    int64_t at;    // of the record's first byte in the file
    int64_t size;  // header included
    uint16_t seqClass;
    uint32_t headerRef;
    int64_t payload() const { return at + 36; }
    int64_t number() const { return headerRef >> 18; }
};
std::vector<RecordAt> walkRecords(const Bytes& projectData);
uint16_t get16(const Bytes& bytes, int64_t at);
uint32_t get32(const Bytes& bytes, int64_t at);
// The name of every region sequence (qeSM) by its number.
std::map<int64_t, std::string> sequenceNames(const Bytes& projectData, const std::vector<RecordAt>& records);

}  // namespace trell::LogicFixture
