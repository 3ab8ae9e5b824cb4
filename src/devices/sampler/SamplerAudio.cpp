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

std::string durationText(double seconds) {
    if (seconds < 120) return fmt::format("{:.1f} seconds", seconds);
    if (seconds < 7200) return fmt::format("{:.1f} minutes", seconds / 60);
    return fmt::format("{:.1f} hours", seconds / 3600);
}

int64_t framesOf(double seconds, int rate) { return clampToInteger<int64_t>(std::floor(seconds * rate + 0.5)); }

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
    Channels mix;            // made when the first of its voices is rendered, and let go once it is written
    int number = 0;          // of the "voices" file, among the track's mixes
    int64_t voicesLeft = 0;  // distinct voices still to be added
    std::optional<Path> file;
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
    Renderer(const Project& song, const TempoMap& tempo, const Path& work, RoughNotes* roughOf, int64_t budget)
        : song_(song),
          tempo_(tempo),
          folder_(work / "sampler_audio"),
          roughOf_(roughOf),
          budgetLeft_(budget),
          budget_(budget) {}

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
        int64_t overBudget = 0;        // notes left out because the conversion's audio would pass its limit
        double overBudgetSeconds = 0;  // of the sound they would have had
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

    // A file is named after the sample that its sounds play, such as the slice of a sliced instrument, and after the
    // instrument's own sample when they play several.
    std::string baseOf(const Voice& voice, const std::set<V>& sounds) const {
        const Path* sample = nullptr;
        for (const V& v : sounds) {
            for (const Zone& zone : voice.zones) {
                if (!SamplerPreset::inRange(*zone.sampler, v.key, v.vel)) continue;
                if (sample && *sample != zone.sampler->file) return voice.base;
                sample = &zone.sampler->file;
            }
        }
        if (!sample || *sample == voice.instrument->file) return voice.base;
        return safeFileName(fileStem(*sample) + " - " + voice.track.name, baseLength);
    }

    // The free name among the first, then the second, then the second numbered.
    std::optional<Path> claim(const Voice& voice, const std::string& base, const std::string& rest) {
        const std::string first = fmt::format("{} {}", base, rest);
        const std::string second = fmt::format("{} {} {}", base, voice.position, rest);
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

    std::optional<Path> writeRendering(Voice& voice, const std::set<V>& sounds, const std::string& rest,
                                       const Channels& data) {
        const auto path = claim(voice, baseOf(voice, sounds), rest);
        try {
            if (!path) throw std::runtime_error("no free file name");
            writeWAV(*path, data, voice.rate, voice.bits);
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
        placeMixes(voice, groups, frames);
        allot(voice, groups, frames);
        std::set<V> singles, mixed;
        for (const Mix& group : groups) {
            if (group.items.size() == 1) singles.insert(group.items.front().v);
            for (const Placement& placement : group.placements) mixed.insert(placement.v);
        }
        const std::map<V, Path> files = renderVoices(voice, table, singles, mixed, groups);
        addClips(groups, files, voice.rate, audio);
    }

    // Whether a file of so many frames still fits what the conversion may render. What does not is counted as left
    // out, with its notes and the seconds of sound they would have had.
    bool spend(Voice& voice, int64_t frames, int64_t notes, double seconds) {
        const double samples = static_cast<double>(frames) * static_cast<double>(voice.channels);
        if (samples <= static_cast<double>(budgetLeft_)) {
            budgetLeft_ -= frames * voice.channels;
            return true;
        }
        voice.overBudget += notes;
        voice.overBudgetSeconds += seconds;
        return false;
    }

    // Before anything is rendered: the files that fit the conversion's limit, in the order of the song. A voice's file
    // counts once, however many notes play it.
    void allot(Voice& voice, std::vector<Mix>& groups, const std::map<V, int64_t>& frames) {
        std::set<V> paid;
        int mixes = 0;
        for (Mix& group : groups) {
            if (group.items.empty()) continue;
            if (group.items.size() == 1) {
                const ClipItem& item = group.items.front();
                if (paid.contains(item.v)) continue;
                if (spend(voice, frames.at(item.v), 1, item.secs)) {
                    paid.insert(item.v);
                } else {
                    group.items.clear();
                }
                continue;
            }
            if (!spend(voice, group.total, std::ssize(group.items), static_cast<double>(group.total) / voice.rate)) {
                group.items.clear();
                group.placements.clear();
                continue;
            }
            group.number = ++mixes;
            std::set<V> distinct;
            for (const Placement& placement : group.placements) distinct.insert(placement.v);
            group.voicesLeft = std::ssize(distinct);
        }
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

    // Where each sound of a group of several goes in its mix.
    void placeMixes(Voice& voice, std::vector<Mix>& groups, const std::map<V, int64_t>& frames) {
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
            }
        }
        if (overlapping) {
            voice.notes.insert(voiceNote);
            keepNotes(voice);
        }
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
                if (auto path = writeRendering(voice, {v}, rest + ".wav", rendering))
                    files.emplace(v, std::move(*path));
            }
            std::vector<Mix*> touched;  // in the order of the song; a group's placements come together
            for (const auto& [group, placement] : uses[v]) {
                if (group->mix.empty()) group->mix = silence(voice.channels, group->total);
                addInto(group->mix, rendering, placement->a0, placement->n, placement->n, placement->fo);
                if (touched.empty() || touched.back() != group) touched.push_back(group);
            }
            // A mix is written as soon as its last voice is in, so that only unfinished mixes are held.
            for (Mix* group : touched) {
                if (--group->voicesLeft > 0) continue;
                std::set<V> sounds;
                for (const Placement& placement : group->placements) sounds.insert(placement.v);
                group->file = writeRendering(voice, sounds, fmt::format("voices{}.wav", group->number), group->mix);
                Channels().swap(group->mix);
            }
        }
        return files;
    }

    void addClips(const std::vector<Mix>& groups, const std::map<V, Path>& files, int rate, Track& audio) {
        for (const Mix& group : groups) {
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
            if (!group.file) continue;
            const double seconds = static_cast<double>(group.total) / rate;
            auto clip =
                std::make_shared<AudioClip>(first.beat, tempo_.s2b(first.s0 + seconds) - first.beat, *group.file);
            clip->srcEnd = seconds;
            audio.audioClips.push_back(std::move(clip));
        }
    }

    // Each launcher clip becomes one WAV of its length with its notes mixed in.
    void launcherClips(Voice& voice, const std::vector<SlotPlan>& plans, Track& audio) {
        if (plans.empty()) return;
        std::vector<PlanEntry> entries;
        for (const SlotPlan& plan : plans) entries.insert(entries.end(), plan.entries.begin(), plan.entries.end());
        const std::map<V, int64_t> table = voiceTable(entries, voice.rate);
        const std::map<V, int64_t> frames = framesToRender(voice, table);
        std::vector<SlotLayout> layouts;
        std::set<V> used;
        for (const SlotPlan& plan : plans) {
            std::optional<SlotLayout> layout = slotLayout(voice, plan, frames);
            if (!layout) continue;
            for (const SlotItem& item : layout->items) used.insert(item.v);
            layouts.push_back(std::move(*layout));
        }
        std::map<V, Channels> renderings;
        for (const auto& [v, budget] : table) {
            if (used.contains(v)) renderings.emplace(v, renderV(voice.zones, v, budget));
        }
        for (const SlotLayout& layout : layouts) {
            if (AudioClipPtr clip = slotClip(voice, layout, renderings))
                audio.slots.insert_or_assign(layout.plan->scene, Clip(clip));
        }
    }

    struct SlotItem {
        double s;  // seconds from the clip's start
        int64_t n;
        int64_t fo;
        V v;
    };

    // What a launcher clip's file holds, worked out before its sounds are rendered.
    struct SlotLayout {
        const SlotPlan* plan;
        std::vector<SlotItem> items;
        std::vector<double> passes{0};
        int64_t fileFrames;
        double played;  // seconds
    };

    std::vector<SlotItem> slotItems(Voice& voice, const SlotPlan& plan, const std::map<V, int64_t>& frames) const {
        std::vector<SlotItem> items;
        const double zeroSeconds = tempo_.b2s(0);
        for (const PlanEntry& entry : plan.entries) {
            const auto made = frames.find(entry.v);
            if (made == frames.end()) {
                ++voice.tooLong;
                continue;
            }
            const int64_t have = made->second;
            const double available = static_cast<double>(have) / voice.rate;
            const double secs = std::min(available, entry.want);
            if (secs < shortestClip) continue;
            const double fade = fadeOut(*voice.instrument, entry.held, entry.cut, secs, available, entry.want);
            items.push_back({entry.s0 - zeroSeconds, std::min(have, framesOf(secs, voice.rate)),
                             framesOf(fade, voice.rate), entry.v});
        }
        return items;
    }

    // Sounds that run past the clip's end play once; a looping clip holds them in a second pass. None for a clip
    // whose file would be too long, or would pass what the conversion may render.
    std::optional<SlotLayout> slotLayout(Voice& voice, const SlotPlan& plan, const std::map<V, int64_t>& frames) {
        const int rate = voice.rate;
        SlotLayout layout{&plan, slotItems(voice, plan, frames)};
        const double length = plan.seconds;
        const auto clipFrames = [&](double seconds) {
            return clampToInteger<int64_t>(std::ceil(seconds * rate - sameTime));
        };
        int64_t last = 0;
        for (const SlotItem& item : layout.items) last = std::max(last, framesOf(item.s, rate) + item.n);
        layout.fileFrames = clipFrames(length);
        layout.played = length;
        if (last > layout.fileFrames && plan.clip->loop) {
            layout.passes.push_back(length);
            layout.fileFrames = clipFrames(2 * length);
            layout.played = 2 * length;
        } else if (last > layout.fileFrames) {
            layout.fileFrames = last;
            layout.played = static_cast<double>(last) / rate;
        }
        if (tooLarge(static_cast<double>(layout.fileFrames), voice.channels)) {
            voice.tooLong += std::ssize(layout.items);
            return std::nullopt;
        }
        const int64_t fileFrames = std::max<int64_t>(layout.fileFrames, 0);
        if (!spend(voice, fileFrames, std::ssize(layout.items), static_cast<double>(fileFrames) / rate)) {
            return std::nullopt;
        }
        return layout;
    }

    AudioClipPtr slotClip(Voice& voice, const SlotLayout& layout, const std::map<V, Channels>& renderings) {
        const SlotPlan& plan = *layout.plan;
        const int rate = voice.rate;
        const double length = plan.seconds;
        Channels buffer = silence(voice.channels, std::max<int64_t>(layout.fileFrames, 0));
        for (const double pass : layout.passes) {
            for (const SlotItem& item : layout.items) {
                const int64_t start = framesOf(pass + item.s, rate);
                const int64_t count = std::min(layout.fileFrames - start, item.n);
                if (count > 0) addInto(buffer, renderings.at(item.v), start, count, item.n, item.fo);
            }
        }
        std::set<V> sounds;
        for (const SlotItem& item : layout.items) sounds.insert(item.v);
        const auto path = writeRendering(voice, sounds, fmt::format("slot{}.wav", plan.scene + 1), buffer);
        if (!path) return nullptr;
        const double played = layout.played;
        const bool asLong = played == length;
        auto clip =
            std::make_shared<AudioClip>(0, asLong ? plan.clip->length : played * plan.clip->length / length, *path);
        clip->srcEnd = played;
        clip->loop = plan.clip->loop;
        clip->name = plan.clip->name;
        clip->color = plan.clip->color;
        const bool twice = layout.passes.size() == 2;
        if (twice) clip->loopStart = length;
        ++launcherClips_;
        if (twice) ++loopedTwice_;
        if (!twice && !asLong) ++playOnce_;
        return clip;
    }

    void reportTrackFailures(const Voice& voice) {
        if (voice.failedWrites > 0) {
            result_.failures.push_back(fmt::format(
                "sampler track '{}': {} could not be written ({}), so {} missing while the notes stay on the "
                "muted track",
                voice.track.name, counted(voice.failedWrites, "rendered audio file"), voice.writeError,
                agreeing(voice.failedWrites, "its clip is", "their clips are")));
        }
        if (voice.tooLong > 0) {
            result_.failures.push_back(
                fmt::format("sampler track '{}': {} not written as audio ({} sound would be too long to render)",
                            voice.track.name, counted(voice.tooLong, "note"), agreeing(voice.tooLong, "its", "their")));
        }
        if (voice.overBudget > 0) {
            const double minutes = static_cast<double>(budget_) / static_cast<double>(voice.channels) / voice.rate / 60;
            result_.failures.push_back(fmt::format(
                "sampler track '{}': {} not written as audio: {} {} of rendered sound would pass the limit "
                "on all sampler audio of one conversion ({} samples, about {:.1f} minutes at this track's rate and "
                "channels); the notes stay on the muted track",
                voice.track.name, counted(voice.overBudget, "note"), agreeing(voice.overBudget, "its", "their"),
                durationText(voice.overBudgetSeconds), budget_, minutes));
        }
    }

    void summarise() {
        auto& summary = result_.summary;
        if (!rendered_.empty()) {
            std::string line = fmt::format(
                "samplers written as audio clips on {} ({}), for DAWs without Audio Units (Bitwig): each note "
                "is a clip of the sample rendered at its pitch, velocity and envelope (overlapping notes mixed into "
                "one clip), the release as clip fade-out",
                counted(std::ssize(rendered_), "track"), join(rendered_, ", "));
            if (!allNotes_.empty()) {
                line += fmt::format(" (not rendered: {})", join({allNotes_.begin(), allNotes_.end()}, ", "));
            }
            line +=
                "; the notes and the AUSampler stay on muted \"\u2026 (MIDI)\" tracks (extensions/sampler_audio.json)";
            summary.push_back(std::move(line));
        }
        if (launcherClips_ > 0) {
            std::string line =
                fmt::format("{} of samplers written as audio launcher {}: each one WAV of the clip's length with "
                            "its notes mixed in, looped as the clip",
                            counted(launcherClips_, "launcher clip"), agreeing(launcherClips_, "clip", "clips"));
            if (loopedTwice_ > 0) {
                line += fmt::format(
                    "; {} with sounds running past the clip's end {} once and then {} a second pass that holds "
                    "them",
                    loopedTwice_, agreeing(loopedTwice_, "plays", "play"), agreeing(loopedTwice_, "loops", "loop"));
            }
            if (playOnce_ > 0) {
                line += fmt::format("; {} that {} once {} until {} sounds end", playOnce_,
                                    agreeing(playOnce_, "plays", "play"), agreeing(playOnce_, "lasts", "last"),
                                    agreeing(playOnce_, "its", "their"));
            }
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
    int64_t budgetLeft_;  // samples, all channels together, of the files still to be written
    int64_t budget_;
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
