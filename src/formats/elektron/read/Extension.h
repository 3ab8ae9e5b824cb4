// The raw extension record: everything of the project that the song model has no place for, as read.
#pragma once

#include "formats/elektron/read/Timing.h"

namespace trell::ElektronReader {

ExtValue buildExt(const Decoded& project, const std::vector<Section>& sections, const Song* song);
ExtValue soundExt(const std::optional<Sound>& sound, bool dt2);

}  // namespace trell::ElektronReader
