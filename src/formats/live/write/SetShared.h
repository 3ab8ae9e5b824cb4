// What the stages of one set write share, each taking it as an argument: the song, into which each says what it
// leaves out, the target ids that the whole set numbers, the folder its samples are placed in, and the losses that
// are said at the end.
#pragma once

#include "formats/live/write/SampleFolder.h"
#include "formats/live/write/SetIds.h"
#include "formats/live/write/SetLosses.h"
#include "model/Project.h"

namespace trell::AbletonWriter {

struct SetShared {
    Project& song;
    SetIds& ids;
    SampleFolder& samples;
    SetLosses& losses;
};

}  // namespace trell::AbletonWriter
