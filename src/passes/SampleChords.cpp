/*
 * Turns tracks that play a sampled chord into tracks that play the same chord as MIDI notes, and
 * leaves the sample track in place, muted. Pass first analyses the sampler tracks, then collects
 * the other tracks as a musical reference, and only then converts, since a detected chord must
 * agree with what those tracks play. Decoded files, analyses and separated roots are kept by path,
 * so a sample used on several tracks is worked on once. What stays a sample, and why, goes to the
 * to-do list.
 */
#include "passes/SampleChords.h"

#include <fmt/core.h>

#include <cmath>

#include "audio/PcmFile.h"
#include "audio/PeriodDetector.h"
#include "audio/chords/ChordTone.h"
#include "base/Numbers.h"
#include "files/FileNames.h"
#include "passes/choices/InstMap.h"
#include "platform/Output.h"
#include "platform/Regex.h"

namespace trell::SampleChords {
namespace {

// The most samples, from the start of the first channel, that chord detection is given.
constexpr size_t analysedSamples = 16386;
// The most levels that the period detector is given out of that stretch.
constexpr size_t pitchSamples = 8192;
// A period whose dip lies below this counts as found.
constexpr double steadyDip = 0.08;
// The detected chord must score at least this share of what the best transposition of it scores.
constexpr double fitShare = 0.8;

// The words are matched anywhere in the name and in either case. The pattern is static, so it is
// built once, at the first call.
const Regex& drumWords() {
    static const Regex pattern("(?i)(kick|snare|hat|hh|bd|sd|drum|clap|perc|tom|crash|ride|cym|rim|noise|fx|hit)");
    return pattern;
}

// Names the player in the order of preference that holds when the chord cannot have its own sound:
// a stock synth, then the writer's own instrument for a bare track, then none.
std::string playedByDefault(const WriterHolds& target) {
    if (const InstMap::StockSynth* synth = InstMap::stock(target.format)) {
        return fmt::format("{} at its default sound", synth->name);
    }
    if (!target.bareTrackInstrument.empty()) {
        return fmt::format("{} (the writer's instrument for a track without one)", target.bareTrackInstrument);
    }
    if (target.notesOnly) return "no instrument (a MIDI file holds the notes only)";
    return "no instrument yet";
}

// A note of a track as it sounds: start and length in beats, and its key.
struct Hit {
    double start;
    double length;
    int key;
    double end() const { return start + length; }
};

// Gives what can be heard: muted clips and notes starting at or after the clip's end are left out,
// and a note that runs past the end is cut. In a clip of 4 beats, a note at 3 lasting 2 sounds for
// 1. Starts are moved from clip time to song time.
std::vector<Hit> hitsOf(const Track& track) {
    std::vector<Hit> hits;
    for (const MidiClipPtr& clip : track.midiClips) {
        if (clip->muted) continue;
        for (const Note& note : clip->notes) {
            if (note.time < clip->length) {
                hits.push_back({clip->start + note.time, std::min(clip->length - note.time, note.duration), note.key});
            }
        }
    }
    return hits;
}

bool isDrumSample(const Track& track) {
    const PluginPtr plugin = sampler(track);
    return plugin && drumWords().search(fileStem(plugin->sampler->file)).has_value();
}

// Pitch bend may be written in a clip or on the track's channel, so both are searched.
bool bendsPitch(const Track& track) {
    const auto bends = [](const AutomationPtr& lane) { return lane->target.kind == AutoKind::pitchBend; };
    for (const MidiClipPtr& clip : track.midiClips) {
        if (std::ranges::any_of(clip->automation, bends)) return true;
    }
    return std::ranges::any_of(track.channel->automation, bends);
}

// Copies the lanes themselves and not just the pointers, so that a later change to one track's
// automation leaves the other's alone.
std::vector<AutomationPtr> copiesOf(const std::vector<AutomationPtr>& lanes) {
    std::vector<AutomationPtr> copies;
    for (const AutomationPtr& lane : lanes) copies.push_back(lane->copy());
    return copies;
}

std::optional<ChordDetect::Result> chordOf(const Path& file, const SamplerAudio::Wav& wav) {
    if (wav.data.empty()) return std::nullopt;
    const std::vector<double>& channel = wav.data.front();
    const std::span<const double> stretch = std::span(channel).first(std::min(channel.size(), analysedSamples));
    std::vector<int> levels;
    for (size_t i = 2; i < stretch.size() && levels.size() < pitchSamples; ++i) {
        // The period detector takes whole levels in the range of a signed byte: 0.5 becomes 64,
        // and 1.0 would become 128 and is held at 127.
        levels.push_back(clampToInteger<int>(roundHalfEven(stretch[i] * 128), -128, 127));
    }
    const auto period = ModTune::cycle(levels);
    // The name goes in beside the sound because it may state the chord. The last argument says
    // whether a clear period was found.
    return ChordDetect::detect({stem(file), stretch, static_cast<double>(wav.rate), period && period->dip < steadyDip});
}

// Where the separated root of each sample went, and how much of the chord it still holds.
struct Root {
    std::optional<Path> file;
    // Starts at 1, the whole chord still present, so a sample that was not separated does not pass
    // for a clean root.
    double trace = 1;
};

// Holds the state of one run. others_ is complete before the first call to convert and is not
// changed after it.
class Pass {
public:
    Pass(Project& song, const WriterHolds& target, const std::optional<Path>& work, bool bySound)
        : song_(song), target_(target), work_(work), bySound_(bySound) {}

    int run() {
        const std::vector<TrackPtr> tracks = song_.allTracks();
        std::vector<std::pair<TrackPtr, PluginPtr>> pairs;
        for (const TrackPtr& track : tracks) {
            if (track->kind != TrackKind::instrument || track->drumPad) continue;
            if (PluginPtr plugin = sampler(*track)) pairs.emplace_back(track, std::move(plugin));
        }
        // Found for all pairs before anything is converted: the notes on a chord track trigger
        // whole chords, so they must not serve as a reference for another one.
        std::set<Serial> chordTracks;
        for (const auto& [track, plugin] : pairs) {
            const auto& result = analysis(*plugin);
            // A chord known by its sound alone counts here only if the caller allows it. Otherwise
            // its track stays a sample.
            if (result && (result->chord || (result->candidate && bySound_))) chordTracks.insert(track->serial());
        }
        for (const TrackPtr& track : tracks) {
            if (track->kind != TrackKind::instrument || track->drumPad || chordTracks.contains(track->serial()) ||
                isDrumSample(*track)) {
                continue;
            }
            // Melodic samplers and other instruments land here. Drum samples do not, as their keys
            // say nothing about harmony.
            others_.push_back(track);
        }
        int count = 0;
        // convert adds tracks to the song, so this loop runs over the pairs gathered beforehand.
        for (const auto& [track, plugin] : pairs) count += convert(track, plugin);
        return count;
    }

private:
    // Each file is decoded once for the run.
    std::shared_ptr<const SamplerAudio::Wav> decoded(const Path& file) {
        // try_emplace leaves a null entry for a new path, so a file that fails to read is
        // remembered and not tried again.
        const auto [entry, isNew] = samples_.try_emplace(file.string());
        if (isNew) {
            if (auto wav = SamplerAudio::readWAV(file))
                entry->second = std::make_shared<const SamplerAudio::Wav>(std::move(*wav));
        }
        return entry->second;
    }

    // An empty result is stored too, for a file that does not read or gives no chord. The
    // reference stays valid while the map grows, which convert relies on.
    const std::optional<ChordDetect::Result>& analysis(const Plugin& plugin) {
        const Path& file = plugin.sampler->file;
        auto found = analyses_.find(file.string());
        if (found == analyses_.end()) {
            const auto wav = decoded(file);
            found = analyses_.emplace(file.string(), wav ? chordOf(file, *wav) : std::nullopt).first;
        }
        return found->second;
    }

    bool convert(const TrackPtr& track, const PluginPtr& plugin) {
        const auto& result = analysis(*plugin);
        if (!result) return false;
        const std::string file = fileName(plugin->sampler->file);
        if (result->candidate && !bySound_) {
            // The same sample may lie on several tracks; the hint to rename it is given once per
            // file name.
            if (reported_.insert(file).second) {
                Todo::add(song_, {.track = track->name,
                                  .kind = "track",
                                  .what = "sample " + file,
                                  .problem = fmt::format("possible chord ({}): its name does not say so, so it stays "
                                                         "a sample",
                                                         result->label()),
                                  .action = "To play it as a MIDI chord, rename the sample (for example add \"maj\" or "
                                            "\"moll\") and convert again with sampled chords to MIDI on."});
            }
            return false;
        }
        if (!result->chord && !result->candidate) return false;
        const std::string soundNote = result->chord ? "" : " (recognised by its sound alone: its name does not say so)";
        // Asked before anything in the song is changed, so a track that is kept as a sample stays
        // exactly as it was.
        if (const auto reason = keepReason(*track, *plugin->sampler, *result)) {
            Todo::add(song_, {.track = track->name,
                              .kind = "track",
                              .what = "sample " + file,
                              .problem = fmt::format("a chord sample{}, kept as a sample: {}", soundNote, *reason)});
            return false;
        }
        makeChordTrack(track, plugin, *result, file, soundNote);
        return true;
    }

    std::optional<std::string> keepReason(const Track& track, const Sampler& sampler,
                                          const ChordDetect::Result& result) const {
        const auto noteEffect = [](const PluginPtr& p) { return p->role == PluginRole::noteFX; };
        if (std::ranges::any_of(track.channel->plugins, noteEffect))
            return "it plays through a MIDI effect (an arpeggio)";
        if (!sampler.zones.empty()) return "it holds several samples";
        if (bendsPitch(track)) return "it bends the pitch";
        std::vector<TrackPtr> others;
        for (const TrackPtr& other : others_) {
            if (other.get() != &track) others.push_back(other);
        }
        // Comes after the simpler tests because it compares the notes of the whole song.
        if (!fits(result, track, sampler, others)) {
            return fmt::format("the detected chord ({}) does not match the other tracks' notes", result.label());
        }
        return std::nullopt;
    }

    // Writes out, for each note that triggers the sample, the keys that then sound. The clips are
    // copies, so the source track keeps its own notes.
    std::vector<MidiClipPtr> chordClips(const Track& track, const Sampler& sampler,
                                        const ChordDetect::Result& result) const {
        std::vector<int> offsets;
        for (const int interval : ChordDetect::intervals(result.shape)) offsets.push_back(result.bass + interval);
        const int tune = clampToInteger<int>(roundHalfEven(sampler.tune), -1000, 1000);
        std::vector<MidiClipPtr> clips;
        for (const MidiClipPtr& clip : track.midiClips) {
            std::vector<Note> notes;
            for (const Note& note : clip->notes) {
                for (const int offset : offsets) {
                    // With a root key of 60, a bass of 48 and intervals 0, 4 and 7, a note on 62
                    // plays the sample two semitones up and gives 50, 54 and 57. Whole semitones
                    // of the sampler's tuning are added here.
                    const int key = note.key + offset - sampler.rootKey + tune;
                    // A chord tone outside the MIDI range is dropped on its own; the rest of the
                    // chord stays.
                    if (key < 0 || key > 127) continue;
                    Note chordNote = note;
                    chordNote.key = key;
                    notes.push_back(chordNote);
                }
            }
            // Restores order by time and then key, since the tones were added note by note. Equal
            // notes keep their order.
            std::ranges::stable_sort(
                notes, [](const Note& a, const Note& b) { return std::tie(a.time, a.key) < std::tie(b.time, b.key); });
            MidiClipPtr copy = clip->copy();
            copy->notes = std::move(notes);
            copy->automation = copiesOf(clip->automation);
            clips.push_back(std::move(copy));
        }
        return clips;
    }

    // The device that plays the chord, and the words that say so.
    std::pair<PluginPtr, std::string> instrument(const Plugin& plugin, const ChordDetect::Result& result) {
        std::optional<double> trace;
        // Separating the root writes a new sample, so it needs a work folder, and a target that
        // holds notes only could not use it.
        if (work_ && !target_.notesOnly) {
            const Root& root = separated(*plugin.sampler, result);
            trace = root.trace;
            if (root.file) {
                auto player = std::make_shared<Plugin>(plugin.name + " root");
                player->format = PluginFormat::native;
                player->role = PluginRole::instrument;
                // Starts from a copy of the sample's own sampler, so its other settings carry
                // over. File, root key and tuning are then replaced.
                player->sampler = plugin.sampler->copyOne();
                player->sampler->file = *root.file;
                // The new notes are the pitches that sound, and the root is at its bass key in the file.
                player->sampler->rootKey = result.bass;
                // The whole semitones are already in the new notes, so only the rest remains: a
                // tuning of 2.3 leaves 0.3. Keeping all of it would transpose the chord twice.
                player->sampler->tune = plugin.sampler->tune - roundHalfEven(plugin.sampler->tune);
                return {player, fmt::format("its own sound: the root {} separated from the sample (chord left {:.2f})",
                                            ChordDetect::names.at(result.root), root.trace)};
            }
        }
        PluginPtr player;
        if (const InstMap::StockSynth* synth = InstMap::stock(target_.format)) player = InstMap::stockPlugin(*synth);
        std::string playedBy = playedByDefault(target_);
        // Said only if a separation was tried, to explain why the chord has a stock sound and not
        // its own.
        if (trace && *trace > ChordTone::limit) {
            playedBy += fmt::format(
                " (the root separated from the sample still holds too much of the chord: {:.2f}, over 0.25)", *trace);
        }
        return {player, playedBy};
    }

    const Root& separated(const Sampler& sampler, const ChordDetect::Result& result) {
        const std::string key = sampler.file.string();
        if (const auto found = roots_.find(key); found != roots_.end()) return found->second;
        // The entry is made before the work starts, so a sample that cannot be separated is
        // remembered as well. The map keeps this reference valid.
        Root& root = roots_[key];
        const auto wav = decoded(sampler.file);
        if (!wav || wav->data.empty()) return root;
        SamplerAudio::Channels channels;
        for (const std::vector<double>& channel : wav->data) {
            ChordTone::Root part = ChordTone::extract(channel, wav->rate, result);
            // The first channel alone decides how much of the chord is left.
            if (channels.empty()) root.trace = part.trace;
            channels.push_back(std::move(part.samples));
        }
        // Tested before the folder and the file are made, so a rejected root leaves nothing on
        // disk.
        if (root.trace > ChordTone::limit) return root;
        const Path folder = *work_ / "chord_tones";
        createFolders(folder);
        // Samples from different folders may share a name, so the stem is claimed first.
        const Path file = folder / rootNames_.claim(fileStem(sampler.file) + " root", ".wav");
        writeNewFile(file, SamplerAudio::wavData(channels, wav->rate, 24));
        root.file = file;
        return root;
    }

    // Builds the new track completely from the source before it touches the source, since mix and
    // automation are copied from there.
    void makeChordTrack(const TrackPtr& source, const PluginPtr& plugin, const ChordDetect::Result& result,
                        const std::string& file, const std::string& soundNote) {
        auto chord = std::make_shared<Track>(source->name + " chord", TrackKind::instrument);
        chord->color = source->color;
        chord->midiClips = chordClips(*source, *plugin->sampler, result);
        Channel& from = *source->channel;
        Channel& to = *chord->channel;
        mixLike(to, from);  // a muted sample stays silent as a chord, a soloed one is heard as one
        for (const AutomationPtr& lane : from.automation) {
            // Lanes that drive a device are left behind, as the chord track gets a different one.
            // Volume, pan and the like go along.
            if (lane->target.kind == AutoKind::pluginParam || !lane->target.plugin.expired()) continue;
            to.automation.push_back(lane->copy());
        }
        auto [player, playedBy] = instrument(*plugin, result);
        // Read before the move below, which empties `player`.
        const bool ownSound = player && player->sampler;
        if (player) to.plugins.push_back(std::move(player));
        place(source, chord);

        // Must follow mixLike: muted any earlier, the sample would pass its mute on to the chord.
        from.mute = true;
        // A mute lane could switch the sample back on during playback, and it would then sound
        // together with the chord. The chord track already has its own copy of the lane.
        std::erase_if(from.automation, [](const AutomationPtr& lane) { return lane->target.kind == AutoKind::mute; });

        const std::string muteNote =
            target_.notesOnly ? " (a MIDI file cannot mute a track: mute it by hand)" : ", muted";
        Todo::add(song_,
                  {.track = chord->name,
                   .kind = "track",
                   .what = "chord " + result.label(),
                   .problem = fmt::format("the sampled chord {} ({}){} is here as a MIDI chord, played by {}; the "
                                          "sample stays on \"{}\"{}",
                                          result.label(), file, soundNote, playedBy, source->name, muteNote),
                   .action = ownSound ? "To go back to the sample: unmute its track and delete this one."
                                      : "Choose a sound for the chord, or unmute the sample track and delete "
                                        "this one."});
    }

    // Puts the chord directly after its source, at the top level or inside the group that holds
    // it. Should neither contain the source, the chord goes to the end.
    void place(const TrackPtr& source, const TrackPtr& chord) {
        const auto insertAfter = [&](std::vector<TrackPtr>& list) {
            const auto at = std::ranges::find(list, source);
            if (at == list.end()) return false;
            list.insert(at + 1, chord);
            return true;
        };
        if (insertAfter(song_.tracks)) return;
        for (const TrackPtr& parent : song_.allTracks()) {
            if (insertAfter(parent->children)) return;
        }
        song_.tracks.push_back(chord);
    }

    Project& song_;
    const WriterHolds& target_;
    std::optional<Path> work_;
    bool bySound_;
    std::map<std::string, std::shared_ptr<const SamplerAudio::Wav>> samples_;  // null for a file that does not read
    std::map<std::string, std::optional<ChordDetect::Result>> analyses_;
    std::vector<TrackPtr> others_;
    std::map<std::string, Root> roots_;
    UniqueNames rootNames_;
    std::set<std::string> reported_;
};

}  // namespace

// Returns the number of chord tracks made.
int apply(Project& song, const WriterHolds& target, const std::optional<Path>& work, bool bySound) {
    return Pass(song, target, work, bySound).run();
}

// For a single plug-in, outside a run: nothing is kept, so the file is read at each call. Empty
// without a sampler, for a file that does not read and where no chord is found.
std::optional<ChordDetect::Result> analyse(const Plugin& plugin) {
    if (!plugin.sampler) return std::nullopt;
    const auto wav = SamplerAudio::readWAV(plugin.sampler->file);
    return wav ? chordOf(plugin.sampler->file, *wav) : std::nullopt;
}

// Drops a leading number and the blank after it, so "12 Cmaj" becomes "Cmaj". "12Cmaj" and a name
// of digits alone stay as they are, since there the number may be part of the name.
std::string stem(const Path& file) {
    std::string name = fileStem(file);
    const size_t digits = name.find_first_not_of("0123456789");
    if (digits != 0 && digits != std::string::npos && name[digits] == ' ') name.erase(0, digits + 1);
    return name;
}

// Asks whether the notes that sound together with the sample suit the detected chord better than,
// or nearly as well as, the same chord shape on the eleven other roots.
bool fits(const ChordDetect::Result& chord, const Track& track, const Sampler& sampler,
          const std::vector<TrackPtr>& others) {
    const std::vector<Hit> own = hitsOf(track);
    std::vector<Hit> theirs;
    double longest = 0;
    for (const TrackPtr& other : others) {
        for (const Hit& hit : hitsOf(*other)) {
            theirs.push_back(hit);
            longest = std::max(longest, hit.length);
        }
    }
    // The binary search below needs the notes in order of their start.
    std::ranges::stable_sort(theirs, {}, &Hit::start);

    std::array<int64_t, 12> slots{};
    int64_t total = 0;
    for (const Hit& hit : own) {
        // Only notes that start less than the longest length before this one's start can still sound.
        auto other = std::ranges::lower_bound(theirs, hit.start - longest, {}, &Hit::start);
        for (; other != theirs.end() && other->start < hit.end(); ++other) {
            // The search only bounds the range, so a note found there may have ended before this
            // one starts.
            if (hit.start < other->end()) {
                // Takes out how far the sample is played from its root key, so that all hits add
                // to one picture. Another track's 64 against a hit on 62, with a root key of 60,
                // counts as 64 - 2 = 62, which is slot 2. floorMod keeps the slot between 0 and 11
                // for negative values.
                ++slots[floorMod(other->key - (hit.key - sampler.rootKey), 12)];
                ++total;
            }
        }
    }
    // Three meetings or fewer are too little to speak against the chord, so it is accepted.
    if (total <= 3) return true;
    std::array<int64_t, 12> scores{};
    // Shift 0 is the chord as detected; the other shifts are the same shape moved up by that many
    // semitones.
    for (int shift = 0; shift < 12; ++shift) {
        for (const int interval : ChordDetect::intervals(chord.shape))
            scores[shift] += slots[(shift + chord.root + interval) % 12];
    }
    // If the best shift scores 10, the detected chord needs at least 8.
    return fitShare * static_cast<double>(*std::ranges::max_element(scores)) <= static_cast<double>(scores[0]);
}

// The first plug-in in the channel that holds a sampler, or null. Callers test for null before
// they use it.
PluginPtr sampler(const Track& track) {
    for (const PluginPtr& plugin : track.channel->plugins) {
        if (plugin->sampler) return plugin;
    }
    return nullptr;
}

}  // namespace trell::SampleChords
