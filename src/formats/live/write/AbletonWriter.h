// Writing a song as a Live 12 set, filled into a copy of Live's own default set.
#pragma once

#include <memory>

#include "formats/live/write/LivePresets.h"
#include "model/Project.h"

namespace trell::AbletonWriter {

// `templateFile` none takes the installed Live 12's default set, else the kit's stand-in for it.
// With `drumTracks` a drum machine becomes a group of one track per pad, never a Drum Rack.
Counts write(Project& song, const Path& output, const std::optional<Path>& templateFile = std::nullopt,
             bool drumTracks = false);

// The same, outside the song's colour scope.
Counts writeScoped(Project& song, const Path& output, const std::optional<Path>& templateFile, bool drumTracks);

// The settings of Live's own devices, read from a set, that a device written from their neutral description alone
// would not hold as the set did: those away from Live's preset that the description does not give.
class UndescribedSettings {
public:
    UndescribedSettings();
    ~UndescribedSettings();

    struct Settings {
        std::string names;  // each once, in the order the device's element holds them, one after another with ", "
        int64_t count = 0;  // of `names`
        bool editorView = false;  // how Live's editor last showed the device, which plays no part in its sound
    };
    // None for a plug-in of another kind.
    Settings of(const Plugin& plugin);

private:
    struct Walked;

    // Those of the installed Live 12, else the stand-in's.
    LivePresets presets_{std::nullopt};
    std::unique_ptr<Walked> walked_;  // the presets as the walks over devices have met them, and their room
};

}  // namespace trell::AbletonWriter
