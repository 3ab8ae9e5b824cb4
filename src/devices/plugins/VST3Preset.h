// The .vstpreset file, in which a VST3 plug-in's settings travel.
#pragma once

#include "base/Bytes.h"

namespace trell::VST3Twins {

// The states of a plug-in's two halves.
struct PresetChunks {
    Bytes comp;  // the component, which processes
    Bytes cont;  // the edit controller

    bool operator==(const PresetChunks&) const = default;
};

Bytes vstPreset(std::string_view cid, ByteView comp, ByteView cont);

// None for what is not a preset. A chunk that is missing, or does not fit in the file, is empty.
std::optional<PresetChunks> presetChunks(ByteView preset);

// A preset whose list names one component state, of no bytes: a plug-in loaded from it starts as it is set up.
Bytes emptyVSTPreset(std::string_view cid);

// Whether one of the first chunks that the list names holds any bytes.
bool vstpresetHasState(ByteView preset);

// The component state of a VST3 plug-in that loads its VST2 predecessor's chunk.
Bytes vst2Bank(std::string_view cid, ByteView chunk, int64_t version, int programs);

}  // namespace trell::VST3Twins
