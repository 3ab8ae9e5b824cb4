/*
 * Turns sampler tracks into audio tracks that play rendered WAV files. `plan` runs a `Renderer`,
 * whose `renderTrack` collects a track's triggers from the timeline and the launcher, opens the
 * zones' samples, plans the notes and then builds the clips on a new track. Opened samples, the
 * decoding allowance, the output budget and the claimed file names are shared by the tracks of one
 * run, so what an earlier track uses up is missing for a later one. Zones must be read before
 * planning, which needs their rate and ranges.
 */
#include "devices/sampler/SamplerAudio.h"

#include <fmt/core.h>

#include "base/Text.h"
#include "devices/sampler/DrumPads.h"
#include "devices/sampler/SamplerPreset.h"
#include "devices/sampler/SamplerRenderer.h"
#include "devices/stock/Schema.h"
#include "files/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"

namespace trell::SamplerAudio {

namespace {

// The instrument of a sampler track: the first instrument device with a sampler.
SamplerPtr instrumentOf(const Track& track) {
    if (track.kind != TrackKind::instrument) return nullptr;
    for (const PluginPtr& plugin : track.channel->plugins) {
        if (plugin->sampler && plugin->role == PluginRole::instrument) return plugin->sampler;
    }
    return nullptr;
}

bool playsThroughArpeggiator(const Track& track) {
    return std::ranges::any_of(track.channel->plugins,
                               [](const PluginPtr& plugin) { return StockFX::isArp(plugin->stock); });
}

}  // namespace

// Adds `sound` to `mix` from frame `at`; the first channel stands in for those that `sound` lacks,
// so mono reaches both sides. A negative `at` skips what lies before the mix: at -3 the copying
// starts with frame 3, which lands on 0. The last `fade` frames before `n` fall in a line: with
// `n` 100 and `fade` 10, frame 90 keeps its full level and frame 99 a tenth. `sound` needs at
// least one channel.
void addInto(Channels& mix, const Channels& sound, int64_t at, int64_t count, int64_t n, int64_t fade) {
    for (size_t k = 0; k < mix.size(); ++k) {
        const std::vector<double>& from = sound[k < sound.size() ? k : 0];
        std::vector<double>& to = mix[k];
        const int64_t last = std::min({count, std::ssize(from), std::ssize(to) - at});
        for (int64_t j = std::max<int64_t>(0, -at); j < last; ++j) {
            const double scale = fade > 0 && j >= n - fade ? static_cast<double>(n - j) / static_cast<double>(fade) : 1;
            to[at + j] += from[j] * scale;
        }
    }
}

std::vector<double> beatsOf(const std::vector<Trigger>& triggers) {
    std::vector<double> beats;
    for (const Trigger& trigger : triggers) beats.push_back(trigger.beat);
    std::ranges::stable_sort(beats);
    return beats;
}

// Entries with the same sound share one budget, so the longest want decides: 0.5 and 1.25 seconds
// at 44,100 Hz give 55,125 frames. A new entry starts at 0, and rounding up keeps a last part of a
// frame.
std::map<VoiceSound, int64_t> voiceTable(const std::vector<PlanEntry>& plan, int rate) {
    std::map<VoiceSound, int64_t> table;
    for (const PlanEntry& entry : plan) {
        int64_t& budget = table[entry.v];
        budget = std::max(budget, clampToInteger<int64_t>(std::ceil(entry.want * rate)));
    }
    return table;
}

void Renderer::findPadGroups(const std::vector<TrackPtr>& tracks) {
    for (const TrackPtr& track : tracks) {
        if (!DrumPads::isDrumGroup(*track, true)) continue;
        for (const TrackPtr& child : track->children) {
            if (child->drumPad) padGroups_.emplace(child->serial(), track.get());
        }
    }
}

std::shared_ptr<SampleFrames> Renderer::opened(const Path& file) {
    const auto [entry, isNew] = samples_.try_emplace(file);
    // A file that cannot be read is kept as null, so it is not tried again for the next zone or
    // track.
    if (isNew) entry->second = SampleFrames::open(file);
    return entry->second;
}

// Decodes ahead what the zones answering this key and velocity will read, as far as the allowance
// goes. A sample that does not fit is passed over and plays from its file, while a smaller one
// after it may still be decoded. The files must have gone through `opened` before, or `at` throws.
const Zones& Renderer::decodedFor(const Voice& voice, const VoiceSound& v, int64_t budget) {
    for (const Zone& zone : voice.zones) {
        if (!SamplerPreset::inRange(*zone.sampler, v.key, v.vel)) continue;
        const std::shared_ptr<SampleFrames>& sample = samples_.at(zone.sampler->file);
        const int64_t end = framesRead(voice.zones, zone, v, budget);
        const int64_t bytes = sample->bytesToDecode(end);
        if (bytes == 0 || bytes > decodedLeft_) continue;
        decodedLeft_ -= bytes;
        sample->decode(end);
    }
    return voice.zones;
}

std::vector<const Track*> Renderer::chokePartners(const Track& pad, const Track* group) const {
    std::vector<const Track*> partners;
    // A choke of 0 belongs to no choke group, so two pads with 0 do not cut each other.
    if (!group || !pad.drumPad || pad.drumPad->choke == 0) return partners;
    for (const TrackPtr& other : group->children) {
        if (other.get() != &pad && other->drumPad && other->drumPad->choke == pad.drumPad->choke) {
            partners.push_back(other.get());
        }
    }
    return partners;
}

// The track's own notes come first, then those its group feeds it, so the list is not in order of
// time; `heard` and `beatsOf` sort it later.
std::vector<Trigger> Renderer::timelineTriggers(const Track& track, const Track* group) const {
    std::vector<Trigger> triggers = sounding(track.midiClips);
    if (group) {
        const std::vector<Trigger> fed = sounding(DrumPads::padClips(*group, track));
        triggers.insert(triggers.end(), fed.begin(), fed.end());
    }
    return triggers;
}

void Renderer::renderTrack(const TrackPtr& track, int64_t position) {
    const SamplerPtr instrument = instrumentOf(*track);
    if (!instrument) return;
    const Track* group = groupOf(*track);
    const std::vector<Trigger> triggers = timelineTriggers(*track, group);
    std::vector<std::pair<int, MidiClipPtr>> slots;
    for (const auto& [scene, clip] : slotClips(group, *track)) {
        if (!soundingOf(clip).empty()) slots.emplace_back(scene, clip);
    }
    if (triggers.empty() && slots.empty()) return;

    Voice voice{.track = *track, .group = group, .instrument = instrument, .position = position};
    if (!readZones(voice)) return;
    const std::vector<const Track*> partners = chokePartners(*track, group);
    std::vector<Trigger> cutNotes;
    for (const Track* other : partners) {
        const std::vector<Trigger> own = timelineTriggers(*other, group);
        cutNotes.insert(cutNotes.end(), own.begin(), own.end());
    }
    const PlanInput input{*instrument, tempo_, voice.rate, playsThroughArpeggiator(*track), std::nullopt};
    const std::vector<PlanEntry> timeline = notePlan(input, heard(voice, triggers), beatsOf(cutNotes), voice.notes);
    const std::vector<SlotPlan> slotPlans = slotPlansOf(voice, input, slots, partners);
    // Before the return below, so that a track left silent still has its simplifications recorded.
    keepNotes(voice);
    if (timeline.empty() && slotPlans.empty()) {
        silent_.push_back(track->name);
        return;
    }

    voice.base = safeFileName(fileStem(instrument->file) + " - " + track->name, baseLength);
    createFolders(folder_);
    const TrackPtr audio = audioTrack(*track, *instrument);
    timelineClips(voice, timeline, *audio);
    launcherClips(voice, slotPlans, *audio);
    // Before the check for clips, so that a track whose renderings all failed is still reported.
    reportTrackFailures(voice);
    if (audio->audioClips.empty() && audio->slots.empty()) return;
    result_.tracks.emplace(track->serial(), audio);
    rendered_.push_back(track->name);
    if (track->drumPad) renderedPads_.push_back(track->name);
}

std::vector<Trigger> Renderer::heard(const Voice& voice, std::vector<Trigger> triggers) {
    std::erase_if(triggers, [&](const Trigger& trigger) {
        return std::ranges::none_of(voice.zones, [&](const Zone& zone) {
            return SamplerPreset::inRange(*zone.sampler, trigger.key, trigger.vel);
        });
    });
    sortTrigs(triggers);
    return triggers;
}

bool Renderer::readZones(Voice& voice) {
    const std::vector<SamplerPtr> samplers = SamplerPreset::zoneList(voice.instrument);
    for (const SamplerPtr& single : samplers) {
        if (auto sample = opened(single->file)) voice.zones.push_back({single, std::move(sample)});
    }
    if (voice.zones.empty()) {
        unreadable_.push_back(voice.track.name);
        return false;
    }
    if (voice.zones.size() < samplers.size()) partlyReadable_.push_back(voice.track.name);
    const double firstPan = voice.zones.front().sampler->pan;
    if (std::ranges::any_of(voice.zones, [&](const Zone& zone) { return zone.sampler->pan != firstPan; })) {
        voice.notes.insert(panNote);
    }
    voice.rate = voice.zones.front().sample->rate();
    // One 24-bit zone among 16-bit ones makes the track's renderings 24-bit, so that its depth is
    // kept.
    const bool all16 = std::ranges::all_of(voice.zones, [](const Zone& zone) { return zone.sample->bits() == 16; });
    voice.bits = all16 ? 16 : 24;
    voice.channels = outputChannels(voice.zones);
    return true;
}

void Renderer::keepNotes(const Voice& voice) {
    allNotes_.insert(voice.notes.begin(), voice.notes.end());
    if (roughOf_) (*roughOf_)[voice.track.serial()] = voice.notes;
}

TrackPtr Renderer::audioTrack(const Track& source, const Sampler& instrument) const {
    auto track = std::make_shared<Track>(source.name, TrackKind::audio);
    track->color = source.color;
    track->comment = source.comment;
    const Channel& from = *source.channel;
    Channel& to = *track->channel;
    mixLike(to, from);
    to.pan = std::clamp(from.pan + instrument.pan, -1.0, 1.0);  // the instrument's own pan joins the track's
    to.audioChannels = 2;                                       // a rendering is stereo
    for (const AutomationPtr& lane : from.automation) {
        if (!laneKinds().contains(lane->target.kind)) continue;
        // Pan lanes get the same offset as the fixed pan; the others are shared with the source
        // track, not copied.
        to.automation.push_back(lane->target.kind == AutoKind::pan ? panLane(lane, instrument.pan) : lane);
    }
    return track;
}

bool Renderer::spend(Voice& voice, int64_t frames, int64_t notes, double seconds) {
    // Compared as doubles, as the product of a huge frame count could overflow an integer. A
    // million stereo frames cost two million samples. A refusal takes nothing from the budget, so
    // a shorter sound can still fit.
    const double samples = static_cast<double>(frames) * static_cast<double>(voice.channels);
    if (samples <= static_cast<double>(budgetLeft_)) {
        budgetLeft_ -= frames * voice.channels;
        return true;
    }
    voice.overBudget += notes;
    voice.overBudgetSeconds += seconds;
    return false;
}

// Names the file after the sample when all `sounds` play from a single file, and after the
// instrument when they draw on several or on none, or when that sample is the instrument's file
// itself. `voice.base` must be set before.
std::string Renderer::baseOf(const Voice& voice, const std::set<VoiceSound>& sounds) const {
    const Path* sample = nullptr;
    for (const VoiceSound& v : sounds) {
        for (const Zone& zone : voice.zones) {
            if (!SamplerPreset::inRange(*zone.sampler, v.key, v.vel)) continue;
            if (sample && *sample != zone.sampler->file) return voice.base;
            sample = &zone.sampler->file;
        }
    }
    if (!sample || *sample == voice.instrument->file) return voice.base;
    return safeFileName(fileStem(*sample) + " - " + voice.track.name, baseLength);
}

// Tries the plain name first and adds the track's position only when that cannot be claimed: "Kick
// C3", then "Kick 4 C3" for a track at position 4.
std::optional<Path> Renderer::claim(const Voice& voice, const std::string& base, std::string_view what) {
    constexpr int mostNumbered = 99'999;
    if (auto path = names_.claimFile(folder_, fmt::format("{} {}", base, what), ".wav", 1)) return path;
    return names_.claimFile(folder_, fmt::format("{} {} {}", base, voice.position, what), ".wav", mostNumbered);
}

std::optional<Path> Renderer::writeRendering(Voice& voice, const std::set<VoiceSound>& sounds, std::string_view what,
                                             const Channels& data) {
    const auto path = claim(voice, baseOf(voice, sounds), what);
    try {
        if (!path) throw std::runtime_error("no free file name");
        writeWAV(*path, data, voice.rate, voice.bits);
        return path;
    } catch (const WriteFailure&) {
        // Passed on to the caller instead of being counted as one lost file, so this handler
        // stands before the general one.
        throw;
    } catch (const std::exception& error) {
        ++voice.failedWrites;
        voice.writeError = error.what();
        return std::nullopt;
    }
}

Rendered plan(const Project& song, const TempoMap& tempo, const Path& work, RoughNotes* roughOf, int64_t budget) {
    return Renderer(song, tempo, work, roughOf, budget).run();
}

std::map<int, MidiClipPtr> slotClips(const Track* group, const Track& track) {
    std::map<int, MidiClipPtr> clips;
    if (group && track.drumPad) {
        for (const auto& [scene, clip] : DrumPads::slotMidi(*group)) {
            if (MidiClipPtr part = DrumPads::padClip(*clip, *track.drumPad)) clips.emplace(scene, std::move(part));
        }
    }
    // A pad's own clip replaces its share of the group's in the same scene.
    for (auto& [scene, clip] : DrumPads::slotMidi(track)) clips.insert_or_assign(scene, std::move(clip));
    return clips;
}

// Works on a copy of the points, so the song's lane stays as it was. With an offset of 0.3, a
// value of 0.5 becomes 0.8 and 0.9 stops at 1; the lane's default, if it has one, moves the same
// way.
AutomationPtr panLane(const AutomationPtr& lane, double offset) {
    if (offset == 0) return lane;
    std::vector<AutoPoint> points = lane->points;
    for (AutoPoint& point : points) {
        point.value = std::clamp(point.value + offset, -1.0, 1.0);
        point.livePosition = false;
    }
    std::optional<double> fallback = lane->defaultValue;
    if (fallback) fallback = std::clamp(*fallback + offset, -1.0, 1.0);
    return std::make_shared<Automation>(lane->target, std::move(points), fallback, lane->source);
}

const std::set<AutoKind>& laneKinds() {
    static const std::set<AutoKind> kinds{AutoKind::volume, AutoKind::pan, AutoKind::mute, AutoKind::send};
    return kinds;
}

}  // namespace trell::SamplerAudio
