/*
 * Turns MIDI notes into sampler sound, and mixes a track's audio clips down. Notes gathered from
 * clips are sorted and planned in seconds, which gives each a length and a voice: its key,
 * velocity and, where it matters, the frame of its note-off. A voice's length can be worked out
 * before any audio is made, and the rendering then sums the zones in range block by block, by the
 * same length rules. The mixdown half places clips by frame and adds them up, either whole in
 * memory or a range at a time. Planning relies on notes and cuts that are sorted by beat.
 */
#include "devices/sampler/SamplerVoice.h"

#include <cmath>

#include "base/Limits.h"
#include "base/Numbers.h"
#include "devices/sampler/SamplerPreset.h"
#include "platform/FileSystem.h"

namespace trell::SamplerAudio {
namespace {

// Beats closer than this count as the same moment, for chords, cuts and the start of a loop.
constexpr double sameBeat = 1e-9;
constexpr double longestSound = 3600;  // seconds
constexpr double longestStage = 60;
constexpr double shortestSound = 0.001;

const std::string arpeggioNote = "the arpeggio (a chord plays as one voice: its longest note, the arpeggio's base)";
const std::string longNote = "sounds longer than 60 minutes (cut there)";

int64_t frameCount(const Channels& data) { return data.empty() ? 0 : std::ssize(data.front()); }

// The frames of the sample that a zone plays.
struct Region {
    int64_t start;
    int64_t length;
    int64_t loop;  // the loop's start, from the region's start
};

// Halves go to the even frame, so 2.5 gives 2 and 3.5 gives 4. A position that is not finite gives
// 0.
int64_t nearestFrame(double position) {
    const double nearest = roundHalfEven(position);
    return std::isfinite(nearest) ? clampToInteger<int64_t>(nearest) : 0;
}

Region regionOf(const Sampler& zone, int64_t frames) {
    const auto n = static_cast<double>(frames);
    int64_t first = nearestFrame(zone.start * n);
    int64_t last = nearestFrame(zone.end * n);
    Region region{0, frames, 0};
    if (last >= 0) {
        first = std::clamp<int64_t>(first, 0, frames);
        last = std::min(last, frames);
        if (first < last) region = {first, last - first, 0};
    }
    if (zone.loop && !zone.reverse) {
        const int64_t loop = std::clamp<int64_t>(nearestFrame(zone.loopStart * n), 0, frames);
        if (loop >= region.start && loop < region.start + region.length) region.loop = loop - region.start;
    }
    return region;
}

double speedOf(double semitones) { return std::pow(2.0, semitones / 12); }

// What `render` makes for a zone, without making it.
int64_t zoneFrames(const Region& region, bool loop, double speed, int64_t need) {
    if (loop) return need;
    const double frames = std::ceil(static_cast<double>(region.length) / speed);
    return std::clamp<int64_t>(std::isfinite(frames) ? clampToInteger<int64_t>(frames) : need, 0, need);
}

constexpr int64_t blockFrames = 4096;

// How loud the envelope is at frames `first` to `first + levels.size()` of a voice.
void envelopeOf(const Sampler& zone, int64_t first, double rate, std::optional<int64_t> off,
                std::vector<double>& levels) {
    const double decay = std::min(zone.decay, longestStage);
    for (int64_t n = 0; n < std::ssize(levels); ++n) {
        const int64_t i = first + n;
        // From the note-off on, time stands still, so the level stays where it was: with a 2 s
        // attack and the note-off at 1 s, it stays at 0.5. The release is not applied here;
        // `fadeOut` works it out for the clip.
        const double t = static_cast<double>(off && i >= *off ? *off : i) / rate;
        // With an attack of 0 this branch is not taken, so nothing is divided by 0.
        if (t < zone.attack) {
            levels[n] = t / zone.attack;
            continue;
        }
        const double d = t - zone.attack;
        // A gated zone falls in a straight line to its sustain level and stays there: with sustain
        // 0.5 and a decay of 2 s, it is at 0.75 after 1 s. One that is not gated holds at full
        // level, then decays to silence whatever the note's length.
        if (zone.gated) {
            levels[n] = zone.sustain >= 1 ? 1
                        : d < zone.decay  ? 1 - (1 - zone.sustain) * d / zone.decay
                                          : std::max(zone.sustain, 0.0);
        } else {
            levels[n] = d < zone.hold ? 1 : d - zone.hold < decay ? 1 - (d - zone.hold) / decay : 0;
        }
    }
}

// What a zone will sound before it is made: its region, speed, envelope time base and length.
struct ZoneSound {
    Region region;
    double speed;
    double rate;  // of the envelope's time base
    int64_t frames;
};

ZoneSound zoneSound(const SampleFrames& sample, const Sampler& zone, const ZoneVoice& voice) {
    ZoneSound sound{regionOf(zone, sample.frames()), speedOf(voice.semis), static_cast<double>(sample.rate()), 0};
    // Where the rendering has another rate than the sample, the speed makes up for it: a 44100 Hz
    // sample in a 48000 Hz rendering steps 0.91875 frames at a time. The envelope must then count
    // in the rendering's rate, or its stages would last too long or too short.
    if (voice.rate && *voice.rate != sample.rate()) {
        sound.speed *= static_cast<double>(sample.rate()) / *voice.rate;
        sound.rate = *voice.rate;
    }
    sound.frames = zoneFrames(sound.region, zone.loop, sound.speed, voice.need);
    // The size is checked before a buffer of that length is made.
    checkLimit(static_cast<double>(sound.frames) * static_cast<double>(sample.channels()), Limits::renderedSamples,
               "samples in one rendered sound");
    return sound;
}

// Adds the zone's sound into `output`, whose channel k takes the zone's channel `from(k)`, block by block, so that
// nothing but the output is as long as the sound.
template <class From>
void addZone(const SampleFrames& sample, const Sampler& zone, const ZoneVoice& voice, const ZoneSound& sound,
             Channels& output, From from) {
    const Region& region = sound.region;
    const auto length = static_cast<double>(region.length);
    const auto loopLength = static_cast<double>(region.length - region.loop);
    std::vector<double> levels, block;
    for (int64_t first = 0; first < sound.frames; first += blockFrames) {
        const int64_t count = std::min(blockFrames, sound.frames - first);
        levels.resize(count);
        block.resize(count);
        envelopeOf(zone, first, sound.rate, voice.off, levels);
        for (int c = 0; c < sample.channels(); ++c) {
            sample.withChannel(c, [&](const auto& source) {
                // `k` counts in the order of playing, so a reversed zone reads from the region's
                // last frame down and the code below needs no other case for it.
                const auto at = [&](int64_t k) {
                    return source(zone.reverse ? region.start + region.length - 1 - k : region.start + k);
                };
                for (int64_t n = 0; n < count; ++n) {
                    // The position comes from the frame's number in the whole sound and not from a
                    // running sum, so rounding errors do not build up and block borders leave no
                    // trace.
                    double p = sound.speed * static_cast<double>(first + n);
                    if (p >= length) {
                        if (!zone.loop) {
                            block[n] = 0;
                            continue;
                        }
                        // Positions past the end wrap into the loop only, not the whole region.
                        // With length 1000 and loop 250, position 1100 becomes 250 + (850 mod 750)
                        // = 350.
                        p = static_cast<double>(region.loop) +
                            std::fmod(p - static_cast<double>(region.loop), loopLength);
                    }
                    const auto k = static_cast<int64_t>(p);
                    const double fraction = p - static_cast<double>(k);
                    // Past the last frame, a loop blends towards its own first frame, so that the
                    // seam does not jump; without a loop the blend is towards silence.
                    const double next = k + 1 < region.length ? at(k + 1) : zone.loop ? at(region.loop) : 0;
                    block[n] = voice.gain * (at(k) + (next - at(k)) * fraction) * levels[n];
                }
            });
            // One source channel can feed several output channels, as a mono sample does in a
            // stereo mix, so its block is computed once and added to each.
            for (size_t k = 0; k < output.size(); ++k) {
                if (from(k) != static_cast<size_t>(c)) continue;
                double* to = output[k].data() + first;
                for (int64_t n = 0; n < count; ++n) to[n] += block[n];
            }
        }
    }
}

// Of the notes that start together, only the longest sounds; of equals, the last.
void reduceChords(const std::vector<Trigger>& triggers, std::vector<bool>& sounds) {
    sounds.assign(triggers.size(), false);
    for (size_t first = 0; first < triggers.size();) {
        // The notes must be sorted by beat. Each is compared with the chord's first note and not
        // with the one before it, so a chain of tiny gaps cannot stretch a chord.
        size_t last = first + 1;
        while (last < triggers.size() && triggers[last].beat - triggers[first].beat < sameBeat) ++last;
        size_t longest = first;
        for (size_t i = first + 1; i < last; ++i) {
            if (triggers[i].dur >= triggers[longest].dur) longest = i;
        }
        sounds[longest] = true;
        first = last;
    }
}

bool playsAny(const Zones& zones, const VoiceSound& voice) {
    return std::ranges::any_of(
        zones, [&](const Zone& zone) { return SamplerPreset::inRange(*zone.sampler, voice.key, voice.vel); });
}

double zoneGain(const Sampler& zone, int velocity) {
    // A volume that is not finite counts as 0 dB, which leaves the level as it is.
    const double decibels = std::isfinite(zone.volume) ? std::clamp(zone.volume, -96.0, 12.0) : 0;
    return gainFromDB(decibels) * SamplerPreset::velGain(zone, velocity);
}

double zoneSpeed(const Zone& zone, const VoiceSound& voice, int referenceRate) {
    // This must give the same speed as `zoneSound` does with the voice from `partOf`, or the
    // length that `renderFrames` foretells would differ from the rendered one. With root key 60
    // and tune 0, key 72 gives 2; a 24000 Hz sample in a 48000 Hz rendering brings that back to 1.
    double speed = speedOf(zone.sampler->tune + voice.key - zone.sampler->rootKey);
    if (zone.sample->rate() != referenceRate) speed *= static_cast<double>(zone.sample->rate()) / referenceRate;
    return speed;
}

}  // namespace

// Notes that start outside their clip or have no positive length are dropped, and the others end
// with the clip: in a clip of 4 beats, a note at 3 that lasts 2 is cut to 1. The result follows
// the clips' order and is not sorted.
std::vector<Trigger> sounding(const std::vector<MidiClipPtr>& clips) {
    std::vector<Trigger> triggers;
    for (const MidiClipPtr& clip : clips) {
        if (clip->muted) continue;
        for (const Note& note : clip->notes) {
            if (note.time < 0 || note.time >= clip->length || !(note.duration > 0)) continue;
            triggers.push_back(
                {clip->start + note.time, note.key, std::min(clip->length - note.time, note.duration), note.velocity});
        }
    }
    return triggers;
}

void sortTrigs(std::vector<Trigger>& triggers) {
    // Key, length and velocity settle the order of notes on one beat, so the choice of a chord's
    // note does not depend on how the clips listed them.
    std::ranges::stable_sort(triggers, [](const Trigger& a, const Trigger& b) {
        return std::tie(a.beat, a.key, a.dur, a.vel) < std::tie(b.beat, b.key, b.dur, b.vel);
    });
}

// Both `triggers` and `cuts` must be sorted by beat: the next trigger is taken as the one that
// ends a mono note, and the cuts are searched by halving. Times are compared in seconds, converted
// at each end, so tempo changes within a note count. What is left out of the sound is reported
// through `notes`.
std::vector<PlanEntry> notePlan(const PlanInput& input, const std::vector<Trigger>& triggers,
                                const std::vector<double>& cuts, Notes& notes) {
    const Sampler& sampler = input.sampler;
    const TempoMap& tempo = input.tempo;
    std::vector<bool> sounds(triggers.size(), true);
    if (input.arp && !sampler.mono) reduceChords(triggers, sounds);
    // After this time a held note's level no longer changes.
    const double settle = sampler.attack + (sampler.sustain < 1 ? sampler.decay : 0);
    // What the next pass of a loop plays first: what is before the loop plays once.
    const double loopFrom = input.wrapFrom - sameBeat;
    const auto firstLooped =
        std::ranges::find_if(triggers, [&](const Trigger& trigger) { return trigger.beat >= loopFrom; });
    const auto firstLoopedCut = std::lower_bound(cuts.begin(), cuts.end(), loopFrom);

    std::vector<PlanEntry> plan;
    for (size_t i = 0; i < triggers.size(); ++i) {
        const Trigger& trigger = triggers[i];
        const double s0 = tempo.b2s(trigger.beat);
        std::optional<double> held;
        double natural = sampler.attack + sampler.hold + std::min(sampler.decay, longestStage);
        // A gated sound lasts as long as the note is held, plus its release. Any other runs
        // through attack, hold and decay however short the note is.
        if (sampler.gated) {
            held = tempo.b2s(trigger.beat + trigger.dur) - s0;
            natural = std::min(sampler.release, longestStage) + *held;
        }
        if (!sounds[i]) {
            notes.insert(arpeggioNote);
            continue;
        }
        double want = natural;
        // In a mono instrument the next note ends this one. Of notes on the same beat, the earlier
        // ones get a length of 0 and are dropped below, so only the last sounds. The last note of
        // a loop is ended by the first looped note of the next pass: in a 2 s loop that starts
        // with a note at 0, one at 1.5 s gets 0.5 s at most.
        if (sampler.mono) {
            if (i + 1 < triggers.size()) {
                want = std::min(tempo.b2s(triggers[i + 1].beat) - s0, natural);
            } else if (input.wrap && firstLooped != triggers.end()) {
                want = std::min(tempo.b2s(firstLooped->beat) + *input.wrap - s0, natural);
            }
        }
        // The search starts just after the note's own beat, so a cut that falls together with the
        // note does not silence it. With no cut left, a loop's first cut counts again one pass
        // later.
        const auto cut = std::upper_bound(cuts.begin(), cuts.end(), trigger.beat + sameBeat);
        if (cut != cuts.end()) {
            want = std::min(want, tempo.b2s(*cut) - s0);
        } else if (input.wrap && firstLoopedCut != cuts.end()) {
            want = std::min(want, tempo.b2s(*firstLoopedCut) + *input.wrap - s0);
        }
        if (want > longestSound) {
            notes.insert(longNote);
            want = longestSound;
        } else if (!(want >= shortestSound)) {
            continue;
        }
        int64_t off = -1;
        // The note-off belongs to the voice only where it changes the rendering, that is, while
        // the level still moves. With an attack of 0.1 s, a decay of 0.4 s and sustain below 1, a
        // note of 0.2 s at 48000 Hz gets 9600, while notes of 1 s and 2 s both keep -1 and can
        // share one rendering.
        if (held && settle > *held && want > *held) off = clampToInteger<int64_t>(roundHalfUp(*held * input.rate));
        plan.push_back({trigger.beat, s0, want, {trigger.key, trigger.vel, off}, held, want < natural});
    }
    return plan;
}

int64_t outputChannels(const Zones& zones) {
    int64_t channels = 1;
    for (const Zone& zone : zones) channels = std::max<int64_t>(channels, zone.sample->channels());
    return channels;
}

// The zones must not be empty, as the first one's rate is the rate of the whole rendering. The
// result is the longest zone's length, or 0 when no zone covers the key and velocity.
int64_t renderFrames(const Zones& zones, const VoiceSound& voice, int64_t budget) {
    int64_t frames = 0;
    const int rate = zones.front().sample->rate();
    for (const Zone& zone : zones) {
        if (!SamplerPreset::inRange(*zone.sampler, voice.key, voice.vel)) continue;
        const Region region = regionOf(*zone.sampler, zone.sample->frames());
        frames = std::max(frames, zoneFrames(region, zone.sampler->loop, zoneSpeed(zone, voice, rate), budget));
    }
    return frames;
}

Channels render(const SampleFrames& sample, const Sampler& zone, const ZoneVoice& voice) {
    const ZoneSound sound = zoneSound(sample, zone, voice);
    Channels output = silence(sample.channels(), sound.frames);
    addZone(sample, zone, voice, sound, output, [](size_t k) { return k; });
    return output;
}

namespace {

// How a zone plays the voice in a rendering of the zones.
ZoneVoice partOf(const Zones& zones, const Zone& zone, const VoiceSound& voice, int64_t budget) {
    const Sampler& sampler = *zone.sampler;
    return {.semis = sampler.tune + voice.key - sampler.rootKey,
            .gain = zoneGain(sampler, voice.vel),
            .need = budget,
            .off = voice.off >= 0 ? std::optional(voice.off) : std::nullopt,
            .rate = zones.front().sample->rate()};
}

}  // namespace

// Counts from the start of the file, so that a caller can decode just that much. A loop or a
// reversed zone can reach the region's end, so all of it counts.
int64_t framesRead(const Zones& zones, const Zone& zone, const VoiceSound& voice, int64_t budget) {
    const ZoneSound sound = zoneSound(*zone.sample, *zone.sampler, partOf(zones, zone, voice, budget));
    const Region& region = sound.region;
    if (zone.sampler->loop || zone.sampler->reverse) return region.start + region.length;
    const double last = std::floor(sound.speed * static_cast<double>(std::max<int64_t>(sound.frames - 1, 0)));
    // The last position needs its own frame and the next one for the blend. At speed 1.5, 100
    // frames end at position 148.5, which reads frames 148 and 149, so 150 are needed.
    const int64_t read = std::isfinite(last) ? clampToInteger<int64_t>(last) + 2 : region.length;
    return region.start + std::min(region.length, read);
}

Channels renderSound(const Zones& zones, const VoiceSound& voice, int64_t budget) {
    Channels mix(outputChannels(zones));
    if (!playsAny(zones, voice)) return mix;
    // The zones are gone through twice: first to find the longest sound, which sizes the mix, then
    // to add each one.
    std::vector<std::pair<const Zone*, ZoneVoice>> playing;
    int64_t frames = 0;
    for (const Zone& zone : zones) {
        const Sampler& sampler = *zone.sampler;
        if (!SamplerPreset::inRange(sampler, voice.key, voice.vel)) continue;
        const ZoneVoice part = partOf(zones, zone, voice, budget);
        frames = std::max(frames, zoneSound(*zone.sample, sampler, part).frames);
        playing.emplace_back(&zone, part);
    }
    // Every zone plays into the one mix: a voice takes no more memory than its own sound.
    for (std::vector<double>& channel : mix) channel.resize(frames);
    for (const auto& [zone, part] : playing) {
        const auto channels = static_cast<size_t>(zone->sample->channels());
        // Output channels that the sample lacks take its first channel, so a mono zone sounds on
        // both sides of a stereo mix.
        addZone(*zone->sample, *zone->sampler, part, zoneSound(*zone->sample, *zone->sampler, part), mix,
                [channels](size_t k) { return k < channels ? k : 0; });
    }
    return mix;
}

double fadeOut(const Sampler& sampler, std::optional<double> held, bool cut, double secs, double avail, double want) {
    // Without a held time the envelope itself brings the sound to silence, so no fade is needed.
    if (!held) return 0;
    const double release = std::min(sampler.release, longestStage);
    const double after = std::max(secs - *held, 0.0);
    // The release becomes a fade only if at least half of it fits after the note's end. With a
    // release of 1 s and a note held for 2 s, a sound of 3 s fades for 1 s, but one of 2.3 s gets
    // no release fade.
    double fade = after >= release / 2 ? std::min(after, release) : 0;
    // A sound stopped early gets at least 5 ms of fade against a click, unless its sample runs out
    // before the cut comes.
    if (cut && avail >= want) fade = std::max(fade, std::min(secs, 0.005));
    return fade;
}

namespace {

// Where a clip's sound goes in a mixdown, in frames.
using Placement = FloatMixdown::Placement;

// Each distinct file opened once, and read where it lies; none when one does not read.
std::optional<std::map<Path, std::shared_ptr<const SampleFrames>>> readFiles(const std::vector<AudioClipPtr>& clips) {
    std::map<Path, std::shared_ptr<const SampleFrames>> files;
    for (const AudioClipPtr& clip : clips) {
        auto& sample = files[clip->file];
        // An entry that is already filled means another clip uses the same file.
        if (sample) continue;
        sample = SampleFrames::open(clip->file);
        if (!sample) return std::nullopt;
    }
    return files;
}

// None when the mixdown would be too long to make.
std::optional<std::vector<Placement>> placements(const std::vector<AudioClipPtr>& clips,
                                                 const std::map<Path, std::shared_ptr<const SampleFrames>>& files,
                                                 const TempoMap& tempo, double start, int rate, int64_t channels) {
    std::vector<Placement> placed;
    for (const AudioClipPtr& clip : clips) {
        const SampleFrames& sample = *files.at(clip->file);
        const double offset = std::floor((tempo.b2s(clip->start) - start) * rate + 0.5);
        const double frames = std::floor(*clip->srcEnd * rate + 0.5);
        const double fade = std::floor(clip->fadeOut * rate + 0.5);
        // Compared as floating point before the conversion to integers; in this negated form, a
        // value that is not a number is refused too.
        if (!(offset + frames < static_cast<double>(Limits::samplerAudioSamples) / static_cast<double>(channels))) {
            return std::nullopt;
        }
        const int64_t n = std::min(sample.frames(), clampToInteger<int64_t>(frames));
        placed.push_back(
            {&sample, clampToInteger<int64_t>(offset), n, std::clamp<int64_t>(clampToInteger<int64_t>(fade), 0, n)});
    }
    return placed;
}

// A recording holds no more than all the sampler audio of a conversion may. Judged from the files' headers, before
// any is decoded; a file without a readable header is left for decoding to refuse.
bool withinLimit(const std::vector<AudioClipPtr>& clips, const TempoMap& tempo, double start) {
    std::map<Path, std::optional<RawLayout>> layouts;
    std::optional<int> rate;
    int64_t channels = 1;
    double seconds = 0;
    for (const AudioClipPtr& clip : clips) {
        auto [entry, isNew] = layouts.try_emplace(clip->file);
        if (isNew) {
            const auto mapped = tryMapFile(clip->file);
            entry->second = mapped ? pcmLayout(mapped->bytes()) : std::nullopt;
        }
        if (!entry->second) return true;
        // The first clip's rate stands for the whole mixdown, as it does where the mix is made.
        if (!rate) rate = entry->second->rate;
        channels = std::max<int64_t>(channels, entry->second->channels);
        // Measured from the mix's start to the latest end, so silence between clips counts as
        // well.
        seconds = std::max(seconds, tempo.b2s(clip->start) - start + *clip->srcEnd);
    }
    return seconds * *rate * static_cast<double>(channels) < static_cast<double>(Limits::samplerAudioSamples);
}

// Each clip's first frames at its offset, fading out over its last ones.
Channels mixed(const std::vector<Placement>& placed, int64_t channels) {
    int64_t length = 0;
    for (const Placement& placement : placed) length = std::max(length, placement.offset + placement.frames);
    Channels data = silence(channels, length);
    for (const Placement& placement : placed) {
        for (int64_t k = 0; k < channels; ++k) {
            const int channel = k < placement.sample->channels() ? static_cast<int>(k) : 0;
            placement.sample->withChannel(channel, [&](const auto& from) {
                for (int64_t j = 0; j < placement.frames; ++j) {
                    double sample = from(j);
                    // With a fade of 4 frames, the last four are scaled by 1, 0.75, 0.5 and 0.25.
                    // With a fade of 0 no frame gets here, so nothing is divided by 0.
                    if (j >= placement.frames - placement.fade) {
                        sample *= static_cast<double>(placement.frames - j) / static_cast<double>(placement.fade);
                    }
                    data[k][placement.offset + j] += sample;
                }
            });
        }
    }
    return data;
}

// The clips of a mixdown and the beat it starts at; none when there is nothing to mix.
std::optional<std::pair<std::vector<AudioClipPtr>, double>> mixedClips(const Track& track) {
    std::vector<AudioClipPtr> clips;
    for (const AudioClipPtr& clip : track.audioClips) {
        if (clip->srcEnd && *clip->srcEnd > 0) clips.push_back(clip);
    }
    if (clips.empty()) return std::nullopt;
    double startBeat = clips.front()->start;
    // The clips need not be in order, so the earliest is searched for; this also keeps offsets
    // from being negative.
    for (const AudioClipPtr& clip : clips) startBeat = std::min(startBeat, clip->start);
    return std::pair(std::move(clips), startBeat);
}

// Frames [first, end) of the mix, added in the order the whole mix adds them.
void mixBlock(const std::vector<Placement>& placed, int64_t first, int64_t end, Channels& block) {
    for (std::vector<double>& channel : block) std::fill(channel.begin(), channel.end(), 0.0);
    for (const Placement& placement : placed) {
        // The part of the clip that falls in this block, in the clip's own frames. For frames
        // 65536 to 131072 and a clip of 10000 frames at 60000, that is 5536 to 10000. A clip
        // outside the block gives an empty range.
        const int64_t from = std::max<int64_t>(first - placement.offset, 0);
        const int64_t to = std::min(placement.frames, end - placement.offset);
        for (int64_t k = 0; k < std::ssize(block); ++k) {
            const int channel = k < placement.sample->channels() ? static_cast<int>(k) : 0;
            std::vector<double>& into = block[k];
            placement.sample->withChannel(channel, [&](const auto& source) {
                for (int64_t j = from; j < to; ++j) {
                    double sample = source(j);
                    if (j >= placement.frames - placement.fade) {
                        sample *= static_cast<double>(placement.frames - j) / static_cast<double>(placement.fade);
                    }
                    into[placement.offset + j - first] += sample;
                }
            });
        }
    }
}

}  // namespace

std::optional<FloatMixdown> FloatMixdown::of(const Track& track, const TempoMap& tempo) {
    auto found = mixedClips(track);
    if (!found) return std::nullopt;
    const auto& [clips, startBeat] = *found;
    const double startSeconds = tempo.b2s(startBeat);
    if (!withinLimit(clips, tempo, startSeconds)) return std::nullopt;
    auto files = readFiles(clips);
    if (!files) return std::nullopt;
    FloatMixdown mix;
    // The placements point at these samples without owning them, so the files must stay with the
    // mix for as long as it is used.
    mix.files_ = std::move(*files);
    for (const auto& [path, sample] : mix.files_) mix.channels_ = std::max<int64_t>(mix.channels_, sample->channels());
    // Frames are added one for one, without a change of rate, so the clips' files must share this
    // one.
    mix.rate_ = mix.files_.at(clips.front()->file)->rate();
    auto placed = placements(clips, mix.files_, tempo, startSeconds, mix.rate_, mix.channels_);
    if (!placed) return std::nullopt;
    mix.placed_ = std::move(*placed);
    for (const Placement& placement : mix.placed_) {
        mix.frames_ = std::max(mix.frames_, placement.offset + placement.frames);
    }
    mix.start_ = startBeat;
    mix.length_ = tempo.s2b(startSeconds + static_cast<double>(mix.frames_) / mix.rate_) - startBeat;
    return mix;
}

// Gives the stretches that hold sound, joining those no more than `gap` frames apart. With a gap
// of 100, 0 to 1000 and 1050 to 2000 become 0 to 2000, and one at 2200 stays separate. The later
// end is kept, since a long clip can outlast the next.
std::vector<std::pair<int64_t, int64_t>> FloatMixdown::runs(int64_t gap) const {
    std::vector<std::pair<int64_t, int64_t>> sounding;
    for (const Placement& placement : placed_) {
        if (placement.frames > 0) sounding.emplace_back(placement.offset, placement.offset + placement.frames);
    }
    std::ranges::sort(sounding);
    std::vector<std::pair<int64_t, int64_t>> merged;
    for (const auto& [first, end] : sounding) {
        if (!merged.empty() && first - merged.back().second <= gap) {
            merged.back().second = std::max(merged.back().second, end);
        } else {
            merged.emplace_back(first, end);
        }
    }
    return merged;
}

void FloatMixdown::mix(Bytes& out, int64_t first, int64_t end) const {
    // Only the clips that sound in the range are visited, in the order the whole mix adds them.
    std::vector<Placement> inside;
    for (const Placement& placement : placed_) {
        if (placement.offset < end && placement.offset + placement.frames > first) inside.push_back(placement);
    }
    constexpr int64_t blockFrames = 1 << 16;
    Channels block = silence(channels_, std::clamp<int64_t>(end - first, 0, blockFrames));
    for (int64_t from = first; from < end; from += blockFrames) {
        const int64_t to = std::min(end, from + blockFrames);
        // The last block may be shorter than the others.
        for (std::vector<double>& channel : block) channel.resize(to - from);
        mixBlock(inside, from, to, block);
        // The range is appended, so what `out` already holds stays in place. Each sample takes 4
        // bytes.
        const size_t at = out.size();
        out.resize(at + (to - from) * channels_ * 4);
        storeFloats(std::span(out).subspan(at), block);
    }
}

// Takes the same steps as `FloatMixdown::of`, but holds the whole mix in memory. There is no
// result when no clip has a length, a file does not read or the mix would pass the limit.
std::optional<Mixdown> mixdown(const Track& track, const TempoMap& tempo) {
    auto found = mixedClips(track);
    if (!found) return std::nullopt;
    const auto& [clips, startBeat] = *found;
    const double startSeconds = tempo.b2s(startBeat);
    if (!withinLimit(clips, tempo, startSeconds)) return std::nullopt;
    const auto files = readFiles(clips);
    if (!files) return std::nullopt;
    int64_t channels = 1;
    for (const auto& [path, sample] : *files) channels = std::max<int64_t>(channels, sample->channels());
    const int rate = files->at(clips.front()->file)->rate();

    const auto placed = placements(clips, *files, tempo, startSeconds, rate, channels);
    if (!placed) return std::nullopt;
    Channels data = mixed(*placed, channels);
    const auto length = static_cast<double>(frameCount(data));
    return Mixdown{rate, std::move(data), startBeat, tempo.s2b(startSeconds + length / rate) - startBeat};
}

}  // namespace trell::SamplerAudio
