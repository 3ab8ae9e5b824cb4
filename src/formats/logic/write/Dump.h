// With TRELL_LOGIC_DUMP set, the writer's inputs and the ProjectData after each stage go into that folder. Dumps
// are for finding faults, so a dump that cannot be written is passed over.
#pragma once

#include <optional>
#include <string>

#include "base/Path.h"
#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/ClipPreparation.h"
#include "formats/logic/write/TrackPlan.h"
#include "model/Project.h"
#include "platform/Json.h"

namespace trell::LogicWriter {

class Dumper {
public:
    Dumper();
    bool on() const { return dir_.has_value(); }
    void write(const std::string& name, ByteView bytes) const;
    void stage(const std::string& name, const Logic::LogicProjectData& data) const;

private:
    std::optional<Path> dir_;
};

// What the stages are given: the written track names, the rate, the regions, the mixer and the song's timing.
Json inputsJson(const Project& song, const Logic::TrackPlan& plan, const MidiRegions& regions, const AudioClips& audio,
                int64_t rate);

}  // namespace trell::LogicWriter
