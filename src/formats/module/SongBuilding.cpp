/*
 * Plays a parsed module, shapes the played rows into an engine song and lets the engine fill the
 * project from it. `build` names the project and hands over to `Builder::run`, which calls `play`,
 * `song` and the engine, and then writes the reports. The order matters: `song` moves the lines
 * out of the played result, and the reports look up tracks in `rec_`, which is empty until
 * `Tracker::build` has run. An instrument has the same index in the module, in the key runs and in
 * the song.
 */
#include "formats/module/SongBuilding.h"

#include <fmt/core.h>

#include <set>

#include "base/Collections.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "tracker/Engine.h"
#include "tracker/building/SamplePcm.h"
#include "tracker/model/Notation.h"
#include "tracker/report/UnreachedOrders.h"

namespace trell::TrackerSong {
namespace {

constexpr double fullLevel = 64;
// A channel that the module's tracker plays silent, as a track's state.
constexpr const char* mutedState = "Muted";

// A channel whose notes all carry one pan, and no other pan command, gets it as the track's pan.
double constantPan(int channel, std::vector<LineMap>& lines) {
    // Collects the distinct pans from the first note column of each line. Two different values, or
    // one on a column without a note, rule out a single track pan.
    std::set<std::string> pans;
    bool panWithoutNote = false;
    for (const LineMap& slot : lines) {
        for (const auto& [index, channels] : slot) {
            const Tracker::Line* line = findValue(channels, channel);
            if (!line || !line->ncs.front()) continue;
            const Tracker::NoteColumn& column = *line->ncs.front();
            if (column.pan.empty()) continue;
            pans.insert(column.pan);
            if (column.note.empty()) panWithoutNote = true;
        }
    }
    if (pans.size() != 1 || panWithoutNote) return 0.5;
    // The pan moves to the track's mixer, so it is removed from the notes; left in place it would
    // act on top of the track's.
    for (LineMap& slot : lines) {
        for (auto& [index, channels] : slot) {
            if (Tracker::Line* line = findValue(channels, channel); line && line->ncs.front())
                line->ncs.front()->pan.clear();
        }
    }
    // Maps 0 to 128 onto 0.0 to 1.0: 64 gives 0.5, the centre, and 96 gives 0.75.
    return (Tracker::hex(*pans.begin(), 64) - 64) / 128.0 + 0.5;
}

Tracker::SongTrack channelTrack(const Module& module, int channel, double pan) {
    Tracker::SongTrack track;
    track.name = fmt::format("Channel {:02}", channel + 1);
    track.columns.colStates = {Tracker::activeState};
    if (channel < std::ssize(module.chanMute) && module.chanMute[channel]) track.state = mutedState;
    Tracker::Device mixer;
    mixer.type = Tracker::Device::trackMixer;
    mixer.volume = channel < std::ssize(module.chanVol) ? module.chanVol[channel] : 1.0;
    mixer.pan = pan;
    track.devices.push_back(mixer);
    return track;
}

Tracker::SongTrack masterTrack(const Module& module) {
    Tracker::SongTrack track;
    track.kind = Tracker::SongTrack::Kind::master;
    track.name = "Master";
    track.columns.visible = 0;
    Tracker::Device mixer;
    mixer.type = Tracker::Device::masterMixer;
    mixer.volume = module.gvol;
    track.devices.push_back(mixer);
    return track;
}

// The samples are added in the order of `runs`, so a `SampleKey`'s sample number is an index into
// the same list that `loadSample` reads. Changing the order in one place would give notes the
// wrong audio.
Tracker::Instrument engineInstrument(const Module& module, const Inst& inst, const std::vector<KeyRun>& runs) {
    Tracker::Instrument instrument;
    instrument.name = inst.name;
    // A tick lasts 2.5 / tempo seconds, 0.02 at tempo 125, and the lower bound of 1 avoids a
    // division by zero. `level` carries the envelope's peak, which the envelope itself leaves out,
    // so it is multiplied into the volume.
    const auto [envelope, level] = adsr(inst.env, inst.fade, 2.5 / std::max(module.tempo, 1));
    instrument.volume = inst.volume * level;
    instrument.adsr = envelope;
    for (const KeyRun& run : runs) {
        const Smp& smp = module.samples[run.sample];
        Tracker::SampleInfo info;
        info.name = smp.name;
        info.volume = smp.gvol;
        info.transpose = run.offset + smp.transpose;
        info.finetune = smp.finetune;
        info.nna = inst.nna;
        const bool loops = smp.loopStart < smp.loopEnd;
        info.loopMode = loops ? smp.loop : Tracker::LoopMode::off;
        info.loopStart = clampToInteger<int>(static_cast<double>(smp.loopStart));
        info.loopEnd = clampToInteger<int>(static_cast<double>(smp.loopEnd));
        info.noteStart = run.first;
        info.noteEnd = run.last;
        instrument.samples.push_back(std::move(info));
    }
    return instrument;
}

// `key.sample` counts key runs, not module samples, so it is translated through `entries`. A run
// number past the end gives an empty sample, while an unknown instrument makes `at` throw.
Tracker::LoadedSample loadSample(const Module& module, const std::vector<std::vector<KeyRun>>& entries,
                                 Tracker::SampleKey key) {
    const std::vector<KeyRun>& runs = entries.at(key.instrument);
    if (key.sample >= std::ssize(runs)) return {};
    const Smp& smp = module.samples[runs[key.sample].sample];
    return Tracker::loadedPcm(std::clamp(smp.rate, lowestRate, highestRate), smp.channels, smp.frames, smp.pcm);
}

ExtValue extensionRecord(const Module& module, const Tracker::Timeline& timeline) {
    int64_t rows = 0;
    for (const Tracker::Slot& slot : timeline.slots) rows += std::ssize(slot.lines);
    return ExtValue::Object{{"schema", "tavrin." + rawValue(module.format) + "/1"},
                            {"title", module.title},
                            {"app", module.app},
                            {"channels", module.channels},
                            {"orders", module.orders.size()},
                            {"patterns", module.patterns.size()},
                            {"instruments", module.instruments.size()},
                            {"samples", module.samples.size()},
                            {"rows_played", rows}};
}

class Builder {
public:
    Builder(const Module& module, Project& project) : module_(module), project_(project) {}

    void run(const Path& workDir) {
        Played played = play(module_);
        // `song` takes the lines out of `played`, so from here on only the timeline, the tally and
        // the reached positions are used.
        auto [song, channels] = TrackerSong::song(module_, played);
        channels_ = std::move(channels);
        const std::vector<std::vector<KeyRun>> entries = sampleEntries(module_);
        const auto load = [&](Tracker::SampleKey key) { return loadSample(module_, entries, key); };
        // Key runs of one instrument, and instruments, may share a sample: it is written once.
        const auto identity = [&](Tracker::SampleKey key) -> int64_t {
            return entries.at(key.instrument).at(key.sample).sample;
        };
        const Path folder = workDir.empty() ? Path() : workDir / (rawValue(module_.format) + "_samples");
        Tracker::build({project_, song, played.timeline, rec_}, {load, folder, identity});
        Tracker::rewordForSource(project_, module_.words, displayName(module_.format));
        reportTally(played.tally);
        Tracker::reportUnreachedOrders(project_, unreached(played.reached));
        reportInstruments(song);
        for (const std::string& text : module_.todo)
            Todo::add(project_, {"", "project", displayName(module_.format), text});
        project_.ext[rawValue(module_.format)] = extensionRecord(module_, played.timeline);
    }

private:
    // A track's number is its channel's position in `channels_`: with channels 0, 2 and 5 playing,
    // channel 5 is track 2. A channel without notes has no track and gives an empty name.
    std::string whereName(int channel) const {
        const auto found = std::ranges::find(channels_, channel);
        if (found == channels_.end()) return "";
        const TrackPtr* track = findValue(rec_.modelOf, static_cast<int>(found - channels_.begin()));
        return track ? (*track)->name : "";
    }

    Tracker::UnreachedNotes unreached(const std::set<int>& reached) const {
        Tracker::UnreachedNotes notes;
        for (int position = 0; position < std::ssize(module_.orders); ++position) {
            const int pattern = module_.orders[position];
            if (pattern < 0 || reached.contains(position)) continue;
            // Fetching the count here creates the entry, so an unreached position is listed even
            // if it holds no notes or names a pattern that does not exist.
            int64_t& count = notes[position];
            if (pattern >= std::ssize(module_.patterns)) continue;
            for (const auto& [key, cell] : module_.patterns[pattern].cells) count += cell.note >= 0;
        }
        return notes;
    }

    void reportTally(const Tally& tally) {
        for (const auto& [place, count] : tally.counts) {
            const auto& [channel, text] = place;
            // Channel -1 marks a limit that ended the whole playback, not something on one
            // channel, so it becomes a project warning.
            if (channel == -1) {
                project_.warnings.push_back(
                    text == "cut"
                        ? fmt::format("the module plays longer than {} rows: read up to there", mostRows)
                        : fmt::format("the module plays longer than {} ticks: read up to there", Limits::moduleTicks));
                continue;
            }
            // A text that already tells the outcome gets just the count, "used 3 times"; another
            // gets "used 3 times; not carried".
            const bool says = containsText(text, "approximated") || containsText(text, "left out") ||
                              containsText(text, "not played") || containsText(text, "Renoise") ||
                              containsText(text, "does not have");
            const std::string used = fmt::format("used {} time{}", count, count == 1 ? "" : "s");
            Todo::add(project_, {whereName(channel), "track", text, says ? used : used + "; not carried"});
        }
    }

    void reportInstruments(const Tracker::Song& song) {
        std::map<int, std::string> trackOf;
        // `emplace` keeps the first track found for an instrument, so its remarks appear once even
        // if several tracks use it.
        for (const auto& [voice, track] : rec_.byKey) trackOf.emplace(voice.inst, track->name);
        for (int i = 0; i < std::ssize(module_.instruments); ++i) {
            const std::string* track = findValue(trackOf, i);
            if (!track) continue;
            const Inst& inst = module_.instruments[i];
            const std::string name = inst.name.empty() ? fmt::format("Instrument {:02}", i + 1) : inst.name;
            for (const std::string& text : inst.todo)
                Todo::add(project_, {*track, "instrument", name, text, "Check the instrument by ear."});
            if (song.instruments[i].adsr && inst.env) {
                Todo::add(project_,
                          {*track, "instrument", name,
                           "volume envelope approximated by the sampler's attack / decay / sustain / release at the "
                           "song's first tempo",
                           "Check the instrument's decay by ear."});
            }
        }
    }

    const Module& module_;
    Project& project_;
    Tracker::Record rec_;
    std::vector<int> channels_;
};

}  // namespace

// Walks the keys from 0 and extends a run while sample and offset stay the same. If keys 0 to 47
// use sample 0 and 48 to 95 sample 1, both with offset 0, the runs are 0-47 and 48-95. An
// instrument without usable keys still gets an empty list, which keeps the result parallel to
// `module.instruments`.
std::vector<std::vector<KeyRun>> sampleEntries(const Module& module) {
    std::vector<std::vector<KeyRun>> entries;
    for (const Inst& inst : module.instruments) {
        const auto mapping = [&](int key) {
            return key < std::ssize(inst.keymap) ? inst.keymap[key] : Inst::Mapping{-1, 0};
        };
        std::vector<KeyRun>& runs = entries.emplace_back();
        for (int first = 0; first < keyCount;) {
            const Inst::Mapping start = mapping(first);
            int last = first;
            while (last + 1 < keyCount && mapping(last + 1).sample == start.sample &&
                   mapping(last + 1).offset == start.offset)
                ++last;
            if (start.sample >= 0 && start.sample < std::ssize(module.samples) &&
                module.samples[start.sample].frames > 0)
                runs.push_back({start.sample, first, last, start.offset});
            first = last + 1;
        }
    }
    return entries;
}

// Reduces the envelope to its highest point, the level it then holds and the time to silence. At a
// tick of 0.02 s and without a fade, the points (0, 64), (10, 32), (30, 0) with sustain index 1
// give level 1, attack 0, decay 0.2 s, sustain 0.5 and release 0.4 s.
std::pair<std::optional<Tracker::SamplerEnvelope>, double> adsr(const std::optional<Env>& env,
                                                                std::optional<double> fade, double tick) {
    const double release = fade ? *fade * tick : 0;
    if (!env || env->points.empty()) {
        if (!fade) return {std::nullopt, 1};
        return {Tracker::SamplerEnvelope{true, 0, 0, 0, 1, release}, 1};
    }
    const auto& points = env->points;
    const bool hasSustain = env->sustain >= 0 && env->sustain < std::ssize(points);
    // Without a sustain point the search for the peak runs to the last point. Of equal peaks the
    // first wins, which gives the shortest attack.
    const int s = hasSustain ? env->sustain : std::ssize(points) - 1;
    int peak = 0;
    for (int i = 1; i <= s; ++i) {
        if (points[i].second > points[peak].second) peak = i;
    }
    const double peakValue = points[peak].second;
    // A peak of zero is silent and would be divided by below, so it returns early with level 0.
    if (peakValue <= 0) return {Tracker::SamplerEnvelope{false, 0, 0, 0, 0, 0}, 0};
    Tracker::SamplerEnvelope result{true, points[peak].first * tick, 0, 0, 1, 0};
    const double level = peakValue / fullLevel;
    if (hasSustain) {
        result.decay = (points[s].first - points[peak].first) * tick;
        // Sustain is relative to the peak, because the peak is returned as the level: peak 48 and
        // sustain 24 give 0.75 and 0.5, together 24 / 64.
        result.sustain = points[s].second / peakValue;
        result.release = release;
        // The first silent point after the sustain ends the release, and a fade that finishes
        // sooner shortens it. With no such point the fade alone counts, or 0 without one.
        for (size_t i = s + 1; i < points.size(); ++i) {
            if (points[i].second > 0) continue;
            const double toSilence = (points[i].first - points[s].first) * tick;
            result.release = fade ? std::min(toSilence, release) : toSilence;
            break;
        }
    } else {
        result.decay = (points.back().first - points[peak].first) * tick;
        // An envelope that runs into silence by itself is over after its decay, so it is not gated
        // and has no sustain. One that stops above zero holds its last level and takes the fade as
        // its release.
        if (points.back().second <= 0) {
            result.gated = false;
            result.sustain = 0;
        } else {
            result.sustain = points.back().second / peakValue;
            result.release = release;
        }
    }
    return {result, level};
}

// One pattern is made for each played slot, even if the module repeats a pattern, and the sequence
// runs through them in order. Pattern tracks follow `channels`, like the song's tracks, so the
// same position means the same channel.
std::pair<Tracker::Song, std::vector<int>> song(const Module& module, Played& played) {
    Tracker::Song song;
    song.doc = 0;
    song.bpm = std::max(module.tempo, 1);
    song.lpb = 4;
    song.tpl = std::max(module.speed, 1);
    song.name = module.title;
    song.app = "Renoise";
    song.arpCmd = module.arpCmd.empty() ? "0A" : module.arpCmd;

    std::vector<int> channels;
    for (int k = 0; k < std::ssize(played.channels); ++k) {
        if (played.channels[k].notes > 0) channels.push_back(k);
    }
    // `constantPan` edits the played lines, so it has to run before they are moved into the
    // patterns.
    for (const int channel : channels)
        song.tracks.push_back(channelTrack(module, channel, constantPan(channel, played.lines)));
    song.tracks.push_back(masterTrack(module));

    for (size_t z = 0; z < played.timeline.slots.size(); ++z) {
        Tracker::Pattern& pattern = song.patterns.emplace_back();
        pattern.lines = std::ssize(played.timeline.slots[z].lines);
        for (const int channel : channels) {
            Tracker::PatternTrack& part = pattern.tracks.emplace_back();
            for (auto& [index, byChannel] : played.lines[z]) {
                if (Tracker::Line* line = findValue(byChannel, channel)) part.lines[index] = std::move(*line);
            }
        }
        song.sequence.push_back({static_cast<int>(z), std::nullopt, {}});
    }
    const std::vector<std::vector<KeyRun>> entries = sampleEntries(module);
    for (size_t i = 0; i < module.instruments.size(); ++i)
        song.instruments.push_back(engineInstrument(module, module.instruments[i], entries[i]));
    return {std::move(song), std::move(channels)};
}

Project build(const Module& module, const Path& path, const Path& workDir) {
    Project project;
    project.name = module.title.empty() ? fileStem(path) : module.title;
    project.sourceFormat = module.format;
    project.sourceApp = module.app;
    Builder(module, project).run(workDir);
    return project;
}

}  // namespace trell::TrackerSong
