// Reads a Logic Pro project package (.logicx) into a song.
#pragma once

#include "model/Project.h"

namespace trell::LogicReader {

inline constexpr std::string_view firstAlternative = "000";

Project read(const Path& package, std::string_view alternative = firstAlternative);

}  // namespace trell::LogicReader
