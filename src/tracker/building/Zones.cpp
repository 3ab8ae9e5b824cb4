/*
 * Works out which frames of audio each instrument can play, then uses them to shorten notes. The
 * zones from `zoneSamples` are what `endNaturally` expects, together with the instrument they were
 * made for.
 */
#include "tracker/building/Zones.h"

#include "base/Collections.h"

namespace trell::Tracker {
namespace {

// The frames between which the slices of the first sample lie.
std::vector<int64_t> sliceBounds(const Instrument& instrument, const WrittenSample& audio) {
    std::vector<int64_t> bounds;
    for (const int marker : instrument.samples.front().slices) {
        if (marker >= 0) bounds.push_back(std::min<int64_t>(marker, audio.frames));
    }
    // Markers 500, 0 and 2000 in 1000 frames give the bounds 0, 500, 1000, 1000. Slice 1 is then 0
    // to 500, slice 2 is 500 to 1000, and slice 3 is empty and gets no zone.
    sortBy(bounds, std::identity());
    bounds.push_back(audio.frames);
    return bounds;
}

std::vector<Zone> zonesOf(const Instrument& instrument, int index, const WrittenSamples& written) {
    if (instrument.samples.empty()) return {};
    const WrittenSample* sliced = findValue(written, SampleKey{index, 0});
    // Without audio for sample 0 the bounds stay empty, so no alias gets as far as using the null
    // `sliced`.
    const std::vector<int64_t> bounds = sliced ? sliceBounds(instrument, *sliced) : std::vector<int64_t>();
    std::vector<Zone> zones;
    for (int position = 0; position < std::ssize(instrument.samples); ++position) {
        const SampleInfo& sample = instrument.samples[position];
        if (!sample.soundsOnNote()) continue;
        if (!sample.isAlias) {
            const WrittenSample* audio = findValue(written, SampleKey{index, position});
            if (audio) zones.push_back({&sample, audio, 0, audio->frames});
        } else if (position >= 1 && position < std::ssize(bounds) && bounds[position - 1] < bounds[position]) {
            zones.push_back({&sample, sliced, bounds[position - 1], bounds[position]});
        }
    }
    return zones;
}

// None when it can sound for ever.
std::optional<double> secondsOf(const Zone& zone, const Instrument& instrument, int note) {
    const SampleInfo& sample = *zone.sample;
    if (!sample.isOneShot()) return instrument.volEndOf(sample);
    const double semitones =
        (sample.mapPitch ? static_cast<double>(note) - sample.base : 0) + tuningOf(instrument, sample);
    // Each 12 semitones up halve the time: 44100 frames at a rate of 44100 last 1 s at the base
    // note and 0.5 s an octave above. Without `mapPitch` only the tuning counts.
    return static_cast<double>(zone.end - zone.first) / zone.audio->rate / std::exp2(semitones / 12);
}

}  // namespace

ZonesByInstrument zoneSamples(const Song& song, const PlayedNotes& notes, const WrittenSamples& written) {
    ZonesByInstrument zones;
    for (const PlayedNote& note : notes) {
        // Each instrument is worked out once, at its first note.
        if (!zones.contains(note.inst)) zones[note.inst] = zonesOf(song.instruments.at(note.inst), note.inst, written);
    }
    return zones;
}

double tuningOf(const Instrument& instrument, const SampleInfo& sample) {
    return sample.transpose + sample.finetune / 128.0 + instrument.transpose;
}

void endNaturally(PlayedNote& note, const Instrument& instrument, const std::vector<Zone>& zones,
                  const TempoMap& tempo) {
    const int velocity = note.velocity();
    std::optional<double> longest;
    for (const Zone& zone : zones) {
        if (!zone.sample->covers(note.trackerNote(), velocity)) continue;
        const auto seconds = secondsOf(zone, instrument, note.trackerNote());
        // One covering zone without an end is enough to keep the written end.
        if (!seconds) return;
        // An empty optional compares below any value, so the first length always replaces it.
        longest = std::max(longest, seconds);
    }
    if (!longest) return;
    const double silent = tempo.s2b(tempo.b2s(note.start) + *longest);
    // Only ever shortens the note, and never to before its start.
    if (silent < note.end) note.end = std::max(note.start, silent);
}

}  // namespace trell::Tracker
