/*
 * Leaves a built-in sampler out of the document: samplerDevice returns null and puts one warning
 * and one to-do entry, which carries the same text as its note, into the song.
 */
#include <fmt/core.h>

#include <algorithm>

#include "formats/dawproject/write/Writer.h"

namespace trell::DAWprojectWriter {

// Precondition: plugin.sampler is set, as its file names the device in both messages.
PluginPtr Writer::samplerDevice(const Plugin& plugin, const Channel& channel) {
    const std::string track = trackNameOf(channel);
    const std::string warning =
        fmt::format("built-in sampler on '{}' ({}) not written: DAWproject output of samplers is not available yet",
                    track, fileName(plugin.sampler->file));
    song_.warnings.push_back(warning);
    Todo::add(song_, Todo{.track = track,
                          .kind = "instrument",
                          .what = fileName(plugin.sampler->file),
                          .problem = "a built-in sampler that was not written",
                          .action = Todo::actions("instrument"),
                          .note = warning});
    return nullptr;
}

}  // namespace trell::DAWprojectWriter
