/*
 * Builds the engine song in steps that rely on each other: the tracks, the instruments, the
 * samples put into those instruments, and last the patterns, which need the track count. Positions
 * in the lists serve as identifiers, so a note's track and instrument numbers index straight into
 * them. Cutter turns frame ranges into WAV files, and a sample without a cut is left out. Levels
 * are normalized afterwards, once song and notes both exist.
 */
#include "formats/polyend/read/SongBuilding.h"

#include <fmt/core.h>

#include "audio/Wav.h"
#include "base/MediaBudget.h"
#include "formats/polyend/format/Tables.h"
#include "platform/Output.h"

namespace trell::PolyendReader {
namespace {

using Tracker::Device;
using Tracker::SampleInfo;
using Tracker::SongTrack;

constexpr const char* sampleFolder = "polyend_samples";
constexpr int keyOffset = 12;  // engine notes lie 12 below MIDI keys
constexpr size_t longestName = 40;

SongTrack engineTrack(std::string name, bool muted, double volume) {
    SongTrack track{.kind = SongTrack::Kind::seq, .name = std::move(name)};
    if (muted) track.state = "Muted";
    Device mixer{.type = Device::trackMixer};
    mixer.volume = volume;
    track.devices.push_back(std::move(mixer));
    return track;
}

// Every sample track is made, used or not, but MIDI tracks only up to the highest one that a note
// plays on. A note on track sampleTracks + 1 gives two MIDI tracks.
std::vector<SongTrack> engineTracks(const Proj& project, const Tracker::PlayedNotes& notes) {
    int count = sampleTracks;
    for (const auto& note : notes) count = std::max(count, note.track + 1);
    std::vector<SongTrack> tracks;
    for (int j = 0; j < count; ++j) {
        if (j < sampleTracks) {
            tracks.push_back(
                engineTrack(project.trackNames[j], project.trackMute[j] != 0, trackFader(project.trackVolume[j])));
        } else {
            tracks.push_back(
                engineTrack(project.midiNames[j - sampleTracks], project.midiMute[j - sampleTracks] != 0, 1));
        }
    }
    // The master goes last so that the tracks before it keep the indexes that the notes use.
    tracks.push_back({.kind = SongTrack::Kind::master, .name = "Master"});
    return tracks;
}

Tracker::Instrument plainInstrument(std::string name) {
    Tracker::Instrument instrument{.name = std::move(name)};
    instrument.mono = true;
    return instrument;
}

// Pushes sample, MIDI and synth instruments in the order of their numbers. Empty slots get a
// placeholder, such as "Instrument 05" for index 4, since leaving one out would shift all the
// later ones.
std::vector<Tracker::Instrument> engineInstruments(const SongInputs& in) {
    std::vector<Tracker::Instrument> instruments;
    for (int i = 0; i < sampleInstruments; ++i) {
        instruments.push_back(
            plainInstrument(in.slots[i] ? in.slots[i]->name : fmt::format("Instrument {:02}", i + 1)));
    }
    for (int i = firstMIDI; i < firstSynth; ++i) {
        Tracker::Instrument midi = plainInstrument(fmt::format("MIDI {}", i - firstMIDI + 1));
        // Channels are stored from 0 and shown from 1.
        midi.midiDevice = fmt::format("MIDI channel {}", in.project.midi[i - firstMIDI].channel + 1);
        instruments.push_back(std::move(midi));
    }
    for (int s = 0; s < 3; ++s) {
        Tracker::Instrument synth = plainInstrument(in.synthLabels[s]);
        synth.plugin = "polyend.synth";
        synth.pluginName = in.synthLabels[s];
        instruments.push_back(std::move(synth));
    }
    return instruments;
}

// Writes frames s to e of an instrument's audio, or makes nothing where there are none or no folder.
class Cutter {
public:
    Cutter(const Path& workDir) : folder_(workDir.empty() ? Path() : workDir / sampleFolder) {}

    std::optional<Tracker::WrittenSample> cut(const Slot& slot, int index, int64_t s, int64_t e,
                                              const std::string& suffix) const {
        const Audio& audio = *slot.audio;
        // The audio is 16-bit, so a frame takes two bytes per channel: four in stereo.
        const int64_t frameBytes = 2 * audio.ch;
        const int64_t frames = std::ssize(audio.pcm) / frameBytes;
        // Ranges that reach past the audio are shortened to fit, and one that is then empty yields
        // no sample.
        s = std::clamp<int64_t>(s, 0, frames);
        e = std::clamp<int64_t>(e, 0, frames);
        if (e <= s || folder_.empty()) return std::nullopt;
        // The instrument's number and the slice suffix keep file names apart when two instruments
        // share a name or one instrument is cut several times.
        const Path file =
            folder_ / fmt::format("{:02} {}{}.wav", index + 1, Tracker::asciiName(slot.name, longestName), suffix);
        // When this check is false nothing is written, but the caller still gets the path, format
        // and length.
        if (MediaBudget::used()) {
            createFolders(folder_);
            const ByteView pcm = ByteView(audio.pcm).subspan(s * frameBytes, (e - s) * frameBytes);
            writeNewFile(file, wavFile({audio.rate, audio.ch, 16}, pcm));
        }
        return Tracker::WrittenSample{audio.rate, audio.ch, e - s, file};
    }

private:
    Path folder_;
};

SampleInfo sampleOf(const SongInputs& in, int instrument, const std::string& name) {
    const Inst& inst = in.slots[instrument]->inst;
    return {.name = name,
            .pan = in.pannedInstruments.contains(instrument) ? 0.5 : inst.pan / 100.0,
            .transpose = inst.tune,
            .base = 48,
            .noteStart = -keyOffset,
            .noteEnd = 127 - keyOffset};
}

std::string sliceSuffix(int k) { return fmt::format(" slice {}", k + 1); }

struct PlannedSample {
    SampleInfo info;
    std::optional<Tracker::WrittenSample> file;
};

std::vector<PlannedSample> plainSample(const SongInputs& in, const Cutter& cutter, int i) {
    const Slot& slot = *in.slots[i];
    const Inst& inst = slot.inst;
    const int64_t frames = std::ssize(slot.audio->pcm) / (2 * slot.audio->ch);
    // Positions are stored as parts of 65535, whatever the length of the audio: 32768 in 1000
    // frames gives frame 500.
    int64_t s = inst.start * frames / 65535;
    int64_t e = inst.end * frames / 65535;
    // An empty or reversed region falls back to the whole audio.
    if (e <= s) {
        s = 0;
        e = frames;
    }
    SampleInfo info = sampleOf(in, i, in.slots[i]->name);
    // All three of these modes become a forward loop. A loop that is empty or reaches outside the
    // region is dropped, and the sample plays without one.
    if (inst.mode >= 1 && inst.mode <= 3) {
        const int64_t ls = inst.loop1 * frames / 65535;
        const int64_t le = inst.loop2 * frames / 65535;
        if (s <= ls && ls < le && le <= e) {
            info.loopMode = Tracker::LoopMode::forward;
            // Loop points count from the start of the cut, not of the audio. With s at 100 and a
            // loop from 300 to 900 they become 200 and 800.
            info.loopStart = static_cast<int>(ls - s);
            info.loopEnd = static_cast<int>(le - s);
            // The cut stops at the loop's end, as the loop never plays what follows it.
            e = le;
        }
    }
    return {{std::move(info), cutter.cut(slot, i, s, e, "")}};
}

std::vector<PlannedSample> slicedSamples(const SongInputs& in, const Cutter& cutter, int i, const SamplePlan& plan) {
    const Slot& slot = *in.slots[i];
    const int64_t frames = std::ssize(slot.audio->pcm) / (2 * slot.audio->ch);
    // Several keys may play the same slice. Keeping the cuts lets them share one file, where a
    // second cut would write to the same name again.
    std::map<int, std::optional<Tracker::WrittenSample>> cuts;  // one for each slice
    const auto cutOf = [&](int k) {
        if (!cuts.contains(k)) {
            const FrameRange range = sliceBounds(slot.inst, k, frames);
            cuts[k] = cutter.cut(slot, i, range.start, range.end, sliceSuffix(k));
        }
        return cuts[k];
    };
    if (const auto* one = std::get_if<Plan::OneSlice>(&plan)) return {{sampleOf(in, i, slot.name), cutOf(one->k)}};
    const auto& entries = std::get<Plan::SliceKeys>(plan).entries;
    std::vector<PlannedSample> samples;
    for (size_t n = 0; n < entries.size(); ++n) {
        const Plan::SliceKey& entry = entries[n];
        SampleInfo info = sampleOf(in, i, slot.name + sliceSuffix(entry.k));
        // A pitch of 60 leaves the instrument's tune as it is, and 62 raises it by two semitones.
        info.transpose = slot.inst.tune + entry.pitch - 60;
        info.base = entry.key - keyOffset;
        // The first entry reaches down to key 0 and the last up to 127, while those between answer
        // to their own key only. Keys 40, 41 and 45 give 0-40, 41 and 45-127, before the offset.
        // This relies on entries in ascending key order.
        info.noteStart = (n == 0 ? 0 : entry.key) - keyOffset;
        info.noteEnd = (n + 1 == entries.size() ? 127 : entry.key) - keyOffset;
        // The key only chooses the slice here. Its pitch comes from the transpose above.
        info.mapPitch = false;
        samples.push_back({std::move(info), cutOf(entry.k)});
    }
    return samples;
}

void addSamples(const SongInputs& in, std::vector<Tracker::Instrument>& instruments, Tracker::WrittenSamples& written) {
    const Cutter cutter(in.workDir);
    for (const auto& [i, plan] : in.plans) {
        if (std::holds_alternative<Plan::None>(plan)) continue;
        std::vector<PlannedSample> samples =
            std::holds_alternative<Plan::Plain>(plan) ? plainSample(in, cutter, i) : slicedSamples(in, cutter, i, plan);
        for (PlannedSample& sample : samples) {
            // Without a work folder no cut succeeds, so the instruments then stay without samples.
            if (!sample.file) continue;
            auto& list = instruments[i].samples;
            // The key is the index that the sample is about to get, so it has to be taken before
            // the push.
            written[{i, static_cast<int>(list.size())}] = *sample.file;
            list.push_back(std::move(sample.info));
        }
    }
}

}  // namespace

BuiltSong buildSong(const SongInputs& in, Tracker::WrittenSamples& written) {
    BuiltSong built;
    Tracker::Song& song = built.song;
    song.bpm = in.project.tempo;
    song.tpl = 48;
    song.tracks = engineTracks(in.project, in.notes);
    song.instruments = engineInstruments(in);
    addSamples(in, song.instruments, written);
    for (const auto& [number, pattern] : in.patterns) {
        song.patterns.push_back({.lines = pattern.length,
                                 .name = fmt::format("Pattern {:02}", number),
                                 .tracks = std::vector<Tracker::PatternTrack>(song.tracks.size())});
        built.patternNumbers.push_back(number);
    }
    return built;
}

// Level times volume stays the same: notes at 0.2 and 0.5 become 0.4 and 1, and the volume 0.5.
// The peak also counts level changes within a note, so none ends up above 1.
void normalizeLevels(Tracker::Song& song, Tracker::PlayedNotes& notes) {
    std::map<int, double> peaks;
    for (const auto& note : notes) {
        if (note.inst >= sampleInstruments) continue;
        double& peak = peaks[note.inst];
        peak = std::max({peak, note.level});
        for (const auto& step : note.levels) peak = std::max(peak, step.value);
    }
    for (const auto& [instrument, peak] : peaks) {
        // A silent instrument keeps its volume, which also avoids dividing by zero.
        if (peak <= 0) continue;
        song.instruments[instrument].volume = peak;
        for (auto& note : notes) {
            if (note.inst != instrument) continue;
            note.level /= peak;
            for (auto& step : note.levels) step.value /= peak;
        }
    }
}

}  // namespace trell::PolyendReader
