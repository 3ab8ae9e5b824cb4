// What the mixer stages share about channel strips: finding them, the slot codes of their sends, inserts and MIDI
// effects, the flag array that marks the codes in use, and the time-based identifiers of new slot records.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/logic/format/ProjectData.h"

namespace trell::Logic::LogicExtras {

// A strip with a mixer: what the objects' strip references count.
bool isMixerStrip(const LXRecord& record);
std::vector<RecordPtr> fullStrips(const LogicProjectData& data);
// The strip of each channel object's name; the first object of a name decides, and names without a strip are left
// out. Look a track up by its written name's first 63 scalars.
std::map<std::string, RecordPtr> stripsByTrackName(const LogicProjectData& data);

// Replaces everything after the header and writes the new payload length.
void setPayload(LXRecord& record, ByteView payload);
// Makes the record's payload `size` bytes long, as `setPayload` would, and gives them to be filled in place.
std::span<uint8_t> payloadRoom(LXRecord& record, int64_t size);

// The layout version of the project's slot records: that of those it holds, else the one that goes with its strips'.
uint8_t slotVersion(const LogicProjectData& data);
// The header of a new slot record of the strip: the strip's own, as Logic heads a strip's slots, with the slot's
// version, key and code. The payload length is left to `setPayload`.
Bytes slotHeader(const LogicProjectData& data, const LXRecord& strip, int64_t code);
Bytes slotHeader(uint8_t version, const LXRecord& strip, int64_t code);

uint16_t slotCode(const LXRecord& slot);
uint16_t recordStripKey(const LXRecord& record);

// New slot records of many strips, put in place in one walk of the records: right after their strip, together with
// the strip's other slot records, all by code; a record of the strip whose code a new one takes is dropped. Strips
// take their records in the order they were added, as if each had been placed on its own.
class SlotPlacement {
public:
    void add(const RecordPtr& strip, std::vector<RecordPtr> added);
    void place(LogicProjectData& data);

private:
    struct Added {
        RecordPtr strip;
        std::vector<RecordPtr> records;
    };
    std::map<int64_t, std::vector<Added>> byKey_;  // by the strip's key, which its slot records carry
};

// The flag word of a slot code: 1 when a slot record holds the code.
void setFlag(LXRecord& strip, int64_t code, bool on);

struct SlotLayout {
    int64_t inserts;  // the insert slot count every strip gets
    int64_t tail;     // flag words after the inserts
};
SlotLayout pluginSlotLayout(const LogicProjectData& data);
// Extends a strip's flag array by inserts + tail words, once.
void expandStripPluginArray(LXRecord& strip, int64_t inserts, int64_t tail);

// The counts every strip shares; raising one moves the later slot codes of every slot record.
int64_t sendSlotCount(const LogicProjectData& data);
int64_t midiFxSlotCount(const LogicProjectData& data);
void growSendSlots(LogicProjectData& data, int64_t wanted);
void bumpPluginSlots(LogicProjectData& data, int64_t wanted);
void bumpMidiFXSlots(LogicProjectData& data, int64_t wanted);

// A new version-1 identifier, unique within the process and increasing in time.
Bytes uuidBytes();

// While one lives, the identifiers uuidBytes makes on this thread come from a seed instead of the clock: a fixed
// start time that counts up by one, with a clock sequence and node drawn from the seed, so that a write repeats byte
// for byte. Without a seed it changes nothing.
class SeededIdentifiers {
public:
    explicit SeededIdentifiers(std::optional<uint64_t> seed);
    ~SeededIdentifiers();
    SeededIdentifiers(const SeededIdentifiers&) = delete;
    SeededIdentifiers& operator=(const SeededIdentifiers&) = delete;

    Bytes next();

private:
    bool active_ = false;
    uint64_t time_ = 0;
    Bytes node_;  // clock sequence, then node
    SeededIdentifiers* outer_ = nullptr;
};

}  // namespace trell::Logic::LogicExtras
