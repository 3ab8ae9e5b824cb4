/*
 * Turns a decoded project into a song by running one builder through a fixed sequence of steps.
 * The sections come first, from the rows of a chosen song or else from the patterns that have
 * trigs, and everything later is placed by them: tracks, volume automation, clips, tempo and
 * markers. Tracks are built before clips because clips are added to them by track index and
 * compare their titles. The counters that these steps fill, for muted parts, held notes and sample
 * tracks, are read afterwards by the reports and the sampler step, so the order of the calls
 * matters.
 */
#include "formats/elektron/read/SongBuilding.h"

#include <fmt/core.h>

#include <set>

#include "base/Collections.h"
#include "base/Text.h"
#include "formats/elektron/ElektronReader.h"
#include "formats/elektron/format/Layout.h"
#include "formats/elektron/format/NameTables.h"
#include "formats/elektron/read/Container.h"
#include "formats/elektron/read/Extension.h"
#include "model/DAWFormat.h"

namespace trell::ElektronReader {
namespace {

// The extension record that keeps the project as it was read, and what the song cannot hold of it.
const std::string recordKey = "elektron";
// Kit tracks, kit levels, pattern tracks and bits of the mute mask are addressed with the same
// index from 0 to 15, so a pattern or kit with fewer entries makes the checked `at` calls throw.
constexpr int tracks = 16;
constexpr double unity = 100;  // a kit level

bool hasTrigs(const Pattern& pattern) {
    return std::ranges::any_of(pattern.tracks, [](const TrackRec& track) { return !track.trigs.empty(); });
}

bool trackHasTrigs(const Pattern& pattern, int track) { return !pattern.tracks.at(track).trigs.empty(); }

std::string patternTitle(const Pattern& pattern) { return strip(pattern.label + " " + pattern.name); }

std::string bpmText(double bpm) { return fmt::format("{:g}", bpm); }

// The state of one read, step by step.
class Builder {
public:
    Builder(const Path& file, const Path& workDir, Decoded decoded)
        : file_(file), workDir_(workDir), decoded_(std::move(decoded)) {}

    // Can run only once on a builder: the steps append to members without clearing them, and the
    // finished song is moved out at the end.
    Project build() {
        startSong();
        layOutSections();
        buildTracks();
        buildClips();
        setTempoAndMarkers();
        reportTempo();
        reportMutedParts();
        reportTrigFeatures();
        reportSwingAndMIDI();
        song_.ext[recordKey] = buildExt(decoded_, sections_, chosen_);
        addSampleInstruments();
        return std::move(song_);
    }

private:
    // Raw tempos count 120ths of a BPM, so 15000 gives 125 BPM. Zero means that no project tempo
    // is set and gives 120 BPM.
    double projectBPM() const { return decoded_.projectTempoRaw ? decoded_.projectTempoRaw / 120.0 : 120.0; }
    // A section's pattern number is the index into both the patterns and the kits, so pattern 5
    // plays with kit 5.
    const Pattern& patternOf(const Section& section) const { return decoded_.patterns.at(section.pat); }
    const Kit& kitOf(const Section& section) const { return decoded_.kits.at(section.pat); }

    void startSong() {
        song_.name = decoded_.name.empty() ? file_.stem().string() : decoded_.name;
        song_.sourceFormat = DAWFormat::elektron;
        song_.sourceApp = "Elektron " + decoded_.deviceName;
        if (!decoded_.firmware.empty()) song_.sourceApp += " (OS " + decoded_.firmware + ")";
        append(song_.warnings, decoded_.warnings);
    }

    // Fills `sections_` and `starts_` in parallel. Each start is the sum of the lengths before it,
    // repeats included: a first section of 2304 ticks played twice puts the second one at tick
    // 4608.
    void layOutSections() {
        chosen_ = chosenSong(decoded_);
        if (chosen_) {
            layOutSong();
        } else {
            layOutPatterns();
        }
        if (!loopedLabels_.empty()) {
            song_.warnings.push_back(
                "patterns with INF length and no change length are laid out as their longest track loop: " +
                firstOf(loopedLabels_, 8));
        }
        int64_t start = 0;
        for (const Section& section : sections_) {
            starts_.push_back(start);
            start += section.one * section.reps;
        }
    }

    void layOutSong() {
        const auto& labels = songLabels();
        for (const SongRow& row : chosen_->rows) {
            // A row whose number is beyond the pattern range names no pattern to look up, so it
            // adds no section and takes no time.
            if (row.pattern >= PatternLayout::count) continue;
            const Pattern& pattern = decoded_.patterns.at(row.pattern);
            Section section{.pat = row.pattern, .reps = row.repeats, .mute = row.mute, .swing = row.swing};
            // A row's own length counts steps at the pattern's speed: 32 steps at speed code 2 are
            // 32 * 144 = 4608 ticks, or 8 beats. A length of zero falls back to the pattern's own
            // length, which may also record its label as looped.
            section.one = row.length ? row.length * stepTicks(pattern.speed) : patternTicks(pattern, loopedLabels_);
            section.marker = patternTitle(pattern);
            if (row.label < std::ssize(labels) && !labels[row.label].empty()) {
                section.marker += " (" + labels[row.label] + ")";
            }
            // Zero means unset at both levels. When row and pattern both leave it unset, the
            // section keeps zero and takes the project tempo in setTempoAndMarkers.
            section.tempoRaw = row.tempoRaw ? row.tempoRaw : pattern.tempoRaw;
            sections_.push_back(std::move(section));
        }
        if (decoded_.songs.size() >= 2) {
            const std::string name = chosen_->name.empty() ? "" : " '" + chosen_->name + "'";
            song_.loseKept(fmt::format("{} other songs (only song {}{} is laid out)", decoded_.songs.size() - 1,
                                       chosen_->index, name),
                           recordKey);
        }
    }

    // Reached only when no song plays a pattern with trigs. Patterns follow each other in stored
    // order and each is played once, since `reps` keeps its default of 1.
    void layOutPatterns() {
        for (const Pattern& pattern : decoded_.patterns) {
            if (!hasTrigs(pattern)) continue;
            sections_.push_back({.pat = pattern.index,
                                 .one = patternTicks(pattern, loopedLabels_),
                                 .tempoRaw = pattern.tempoRaw,
                                 .mute = pattern.mute,
                                 .marker = patternTitle(pattern),
                                 .swing = pattern.swing});
        }
        if (!decoded_.songs.empty()) {
            song_.warnings.push_back(fmt::format("{} songs play only patterns without trigs: not used; the patterns "
                                                 "with trigs are laid out one after another",
                                                 decoded_.songs.size()));
        }
    }

    // The kit that a track plays: that of its first section with trigs, else of the first section.
    const Kit& trackKit(int track) const {
        for (const Section& section : sections_) {
            if (trackHasTrigs(patternOf(section), track)) return kitOf(section);
        }
        // Without a track's own trigs the first section still gives it a name and sound; without
        // any sections the first kit does.
        return sections_.empty() ? decoded_.kits.at(0) : kitOf(sections_.front());
    }

    // Adds one entry per track to `titles_`, `sounds_` and `song_.tracks`, silent tracks included,
    // so that a track number indexes all three.
    void buildTracks() {
        for (int t = 0; t < tracks; ++t) {
            const Kit& kit = trackKit(t);
            const KitTrack& kitTrack = kit.tracks.at(t);
            const std::string title = soundTitle(kitTrack);
            titles_.push_back(title);
            const std::string shown = !title.empty() ? title : kitTrack.midi ? "MIDI" : "";
            auto track = std::make_shared<Track>(strip(fmt::format("T{} {}", t + 1, shown)),
                                                 kitTrack.midi ? TrackKind::midi : TrackKind::instrument);
            track->comment = trackComment(t, kitTrack);
            TrackSound entry{t < std::ssize(kit.sounds) ? kit.sounds[t] : std::optional<Sound>(), kitTrack, {}};
            // The mute mask is not looked at here, so a section counts for the track even where
            // its part is later left out as muted.
            for (size_t i = 0; i < sections_.size(); ++i) {
                if (trackHasTrigs(patternOf(sections_[i]), t)) entry.sections.push_back(i);
            }
            sounds_.push_back(std::move(entry));
            setVolume(*track, t, kit);
            song_.tracks.push_back(std::move(track));
        }
    }

    // Besides making the text, this counts the tracks that use a sample in `sampleTracks_`, so
    // calling it twice for a track would count that track twice.
    std::string trackComment(int t, const KitTrack& kitTrack) {
        std::vector<std::string> items{fmt::format("{} track {}", decoded_.deviceName, t + 1)};
        if (!kitTrack.machine.empty()) items.push_back(kitTrack.machine);
        if (kitTrack.sample) {
            items.push_back("sample " + split(*kitTrack.sample, '/', EmptyParts::keep).back());
        } else if (kitTrack.library) {
            items.push_back("+Drive library sample (not in the file)");
        }
        if (kitTrack.sample || kitTrack.library) ++sampleTracks_;
        return join(items, ", ");
    }

    // Takes the track's level from the kit of each section, so levels of 100, 100 and 80 give a
    // channel volume of 1.0 and automation points of 1.0 at the first section and 0.8 at the
    // third.
    void setVolume(Track& track, int t, const Kit& firstKit) {
        std::vector<int> levels;
        for (const Section& section : sections_) levels.push_back(kitOf(section).levels.at(t));
        if (levels.empty()) levels.push_back(firstKit.levels.at(t));
        track.channel->volume = levels.front() / unity;
        // A constant level needs no automation. This return also covers a project without
        // sections, where `levels` holds just the first kit's level and `starts_` is empty, so
        // `starts_.front()` below must not be reached.
        if (std::ranges::all_of(levels, [&](int level) { return level == levels.front(); })) return;
        std::vector<AutoPoint> points{{starts_.front() / double(ticksPerBeat), levels.front() / unity, true}};
        for (size_t i = 1; i < levels.size(); ++i) {
            // Compared with the last point kept, not with the first, so a return to an earlier
            // level gets its own point. Both sides come from the same division, which makes the
            // exact comparison of doubles reliable.
            if (levels[i] / unity == points.back().value) continue;
            points.push_back({starts_[i] / double(ticksPerBeat), levels[i] / unity, true});
        }
        track.channel->automation.push_back(
            std::make_shared<Automation>(AutoTarget{AutoKind::volume}, std::move(points), std::nullopt, "elektron"));
    }

    void buildClips() {
        // One budget serves all sections and tracks, so the limit holds for the whole project and
        // many long repeats cannot each use it up anew.
        Budget budget(Limits::unrolledNotes, "note events in the project");
        for (size_t i = 0; i < sections_.size(); ++i) {
            const Section& section = sections_[i];
            const Pattern& pattern = patternOf(section);
            for (int j = 0; j < tracks; ++j) {
                if (!trackHasTrigs(pattern, j)) continue;
                std::vector<SectionNote> notes = trackNotes(pattern, j, section.one, section.reps, infNotes_, budget);
                if (notes.empty()) continue;
                // Bit 0 stands for the first track, so a mask of 5 leaves out tracks 1 and 3. The
                // check comes after the notes are made so that a part counts as muted only when it
                // would have had notes.
                if ((section.mute >> j) & 1) {
                    ++mutedParts_;
                    continue;
                }
                song_.tracks[j]->midiClips.push_back(clipOf(i, j, std::move(notes)));
            }
        }
    }

    MidiClipPtr clipOf(size_t i, int j, std::vector<SectionNote> notes) const {
        const Section& section = sections_[i];
        std::string name = patternTitle(patternOf(section));
        const std::string title = soundTitle(kitOf(section).tracks.at(j));
        // The track is named after the kit of its first section with trigs. A clip whose own kit
        // has another sound there says so in its name.
        if (!title.empty() && title != titles_[j]) name += " (" + title + ")";
        auto clip = std::make_shared<MidiClip>(starts_[i] / double(ticksPerBeat),
                                               section.one * section.reps / double(ticksPerBeat), name);
        // Notes arrive pass by pass in trig order, and micro timing can move one before its
        // neighbour. The stable sort keeps notes of equal tick and key in the order in which they
        // came.
        std::ranges::stable_sort(notes, [](const SectionNote& a, const SectionNote& b) {
            return std::pair(a.tick, a.key) < std::pair(b.tick, b.key);
        });
        for (const SectionNote& note : notes) {
            clip->notes.push_back({note.tick / double(ticksPerBeat), note.dur, note.key, note.vel, 0, 64});
        }
        return clip;
    }

    void setTempoAndMarkers() {
        std::vector<TempoPoint> tempo;
        for (size_t i = 0; i < sections_.size(); ++i) {
            const double beat = starts_[i] / double(ticksPerBeat);
            const double bpm = sections_[i].tempoRaw ? sections_[i].tempoRaw / 120.0 : projectBPM();
            // Sections that keep the tempo add no point, while each section gets a marker. The
            // comparison is with the last point, so tempos of 120, 120, 90 and 120 BPM give three
            // points.
            if (tempo.empty() || bpm != tempo.back().bpm) tempo.push_back({beat, bpm});
            song_.markers.push_back({beat, sections_[i].marker});
        }
        song_.tempo = tempo.empty() ? std::vector<TempoPoint>{{0, projectBPM()}} : tempo;
    }

    void reportTempo() {
        // The set drops repeated tempos and lists the rest in ascending order. Sections without a
        // tempo of their own are left out, as they follow the project.
        std::set<int> raw;
        for (const Section& section : sections_) {
            if (section.tempoRaw) raw.insert(section.tempoRaw);
        }
        if (std::ranges::none_of(raw, [&](int value) { return value != decoded_.projectTempoRaw; })) return;
        std::vector<std::string> values;
        for (const int value : raw) values.push_back(bpmText(value / 120.0));
        song_.warnings.push_back(fmt::format(
            "tempo: the pattern{} tempos are used ({} BPM); the project tempo is {} BPM. Whether the device plays the "
            "pattern or the project tempo is not decoded",
            chosen_ ? " and song row" : "", firstOf(values, 6), bpmText(projectBPM())));
    }

    void reportMutedParts() {
        if (mutedParts_ == 0) return;
        song_.warnings.push_back(
            fmt::format("{} track parts left out: muted in their {}", mutedParts_,
                        chosen_ ? "song row" : "pattern (pattern mute mask; this reading is inferred)"));
    }

    void reportTrigFeatures() {
        // A pattern counts once however many sections play it, so the totals describe what is
        // stored in the patterns and not how often it sounds.
        std::set<int> used;
        for (const Section& section : sections_) used.insert(section.pat);
        int64_t conditions = 0, fills = 0, probabilities = 0, soundLocks = 0, retrigs = 0;
        std::map<std::string, int64_t> locks;
        for (const int index : used) {
            const Pattern& pattern = decoded_.patterns.at(index);
            for (const TrackRec& track : pattern.tracks) {
                for (const Trig& trig : track.trigs) {
                    conditions += trig.cond;
                    fills += trig.fill;
                    probabilities += trig.prob;
                    soundLocks += trig.slock;
                    retrigs += trig.retrig;
                }
            }
            for (const PLock& lock : pattern.plocks) {
                const auto name = lockName(decoded_, pattern.index, lock.track, lock.pid);
                // Locks of the same name are added up across tracks and patterns. A parameter
                // without a known name is listed by its number, such as "id 23".
                locks[name.value_or(fmt::format("id {}", lock.pid))] += lock.n;
            }
        }
        const bool samplers = samplerParams(decoded_.device) != nullptr;
        if (samplers) {
            song_.loseKept(decoded_.deviceName +
                               " sound parameters beyond the samplers (filters, LFOs, effects, levels, machine "
                               "settings); tracks without a bundled sample carry notes only, with no instrument",
                           recordKey);
        } else {
            song_.loseKept(decoded_.deviceName +
                               " sounds (machines, synth / sample parameters, envelopes, filters, LFOs, effects): "
                               "the tracks carry notes only, with no instrument",
                           recordKey);
        }
        const std::pair<int64_t, const char*> features[] = {
            {conditions, "trig conditions (played as always true)"},      {fills, "FILL conditions"},
            {probabilities, "trig probabilities (played as 100 %)"},      {retrigs, "retrigs (played as one note)"},
            {soundLocks, "sound locks (the track's own sound is named)"},
        };
        for (const auto& [count, text] : features) {
            if (count > 0) song_.loseKept(fmt::format("{} {}", count, text), recordKey);
        }
        reportLocks(locks, samplers);
    }

    void reportLocks(const std::map<std::string, int64_t>& totals, bool samplers) {
        std::vector<std::pair<std::string, int64_t>> names(totals.begin(), totals.end());
        std::erase_if(names, [](const auto& name) { return name.second == 0; });
        if (names.empty()) return;
        // The most used parameters come first, since only eight are shown. Ties stay in the map's
        // alphabetical order: a 3, b 7, c 3 becomes b 7, a 3, c 3. The sum still covers the names
        // that are cut off.
        std::ranges::stable_sort(names, [](const auto& a, const auto& b) { return a.second > b.second; });
        int64_t sum = 0;
        std::vector<std::string> shown;
        for (const auto& [name, total] : names) {
            sum += total;
            shown.push_back(fmt::format("{} {}", name, total));
        }
        song_.loseKept(
            fmt::format("{} parameter locks ({}): {}", sum,
                        samplers ? "not applied to the samplers" : "no target: the tracks have no instrument",
                        firstOf(shown, 8)),
            recordKey);
    }

    void reportSwingAndMIDI() {
        std::vector<std::string> swings;
        for (const Section& section : sections_) {
            // A swing of 50 is the straight grid. The same pattern is listed again only when
            // another section plays it with a different swing.
            if (section.swing == 50) continue;
            const std::string entry = fmt::format("{} {} %", patternOf(section).label, section.swing);
            if (!contains(swings, entry)) swings.push_back(entry);
        }
        if (!swings.empty())
            song_.loseKept("swing (notes stay on the straight grid): " + firstOf(swings, 8), recordKey);
        const bool midiClips = std::ranges::any_of(song_.tracks, [](const TrackPtr& track) {
            return track->kind == TrackKind::midi && !track->midiClips.empty();
        });
        if (midiClips) {
            song_.loseKept("MIDI track setup (channel, program, CC assignments): the notes are on MIDI channel 1",
                           recordKey);
        }
        if (infNotes_ > 0) {
            song_.warnings.push_back(
                fmt::format("{} notes with INF length held until the track's next trig or the clip end", infNotes_));
        }
    }

    // Runs after buildTracks, which fills `sounds_` and `sampleTracks_`. Samplers are still
    // handled when nothing can be unpacked, with an empty file map and the last argument false.
    void addSampleInstruments() {
        if (decoded_.bundled.empty() && sampleTracks_ == 0) return;
        // Only the samples that a track plays: a project can bundle far more than it uses.
        std::vector<std::string> played;
        for (const std::string& path : decoded_.bundled) {
            if (std::ranges::any_of(sounds_, [&](const TrackSound& each) { return each.kitTrack.sample == path; }))
                played.push_back(path);
        }
        // An empty work directory means that there is nowhere to unpack to, so the archive is left
        // alone.
        const bool extracting = !workDir_.empty() && !decoded_.bundled.empty();
        const SampleFiles files = extracting ? extractSamples(file_, played, workDir_, song_.warnings) : SampleFiles();
        addSamplers(song_, decoded_, sections_, sounds_, files, sampleTracks_, extracting);
    }

    // Both paths are references, so the caller's objects must outlive the builder.
    const Path& file_;
    const Path& workDir_;
    const Decoded decoded_;
    Project song_;
    // Points into `decoded_.songs`, or is null when patterns are laid out instead. `decoded_` is
    // const, so the song cannot move while the builder lives.
    const Song* chosen_ = nullptr;
    std::vector<Section> sections_;
    std::vector<int64_t> starts_;  // ticks
    std::vector<std::string> loopedLabels_;
    int64_t infNotes_ = 0;
    int64_t mutedParts_ = 0;
    std::vector<std::string> titles_;
    std::vector<TrackSound> sounds_;
    int sampleTracks_ = 0;
};

}  // namespace

const Song* chosenSong(const Decoded& project) {
    for (const Song& song : project.songs) {
        for (const SongRow& row : song.rows) {
            // The range check has to come first, because `at` throws for a row number that names
            // no pattern. The returned pointer is valid only as long as the project.
            if (row.pattern < PatternLayout::count && hasTrigs(project.patterns.at(row.pattern))) return &song;
        }
    }
    return nullptr;
}

std::string soundTitle(const KitTrack& track) {
    // An empty name and one starting with "SOUND " or "PRESET " count as default ones, so "SOUND
    // 12" with the sample "kicks/deep.wav" shows "deep". Without a usable stem the default name is
    // kept.
    const bool unnamed = track.name.empty() || track.name.starts_with("SOUND ") || track.name.starts_with("PRESET ");
    if (unnamed && track.sample) {
        const std::string sampleStem = stem(*track.sample);
        if (!sampleStem.empty()) return sampleStem;
    }
    return track.name;
}

Project read(const Path& file, const Path& workDir) { return Builder(file, workDir, decode(file)).build(); }

}  // namespace trell::ElektronReader
