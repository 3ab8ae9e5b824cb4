// What the write settles before it touches anything: whether the song fits Logic's range.
#pragma once

#include <string>
#include <vector>

#include "model/Project.h"

namespace trell::LogicWriter {

// Whether any position of the song lies past what Logic can hold.
bool beyondLogic(const Project& song);
inline constexpr double mostBeats = 1000000;

}  // namespace trell::LogicWriter
