/*
 * Puts an instrument at the head of each track that the record lists for a voice. Instruments with
 * audio get a sampler whose zones are made from the song's sample zones and the keys that are
 * played; external ones get a device with their MIDI settings. Plugin and MIDI device instruments,
 * and those without audio, are only noted in the record. The bend ranges and arpeggio tracks read
 * here must already be in the record.
 */
#include "tracker/building/Samplers.h"

#include "base/Collections.h"
#include "tracker/model/EngineDevices.h"

namespace trell::Tracker {
namespace {

// Clamps before adding, so the result lies between 0 and `topKey` and the addition cannot
// overflow.
int midiKey(int note) { return std::clamp(note, -keyOfNoteZero, topKey - keyOfNoteZero) + keyOfNoteZero; }
// An alias does not count as having a loop of its own, even if its fields describe one.
bool hasOwnLoop(const SampleInfo& sample) { return sample.loops() && !sample.isAlias; }

SampleZonePtr pitchedZone(const Instrument& instrument, const Zone& source) {
    const SampleInfo& sample = *source.sample;
    // A double, so that the divisions below give fractions of the file's length. `writeSamples`
    // records no sample without frames, so for its files this is above zero.
    const auto frames = static_cast<double>(source.audio->frames);
    const auto zone = std::make_shared<SampleZone>(source.audio->file);
    zone->rootKey = midiKey(sample.base);
    zone->tune = tuningOf(instrument, sample);
    // Frames 11025 to 33075 of 44100 become 0.25 to 0.75.
    zone->start = static_cast<double>(source.first) / frames;
    zone->end = static_cast<double>(source.end) / frames;
    zone->volume = decibels(instrument.volume * sample.volume);
    zone->pan = std::clamp(centredPan(sample.pan), -1.0, 1.0);
    zone->keyLo = midiKey(sample.noteStart);
    zone->keyHi = midiKey(sample.noteEnd);
    // Velocities start at 1, not 0.
    zone->velLo = std::clamp(sample.velStart, 1, topVelocity);
    zone->velHi = std::clamp(sample.velEnd, 1, topVelocity);
    // Only a loop that lies wholly within the file is used. The zone then ends where the loop
    // ends: a loop from 1000 to 3000 in 4000 frames gives a loop start of 0.25 and an end of 0.75.
    if (hasOwnLoop(sample) && sample.loopStart >= 0 && sample.loopStart < sample.loopEnd && sample.loopEnd <= frames) {
        zone->loopStart = sample.loopStart / frames;
        zone->end = sample.loopEnd / frames;
    }
    return zone;
}

// A sample that keeps its pitch on every key needs a zone for each key that is played.
std::vector<SampleZonePtr> samplerZones(const Instrument& instrument, const Zone& source, const std::set<int>& keys) {
    const SampleZonePtr pitched = pitchedZone(instrument, source);
    // A sample that follows the pitch needs just one zone for its whole key range.
    if (source.sample->mapPitch) return {pitched};
    std::vector<SampleZonePtr> zones;
    for (const int key : keys) {
        // With a range of 36 to 48 and played keys 40 and 50, only key 40 gets a zone. If no
        // played key is in range, the list is empty.
        if (key < pitched->keyLo || key > pitched->keyHi) continue;
        SampleZone& zone = *zones.emplace_back(pitched->copy());
        // With the root on the one key it covers, the zone is not transposed.
        zone.rootKey = zone.keyLo = zone.keyHi = key;
    }
    return zones;
}

SamplerPtr samplerOfZone(const SampleZone& zone, const SampleInfo& sample) {
    const auto sampler = std::make_shared<Sampler>(zone.file);
    sampler->takeZone(zone);
    // Loop and direction belong to the sampler, not to a zone, so the sample of the first zone
    // decides them for all.
    sampler->loop = hasOwnLoop(sample);
    sampler->reverse = sample.loopMode == LoopMode::backward;
    return sampler;
}

void setEnvelope(Sampler& sampler, const SamplerEnvelope& envelope) {
    // Every field is overwritten, so values that a caller leaves out fall back to the defaults of
    // `SamplerEnvelope`.
    sampler.gated = envelope.gated;
    sampler.attack = envelope.attack;
    sampler.hold = envelope.hold;
    sampler.decay = envelope.decay;
    sampler.sustain = envelope.sustain;
    sampler.release = envelope.release;
}

// An instrument with what it takes to build a sampler for it.
struct SampledInstrument {
    // These are references, so the instrument, zones and keys must outlive this value.
    const Instrument& instrument;
    const std::vector<Zone>& zones;
    const std::set<int>& playedKeys;
};

// Null when no zone is left. The sampler itself is the first zone.
SamplerPtr samplerFor(const SampledInstrument& source, double secondsPerBeat) {
    const Instrument& instrument = source.instrument;
    SamplerPtr sampler;
    for (const Zone& each : source.zones) {
        for (const SampleZonePtr& zone : samplerZones(instrument, each, source.playedKeys)) {
            if (sampler) {
                sampler->zones.push_back(zone);
            } else {
                sampler = samplerOfZone(*zone, *each.sample);
            }
        }
    }
    if (!sampler) return nullptr;
    sampler->mono = instrument.mono;
    // Hold and fall are stored in beats and the sampler wants seconds: a hold of 2 beats at 0.5
    // seconds a beat is 1 second.
    if (const auto& env = instrument.env) {
        setEnvelope(*sampler,
                    {.gated = false, .hold = env->hold * secondsPerBeat, .decay = env->fall * secondsPerBeat});
    }
    // Comes second, so that an instrument with both envelopes ends up with this one.
    if (instrument.adsr) setEnvelope(*sampler, *instrument.adsr);
    return sampler;
}

void putFirst(const Track& track, const PluginPtr& device) {
    // Earlier steps may have put plugins on the channel, and the instrument has to come before
    // them to feed them.
    track.channel->plugins.insert(track.channel->plugins.begin(), device);
}

PluginPtr externalDevice(const Song& song, const ExternalInstrument& source) {
    const PluginPtr device = engineDevice("External Instrument", PluginRole::instrument, "tavrin:external");
    device->sourceApp = song.app;
    device->external = {.midiPort = source.midiPort,
                        .midiChannel = source.midiChannel,
                        .sendProgram = source.sendProgram,
                        .program = source.program,
                        .bankMSB = source.bankMSB,
                        .bankLSB = source.bankLSB};
    return device;
}

// False when the instrument has no audio to play.
bool addSampler(const Song& song, const SampledInstrument& source, const Track& track, Record& rec) {
    const SamplerPtr sampler = samplerFor(source, song.secondsPerBeat());
    if (!sampler) return false;
    rec.work.spend(Cost::note * sampler->zones.size());
    // The range is stored by track, so two tracks of one instrument can have different ones.
    if (const int* range = findValue(rec.bendRange, track.serial())) sampler->bendRange = *range;
    const std::string& name = source.instrument.name;
    const PluginPtr device = engineDevice(name.empty() ? "Sampler" : name, PluginRole::instrument, "tavrin:sampler");
    device->sampler = sampler;
    putFirst(track, device);
    // The arpeggio track belonging to this one gets a sampler built anew, with its own bend range.
    // The recursion ends at a track that has no arpeggio track itself.
    if (const TrackPtr* arpeggiated = findValue(rec.arpTracks, track.serial()))
        addSampler(song, source, **arpeggiated, rec);
    return true;
}

void noteLoopModes(const std::vector<Zone>& zones, const Track& track, Record& rec) {
    std::set<std::string> modes;
    for (const Zone& zone : zones) {
        if (!zone.sample->isAlias) modes.insert(zone.sample->loopMode);
    }
    // Set to 1 rather than added to, so repeated calls for the same track name do not raise it.
    if (modes.size() > 1) rec.counts[keyOf(Case::mixedLoops, track.name)] = 1;
    if (modes.contains(LoopMode::pingPong)) rec.counts[keyOf(Case::pingPong, track.name)] = 1;
}

}  // namespace

void addSamplers(const Song& song, const PlayedNotes& notes, const ZonesByInstrument& zones, Record& rec) {
    std::map<int, std::set<int>> playedKeys;
    // Gathered over all tracks, so a sampler may have zones for keys that its own track does not
    // play.
    for (const PlayedNote& note : notes) playedKeys[note.inst].insert(note.key);

    for (const auto& [voice, track] : rec.byKey) {
        // The order of the checks below matters: a plugin comes before a MIDI device, that before
        // an external instrument, and samples are tried last.
        const Instrument& instrument = song.instruments[voice.inst];
        if (!instrument.plugin.empty()) {
            // `emplace` keeps an existing entry, so an instrument spread over several voices or
            // tracks is noted once.
            rec.str.emplace(keyOf(Case::pluginInstrument, voice.inst), instrument.pluginName);
        } else if (!instrument.midiDevice.empty()) {
            rec.str.emplace(keyOf(Case::midiInstrument, voice.inst), instrument.midiDevice);
        } else if (instrument.external) {
            putFirst(*track, externalDevice(song, *instrument.external));
        } else if (addSampler(song, {instrument, zones.at(voice.inst), playedKeys[voice.inst]}, *track, rec)) {
            rec.sampled.insert(voice.inst);
            noteLoopModes(zones.at(voice.inst), *track, rec);
        } else {
            // Noted by track name rather than by instrument, so each differently named track that
            // stays silent has its own entry.
            rec.str[keyOf(Case::noAudio, track->name)] = instrumentName(song, voice.inst);
        }
    }
}

}  // namespace trell::Tracker
