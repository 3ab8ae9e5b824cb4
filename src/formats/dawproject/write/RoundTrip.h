// The round-trip records of one write: the song's own records, passed through, and those made from the entries that
// the stages made, which replace a record of the same name.
#pragma once

#include "formats/dawproject/write/Sends.h"
#include "formats/dawproject/write/Timeline.h"

namespace trell::DAWprojectWriter {

struct RecordEntries {
    const Structure& structure;
    const SendRoutes& sends;
    const WrittenDevices& devices;
    const Timeline& timeline;
};

// The JSON text of each record, by key. A record whose entries are all empty is not made.
std::map<std::string, std::string> recordTexts(const Project& song, const RecordEntries& entries);

}  // namespace trell::DAWprojectWriter
