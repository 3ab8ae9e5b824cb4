// One set write: Live's default set that the song is filled into, and what the stages of the write share. One
// `SetWriter` lives for one write; its stages live for the write's steps.
#pragma once

#include "formats/live/write/SampleFolder.h"
#include "formats/live/write/SetIds.h"
#include "formats/live/write/SetLosses.h"
#include "formats/live/write/SetTemplate.h"
#include "model/Project.h"

namespace trell::AbletonWriter {

class SetWriter {
public:
    // Loads the template; fails when it is no Live 12 default set.
    SetWriter(Project& song, Path out, Path templateFile);

    // With `drumTracks` a drum machine becomes a group of one track per pad, never a Drum Rack.
    Counts write(bool drumTracks);

private:
    Project& song_;
    Path out_;
    SetTemplate set_;
    SetIds ids_;
    SampleFolder samples_;
    SetLosses losses_;
};

}  // namespace trell::AbletonWriter
