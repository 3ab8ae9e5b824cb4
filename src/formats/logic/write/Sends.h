// The bus side of the mixer: the strip list's consistency, further Aux strips, output and send numbering, and the
// send slot records of every track.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/logic/write/StripSlots.h"
#include "model/Track.h"

namespace trell::Logic::LogicExtras {

using Warn = std::function<void(std::string)>;

bool stripListOK(const LogicProjectData& data);

// The records of the channel-strip group, and what adding a strip to it takes.
uint32_t groupWord(const LXRecord& record);
bool inGroup(const LXRecord& record, std::string_view tag);
std::vector<RecordPtr> groupStrips(const LogicProjectData& data);
RecordPtr stripList(const LogicProjectData& data);
bool isFreeAux(const LXRecord& record);
// Strips and slot records after key `after` move up by one key, the objects' references with them.
void makeRoomAfter(LogicProjectData& data, int64_t after);
// One more strip, also counted at `countAt`.
void addToStripList(LXRecord& list, int64_t countAt);
// After `strip` and the slot records that directly follow it; at the end without it.
void insertAfterStrip(LogicProjectData& data, const RecordPtr& strip, RecordPtr added);
// NUL padded or cut to the field.
void setStripName(Bytes& strip, std::string_view name);

// The output and input counts by which buses are numbered.
struct IoLayout {
    int64_t outputs;  // D
    int64_t inputs;   // A
};
IoLayout ioLayout(const LogicProjectData& data);

// Copies of the first free Aux strip; 0 when the strip list is not consistent or there is no free Aux to copy.
int64_t growAuxStrips(LogicProjectData& data, int64_t count);

struct SendSpec {
    int64_t bus;  // from 0
    double gain;  // linear
    SendMode mode;
};
// A send slot of the strip, as Logic writes one in slot records of the `version`. A send names its bus by the
// `destination` word, which counts the buses after the output strips that the project holds.
LXRecord sendRecord(uint8_t version, const LXRecord& strip, int64_t code, double gain, SendMode mode,
                    int64_t destination);

int64_t setOutputs(LogicProjectData& data, const std::vector<std::pair<std::string, int64_t>>& outputs,
                   const Warn& warn);
int64_t addSends(LogicProjectData& data, const std::vector<std::pair<std::string, std::vector<SendSpec>>>& sends,
                 const Warn& warn);

}  // namespace trell::Logic::LogicExtras
