// Playing the notes of a sampler into samples, offline and the same on every machine. Times inside a rendering are
// seconds, song positions beats, and sample positions frames at the rendering's rate.
#pragma once

#include <compare>
#include <map>
#include <memory>
#include <set>
#include <span>

#include "audio/PcmFile.h"
#include "devices/sampler/SampleFrames.h"
#include "model/Project.h"

namespace trell::SamplerAudio {

// A note as it starts to sound: the song's beat, the key, the length in beats and the velocity as stored.
struct Trigger {
    double beat;
    int key;
    double dur;
    int vel;

    bool operator==(const Trigger&) const = default;
};

// What a rendered voice is: notes with equal voices share one rendering.
struct VoiceSound {
    int key;
    int vel;
    int64_t off;  // the frame from the voice's start at which the envelope stops at note-off; -1 for never

    auto operator<=>(const VoiceSound&) const = default;
};

struct PlanEntry {
    double beat;
    double s0;    // the seconds of `beat`
    double want;  // how long it should sound
    VoiceSound v;
    std::optional<double> held;  // seconds from note-on to note-off, for a gated sampler
    bool cut;                    // `want` is shorter than the sound would be
};

// One source of sound of an instrument: a single-sample sampler and the frames of its file.
struct Zone {
    SamplerPtr sampler;
    std::shared_ptr<const SampleFrames> sample;
};
// Never empty. The first zone's rate is the rendering's.
using Zones = std::vector<Zone>;

// What was simplified, for the user; each line once.
using Notes = std::set<std::string>;

// The notes of clips that are not muted, within their clips, in order of clip and note. Loops are not repeated.
std::vector<Trigger> sounding(const std::vector<MidiClipPtr>& clips);
void sortTrigs(std::vector<Trigger>& triggers);

struct PlanInput {
    const Sampler& sampler;
    const TempoMap& tempo;
    int rate;
    bool arp = false;  // the track plays through an arpeggiator
    // Of a looping launcher clip: the seconds of one pass of its loop, and the beat at which the loop begins, from
    // where the next pass plays its notes.
    std::optional<double> wrap;
    double wrapFrom = 0;
};
// `triggers` in `sortTrigs` order; `cuts` the ascending beats at which a choke group cuts the sound.
std::vector<PlanEntry> notePlan(const PlanInput& input, const std::vector<Trigger>& triggers,
                                const std::vector<double>& cuts, Notes& notes);

// The frames that `renderSound` will make, without making them.
int64_t renderFrames(const Zones& zones, const VoiceSound& voice, int64_t budget);
int64_t outputChannels(const Zones& zones);
Channels renderSound(const Zones& zones, const VoiceSound& voice, int64_t budget);
// The end of the frames of the zone's sample that `renderSound` reads, which are all before it.
int64_t framesRead(const Zones& zones, const Zone& zone, const VoiceSound& voice, int64_t budget);

struct ZoneVoice {
    double semis = 0;
    double gain = 1;   // linear
    int64_t need = 0;  // frames
    std::optional<int64_t> off;
    std::optional<int> rate;  // of the output, when it differs from the sample's
};
Channels render(const SampleFrames& sample, const Sampler& zone, const ZoneVoice& voice);

// The fade at the end of a clip that plays `secs` of a sound of which `avail` seconds were rendered.
double fadeOut(const Sampler& sampler, std::optional<double> held, bool cut, double secs, double avail, double want);

// An audio track's clips as one recording.
struct Mixdown {
    int rate;
    Channels data;
    double start;   // beats
    double length;  // beats
};
std::optional<Mixdown> mixdown(const Track& track, const TempoMap& tempo);

// The same recording, mixed a block at a time straight into interleaved little-endian 32-bit floats, so that no buffer
// of the whole length is held but the one it is written into. Its samples are those of `mixdown`.
class FloatMixdown {
public:
    static std::optional<FloatMixdown> of(const Track& track, const TempoMap& tempo);

    int rate() const { return rate_; }
    int64_t channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    double start() const { return start_; }    // beats
    double length() const { return length_; }  // beats

    // The runs of frames [first, end) that hold sound, in order, apart where more than `gap` frames of silence lie
    // between two. Outside them the mix is silent.
    std::vector<std::pair<int64_t, int64_t>> runs(int64_t gap) const;
    // Appends the frames [first, end) of the mix, × channels × 4 bytes, to `out`, a block at a time: no byte is
    // touched twice.
    void mix(Bytes& out, int64_t first, int64_t end) const;
    void mix(Bytes& out) const { mix(out, 0, frames_); }

    struct Placement {
        const SampleFrames* sample;
        int64_t offset, frames, fade;
    };

private:
    std::map<Path, std::shared_ptr<const SampleFrames>> files_;
    std::vector<Placement> placed_;
    int rate_ = 0;
    int64_t channels_ = 1;
    int64_t frames_ = 0;
    double start_ = 0;
    double length_ = 0;
};

}  // namespace trell::SamplerAudio
