/*
 * Turns a module file into a finished project. The file is parsed and played into notes first; the
 * keys those notes reach and the audio of the samples then decide a tuning plan. The plan's
 * retunes feed four places that have to agree or a sample sounds at the wrong pitch: the rate of
 * its wave file, the finetune and root of its instrument, and the keys of its notes. The engine
 * settles and places the notes after that, and the report comes last because it reads what the
 * engine recorded. Samples count from 0 inside and from 1 in names and output.
 */
#include "formats/mod/ModReader.h"

#include <fmt/core.h>

#include <cmath>

#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/MediaBudget.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/mod/ModPlayer.h"
#include "formats/mod/ModTune.h"
#include "model/DAWFormat.h"
#include "platform/FileSystem.h"
#include "platform/Output.h"
#include "tracker/Engine.h"
#include "tracker/building/SamplePcm.h"
#include "tracker/report/Rewording.h"
#include "tracker/report/UnreachedOrders.h"

namespace trell::ModReader {
namespace {

std::string sampleName(const Module& module, int index) {
    const std::string& name = module.samples[index].name;
    return name.empty() ? fmt::format("Sample {:02}", index + 1) : name;
}

// Without a retune the finetune stays out of the rate, since song() passes it on separately. With
// one, finetune and correction both go into the rate as cents, 12.5 for each eighth of a semitone:
// ft 8 and 0 cents give 8287.14 * 2^(100 / 1200), about 8780 Hz.
int sampleRate(const ModSample& sample, const ModTune::Retune* retune) {
    constexpr int plainRate = 8287;
    if (!retune) return plainRate;
    return clampToInteger<int>(
        roundHalfUp(ModTune::referenceRate * std::exp2((sample.ft * 12.5 + retune->cents) / 1200)));
}

// Drops the sign, so the caller has to name the direction.
std::string semis(int n) { return fmt::format("{} semitone{}", std::abs(n), std::abs(n) == 1 ? "" : "s"); }

// Builds the frame that the notes are later placed in; the patterns stay without notes here. It
// needs the final retunes, because they set each sampler's root and finetune.
Tracker::Song song(const Module& module, const std::string& name, const std::map<int, ModTune::Retune>& retunes) {
    Tracker::Song song;
    song.bpm = 125;
    song.lpb = 4;
    song.tpl = 6;
    song.name = name;
    song.headroom = 0.5;
    song.arpCmd = "0";  // the tracker's own arpeggio command
    for (int c = 0; c < module.channels; ++c) {
        Tracker::SongTrack track;
        track.name = fmt::format("Channel {}", c + 1);
        Tracker::Device mixer;
        mixer.type = Tracker::Device::trackMixer;
        // Counted from 0, channels 0 and 3 of each four sit on one side and 1 and 2 on the other,
        // like the hard-panned voices of the Amiga.
        mixer.pan = c % 4 == 0 || c % 4 == 3 ? 0.0 : 1.0;
        track.devices.push_back(mixer);
        song.tracks.push_back(std::move(track));
    }
    // The master goes last so that a channel's number is also its index in the tracks; Report
    // looks up channel names that way.
    Tracker::SongTrack master;
    master.kind = Tracker::SongTrack::Kind::master;
    master.name = "Master";
    song.tracks.push_back(std::move(master));

    for (int i = 0; i < std::ssize(module.samples); ++i) {
        const ModSample& sample = module.samples[i];
        const ModTune::Retune* retune = findValue(retunes, i);
        Tracker::Instrument instrument;
        instrument.name = sampleName(module, i);
        Tracker::SampleInfo info;
        info.name = instrument.name;
        // A retune has the finetune in the sample's rate already, so 0 here keeps it from counting
        // twice. Otherwise eighths of a semitone become 128ths: ft 3 gives 48.
        info.finetune = retune ? 0 : sample.ft * 16;
        // The root moves by the same shift that read() adds to the notes' keys, so the distance
        // between key and root stays the same.
        info.base = Tracker::middleNote + (retune ? retune->shift : 0);
        info.noteStart = -12;
        info.noteEnd = 115;
        // ProTracker stores a loop length of 2 bytes for a sample that does not loop. The end is
        // cut to the audio present: start 100 and length 50 with 120 bytes loop from 100 to 120,
        // and a start at or past the end gives no loop.
        if (sample.loopLen > 2 && sample.loopStart >= 0) {
            const int64_t end = std::min(sample.loopStart + sample.loopLen, std::ssize(sample.data));
            if (sample.loopStart < end) {
                info.loopMode = Tracker::LoopMode::forward;
                info.loopStart = static_cast<int>(sample.loopStart);
                info.loopEnd = static_cast<int>(end);
            }
        }
        instrument.samples.push_back(std::move(info));
        song.instruments.push_back(std::move(instrument));
    }
    // The order list may name patterns that the file does not hold. They are added empty, so that
    // each order has a pattern: 3 stored patterns and an order 5 give 6.
    int patterns = std::ssize(module.patterns);
    for (const int order : module.orders) patterns = std::max(patterns, order + 1);
    for (int i = 0; i < patterns; ++i) {
        Tracker::Pattern& pattern = song.patterns.emplace_back();
        pattern.name = fmt::format("Pattern {:02}", i);
        pattern.tracks.resize(song.tracks.size());
    }
    return song;
}

// Has to see the keys as played, before read() shifts them, because the plan tests whether the
// shifted range still fits. Glide targets count too: key 60 gliding to 67 gives 60 to 67. A sample
// without notes gets no entry, which is how the callers tell that it was not played.
ModTune::KeyRanges keyRanges(const Tracker::PlayedNotes& notes) {
    ModTune::KeyRanges ranges;
    for (const Tracker::PlayedNote& note : notes) {
        auto [range, added] = ranges.try_emplace(note.inst, note.key, note.key);
        const auto widen = [&](int key) {
            range->second.first = std::min(range->second.first, key);
            range->second.second = std::max(range->second.second, key);
        };
        widen(note.key);
        for (const Tracker::Glide& glide : note.glides) widen(glide.key);
    }
    return ranges;
}

Tracker::WrittenSamples writeSamples(const Module& module, const ModTune::KeyRanges& played,
                                     const std::map<int, ModTune::Retune>& retunes, const Path& workDir) {
    Tracker::WrittenSamples written;
    // Without a working folder nothing is written and the result is empty.
    if (workDir.empty()) return written;
    const Path folder = workDir / "mod_samples";
    for (const auto& [index, range] : played) {
        const ModSample& sample = module.samples[index];
        if (sample.data.size() <= 1) continue;
        std::vector<int> frames;
        // Sample bytes are signed 8-bit values: 0x80 is -128 and becomes -32768, 0x7F becomes
        // 32512. Without the cast the negative half of the wave would turn positive.
        for (const uint8_t byte : sample.data) frames.push_back(static_cast<int8_t>(byte) * 256);
        const int rate = sampleRate(sample, findValue(retunes, index));
        // The number in front keeps the files apart when samples share a name.
        const Path file = folder / fmt::format("{:02} {}.wav", index + 1,
                                               Tracker::asciiName(sample.name.empty() ? "Sample" : sample.name, 40));
        if (MediaBudget::used()) {
            createFolders(folder);
            writeNewFile(file, Tracker::loadedPcm(rate, 1, std::ssize(frames), Tracker::pcm16(frames)).wav);
        }
        // Recorded even when the budget check skipped the writing. The 0 is the sample's place in
        // its instrument, as song() gives each instrument one sample.
        written[{index, 0}] = {rate, 1, std::ssize(frames), file};
    }
    return written;
}

// Holds references only, so the project, module, song and record must outlive it.
class Report {
public:
    Report(Project& project, const Module& module, const Tracker::Song& song, const Tracker::Record& rec)
        : project_(project), module_(module), song_(song), rec_(rec) {}

    void todos(const ModTune::Plan& plan, const Extra& extra, const Facts& facts) {
        Tracker::rewordForSource(project_,
                                 {{"retrigger (0R)", "retrigger (E9x)"},
                                  {"(volume column, 0M, 0C, 0T)", "(Cxx, Axy, EAx / EBx, ECx, 7xy)"},
                                  {"chopped evenly by the volume column", "chopped evenly by its volume commands"}},
                                 "ProTracker module");
        tuning(plan);
        if (module_.missingCells != 0 || module_.missingBytes != 0) {
            Todo::add(project_, {"", "project", "truncated file",
                                 fmt::format("the file ends early: {} pattern cells and {} bytes of sample data are "
                                             "missing (silent)",
                                             module_.missingCells, module_.missingBytes),
                                 "Find a complete copy of the module."});
        }
        for (const auto& [channel, count] : extra.empty) {
            project_.warnings.push_back(
                fmt::format("'{}': {} notes on empty samples left out", song_.tracks[channel].name, count));
        }
        if (extra.outOfRange != 0)
            project_.warnings.push_back(fmt::format("{} notes outside the MIDI range left out", extra.outOfRange));
        // A stop by F00 goes before the other endings, and the stop position is used only for it.
        // The rest are told apart by how the player's text begins, so a new wording there would
        // silently lose the warning. A song that simply runs out of orders gets none.
        if (!facts.openEnd) {
            project_.warnings.push_back(
                fmt::format("the song stops at order position {}, row {} (F00)", facts.stopOrder, facts.stopRow));
        } else if (facts.ending.starts_with("jumps back")) {
            project_.warnings.push_back(
                fmt::format("the song {} at its end: written once, without the repeat", facts.ending));
        } else if (facts.ending.starts_with("stopped after")) {
            project_.warnings.push_back(fmt::format("the song was {} (its loops do not end)", facts.ending));
        }
        Tracker::reportUnreachedOrders(project_, unreached(facts.reached));
    }

private:
    Tracker::UnreachedNotes unreached(const std::set<int>& reached) const {
        Tracker::UnreachedNotes notes;
        for (int position = 0; position < std::ssize(module_.orders); ++position) {
            if (reached.contains(position)) continue;
            // The entry is made before the pattern is looked up, so a skipped position is listed
            // with 0 notes even when its pattern is not in the file.
            int64_t& count = notes[position];
            const int pattern = module_.orders[position];
            if (pattern >= std::ssize(module_.patterns)) continue;
            for (const ModRow& row : module_.patterns[pattern]) {
                // A cell counts as a note only when it has a period; one with just a sample or an
                // effect does not.
                count += std::ranges::count_if(row, [](const ModCell& cell) { return cell.per > 0; });
            }
        }
        return notes;
    }

    // Gives the first recorded track that uses the sample, which may be one of several.
    std::string whereName(int sample) const {
        for (const auto& [voice, track] : rec_.byKey) {
            if (voice.inst == sample) return track->name;
        }
        return "";
    }

    // Reports retunes only for samples that reached a track, so whereName() finds a name for each
    // of them.
    void tuning(const ModTune::Plan& plan) {
        for (const auto& [index, retune] : plan.retunes) {
            const bool played =
                std::ranges::any_of(rec_.byKey, [&](const auto& entry) { return entry.first.inst == index; });
            if (!played) continue;
            std::vector<std::string> parts;
            const auto cents = clampToInteger<int>(roundHalfUp(retune.cents));
            if (cents != 0) parts.push_back(fmt::format("tuned {}{} cents", cents > 0 ? "+" : "-", std::abs(cents)));
            if (retune.shift != 0) {
                parts.push_back(fmt::format("notes shown {} {} as heard", semis(retune.shift),
                                            retune.shift > 0 ? "higher" : "lower"));
            }
            // The plan also holds retunes that only move the finetune into the rate. They change
            // neither tuning nor keys by a visible amount, so there is nothing to tell.
            if (parts.empty()) continue;
            std::string reason = "the sample is in tune";
            if (retune.why == "song") {
                reason = plan.rate && *plan.rate != 0 ? fmt::format("the song's samples were recorded at {} Hz",
                                                                    clampToInteger<int64_t>(roundHalfUp(*plan.rate)))
                                                      : "the song's samples are in tune as played";
            } else if (retune.why == "own") {
                reason = "this sample was off on its own";
            }
            const std::string explanation =
                cents != 0
                    ? "the sample file is retuned to A = 440, so it plays in tune at the pitch heard in the tracker"
                    : "the notes and the sampler's root move together, so it sounds as before";
            Todo::add(project_,
                      {whereName(index), "instrument", sampleName(module_, index),
                       join(parts, ", ") + " (" + reason + "; " + explanation + ")", "Check the tuning by ear."});
        }
    }

    Project& project_;
    const Module& module_;
    const Tracker::Song& song_;
    const Tracker::Record& rec_;
};

ExtValue buildExt(const Module& module, const Facts& facts, const ModTune::Plan& plan) {
    ExtValue::Array samples;
    for (const ModSample& sample : module.samples)
        samples.push_back(ExtValue::Object{{"name", sample.name}, {"finetune", sample.ft}, {"volume", sample.volume}});
    ExtValue::Array retunes;
    for (const auto& [index, retune] : plan.retunes) {
        // Cents are kept as whole tenths: -12.34 becomes -123.
        retunes.push_back(ExtValue::Object{{"sample", index + 1},
                                           {"cents_x10", clampToInteger<int64_t>(roundHalfUp(retune.cents * 10))},
                                           {"shift", retune.shift},
                                           {"why", retune.why}});
    }
    // A rate of 0 means in tune as played, so a song without a common rate gets an empty value
    // instead of 0.
    const ExtValue rate = plan.rate ? ExtValue(clampToInteger<int64_t>(roundHalfUp(*plan.rate))) : ExtValue();
    return ExtValue::Object{{"schema", "tavrin.mod/1"},
                            {"title", module.title},
                            {"tag", module.tag},
                            {"channels", module.channels},
                            {"soundtracker", module.soundtracker},
                            {"orders", ExtValue::arrayOf(module.orders)},
                            {"restart", module.restart},
                            {"lines_per_beat", facts.lpb},
                            {"samples", std::move(samples)},
                            {"song_rate_hz", rate},
                            {"retune", std::move(retunes)}};
}

}  // namespace

// The sample choice is checked before the file is read. The order of the later steps matters:
// ranges before the plan, the plan before the shift and the song, and both of those before the
// bends are settled.
Project read(const Path& path, const Path& workDir, const std::string& samples) {
    if (samples != "original") throw ConversionError(fmt::format("the sample choice {} is not available", samples));
    const Bytes bytes = readFile(path);
    const Module module = parse(bytes, fileName(path));

    Tracker::Record rec;
    Extra extra;
    Playback playback = play(module, rec, extra);
    const ModTune::KeyRanges played = keyRanges(playback.notes);
    std::vector<ModTune::Entry> entries;
    for (int i = 0; i < std::ssize(module.samples); ++i) {
        const ModSample& sample = module.samples[i];
        std::vector<int> values;
        for (const uint8_t byte : sample.data) values.push_back(static_cast<int8_t>(byte));
        entries.push_back({sample.name, sample.ft, std::move(values), played.contains(i)});
    }
    const ModTune::Plan plan = ModTune::plan(entries, played);
    // Glide targets move with their note; otherwise a shift of -12 would turn a glide of 2
    // semitones up into one of 14.
    for (Tracker::PlayedNote& note : playback.notes) {
        const ModTune::Retune* retune = findValue(plan.retunes, note.inst);
        if (!retune || retune->shift == 0) continue;
        note.key += retune->shift;
        for (Tracker::Glide& glide : note.glides) glide.key += retune->shift;
    }

    Project project;
    project.name = module.title.empty() ? fileStem(path) : module.title;
    project.sourceFormat = DAWFormat::mod;
    project.sourceApp = fmt::format("ProTracker module ({}, {} channels)",
                                    module.tag.empty() ? "Soundtracker, 15 samples" : module.tag, module.channels);
    const Tracker::Song engineSong = song(module, project.name, plan.retunes);
    const Tracker::Run run{project, engineSong, playback.timeline, rec};
    Tracker::setTiming(run);
    // The notes are moved away here, so whatever needs them as played has to be taken earlier.
    Tracker::PlayedNotes notes = Tracker::settleBends(engineSong, std::move(playback.notes), rec);
    const Tracker::WrittenSamples written = writeSamples(module, played, plan.retunes, workDir);
    Tracker::finish(run, std::move(notes), written);
    Report(project, module, engineSong, rec).todos(plan, extra, playback.facts);
    project.ext["mod"] = buildExt(module, playback.facts, plan);
    return project;
}

}  // namespace trell::ModReader
