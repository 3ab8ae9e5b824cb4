// What Logic keeps on the channel objects of instrument tracks rather than in plug-ins: the pad identity of a drum
// machine's tracks, the track delay, which also stands in for an External Instrument's latency, and the marks that make
// a stack a Drum Machine Designer. Each is a row builder that reads the song and a patcher that finds the objects by
// written name; a row that finds no object is warned about.
#pragma once

#include <functional>

#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/Sends.h"
#include "formats/logic/write/TrackNames.h"

namespace trell::Logic {

struct PadRow {
    std::string name;
    int note, play, choke, index;
};
// Every written pad of a drum machine (a stack that is no folder), in song order.
std::vector<PadRow> padRows(const Project& song, const NamedTracks& instruments);
// The k-th object of a name takes the k-th row of that name. The objects written.
int64_t setDrumPads(LogicProjectData& data, const std::vector<PadRow>& rows, const LogicExtras::Warn& warn);

struct DelayRow {
    std::string name;
    double delay;        // milliseconds
    double latency = 0;  // of the External Instrument, which the delay makes up for
};
// The track's own delay less the latency of its first External Instrument, on each track that has either.
std::vector<DelayRow> delayRows(const NamedTracks& instruments);
int64_t setTrackDelays(LogicProjectData& data, const std::vector<DelayRow>& rows, const LogicExtras::Warn& warn);

struct DrumMachineRow {
    std::string stack;
    std::vector<std::string> pads;
};
std::vector<DrumMachineRow> dmdRows(const NamedTracks& instruments, const std::vector<TrackPtr>& stacks,
                                    const std::function<std::string(const Track&)>& stackName);
// Only stacks on an Aux strip become Drum Machine Designers. The stacks written.
int64_t setDMD(LogicProjectData& data, const std::vector<DrumMachineRow>& rows, const LogicExtras::Warn& warn);

}  // namespace trell::Logic
