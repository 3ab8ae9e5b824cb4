// Logic's Sampler and Quick Sampler keep their sound outside the plug-in state.
#pragma once

#include "model/Project.h"

namespace trell::LogicRead {

void readSamplers(Project& song);

// Said on every Logic read.
inline constexpr std::string_view builtInSettingsNotCarried =
    "Logic built-in plug-in settings (except Channel EQ, Linear Phase EQ, Compressor, Stereo Delay, Gain, Bitcrusher, "
    "Noise Gate, Limiter, Adaptive Limiter, ChromaVerb, SilverVerb, Overdrive, Distortion, Chorus, Ensemble, Tape "
    "Delay, Echo, AutoFilter, Phaser, Microphaser, Flanger, Tremolo, Clip Distortion, ChromaGlow, External Instrument, "
    "Retro Synth, Arpeggiator)";

}  // namespace trell::LogicRead
