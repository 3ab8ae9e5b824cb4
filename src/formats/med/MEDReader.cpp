/*
 * Turns a parsed OctaMED module into a Project. read parses the file's bytes and decodes the
 * instruments; collectNotes then gives the played notes and the lane events, which are moved from
 * source tracks to output tracks. MIDI notes get a track for each instrument, placed after the
 * tracks of the other notes, which follow the source tracks. The list of kinds, with one entry for
 * each instrument, steers these steps. The Tracker functions then build the song from the placed
 * notes, and the MIDI lanes, channels and warnings are added after that.
 */
#include "formats/med/MEDReader.h"

#include <fmt/core.h>

#include <set>

#include "base/Collections.h"
#include "base/Limits.h"
#include "base/MediaBudget.h"
#include "base/Text.h"
#include "formats/med/MedShaping.h"
#include "formats/med/MedTimeline.h"
#include "model/DAWFormat.h"
#include "platform/Output.h"
#include "tracker/Engine.h"
#include "tracker/building/SamplePcm.h"

namespace trell::MEDReader {
namespace {

// Goes into both the WAV data and the WrittenSample record of a part, so that the two agree.
constexpr int sampleRate = 8287;

struct OutputTracks {
    std::vector<int> sampleTracks;     // source tracks, ascending
    std::vector<int> midiInstruments;  // ascending
    // From a source track or an instrument to its output track.
    TrackMaps maps;
};

// Only tracks and instruments that play a note get a place. With notes on source tracks 0 and 2
// and on MIDI instrument 5, the tracks map to 0 and 1 and the instrument to 2. The sets drop
// duplicates and give the ascending order.
OutputTracks outputTracks(const Tracker::PlayedNotes& notes, const std::vector<std::string>& kinds) {
    std::set<int> tracks;
    std::set<int> midi;
    for (const Tracker::PlayedNote& note : notes) {
        if (kinds[note.inst] == "midi") {
            midi.insert(note.inst);
        } else {
            tracks.insert(note.track);
        }
    }
    OutputTracks out{{tracks.begin(), tracks.end()}, {midi.begin(), midi.end()}, {}};
    for (int i = 0; i < std::ssize(out.sampleTracks); ++i) out.maps.sampleTracks[out.sampleTracks[i]] = i;
    for (int i = 0; i < std::ssize(out.midiInstruments); ++i)
        out.maps.midiInstruments[out.midiInstruments[i]] = std::ssize(out.sampleTracks) + i;
    return out;
}

// Notes of one MIDI key on one track do not overlap: a later one cuts the earlier short.
Tracker::PlayedNotes placeNotes(Tracker::PlayedNotes notes, const Med& med, const std::vector<std::string>& kinds,
                                const TrackMaps& maps) {
    Tracker::PlayedNotes samples;
    Tracker::PlayedNotes midi;
    for (Tracker::PlayedNote& note : notes) {
        if (kinds[note.inst] == "midi") {
            // Has to come before the track is renumbered, since trackVols goes by source track. A
            // volume of 32 halves the level; 64 leaves it alone, as does a track without an entry.
            if (note.track < std::ssize(med.trackVols) && med.trackVols[note.track] <= 63)
                note.level *= med.trackVols[note.track] / 64.0;
            note.track = maps.midiInstruments.at(note.inst);
            midi.push_back(std::move(note));
        } else {
            note.track = maps.sampleTracks.at(note.track);
            samples.push_back(std::move(note));
        }
    }
    // Brings the notes of one key on one track together by start, so that comparing neighbours is
    // enough below. Notes with the same start keep the order they came in.
    std::ranges::stable_sort(midi, [](const Tracker::PlayedNote& a, const Tracker::PlayedNote& b) {
        return std::tie(a.track, a.key, a.start) < std::tie(b.track, b.key, b.start);
    });
    std::vector<bool> keep(midi.size(), true);
    for (size_t i = 1; i < midi.size(); ++i) {
        Tracker::PlayedNote& before = midi[i - 1];
        Tracker::PlayedNote& note = midi[i];
        if (before.track != note.track || before.key != note.key || note.start >= before.end) continue;
        // Notes at 0 to 10 and 4 to 12 become 0 to 4 and 4 to 10: the later one does not outlast
        // the earlier one's end. That end has to be used here, before the next line changes it.
        note.end = std::min(note.end, before.end);
        before.end = std::max(note.start, before.start);
        // Of two notes with the same start, the first is left without length and goes. It is
        // marked, not erased, so that the indexes hold during the loop.
        if (before.end <= before.start) keep[i - 1] = false;
    }
    for (size_t i = 0; i < midi.size(); ++i) {
        if (keep[i]) samples.push_back(std::move(midi[i]));
    }
    return samples;
}

// Writes only the instruments that the notes name, so it needs the final list of notes. Without a
// work folder the result is empty.
Tracker::WrittenSamples writeSamples(const Med& med, const Tracker::PlayedNotes& notes,
                                     const std::map<int, std::vector<Part>>& audio, const ZoneParts& zoneParts,
                                     const Path& workDir) {
    Tracker::WrittenSamples written;
    if (workDir.empty()) return written;
    std::set<int> used;
    for (const Tracker::PlayedNote& note : notes) used.insert(note.inst);
    const Path folder = workDir / "med_samples";
    for (const int instrument : used) {
        const auto parts = audio.find(instrument);
        if (parts == audio.end()) continue;
        std::map<int, Tracker::WrittenSample> files;
        // zoneParts refers to a part by this number. Parts without frames count too, so skipping
        // one does not shift the others.
        for (int j = 0; j < std::ssize(parts->second); ++j) {
            const Part& part = parts->second[j];
            if (part.frames <= 0) continue;
            // Instrument index 2 with part 0 gives a name starting with 03-00; the numbers keep
            // instruments of the same name apart.
            const Path file = folder / fmt::format("{:02}-{:02} {}.wav", instrument + 1, j,
                                                   Tracker::asciiName(med.instruments[instrument].name, 40));
            if (MediaBudget::used()) {
                createFolders(folder);
                writeNewFile(file, Tracker::loadedPcm(sampleRate, part.channels, part.frames, part.pcm).wav);
            }
            files[j] = {sampleRate, part.channels, part.frames, file};
        }
        // Zones that point to one part share its file. A zone whose part has no frames gets no
        // entry.
        for (const auto& [zone, part] : zoneParts) {
            if (zone.first != instrument) continue;
            if (const Tracker::WrittenSample* file = findValue(files, part)) written[{instrument, zone.second}] = *file;
        }
    }
    return written;
}

struct Instruments {
    std::vector<std::string> kinds;          // an instrument's kind, "other" where its audio did not decode
    std::map<int, std::vector<Part>> audio;  // the decoded audio of the sampled instruments
};

Instruments decodeInstruments(const Bytes& bytes, const Med& med) {
    Instruments instruments;
    int64_t decoded = 0;
    for (int i = 0; i < std::ssize(med.instruments); ++i) {
        std::string kind = instKind(med.instruments[i]);
        // These two kinds must come with data set, as it is dereferenced next.
        if (kind == "sample" || kind == "multi") {
            // Headers may share one block of data: each decodes it again.
            decoded += med.instruments[i].data->bytes * 2;
            // The sum runs over all instruments and is tested before decodeAudio, so that a file
            // over the limit fails before the audio that exceeds it is decoded.
            if (decoded > Limits::moduleSampleBytes) {
                throw MEDError(fmt::format("MED file: its samples decode to more than {} MiB (a damaged file)",
                                           Limits::moduleSampleBytes / Limits::mebibyte));
            }
            std::vector<Part> parts = decodeAudio(bytes, med.instruments[i]);
            if (parts.empty()) {
                kind = "other";
            } else {
                instruments.audio[i] = std::move(parts);
            }
        }
        // Added for every instrument, whatever its kind, since the other steps index kinds by
        // instrument number.
        instruments.kinds.push_back(std::move(kind));
    }
    return instruments;
}

// Sends each MIDI lane event to the track of its instrument; the events of an instrument without one are counted.
void routeLaneEvents(std::vector<LaneEvent>& events, const TrackMaps& maps, Counts& counts) {
    std::erase_if(events, [&](LaneEvent& event) {
        const int* track = findValue(maps.midiInstruments, event.ii);
        if (!track) {
            // Instrument index 0 is counted as -1, index 4 as -5.
            counts.add({"lane_lost", std::to_string(-(event.ii + 1))});
            return true;
        }
        event.ti = *track;
        return false;
    });
}

// The notes of a MIDI instrument play on the channel OctaMED sent them on.
void setMidiChannels(const Med& med, const Tracker::Record& rec, const std::vector<std::string>& kinds) {
    for (const auto& [voice, track] : rec.byKey) {
        if (voice.inst < 0 || kinds[voice.inst] != "midi") continue;
        // midiCh counts from 1 and a note's channel from 0, so 10 becomes 9. A midiCh of 0 would
        // give -1 and is raised to 0.
        const int channel = std::max(med.instruments[voice.inst].midiCh - 1, 0);
        for (const MidiClipPtr& clip : track->midiClips) {
            for (Note& note : clip->notes) note.channel = channel;
        }
    }
}

// A slot without a sample at volume 0 is an empty slot: the notes that name it sound nothing, and so get no track
// and no instrument to find.
int64_t leaveOutEmptySlots(const Med& med, const std::vector<std::string>& kinds, Tracker::PlayedNotes& notes) {
    const auto isEmptySlot = [&](int inst) {
        return inst >= 0 && inst < std::ssize(kinds) && kinds[inst] == "none" && med.instruments[inst].volume == 0;
    };
    // Audible notes of an empty slot stay. The count of removed notes feeds the warning in read.
    return static_cast<int64_t>(std::erase_if(
        notes, [&](const Tracker::PlayedNote& note) { return isEmptySlot(note.inst) && !note.isAudible(); }));
}

}  // namespace

Project read(const Path& path, const Path& workDir) {
    const Bytes bytes = readBytes(path);
    const Med med = parse(bytes);
    const Tracker::Timeline timeline = MEDReader::timeline(med);
    const auto [kinds, audio] = decodeInstruments(bytes, med);

    Counts counts;
    std::vector<LaneEvent> events;
    Tracker::PlayedNotes notes = collectNotes(med, timeline, kinds, counts, events);
    // Comes before outputTracks, which would otherwise make tracks for these silent notes.
    const int64_t silent = leaveOutEmptySlots(med, kinds, notes);
    const OutputTracks out = outputTracks(notes, kinds);
    // From here on note.track is an output track, no longer a source track.
    notes = placeNotes(std::move(notes), med, kinds, out.maps);
    routeLaneEvents(events, out.maps, counts);
    const auto [song, zoneParts] =
        shapeSong(med, timeline, audio, kinds, trackSpecs(med, out.sampleTracks, out.midiInstruments));

    Project project;
    project.name = med.name.empty() ? fileStem(path) : med.name;
    project.sourceFormat = DAWFormat::med;
    project.sourceApp = fmt::format("OctaMED (MMD{})", med.version);
    Tracker::Record rec;
    const Tracker::Run run{project, song, timeline, rec};
    Tracker::setTiming(run);
    // settleBends and expandPhrases each take the notes and hand back the list to go on with, so
    // writeSamples looks at what both have left.
    notes = Tracker::settleBends(song, std::move(notes), rec);
    notes = Tracker::expandPhrases(song, timeline, std::move(notes), rec);
    const Tracker::WrittenSamples written = writeSamples(med, notes, audio, zoneParts, workDir);
    Tracker::finish(run, std::move(notes), written);
    // rec.byKey leads from a voice to its track, so lanes and channels wait until the steps that
    // are given rec have run.
    midiLanes(med, rec.byKey, events, counts);
    setMidiChannels(med, rec, kinds);
    addTodos(project, med, song, rec, kinds, counts, out.maps);
    if (silent > 0) {
        project.warnings.push_back(fmt::format("{} of empty instrument slots (no sample, volume 0) left out: OctaMED "
                                               "plays them silent",
                                               counted(silent, "note")));
    }
    project.ext["med"] = buildExt(med, timeline, kinds);
    return project;
}

}  // namespace trell::MEDReader
