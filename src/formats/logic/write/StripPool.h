// The pool of spare channel strips and the Song record's per-track registries, grown before any track is added so
// that every new track finds a free strip of its kind; and the identifiers of one write.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/RecordBytes.h"

namespace trell::Logic {

// The identifiers of one write, drawn in a fixed order so that a seeded write repeats byte for byte.
class LogicIdGen {
public:
    explicit LogicIdGen(LogicRandom& random) : random_(random) {}
    Bytes bytes(size_t count) { return random_.bytes(count); }
    // 4 random bytes, 00 80 00 00, 8 random bytes.
    Bytes identifier();

private:
    LogicRandom& random_;
};

namespace LogicSynth {

void growPoolIfNeeded(LogicProjectData& data, int64_t wanted, int64_t instruments, int64_t audio, LogicIdGen& ids);
std::vector<std::pair<int64_t, uint32_t>> songRegistryRows(const Bytes& song, int64_t start, int64_t stride,
                                                           int64_t tagOffset, int64_t valueOffset, uint32_t tag);
Bytes growSongRegistries(const Bytes& song, int64_t extra, LogicIdGen& ids);
int64_t insertPoolStrips(LogicProjectData& data, uint8_t kind, int64_t count, std::string_view prefix);
Bytes setStripStereo(Bytes strip, bool stereo);

}  // namespace LogicSynth
}  // namespace trell::Logic
