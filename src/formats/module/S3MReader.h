// Reads Scream Tracker 3 modules (.s3m) into the module model.
#pragma once

#include "formats/module/Module.h"

namespace trell::S3MReader {

TrackerSong::Module parse(ByteView bytes);

// One effect: command 1 is A, info its parameter.
std::vector<TrackerSong::Cmd> effect(int command, int info);

}  // namespace trell::S3MReader
