// New instrument and audio tracks, cloned into the seed: the channel object, the strip it drives (from a pool that
// grows as needed), the arrange and track-list rows, and the drummer state of the row.
#pragma once

#include <map>
#include <optional>
#include <set>

#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/Infra.h"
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

using Records = std::vector<std::shared_ptr<LXRecord>>;

// Strip pool and registries.
void growPoolIfNeeded(LogicProjectData& data, int64_t wanted, int64_t instruments, int64_t audio, LogicIdGen& ids);
std::vector<std::pair<int64_t, uint32_t>> gnosRows(const Bytes& song, int64_t start, int64_t stride, int64_t tagOffset,
                                                   int64_t valueOffset, uint32_t tag);
Bytes gnosGrowRegistries(const Bytes& song, int64_t extra, LogicIdGen& ids);
int64_t insertPoolStrips(LogicProjectData& data, uint8_t kind, int64_t count, std::string_view prefix);
Bytes setOcuaStereo(Bytes strip, bool stereo);

// Environment objects.
Bytes ivneUUID(const Bytes& object);
std::shared_ptr<LXRecord> ocuaForIvne(const LogicProjectData& data, const LXRecord& object);
// The one strip that carries the object's identifier where it stands after the strip's slot flags, which grow;
// none for a blank identifier or one that no strip or several strips carry.
std::shared_ptr<LXRecord> linkedStrip(const LogicProjectData& data, const LXRecord& object);
bool isInstrumentIvne(const LogicProjectData& data, const LXRecord& object);
Bytes setIvneName(const Bytes& object, std::string_view name);
std::string ivneName(const Bytes& object);
int64_t instrumentTrackCount(const LogicProjectData& data);
std::set<uint32_t> mixerAudioChans(const LogicProjectData& data);

// Tracks.
void synthesizeAVTracks(LogicProjectData& data, int64_t instruments, int64_t audio, const LogicInfra& infra,
                        LogicIdGen& ids);
std::map<int64_t, int64_t> audioTrackArrangePositions(const LogicProjectData& data);
std::map<int64_t, std::pair<int64_t, uint32_t>> instrumentArrangePositions(const LogicProjectData& data);

// A strip with a mixer, listed, and in use as a channel.
bool isFullStrip(const LXRecord& record);

// Rows.
bool isArrangeRow(const LXRecord& record);
std::shared_ptr<LXRecord> arrangeContainer(const Records& records);
// The arrange event sequence: the first after the arrange container, or none.
std::shared_ptr<LXRecord> arrangeEvents(const Records& records);
int64_t arrangeTrackCount(const LogicProjectData& data);
void arrangeHeight(const Records& records, int64_t rows);
std::string uuidStr(ByteView bytes);

}  // namespace LogicSynth
}  // namespace trell::Logic
