// Beats as the writer's ticks, 960 to the beat.
#pragma once

#include <cstdint>

namespace trell::LogicWriter {

// A beat as a tick: halves to even; what is not finite is 0, and what is out of range the nearest extreme.
int64_t tickOf(double beat);
// A position as Logic's events keep it: the whole tick at or before it, and the fraction of a tick past that, in
// 1/65536.
struct FineTick {
    int64_t tick = 0;
    uint16_t fraction = 0;
};
// A beat as such a position, to the nearest 1/65536 of a tick, halves to even; what is not finite is tick 0, and what
// lies beyond the fraction's reach is the whole tick of `tickOf`.
FineTick fineTickOf(double beat);
// A length in beats as ticks, at least 1: what is not finite or below the range is 1 too.
int64_t lengthOf(double beats);
// What lies from `start` to `end` (beats) as ticks, at least 1: from the tick of the start to the tick of the end, so
// that spans meeting between two ticks meet on one.
int64_t lengthBetween(double start, double end);

}  // namespace trell::LogicWriter
