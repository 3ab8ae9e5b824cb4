// REX2 loops before a writer runs: their files are copied beside the output, what the target cannot hold is taken
// out of the song, and the to-do list says how to put the loops back.
#pragma once

#include "base/Path.h"
#include "model/Project.h"
#include "model/WriterHolds.h"

namespace trell::Rex2 {

// Does nothing for a target that holds the notes alone.
void prepare(Project& song, const WriterHolds& target, const Path& output);

}  // namespace trell::Rex2
