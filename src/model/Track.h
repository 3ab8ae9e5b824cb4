// Tracks and their channel strips.
#pragma once

#include <map>
#include <optional>
#include <set>

#include "model/Clip.h"
#include "model/Plugin.h"
#include "model/Sources.h"

namespace trell {

// Where a send taps the signal: before the fader, after it, or after fader and pan.
enum class SendMode { pre, post, postPan };
constexpr auto rawValues(SendMode) { return std::array{"pre", "post", "post_pan"}; }

struct Send {
    std::weak_ptr<Track> target;  // the return track
    double gain;                  // linear
    SendMode mode;

    bool preFader() const { return mode == SendMode::pre; }
};

struct Channel : Entity {
    Channel() = default;
    Channel(const Channel&) = delete;

    double volume = 1;  // linear
    double pan = 0;     // -1 is left, 1 is right
    bool mute = false;
    bool solo = false;
    int audioChannels = 2;
    std::vector<PluginPtr> plugins;  // in signal order
    std::vector<Send> sends;
    std::weak_ptr<Track> output;  // none is the master
    std::vector<AutomationPtr> automation;
    bool sendsOnly = false;  // no output of its own: heard through its sends alone, and `output` is none
};

// Makes `to` play as `from` does: the same level, pan, mute and solo, the same width, sends and output, and heard
// through its sends alone where `from` is. Devices and lanes are not taken: what a copy keeps of those, and any
// field it then sets otherwise, its maker states beside the call.
void mixLike(Channel& to, const Channel& from);

enum class TrackKind { audio, instrument, group, returnTrack, midi };
constexpr auto rawValues(TrackKind) { return std::array{"audio", "instrument", "group", "return", "midi"}; }

enum class StackKind { none, summing, folder };
constexpr auto rawValues(StackKind) { return std::array{"", "summing", "folder"}; }

// What a track plays of its input: always, while it is armed and plays no clip (Live's Auto), or never.
enum class Monitoring { in, automatic, off };

// Marks a track that plays one pad of a drum machine.
struct DrumPad {
    int note;       // triggers the pad in the drum machine
    int play = 60;  // the note that the pad's instrument is played at
    int choke = 0;  // the choke group; 0 is none
    int logicIndex = 0;

    bool operator==(const DrumPad&) const = default;
};

// A pitch-bend range that MIDI sets on one channel, in force from its beat on. Before the first, a channel bends over
// the default range.
struct BendRangeSetting {
    static constexpr int defaultSemitones = 2;

    double beat;  // in the song
    int channel;  // counted from 0
    int semitones;
    int cents = 0;

    bool operator==(const BendRangeSetting&) const = default;
};

struct Track : Entity {
    Track(std::string name, TrackKind kind) : name(std::move(name)), kind(kind) {}
    Track(const Track&) = delete;

    std::string name;
    TrackKind kind;
    ChannelPtr channel = std::make_shared<Channel>();
    std::vector<TrackPtr> children;
    std::vector<MidiClipPtr> midiClips;  // this and `audioClips` are the arrangement
    std::vector<AudioClipPtr> audioClips;
    Color color;
    std::string comment;
    std::map<int, Clip> slots;  // the clip launcher, by scene index
    StackKind stack = StackKind::none;
    std::optional<DrumPad> drumPad;
    double delay = 0;  // milliseconds by which the track plays late; early below 0. A group's delays what it holds
    // Where the MIDI that the track plays sets the ranges of its channels: by beat, and by channel at one beat.
    std::vector<BendRangeSetting> bendRanges;
    std::optional<double>
        delaySamples;               // a delay that a Live set held in samples: that many, `delay` at the song's rate
    std::weak_ptr<Track> midiFrom;  // the track whose MIDI it plays, as well as its own clips
    bool midiFromBeforeEffects = false;  // taken before that track's MIDI effects
    Monitoring monitoring = Monitoring::automatic;
    bool armed = false;  // for recording, which also lets Auto monitoring play the input
    // What it takes in from outside the song, or from another track's audio; none where the song does not say.
    std::optional<AudioSource> audioIn;
    std::optional<MidiSource> midiIn;
    // The launcher's scenes whose slot on the track has no stop button: launching one leaves the track playing.
    std::set<int> slotsWithoutStop;
};

// What a track is written as where instrument and audio tracks are apart, as in Logic Pro: one with MIDI clips is an
// instrument track, one with audio clips an audio track, one with both a track of each, and one without clips goes
// by its kind. A group or a return without clips is neither.
struct WrittenAs {
    bool instrument = false;
    bool audio = false;
};
WrittenAs instrumentOrAudio(const Track& track);

// The track and all below it, each before its own children.
std::vector<TrackPtr> walk(const TrackPtr& track);

}  // namespace trell
