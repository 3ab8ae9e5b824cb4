// The AUSampler Audio Unit that stands for a built-in sampler in a DAWproject, its samples packaged into the archive.
#pragma once

#include "formats/dawproject/write/MediaFiles.h"
#include "model/Project.h"

namespace trell::DAWprojectWriter {

// Null when the sampler's own sample cannot be packaged; a zone whose file cannot is left out. Each is told in the
// song's warnings and to-do list, under the track's name.
PluginPtr samplerDevice(const Plugin& plugin, const std::string& track, MediaFiles& media, Project& song);

}  // namespace trell::DAWprojectWriter
