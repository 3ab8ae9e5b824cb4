// What a Reason read tells of what did not carry over, and the song's "reason" record.
#pragma once

#include "formats/reason/read/Song.h"

namespace trell::ReasonReader {

using namespace Reason;

// What the stages before counted.
struct Losses {
    int deviceLanes = 0;  // automation lanes of device parameters
    int64_t unknownControllers = 0;
    int withoutNotes = 0;
};

// The Dr. Octo Rex players that no track plays, which may play their loops by themselves, as to-dos.
void reportUnplayedLoops(const Rack& rack, const std::set<int64_t>& played, Project& song);

void report(std::string_view tag, const Rack& rack, const Sequencer& sequencer, const Losses& losses, Project& song);

}  // namespace trell::ReasonReader
