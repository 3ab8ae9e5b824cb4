#include "devices/sampler/SamplerAudio.h"

#include <fmt/core.h>

#include <cmath>

#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "devices/sampler/DrumPads.h"
#include "devices/sampler/SamplerPreset.h"
#include "devices/stock/Schema.h"
#include "files/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "platform/Unicode.h"

namespace trell::SamplerAudio {
namespace {

constexpr double sameTime = 1e-9;
constexpr double shortestClip = 0.001;
constexpr size_t baseLength = 60;

const std::string panNote = "the zones' own pan (the first zone's is used)";
const std::string voiceNote = "the sampler's voice limit (each overlapping note plays as its own voice)";

int64_t framesOf(double seconds, int rate) { return clampToInteger<int64_t>(std::floor(seconds * rate + 0.5)); }
int64_t frameCount(const Channels& data) { return data.empty() ? 0 : std::ssize(data.front()); }

bool tooLarge(double frames, int64_t channels) {
    return !(frames * static_cast<double>(channels) <= static_cast<double>(Limits::renderedSamples));
}

// Adds frames 0 to count - 1 of the sound at `at`, fading out over the last `fade` of its `n` frames. What would fall
// outside the mix is left out.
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

std::vector<Trigger> soundingOf(const MidiClipPtr& clip) { return sounding({clip}); }

std::vector<double> beatsOf(const std::vector<Trigger>& triggers) {
    std::vector<double> beats;
    for (const Trigger& trigger : triggers) beats.push_back(trigger.beat);
    std::ranges::stable_sort(beats);
    return beats;
}

struct ClipItem {
    double beat;
    double s0;
    double secs;
    double fout;
    V v;
};

struct Placement {
    int64_t a0;
    int64_t n;
    int64_t fo;
    V v;
};

struct Mix {
    std::vector<ClipItem> items;
    int64_t total = 0;
    std::vector<Placement> placements;
    Channels mix;
};

struct SlotPlan {
    int scene;
    MidiClipPtr clip;
    double seconds;
    std::vector<PlanEntry> entries;
};

// Each voice's frame budget: the longest that any of its notes needs.
std::map<V, int64_t> voiceTable(const std::vector<PlanEntry>& plan, int rate) {
    std::map<V, int64_t> table;
    for (const PlanEntry& entry : plan) {
        int64_t& budget = table[entry.v];
        budget = std::max(budget, clampToInteger<int64_t>(std::ceil(entry.want * rate)));
    }
    return table;
}

// One call: the names it has used and what it tells the user.
class Renderer {
public:
    Renderer(const Project& song, const TempoMap& tempo, const Path& work, RoughNotes* roughOf)
        : song_(song), tempo_(tempo), folder_(work / "sampler_audio"), roughOf_(roughOf) {}

    Rendered run() {
        const std::vector<TrackPtr> tracks = song_.allTracks();
        findPadGroups(tracks);
        for (size_t i = 0; i < tracks.size(); ++i) renderTrack(tracks[i], static_cast<int64_t>(i));
        summarise();
        return std::move(result_);
    }

private:
    // What one sampler track plays, and how.
    struct Voice {
        const Track& track;
        const Track* group;
        SamplerPtr instrument;
        Zones zones;
        int rate = 0;
        int bits = 24;
        int64_t channels = 1;
        Notes notes;
        std::string base;
        int64_t position = 0;
        int64_t failedWrites = 0;
        std::string writeError;
        int64_t tooLong = 0;
    };

    void findPadGroups(const std::vector<TrackPtr>& tracks) {
        for (const TrackPtr& track : tracks) {
            if (!DrumPads::isDrumGroup(*track, true)) continue;
            for (const TrackPtr& child : track->children) {
                if (child->drumPad) padGroups_.emplace(child->serial(), track.get());
            }
        }
    }

    const Track* groupOf(const Track& track) const {
        const auto found = padGroups_.find(track.serial());
        return found == padGroups_.end() ? nullptr : found->second;
    }

    std::shared_ptr<const Wav> decoded(const Path& file) {
        const auto [entry, isNew] = samples_.try_emplace(file);
        if (isNew) {
            if (auto wav = readWAV(file)) entry->second = std::make_shared<const Wav>(std::move(*wav));
        }
        return entry->second;
    }

    // The other pads of the choke group, whose notes cut this pad's sound.
    std::vector<const Track*> chokePartners(const Track& pad, const Track* group) const {
        std::vector<const Track*> partners;
        if (!group || !pad.drumPad || pad.drumPad->choke == 0) return partners;
        for (const TrackPtr& other : group->children) {
            if (other.get() != &pad && other->drumPad && other->drumPad->choke == pad.drumPad->choke) {
                partners.push_back(other.get());
            }
        }
        return partners;
    }

    std::vector<Trigger> timelineTriggers(const Track& track, const Track* group) const {
        std::vector<Trigger> triggers = sounding(track.midiClips);
        if (group) {
            const std::vector<Trigger> fed = sounding(DrumPads::padClips(*group, track));
            triggers.insert(triggers.end(), fed.begin(), fed.end());
        }
        return triggers;
    }

    void renderTrack(const TrackPtr& track, int64_t position) {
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
        keepNotes(voice);
        if (timeline.empty() && slotPlans.empty()) {
            silent_.push_back(track->name);
            return;
        }

        voice.base = safeFileName(fileStem(instrument->file) + " - " + track->name, baseLength);
        try {
            createFolders(folder_);
        } catch (const std::exception&) {
            // Each write below then fails, and says so.
        }
        const TrackPtr audio = audioTrack(*track, *instrument);
        timelineClips(voice, timeline, *audio);
        launcherClips(voice, slotPlans, *audio);
        reportTrackFailures(voice);
        if (audio->audioClips.empty() && audio->slots.empty()) return;
        result_.tracks.emplace(track->serial(), audio);
        rendered_.push_back(track->name);
        if (track->drumPad) renderedPads_.push_back(track->name);
    }

    // The notes that some zone plays, in the order of the plan.
    static std::vector<Trigger> heard(const Voice& voice, std::vector<Trigger> triggers) {
        std::erase_if(triggers, [&](const Trigger& trigger) {
            return std::ranges::none_of(voice.zones, [&](const Zone& zone) {
                return SamplerPreset::inRange(*zone.sampler, trigger.key, trigger.vel);
            });
        });
        sortTrigs(triggers);
        return triggers;
    }

    // A plan for each launcher clip that sounds, cut where the choke partners play in the same scene.
    std::vector<SlotPlan> slotPlansOf(Voice& voice, const PlanInput& input,
                                      const std::vector<std::pair<int, MidiClipPtr>>& slots,
                                      const std::vector<const Track*>& partners) const {
        std::vector<SlotPlan> plans;
        for (const auto& [scene, clip] : slots) {
            std::vector<Trigger> cuts;
            for (const Track* other : partners) {
                const auto theirs = slotClips(voice.group, *other);
                if (const auto found = theirs.find(scene); found != theirs.end()) {
                    const std::vector<Trigger> own = soundingOf(found->second);
                    cuts.insert(cuts.end(), own.begin(), own.end());
                }
            }
            const double seconds = tempo_.b2s(clip->length) - tempo_.b2s(0);
            PlanInput slotInput = input;
            if (clip->loop) slotInput.wrap = seconds;
            std::vector<PlanEntry> entries =
                notePlan(slotInput, heard(voice, soundingOf(clip)), beatsOf(cuts), voice.notes);
            if (!entries.empty()) plans.push_back({scene, clip, seconds, std::move(entries)});
        }
        return plans;
    }

    bool readZones(Voice& voice) {
        const std::vector<SamplerPtr> samplers = SamplerPreset::zoneList(voice.instrument);
        for (const SamplerPtr& single : samplers) {
            if (auto wav = decoded(single->file)) voice.zones.push_back({single, std::move(wav)});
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
        voice.rate = voice.zones.front().wav->rate;
        const bool all16 = std::ranges::all_of(voice.zones, [](const Zone& zone) { return zone.wav->bits == 16; });
        voice.bits = all16 ? 16 : 24;
        voice.channels = outputChannels(voice.zones);
        return true;
    }

    void keepNotes(const Voice& voice) {
        allNotes_.insert(voice.notes.begin(), voice.notes.end());
        if (roughOf_) (*roughOf_)[voice.track.serial()] = voice.notes;
    }

    TrackPtr audioTrack(const Track& source, const Sampler& instrument) const {
        auto track = std::make_shared<Track>(source.name, TrackKind::audio);
        track->color = source.color;
        track->comment = source.comment;
        const Channel& from = *source.channel;
        Channel& to = *track->channel;
        to.volume = from.volume;
        to.mute = from.mute;
        to.solo = from.solo;
        to.pan = std::clamp(from.pan + instrument.pan, -1.0, 1.0);
        to.audioChannels = 2;
        to.output = from.output;
        to.sends = from.sends;
        for (const AutomationPtr& lane : from.automation) {
            if (!laneKinds().contains(lane->target.kind)) continue;
            to.automation.push_back(lane->target.kind == AutoKind::pan ? panLane(lane, instrument.pan) : lane);
        }
        return track;
    }

    // The free name among the first, then the second, then the second numbered.
    std::optional<Path> claim(const Voice& voice, const std::string& rest) {
        const std::string first = fmt::format("{} {}", voice.base, rest);
        const std::string second = fmt::format("{} {} {}", voice.base, voice.position, rest);
        const std::string stem = second.substr(0, second.size() - 4);
        for (int number = 0; number < 100000; ++number) {
            const std::string name = number == 0   ? first
                                     : number == 1 ? second
                                                   : fmt::format("{} {}.wav", stem, number);
            const Path path = folder_ / name;
            if (nameIsTaken(path) || !names_.insert(Unicode::folded(name)).second) continue;
            return path;
        }
        return std::nullopt;
    }

    std::optional<Path> writeRendering(Voice& voice, const std::string& rest, const Channels& data) {
        const auto path = claim(voice, rest);
        try {
            if (!path) throw std::runtime_error("no free file name");
            writeNewFile(*path, wavData(data, voice.rate, voice.bits));
            return path;
        } catch (const std::exception& error) {
            ++voice.failedWrites;
            voice.writeError = error.what();
            return std::nullopt;
        }
    }

    // Overlapping sounds share one clip, and each other sound has a clip of its own.
    void timelineClips(Voice& voice, const std::vector<PlanEntry>& plan, Track& audio) {
        const std::map<V, int64_t> table = voiceTable(plan, voice.rate);
        const std::map<V, int64_t> frames = framesToRender(voice, table);
        std::vector<Mix> groups = overlapGroups(clipItems(voice, plan, frames));
        const std::set<V> mixed = placeMixes(voice, groups, frames);
        std::set<V> singles;
        for (const Mix& group : groups) {
            if (group.items.size() == 1) singles.insert(group.items.front().v);
        }
        const std::map<V, Path> files = renderVoices(voice, table, singles, mixed, groups);
        addClips(voice, groups, files, audio);
    }

    std::map<V, int64_t> framesToRender(Voice& voice, const std::map<V, int64_t>& table) const {
        std::map<V, int64_t> frames;
        for (const auto& [v, budget] : table) {
            const int64_t made = renderFrames(voice.zones, v, budget);
            if (!tooLarge(static_cast<double>(made), voice.channels)) frames.emplace(v, made);
        }
        return frames;
    }

    std::vector<ClipItem> clipItems(Voice& voice, const std::vector<PlanEntry>& plan,
                                    const std::map<V, int64_t>& frames) const {
        std::vector<ClipItem> items;
        for (const PlanEntry& entry : plan) {
            const auto budget = frames.find(entry.v);
            if (budget == frames.end()) {
                ++voice.tooLong;
                continue;
            }
            const double avail = static_cast<double>(budget->second) / voice.rate;
            const double secs = std::min(avail, entry.want);
            if (secs < shortestClip) continue;
            const double fout = fadeOut(*voice.instrument, entry.held, entry.cut, secs, avail, entry.want);
            items.push_back({entry.beat, entry.s0, secs, fout, entry.v});
        }
        return items;
    }

    static std::vector<Mix> overlapGroups(const std::vector<ClipItem>& items) {
        std::vector<Mix> groups;
        double end = 0;
        for (const ClipItem& item : items) {
            if (!groups.empty() && item.s0 < end - sameTime) {
                groups.back().items.push_back(item);
                end = std::max(end, item.s0 + item.secs);
            } else {
                groups.push_back({{item}});
                end = item.s0 + item.secs;
            }
        }
        return groups;
    }

    // Where each sound of a group of several goes in its mix. Returns the voices that the mixes use.
    std::set<V> placeMixes(Voice& voice, std::vector<Mix>& groups, const std::map<V, int64_t>& frames) {
        std::set<V> mixed;
        bool overlapping = false;
        for (Mix& group : groups) {
            if (group.items.size() < 2) continue;
            overlapping = true;
            const double first = group.items.front().s0;
            for (const ClipItem& item : group.items) {
                const int64_t n = std::min(frames.at(item.v), framesOf(item.secs, voice.rate));
                const Placement placement{framesOf(item.s0 - first, voice.rate), n,
                                          std::min(n, framesOf(item.fout, voice.rate)), item.v};
                group.total = std::max(group.total, placement.a0 + n);
                group.placements.push_back(placement);
            }
            if (tooLarge(static_cast<double>(group.total), voice.channels)) {
                voice.tooLong += std::ssize(group.items);
                group.items.clear();
                group.placements.clear();
                continue;
            }
            group.mix.assign(voice.channels, std::vector<double>(group.total));
            for (const Placement& placement : group.placements) mixed.insert(placement.v);
        }
        if (overlapping) {
            voice.notes.insert(voiceNote);
            keepNotes(voice);
        }
        return mixed;
    }

    // Renders each voice once, writes the single ones and adds the others into their mixes.
    std::map<V, Path> renderVoices(Voice& voice, const std::map<V, int64_t>& table, const std::set<V>& singles,
                                   const std::set<V>& mixed, std::vector<Mix>& groups) {
        std::map<V, std::vector<std::pair<Mix*, const Placement*>>> uses;
        for (Mix& group : groups) {
            for (const Placement& placement : group.placements) uses[placement.v].emplace_back(&group, &placement);
        }
        std::map<V, Path> files;
        for (const auto& [v, budget] : table) {
            if (!singles.contains(v) && !mixed.contains(v)) continue;
            const Channels rendering = renderV(voice.zones, v, budget);
            if (singles.contains(v)) {
                std::string rest = fmt::format("n{} v{}", v.key, v.vel);
                if (v.off >= 0) rest += fmt::format(" off{}", v.off);
                if (auto path = writeRendering(voice, rest + ".wav", rendering)) files.emplace(v, std::move(*path));
            }
            for (const auto& [group, placement] : uses[v]) {
                addInto(group->mix, rendering, placement->a0, placement->n, placement->n, placement->fo);
            }
        }
        return files;
    }

    void addClips(Voice& voice, std::vector<Mix>& groups, const std::map<V, Path>& files, Track& audio) {
        int voicesFile = 0;
        for (Mix& group : groups) {
            if (group.items.empty()) continue;
            const ClipItem& first = group.items.front();
            if (group.items.size() == 1) {
                const auto file = files.find(first.v);
                if (file == files.end()) continue;
                auto clip = std::make_shared<AudioClip>(first.beat, tempo_.s2b(first.s0 + first.secs) - first.beat,
                                                        file->second);
                clip->srcEnd = first.secs;
                clip->fadeOut = first.fout;
                audio.audioClips.push_back(std::move(clip));
                continue;
            }
            const auto path = writeRendering(voice, fmt::format("voices{}.wav", ++voicesFile), group.mix);
            group.mix.clear();
            if (!path) continue;
            const double seconds = static_cast<double>(group.total) / voice.rate;
            auto clip = std::make_shared<AudioClip>(first.beat, tempo_.s2b(first.s0 + seconds) - first.beat, *path);
            clip->srcEnd = seconds;
            audio.audioClips.push_back(std::move(clip));
        }
    }

    // Each launcher clip becomes one WAV of its length with its notes mixed in.
    void launcherClips(Voice& voice, const std::vector<SlotPlan>& plans, Track& audio) {
        if (plans.empty()) return;
        std::vector<PlanEntry> entries;
        for (const SlotPlan& plan : plans) entries.insert(entries.end(), plan.entries.begin(), plan.entries.end());
        std::map<V, Channels> renderings;
        for (const auto& [v, budget] : voiceTable(entries, voice.rate)) {
            if (tooLarge(static_cast<double>(renderFrames(voice.zones, v, budget)), voice.channels)) continue;
            renderings.emplace(v, renderV(voice.zones, v, budget));
        }
        for (const SlotPlan& plan : plans) {
            if (AudioClipPtr clip = slotClip(voice, plan, renderings))
                audio.slots.insert_or_assign(plan.scene, Clip(clip));
        }
    }

    struct SlotItem {
        double s;  // seconds from the clip's start
        int64_t n;
        int64_t fo;
        const Channels* sound;
    };

    std::vector<SlotItem> slotItems(Voice& voice, const SlotPlan& plan, const std::map<V, Channels>& renderings) const {
        std::vector<SlotItem> items;
        const double zeroSeconds = tempo_.b2s(0);
        for (const PlanEntry& entry : plan.entries) {
            const auto rendering = renderings.find(entry.v);
            if (rendering == renderings.end()) {
                ++voice.tooLong;
                continue;
            }
            const int64_t have = frameCount(rendering->second);
            const double available = static_cast<double>(have) / voice.rate;
            const double secs = std::min(available, entry.want);
            if (secs < shortestClip) continue;
            const double fade = fadeOut(*voice.instrument, entry.held, entry.cut, secs, available, entry.want);
            items.push_back({entry.s0 - zeroSeconds, std::min(have, framesOf(secs, voice.rate)),
                             framesOf(fade, voice.rate), &rendering->second});
        }
        return items;
    }

    // Sounds that run past the clip's end play once; a looping clip holds them in a second pass.
    AudioClipPtr slotClip(Voice& voice, const SlotPlan& plan, const std::map<V, Channels>& renderings) {
        const int rate = voice.rate;
        const std::vector<SlotItem> items = slotItems(voice, plan, renderings);
        const double length = plan.seconds;
        const auto clipFrames = [&](double seconds) {
            return clampToInteger<int64_t>(std::ceil(seconds * rate - sameTime));
        };
        int64_t last = 0;
        for (const SlotItem& item : items) last = std::max(last, framesOf(item.s, rate) + item.n);
        int64_t fileFrames = clipFrames(length);
        double played = length;
        std::vector<double> passes{0};
        if (last > fileFrames && plan.clip->loop) {
            passes.push_back(length);
            fileFrames = clipFrames(2 * length);
            played = 2 * length;
        } else if (last > fileFrames) {
            fileFrames = last;
            played = static_cast<double>(last) / rate;
        }
        if (tooLarge(static_cast<double>(fileFrames), voice.channels)) {
            voice.tooLong += std::ssize(items);
            return nullptr;
        }
        Channels buffer(voice.channels, std::vector<double>(std::max<int64_t>(fileFrames, 0)));
        for (const double pass : passes) {
            for (const SlotItem& item : items) {
                const int64_t start = framesOf(pass + item.s, rate);
                const int64_t count = std::min(fileFrames - start, item.n);
                if (count > 0) addInto(buffer, *item.sound, start, count, item.n, item.fo);
            }
        }
        const auto path = writeRendering(voice, fmt::format("slot{}.wav", plan.scene + 1), buffer);
        if (!path) return nullptr;
        const bool asLong = played == length;
        auto clip =
            std::make_shared<AudioClip>(0, asLong ? plan.clip->length : played * plan.clip->length / length, *path);
        clip->srcEnd = played;
        clip->loop = plan.clip->loop;
        clip->name = plan.clip->name;
        clip->color = plan.clip->color;
        if (passes.size() == 2) clip->loopStart = length;
        ++launcherClips_;
        if (passes.size() == 2) ++loopedTwice_;
        if (passes.size() == 1 && !asLong) ++playOnce_;
        return clip;
    }

    void reportTrackFailures(const Voice& voice) {
        if (voice.failedWrites > 0) {
            result_.failures.push_back(fmt::format(
                "sampler track '{}': {} rendered audio files could not be written ({}), so their clips are missing "
                "while the notes stay on the muted track",
                voice.track.name, voice.failedWrites, voice.writeError));
        }
        if (voice.tooLong > 0) {
            result_.failures.push_back(fmt::format(
                "sampler track '{}': {} notes not written as audio (their sound would be too long to render)",
                voice.track.name, voice.tooLong));
        }
    }

    void summarise() {
        auto& summary = result_.summary;
        if (!rendered_.empty()) {
            std::string line = fmt::format(
                "samplers written as audio clips on {} tracks ({}), for DAWs without Audio Units (Bitwig): each note "
                "is a clip of the sample rendered at its pitch, velocity and envelope (overlapping notes mixed into "
                "one clip), the release as clip fade-out",
                rendered_.size(), join(rendered_, ", "));
            if (!allNotes_.empty()) {
                line += fmt::format(" (not rendered: {})", join({allNotes_.begin(), allNotes_.end()}, ", "));
            }
            line +=
                "; the notes and the AUSampler stay on muted \"\u2026 (MIDI)\" tracks (extensions/sampler_audio.json)";
            summary.push_back(std::move(line));
        }
        if (launcherClips_ > 0) {
            std::string line = fmt::format(
                "{} launcher clips of samplers written as audio launcher clips: each one WAV of the clip's length with "
                "its notes mixed in, looped as the clip",
                launcherClips_);
            if (loopedTwice_ > 0) {
                line += fmt::format(
                    "; {} with sounds running past the clip's end play once and then loop a second pass that holds "
                    "them",
                    loopedTwice_);
            }
            if (playOnce_ > 0) line += fmt::format("; {} that play once last until their sounds end", playOnce_);
            summary.push_back(std::move(line));
        }
        if (!renderedPads_.empty()) {
            summary.push_back(fmt::format(
                "drum pads written as audio from their drum machine's notes ({}): each pad plays the group's notes of "
                "its pad key at its play key; a choke group cuts a pad's sound at the next note of another pad in it",
                join(renderedPads_, ", ")));
        }
        auto& failures = result_.failures;
        if (!silent_.empty()) {
            failures.push_back("samplers not written as audio (no sounding note, e.g. a one-shot envelope without "
                               "length): " +
                               join(silent_, ", "));
        }
        if (!partlyReadable_.empty()) {
            failures.push_back("sampler zones not written as audio (sample is not a PCM WAV or AIFF, is empty or "
                               "holds invalid values; the other zones are): " +
                               join(partlyReadable_, ", "));
        }
        if (!unreadable_.empty()) {
            failures.push_back("samplers not written as audio (sample is not a PCM WAV or AIFF, is empty or holds "
                               "invalid values): " +
                               join(unreadable_, ", "));
        }
    }

    const Project& song_;
    const TempoMap& tempo_;
    Path folder_;
    RoughNotes* roughOf_;
    Rendered result_;

    std::map<Serial, const Track*> padGroups_;
    std::map<Path, std::shared_ptr<const Wav>> samples_;  // decoded once for the call; null for one that does not read
    std::set<std::string> names_;
    Notes allNotes_;
    std::vector<std::string> rendered_, renderedPads_, silent_, partlyReadable_, unreadable_;
    int64_t launcherClips_ = 0;
    int64_t loopedTwice_ = 0;
    int64_t playOnce_ = 0;
};

}  // namespace

Rendered plan(const Project& song, const TempoMap& tempo, const Path& work, RoughNotes* roughOf) {
    return Renderer(song, tempo, work, roughOf).run();
}

std::map<int, MidiClipPtr> slotClips(const Track* group, const Track& track) {
    std::map<int, MidiClipPtr> clips;
    if (group && track.drumPad) {
        for (const auto& [scene, clip] : DrumPads::slotMidi(*group)) {
            if (MidiClipPtr part = DrumPads::padClip(*clip, *track.drumPad)) clips.emplace(scene, std::move(part));
        }
    }
    for (auto& [scene, clip] : DrumPads::slotMidi(track)) clips.insert_or_assign(scene, std::move(clip));
    return clips;
}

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
