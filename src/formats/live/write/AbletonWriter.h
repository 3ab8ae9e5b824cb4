// Writing a song as a Live 12 set, filled into a copy of Live's own default set.
#pragma once

#include "model/Project.h"

namespace trell::AbletonWriter {

// `templateFile` none takes the installed Live 12's default set, else the kit's stand-in for it.
// With `drumTracks` a drum machine becomes a group of one track per pad, never a Drum Rack.
Counts write(Project& song, const Path& output, const std::optional<Path>& templateFile = std::nullopt,
             bool drumTracks = false);

// The same, outside the song's colour scope.
Counts writeScoped(Project& song, const Path& output, const std::optional<Path>& templateFile, bool drumTracks);

}  // namespace trell::AbletonWriter
