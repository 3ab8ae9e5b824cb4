// Logic's Quick Sampler, whose plug-in state holds its whole instrument: a tagged part, then EXS chunks with a zone
// and a group for each playing mode, one sample and the parameters.
#pragma once

#include <array>

#include "devices/sampler/Exs.h"

namespace trell::QuickSampler {

inline constexpr std::string_view tag = "MELCPMASTRRP";
// By the mode's number, parameter 300.
inline constexpr std::array<std::string_view, 3> modes{"Classic", "OneShot", "Slicer"};

const Exs::ParamList& defaultParams();

struct Parts {
    Exs::Params pairs;
    std::optional<Bytes> chunks;
};
// None without the tag.
std::optional<Parts> stateParts(ByteView state);

// The folder under the package's "Media/Samples" that Logic keeps the samples of its Quick Samplers in.
inline constexpr std::string_view sampleFolder = "Quick Sampler";
// Where the sample may be, best first, for a project package and the folder and name that the state gives.
std::vector<Path> sampleCandidates(const Path& package, std::string_view folder, std::string_view file);

struct Read {
    SamplerPtr sampler;
    std::string note;  // why there is none; empty when there is one, and for a state without an instrument
};
Read samplerOf(const Path& package, ByteView state);

// Writing.
Bytes zone(const Sampler& sampler, int64_t frames, std::string_view mode, int64_t group, int64_t groupNumber);
Bytes group(bool active, int64_t number);
Exs::ParamList params(const Sampler& sampler);
Bytes stateBytes(const Sampler& sampler, std::string_view sampleName, const Exs::WavInfo& wav);

}  // namespace trell::QuickSampler
