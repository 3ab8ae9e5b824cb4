// What the steps of one engine run tell each other, and what they approximated. Only the report turns it into text.
#pragma once

#include <array>
#include <compare>
#include <map>
#include <set>

#include "base/Limits.h"
#include "tracker/model/Curve.h"

namespace trell::Tracker {

// The first text of a record key. The comments give the texts that follow it.
namespace Case {
// A tracker track, by its index.
inline constexpr const char* autopan = "autopan";
inline constexpr const char* bendLost = "bend_lost";
inline constexpr const char* columnRetrigger = "colretrig";
inline constexpr const char* deviceCommand = "dev";
inline constexpr const char* groupArpeggio = "group_arp";
inline constexpr const char* noInstrument = "noinst";
inline constexpr const char* pan = "pan";
inline constexpr const char* panDone = "pan_done";
inline constexpr const char* panOne = "pan_one";
inline constexpr const char* panSplit = "pan_split";
inline constexpr const char* panVoices = "pan_voices";
inline constexpr const char* phraseEffects = "phrase_fx";
inline constexpr const char* phraseInstrument = "phrase_inst";
inline constexpr const char* phraseMaybe = "phrase_maybe";
inline constexpr const char* phraseRange = "phrase_range";
inline constexpr const char* retrigger = "retrig";
inline constexpr const char* silent = "silent";
inline constexpr const char* tremolo = "trem";
// A tracker track and a command.
inline constexpr const char* command = "cmd";
inline constexpr const char* columnCommand = "col";
inline constexpr const char* phraseCommand = "phrase_cmd";
// A tracker track and an instrument.
inline constexpr const char* phraseNotes = "phrase_notes";
// An instrument.
inline constexpr const char* midiInstrument = "midi_inst";
inline constexpr const char* pluginInstrument = "plugin_inst";
inline constexpr const char* undecodable = "undecodable";
// A track of the project, by its name.
inline constexpr const char* arpInfo = "arp_info";
inline constexpr const char* arpSplit = "arp_split";
inline constexpr const char* bendInfo = "bend_info";
inline constexpr const char* chop = "chop";
inline constexpr const char* gate = "gate";
inline constexpr const char* inaudible = "inaudible";
inline constexpr const char* levelsLost = "levels_lost";
inline constexpr const char* midRoute = "mid_route";
inline constexpr const char* midSend = "mid_send";
inline constexpr const char* mixedLoops = "mixed_loops";
inline constexpr const char* noAudio = "no_audio";
inline constexpr const char* pingPong = "pingpong";
inline constexpr const char* routeGain = "route_gain";
inline constexpr const char* sendRing = "send_ring";
}  // namespace Case

// Keys compare text by text, which is the order in which the user is told.
using RecordKey = std::vector<std::string>;

// keyOf(Case::command, 3, "0S") is {"cmd", "3", "0S"}.
template <class... Places>
RecordKey keyOf(const char* kind, const Places&... places) {
    const auto text = []<class Place>(const Place& place) {
        if constexpr (std::is_integral_v<Place>) {
            return std::to_string(place);
        } else {
            return std::string(place);
        }
    };
    return {kind, text(places)...};
}

// What is taken from the work budget for each thing made, roughly its bytes. Merely looking at one costs 1.
namespace Cost {
inline constexpr double point = 24;
inline constexpr double line = 64;
inline constexpr double note = 300;
}  // namespace Cost

// The notes that share a track of the project.
struct Voice {
    int track;
    int inst;
    int voice;  // the pan voice

    auto operator<=>(const Voice&) const = default;
};

using NoteTracks = std::map<Voice, TrackPtr>;

// A regular on and off of a note's volume.
struct Gate {
    double period;  // beats
    double on;
    double depth;  // the share of the level that goes while it is off
    double start;
};

struct GatedNote {
    double start;
    double end;
    Gate gate;
};

struct ArpeggioInfo {
    int intervals;  // this and `tick` are those of the longest span
    double tick;
    int64_t spans;
    std::set<int> values;
    bool hasZeroInterval;
};

struct ArpeggioSplit {
    std::string track;  // the new one
    int cutNotes;
};

struct BendInfo {
    int64_t notes;
    int64_t glides;
    int range;
    bool isHeld;  // some offset is beyond the widest range
};

struct Record {
    using DeviceKey = std::array<int, 2>;     // track, device
    using ParameterKey = std::array<int, 3>;  // track, device, parameter

    // All steps of one read draw on it, so that no small file can keep us busy for long.
    Budget work{Limits::trackerSteps, "lines, ticks and notes to play"};

    std::map<RecordKey, int64_t> counts;
    std::map<RecordKey, double> dbl;
    std::map<RecordKey, std::string> str;
    std::map<RecordKey, std::vector<GatedNote>> gates;
    std::map<RecordKey, ArpeggioInfo> arpInfo;
    std::map<RecordKey, ArpeggioSplit> arpSplit;
    std::map<RecordKey, BendInfo> bendInfo;
    int64_t clamped = 0;  // notes above the top key

    std::map<DeviceKey, std::vector<std::string>> fxDone;  // converted, with what did not carry over
    std::map<DeviceKey, std::string> fxWhy;                // refused, with the reason
    std::set<ParameterKey> parDone;                        // automation that was written

    // By tracker track.
    std::map<int, Curve> prePan;  // the values of its pan commands, 0 to 255
    std::map<int, int> mixerEnvLost;
    std::map<int, TrackPtr> modelOf;  // the track that has its mixer and effects; the master has none

    std::set<int> sampled;  // instruments whose samples a sampler plays

    // By track of the project.
    std::map<Serial, TrackPtr> arpTracks;  // split off from it
    std::map<Serial, int> bendRange;

    NoteTracks byKey;  // filled by `finish`

    void inc(RecordKey key, int64_t amount = 1) { counts[std::move(key)] += amount; }
    int64_t count(const RecordKey& key) const {
        const auto found = counts.find(key);
        return found == counts.end() ? 0 : found->second;
    }
};

}  // namespace trell::Tracker
