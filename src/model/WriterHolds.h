// What a format's writer holds of a song. The passes fit a song to it before it is written, and the reports say from
// it what is left out; each writable format states its own in the table of formats, beside its writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/DAWFormat.h"
#include "model/Entity.h"

namespace trell {

// Which tracks keep a delay of their own (instrument tracks: those that `instrumentOrAudio` makes instrument tracks
// alone); the others play theirs by moving what they hold.
enum class TrackDelayHeld { none, instrumentTracks, everyTrack };
// Which parameters of the effects it writes have their automation written.
enum class EffectLanesHeld { none, mainParameters, all };

// Whether a level needs more than a fader whose top is `top`. One at the top, or a hair above it where a taper read
// it back, does not.
inline bool aboveFader(double level, double top) { return level > top * 1.000000001; }

struct WriterHolds {
    DAWFormat format;

    // The notes alone: no audio, no mixer, no effects.
    bool notesOnly = false;
    // The top of its faders, as a linear gain; none for a format without faders. See `aboveFader`.
    std::optional<double> faderMax;
    // The most that a gain device after a channel's inserts can add, in dB; 0 for none.
    double gainDeviceDb = 0;
    // Controllers, pitch bend and channel pressure of MIDI clips.
    bool controllerLanes = false;
    // A track's own pitch-bend ranges, which its MIDI set.
    bool trackBendRange = false;
    // The song's key.
    bool songKey = false;
    // The volume lanes of a track's mixer channel.
    bool volumeLanes = false;
    EffectLanesHeld effectLanes = EffectLanesHeld::none;
    // Whether a built-in effect on a track is written; none writes no effects.
    bool (*writesEffect)(const Plugin& effect, const Track& track) = nullptr;
    // The writer names each effect that it leaves out in an entry of its own.
    bool reportsLeftOutEffects = false;
    // Note effects in front of an instrument.
    bool noteEffects = false;
    // They go in front of an instrument device, which neither a hardware instrument nor a sampler has (a sampler's
    // track is written as its rendered audio).
    bool noteEffectsNeedInstrumentDevice = false;

    bool launcherClips = false;
    bool sceneTempo = false;
    // An audio clip's transposition.
    bool clipTransposition = false;
    // A note's velocity range and chance.
    bool noteChance = false;
    // Notes switched off, which do not play.
    bool deactivatedNotes = false;
    // A clip played to a groove.
    bool grooves = false;
    // The ways of stretching audio that a clip chooses from.
    bool warpModes = false;
    // A launcher clip's own launch quantisation and fades.
    bool launchSettings = false;
    // A track that plays the MIDI of another.
    bool midiFromTracks = false;
    // A track that takes its audio from another track or from the main output.
    bool audioFromTracks = false;
    // Every setting of a device read from a Live set, as the set held it.
    bool liveDeviceSettings = false;
    // A track heard through its sends alone.
    bool sendsOnly = false;
    // A device keyed through its side-chain by other audio than its own.
    bool sideChains = false;
    TrackDelayHeld trackDelay = TrackDelayHeld::none;
    // The extension records of the song, which the converter reads back.
    bool extensionRecords = false;
    // The plug-ins of a written song are loaded from those installed here, so they are checked against them.
    bool installedPlugins = false;
    // A MIDI effect plug-in plays through its VST3 twin.
    bool vst3MidiEffects = false;

    // Its delay's mix m leaves the dry signal at m² + (1 - m)² of its power.
    bool delayMixLowersDry = false;
    // The instrument that it gives a track without one, if any.
    std::string_view bareTrackInstrument;

    // Why something is not held, where the reports say more than that the application has no such thing.
    std::string_view noLauncherClips;
    std::string_view noSendsOnly;
    std::string_view noTrackDelay;

    // The writer's own reason (one of the above), or that the application has no such thing.
    std::string whyNot(std::string_view why, std::string_view thing) const {
        return why.empty() ? displayName(format) + " has no " + std::string(thing) : std::string(why);
    }
};

}  // namespace trell
