// Clips and their notes. Positions and lengths are in beats unless they say otherwise.
#pragma once

#include <variant>

#include "base/Path.h"
#include "model/Automation.h"

namespace trell {

// "#" and six hexadecimal digits.
using Color = std::optional<std::string>;

struct Note {
    double time;  // from the start of the clip
    double duration;
    int key;
    int velocity = 100;
    int channel = 0;   // from 0
    int release = 64;  // the release velocity

    int velocityRange = 0;  // each play draws its velocity from `velocity` to `velocity` + this, which may be below 0
    double chance = 1;      // of the note playing each time, 0 to 1
    bool muted = false;     // kept in the clip, but not played

    bool operator==(const Note&) const = default;
};

// When a launcher clip starts after it is launched: as the song's setting says, at once, or at the next multiple of
// a length. In this order, from the song's setting to a thirty-second note.
enum class LaunchQuantisation {
    song,
    none,
    bars8,
    bars4,
    bars2,
    bar,
    half,
    halfTriplet,
    quarter,
    quarterTriplet,
    eighth,
    eighthTriplet,
    sixteenth,
    sixteenthTriplet,
    thirtySecond
};

// A clip's groove moves its notes in time and accents them after a pattern, the groove's own clip.
struct Groove : Entity {
    explicit Groove(std::string name) : name(std::move(name)) {}

    std::string name;
    MidiClipPtr pattern;  // looped; its notes give the timing and the accents
    int base = 3;         // the grid of notes that the groove moves, as Live counts it: 3 is sixteenths
    double quantise = 0;  // how far, in percent, notes go to that grid first
    double timing = 100;  // percent of the pattern's timing, accents and randomness that the clip plays
    double random = 0;
    double velocity = 0;  // -100 to 100
};

struct MidiClip : Entity {
    MidiClip(double start, double length, std::string name = "")
        : start(start), length(length), name(std::move(name)) {}

    double start;
    double length;
    std::string name;
    bool loop = false;
    std::vector<Note> notes;
    Color color;
    std::string comment;
    std::vector<AutomationPtr> automation;
    bool muted = false;
    GroovePtr groove;
    LaunchQuantisation launchQuantisation = LaunchQuantisation::song;  // of a launcher clip
    // Where a looped launcher clip starts when launched, in beats from its start: it plays on to its end and then
    // loops from `loopStart`.
    double launchStart = 0;
    // Where the loop of a looped launcher clip begins, in beats from its start: what lies before plays once, when the
    // clip is launched, and then the clip loops from here to its end.
    double loopStart = 0;

    // The copy shares the lanes and the groove.
    MidiClipPtr copy() const { return MidiClipPtr(new MidiClip(*this)); }

private:
    MidiClip(const MidiClip&) = default;
};

// How a warped clip is stretched to the tempo: for rhythm, for one voice, as a texture, by playing faster or slower,
// for whole mixes, or for whole mixes with their formants.
enum class WarpMode { beats, tones, texture, repitch, complex, complexPro };
constexpr auto rawValues(WarpMode) {
    return std::array{"Beats", "Tones", "Texture", "Re-Pitch", "Complex", "Complex Pro"};
}

// Ties a beat of the clip to a time in its file.
struct WarpMarker {
    double beat;
    double sec;

    bool operator==(const WarpMarker&) const = default;
};

// Beat to second through warp markers, extrapolated beyond the outer ones. At least two markers, ascending in beat.
double warpedSeconds(const std::vector<WarpMarker>& markers, double beat);
// Second to beat, the other way along the same markers.
double warpedBeat(const std::vector<WarpMarker>& markers, double second);

struct AudioClip : Entity {
    AudioClip(double start, double length, Path file) : start(start), length(length), file(std::move(file)) {}

    double start;
    double length;
    Path file;
    double srcStart = 0;           // seconds in the file
    std::optional<double> srcEnd;  // none plays on for the clip's length
    std::optional<std::vector<WarpMarker>> warps;
    bool followsTempo = false;
    std::string name;
    double gain = 1;
    bool loop = false;
    double fadeIn = 0;  // seconds
    double fadeOut = 0;
    Color color;
    std::vector<AutomationPtr> automation;
    bool muted = false;
    // Where the loop of a looped clip begins, in seconds in the file; none is `srcStart`. What lies before plays
    // once, as a MIDI clip's.
    std::optional<double> loopStart;
    double transpose = 0;  // semitones; a fraction is cents
    WarpMode warpMode = WarpMode::beats;
    bool edgeFades = false;  // a few milliseconds of fade at each end, against clicks, which a launcher clip switches
    GroovePtr groove;
    LaunchQuantisation launchQuantisation = LaunchQuantisation::song;  // of a launcher clip
    double launchStart = 0;                                            // beats, as a MIDI clip's

    // The copy shares the lanes and the groove.
    AudioClipPtr copy() const { return AudioClipPtr(new AudioClip(*this)); }

private:
    AudioClip(const AudioClip&) = default;
};

// Where the loop of a looped audio clip begins, in beats from its start: 0 where its loop is the whole clip, and
// where the clip says nowhere in its file which beat a second plays at.
double loopStartBeat(const AudioClip& clip);

// What a launcher slot holds.
class Clip {
public:
    Clip(MidiClipPtr clip) : clip_(std::move(clip)) {}
    Clip(AudioClipPtr clip) : clip_(std::move(clip)) {}

    // Exactly one of the two is not null.
    MidiClipPtr midi() const { return clip_.index() == 0 ? std::get<0>(clip_) : nullptr; }
    AudioClipPtr audio() const { return clip_.index() == 1 ? std::get<1>(clip_) : nullptr; }

    // Read through the held pointer, which is not copied: sorting a track's clips asks for them often.
    double start() const { return midiHeld() ? std::get<0>(clip_)->start : std::get<1>(clip_)->start; }
    double length() const { return midiHeld() ? std::get<0>(clip_)->length : std::get<1>(clip_)->length; }
    bool loop() const { return midiHeld() ? std::get<0>(clip_)->loop : std::get<1>(clip_)->loop; }
    std::vector<AutomationPtr>& automation() const {
        return midiHeld() ? std::get<0>(clip_)->automation : std::get<1>(clip_)->automation;
    }

private:
    bool midiHeld() const { return clip_.index() == 0; }

    std::variant<MidiClipPtr, AudioClipPtr> clip_;
};

}  // namespace trell
