// The bus side of the mixer: the strip list's consistency, further Aux strips, output and send numbering, the
// identifiers of Bus strips, and the send slot records of every track.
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

// The output and input counts by which buses are numbered.
struct IoLayout {
    int64_t outputs;  // D
    int64_t inputs;   // A
};
IoLayout ioLayout(const LogicProjectData& data);

// Copies of the first free Aux strip; 0 when the strip list is not consistent or there is no free Aux to copy.
int64_t growAuxStrips(LogicProjectData& data, int64_t count);

// Buses count from 0.
RecordPtr busStrip(const LogicProjectData& data, int64_t bus);
// Gives the Bus strip an identifier on first use.
std::optional<Bytes> busUUID(LogicProjectData& data, int64_t bus);

struct SendSpec {
    int64_t bus;
    double gain;  // linear
    SendMode mode;
};
LXRecord sendRecord(ByteView templateHeader, int64_t stripKey, int64_t code, double gain, SendMode mode,
                    int64_t sendIndex, ByteView busId);

int64_t setOutputs(LogicProjectData& data, const std::vector<std::pair<std::string, int64_t>>& outputs,
                   const Warn& warn);
int64_t addSends(LogicProjectData& data, const std::vector<std::pair<std::string, std::vector<SendSpec>>>& sends,
                 const Warn& warn);

}  // namespace trell::Logic::LogicExtras
