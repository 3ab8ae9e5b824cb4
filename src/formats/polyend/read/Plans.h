// Before the engine song is built: the synth engines, the instruments whose notes carry their pan, and how each
// sample instrument becomes engine samples, whole or in slices laid on keys.
#pragma once

#include <variant>

#include "formats/polyend/read/Walk.h"
#include "tracker/model/Record.h"

namespace trell::PolyendReader {

namespace Plan {
struct None {};
struct Plain {};
struct OneSlice {
    int k;
};
struct SliceKey {
    int key;
    int k;
    int pitch;  // the note that the slice sounds at
};
struct SliceKeys {
    std::vector<SliceKey> entries;
};
}  // namespace Plan

using SamplePlan = std::variant<Plan::None, Plan::Plain, Plan::OneSlice, Plan::SliceKeys>;
using SamplePlans = std::map<int, SamplePlan>;

// The engine of synth part n, from its patch file; empty when none is found.
std::string synthEngine(const Path& folder, int n);
std::set<int> planPans(const Slots& slots, Tracker::PlayedNotes& notes, Tracker::Record& rec);
SamplePlans planSamples(const Slots& slots, Tracker::PlayedNotes& notes, std::vector<Meta>& meta, Facts& facts);

struct FrameRange {
    int64_t start;
    int64_t end;
};
FrameRange sliceBounds(const Inst& inst, int k, int64_t frames);

}  // namespace trell::PolyendReader
