// Groovebox projects built from the layout tables, byte by byte, as the devices would save them.
#pragma once

#include <map>

#include "base/ByteWriter.h"
#include "base/Path.h"
#include "formats/elektron/format/Layout.h"

namespace trell {

// A second-generation memory image, or the older Digitakt's, with nothing in it until the setters put it there.
class ElektronImage {
public:
    enum class Device { digitaktII, digitoneII, digitakt };

    explicit ElektronImage(Device device, std::string_view name = "MY PROJECT");

    Device device() const { return device_; }
    Bytes& bytes() { return bytes_; }

    void setTrig(int pattern, int track, int step, int word = ElektronReader::TrigBits::trig);
    // The step's note, velocity, length code and micro-timing. On the older Digitakt these are the step's own bytes;
    // on the others a note record, where `record` is its index.
    void setNote(int pattern, int track, int step, int note, int velocity, int code, int micro = 0, int record = 0);
    void setStepByte(int pattern, int track, int step, int row, int value);
    void setTrackDefaults(int pattern, int track, int note, int velocity, int code, int length, int speed = 2);

    struct Meta {
        std::string name;
        int masterLength = 16;
        int speed = 2;
        int tempoRaw = 0;
        int swing = 50;
        int mute = 0;
        bool perTrack = false;
    };
    void setMeta(int pattern, const Meta& meta);
    void setLock(int pattern, int lane, int pid, int track, const std::map<int, int>& steps);

    struct SoundSpec {
        std::string name;
        int machine = 0;
        std::map<int, int> params;                             // raw 16-bit values
        int slot = 0;                                          // Digitakt II
        uint32_t location = ElektronReader::SampleSlot::none;  // the older Digitakt's own reference
        uint32_t hash = 0;
        uint32_t size = 0;
    };
    void setSound(int kit, int track, const SoundSpec& sound);
    void setLevel(int kit, int track, int level);
    void setKitName(int kit, std::string_view name);
    void setMidiMask(int kit, int mask);
    void setSampleSlot(int slot, uint32_t location, uint32_t hash, uint32_t size);

    struct Row {
        int pattern;
        int repeats = 1;
        int label = 0;
        int tempoRaw = 0;
        int mute = 0;
        int length = 0;
        int swing = 50;
    };
    void setSong(int index, std::string_view name, const std::vector<Row>& rows);
    void setProjectTempo(int raw);

private:
    const ElektronReader::Layout& layout() const;
    int64_t pattern(int index) const;
    int64_t trackBlock(int pattern, int track) const;
    int64_t kit(int index) const;
    int64_t songs() const;
    void put8(int64_t offset, int value);
    void put16(int64_t offset, int value);
    void put32(int64_t offset, uint32_t value);
    void putText(int64_t offset, std::string_view text);
    void clearPatterns();

    Device device_;
    Bytes bytes_;
    std::map<std::pair<int, int>, int> nextRecord_;  // by pattern, the next free note record
};

struct ElektronFile {
    int kind = 16;                                       // 15 Digitone II, 16 Digitakt II
    bool checksum = true;                                // a trailer with a right checksum
    bool packed = false;                                 // compressed with matches, not as literals
    std::string manifestExtra;                           // JSON members to add, each followed by a comma
    std::vector<std::pair<std::string, Bytes>> samples;  // entries under Samples/
    std::string samplesManifest = "[]";
};

// The image packed as a chain of LZ4 blocks of literals, `blockBytes` each.
Bytes elektronPayload(ByteView image, int kind, bool checksum, int64_t blockBytes = 1 << 20, bool packed = false);
Path writeElektronProject(const Path& path, ByteView image, const ElektronFile& file = {});

// A Digitakt II project whose first track plays its one bundled sample, "Samples/<name>", once as a one-shot.
Path writeOneSampleProject(const Path& path, std::string_view name, Bytes sample);

// An LZ4 block that holds the bytes as literals.
Bytes literalBlock(ByteView bytes);
// An LZ4 block that repeats what came before as matches, the way a device compresses.
Bytes packedBlock(ByteView bytes);

// A Polyend Tracker project folder, written file by file.
struct PolyendStep {
    int note = -1;
    int inst = 0;
    int at = 0, av = 0, bt = 0, bv = 0;
    int vol = -1;
    int mm = -1;
};

struct PolyendPattern {
    int version = 8;
    int length = 16;                                   // steps
    std::map<std::pair<int, int>, PolyendStep> steps;  // by track and step
};

struct PolyendInstrument {
    int version = 9;
    std::string fileName = "kick.wav";
    int volume = 100;
    int mode = 0;
    int tune = 0;
    int finetune = 0;
    int pan = 50;
    std::vector<int> slices;
    int start = 0, end = 65535, loop1 = 0, loop2 = 65535;
    Bytes audio;  // 16-bit mono, for a .pti
};

class PolyendProject {
public:
    explicit PolyendProject(const Path& folder) : folder_(folder) {}

    // project.mt, at `version`, with the tempo and the playlist; `size` pads the file.
    PolyendProject& project(int version, float tempo, const std::vector<int>& playlist, int size = 2100);
    PolyendProject& pattern(int number, const PolyendPattern& pattern);
    // "instrument_01.mti" for instrument 0, with the WAV beside it in samples/ when one is given.
    PolyendProject& mti(int index, const PolyendInstrument& instrument, const Bytes& wav = {});
    PolyendProject& pti(std::string_view name, const PolyendInstrument& instrument);
    PolyendProject& file(const Path& relative, ByteView bytes);

    const Path& folder() const { return folder_; }

private:
    Path folder_;
};

Bytes polyendInstrument(const PolyendInstrument& instrument);

}  // namespace trell
