// The arrange rows and track-list rows of the tracks, the arrange container whose height counts them, and the
// drummer state each row keeps.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/logic/format/ProjectData.h"

namespace trell::Logic::LogicSynth {

bool isArrangeRow(const LXRecord& record);
// The row words of the arrange rows that are tracks, in record order: the objects of rows 1, 2, ...
std::vector<uint32_t> trackRowWords(const LogicProjectData& data);
std::shared_ptr<LXRecord> arrangeContainer(const Records& records);
// The arrange event sequence: the first after the arrange container, or none.
std::shared_ptr<LXRecord> arrangeEvents(const Records& records);
int64_t arrangeTrackCount(const LogicProjectData& data);
void arrangeHeight(const Records& records, int64_t rows);
// The arrange's sequence takes the project's name, as Logic names it.
void nameArrange(const Records& records, std::string_view name);
// Ranks the track-list rows 0 ... N-1 in file order, as real projects rank them.
void rankTrackList(LogicProjectData& data);
std::string uuidStr(ByteView bytes);

}  // namespace trell::Logic::LogicSynth
