// The record templates of a seed folder's infra.json: whole records, base64-encoded, that the writer clones into
// new channels, tracks and regions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/Bytes.h"

namespace trell::Logic {

// The tag is the type the writer looks the clone up by; the bytes are what is written.
using TaggedBlob = std::pair<std::string, Bytes>;

struct LogicInfra {
    struct Inst {
        Bytes newIvne;
        std::vector<Bytes> ucuaV1, ucuaV2;
        std::vector<TaggedBlob> trio;
        Bytes strip241;
    };
    struct Audio {
        Bytes newIvne;
        std::vector<Bytes> ucua;
        std::vector<TaggedBlob> trio;
        Bytes strip241;
    };

    Inst inst;
    Audio audio;
    std::vector<TaggedBlob> midiGroup;
    Bytes midiEvent;
    uint32_t midiProtoChan = 0;
    std::vector<TaggedBlob> audioGroup;
    Bytes audioEvent;

    static LogicInfra parse(std::string_view json);
};

// The file's sections and keys, for the reader of the file and for the program that makes it.
namespace InfraKeys {
inline constexpr std::string_view instrument = "instrument_infra", audio = "audio_infra",
                                  midiRegion = "midi_region_proto", audioRegion = "audio_region_proto";
}  // namespace InfraKeys

}  // namespace trell::Logic
