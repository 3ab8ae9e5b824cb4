// Beats as the writer's ticks, 960 to the beat.
#pragma once

#include <cstdint>

namespace trell::LogicWriter {

// A beat as a tick: halves to even; what is not finite is 0, and what is out of range the nearest extreme.
int64_t tickOf(double beat);
// A length in beats as ticks, at least 1: what is not finite or below the range is 1 too.
int64_t lengthOf(double beats);

}  // namespace trell::LogicWriter
