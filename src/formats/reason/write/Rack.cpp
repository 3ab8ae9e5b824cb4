/*
 * Loads the seed devices that a write copies, and throws when the MIDI Out or a VST3 host is
 * absent.
 */
#include "formats/reason/write/Rack.h"

namespace trell::ReasonWriter {

Library Library::load(const SeedFolder& seeds) {
    Library library{seeds.deviceLibrary(), seeds.arpSeed()};
    for (const int64_t key : {midiOutSeed, vst3InstrumentSeed, vst3EffectSeed}) {
        if (!library.devices.contains(key)) throw libraryDamaged();
    }
    return library;
}

}  // namespace trell::ReasonWriter
