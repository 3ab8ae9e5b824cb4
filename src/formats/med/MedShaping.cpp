/*
 * Turns parsed OctaMED instruments, blocks and mixer values into an engine song, and raw sample
 * bytes into 16-bit parts. The kind from instKind steers shapeInstrument, and decodeAudio yields
 * the parts whose frame counts bound the loops, so audio has to be decoded before shapeSong runs.
 * The order that trackSpecs gives the tracks is the order of the song's tracks and pattern
 * columns. Patterns get a size and a name here but no notes. ZoneParts comes back beside the song
 * so that a zone can be matched to the part that holds its audio.
 */
#include "formats/med/MedShaping.h"

#include <fmt/core.h>

#include "base/ByteReader.h"
#include "formats/med/MedTimeline.h"
#include "tracker/building/SamplePcm.h"

namespace trell::MEDReader {
namespace {

// Multi-octave samples: parts by type, then by part count the part and transposition of each octave.
int octSamples(int type) {
    // The type is not the part count: type 1 means 5 parts and type 3 means 2. A 0 stands for a
    // plain sample, which decodeAudio keeps whole.
    static constexpr int parts[] = {0, 5, 3, 2, 4, 6, 7};
    return type >= 1 && type <= 6 ? parts[type] : 0;
}

// Part 0 is the shortest and serves the highest octaves, so part numbers fall as the octave rises.
// With three parts, octaves 1 and 2 play part 2, octaves 3 and 4 part 1, and the rest part 0.
constexpr int octMap[8][8] = {{},
                              {},
                              {1, 1, 0, 0, 0, 0, 0, 0},
                              {2, 2, 1, 1, 0, 0, 0, 0},
                              {3, 3, 2, 2, 1, 0, 0, 0},
                              {4, 3, 2, 1, 1, 0, 0, 0},
                              {5, 4, 3, 2, 1, 0, 0, 0},
                              {6, 5, 4, 3, 2, 1, 0, 0}};
// In semitones, and subtracted from the zone's base note: with three parts, octave 3 has -12,
// which moves a base of 48 up to 60.
constexpr int octTranspose[8][8] = {{},
                                    {},
                                    {0, 0, -12, -12, -24, -36, -48, -60},
                                    {0, 0, -12, -12, -24, -36, -48, -60},
                                    {0, 0, -12, -12, -24, -36, -48, -60},
                                    {12, 0, -12, -24, -24, -36, -48, -60},
                                    {12, 0, -12, -24, -36, -48, -48, -60},
                                    {12, 0, -12, -24, -36, -48, -60, -72}};

// The zone spans all notes from 0 to 119 until the caller narrows it, as the multi-octave case
// does. Finetune steps of -8 to 7 become -128 to 112.
Tracker::SampleInfo zoneOf(const Med& med, const Inst& inst, const std::string& name, int64_t frames, int scale) {
    Tracker::SampleInfo info;
    info.name = name;
    info.finetune = std::clamp(inst.finetune, -8, 7) * 16;
    info.base = med.version == 3 ? 24 : 48;
    info.noteStart = 0;
    info.noteEnd = 119;
    // Loop points are stored for the shortest part, and part p is 2^p times as long, so the caller
    // passes 1 << p. A loop at 100 of length 50 runs from 400 to 600 in part 2.
    const int64_t start = inst.loopStart * scale;
    const int64_t end = start + inst.loopLen * scale;
    // A loop that reaches past the part's frames is dropped, not shortened, and so is one of
    // length 2 or less. An absent loopOn counts as on.
    if (inst.loopLen > 2 && inst.loopOn.value_or(true) && start < end && end <= frames) {
        info.loopMode = inst.pingpong ? Tracker::LoopMode::pingPong : Tracker::LoopMode::forward;
        info.loopStart = static_cast<int>(start);
        info.loopEnd = static_cast<int>(end);
    }
    return info;
}

// Returns the instrument with, for each of its zones, the number of the part it plays; both lists
// grow together, so their indices match. Kinds without audio, and sample kinds whose parts are
// null, give an instrument with no zones.
std::pair<Tracker::Instrument, std::vector<int>> shapeInstrument(const Med& med, int index, const std::string& kind,
                                                                 const std::vector<Part>* parts) {
    const Inst& inst = med.instruments[index];
    Tracker::Instrument instrument;
    instrument.name = instrumentName(med, index);
    instrument.mono = true;
    std::vector<int> zoneParts;
    if (kind == "sample" && parts) {
        // The list must hold a part, since at(0) throws on an empty one. An instrument for which
        // decodeAudio returned nothing therefore needs to be absent from the audio map.
        instrument.samples.push_back(zoneOf(med, inst, instrument.name, parts->at(0).frames, 1));
        zoneParts.push_back(0);
    } else if (kind == "multi" && parts) {
        const int count = octSamples(inst.data->type & 15);
        // The last note of octave 1. Outside version 3, octave 1 covers notes 36 to 47 and octave
        // 2 covers 48 to 59.
        const int top = med.version == 3 ? 23 : 47;
        for (int octave = 1; octave <= 8; ++octave) {
            const int part = octMap[count][octave - 1];
            if (part >= count || part >= std::ssize(*parts)) continue;
            const int last = top + 12 * (octave - 1);
            Tracker::SampleInfo info = zoneOf(med, inst, fmt::format("{} (octave {})", instrument.name, octave),
                                              (*parts)[part].frames, 1 << part);
            info.base = (med.version == 3 ? 24 : 48) - octTranspose[count][octave - 1];
            info.noteStart = last - 11;
            info.noteEnd = std::min(last, 119);
            instrument.samples.push_back(std::move(info));
            zoneParts.push_back(part);
            // Octave 7 ends at 119 when the top is 47, so octave 8 would start beyond the last
            // note.
            if (last >= 119) break;
        }
    } else if (kind == "midi") {
        ExternalInstrument external;
        external.midiChannel = inst.midiCh;
        // Presets count from 1 and programs from 0, so preset 1 sends program 0. A preset outside
        // 1 to 128 sets no program.
        if (inst.preset >= 1 && inst.preset <= 128) {
            external.sendProgram = true;
            external.program = inst.preset - 1;
        }
        instrument.external = external;
    }
    return {std::move(instrument), std::move(zoneParts)};
}

}  // namespace

std::string instrumentName(const Med& med, int index) {
    const std::string& name = med.instruments[index].name;
    return name.empty() ? fmt::format("Instrument {:02}", index + 1) : name;
}

// The order of the tests matters. A MIDI channel wins over sample data but not over the negative
// types, and the packed bit is tested before the low four bits, which would otherwise pass packed
// data off as a playable sample.
std::string instKind(const Inst& inst) {
    const bool midiChannel = inst.midiCh >= 1 && inst.midiCh <= 16;
    if ((!inst.data || inst.data->type >= 0) && midiChannel) return "midi";
    if (!inst.data) return "none";
    const int type = inst.data->type;
    if (type >= 0) {
        if (type & 0x80) return "packed";
        if (!inst.data->ok) return "other";
        if ((type & 15) >= 1 && (type & 15) <= 6) return "multi";
        return "sample";
    }
    switch (type) {
        case -1: return "synth";
        case -2: return "hybrid";
        case -3: return "highlife";
        case -4: return "vsti";
        default: return "other";
    }
}

// The type is read as flags: 0x10 for 16-bit, 0x20 for stereo, 0x40 for delta coding, and the low
// four bits for the octave layout. Negative types carry no such flags and have their own kinds in
// instKind.
std::vector<Part> decodeAudio(ByteView bytes, const Inst& inst) {
    if (!inst.data) return {};
    const SData& data = *inst.data;
    const ByteReader file(bytes);
    const ByteView span = file.bytesUpTo(data.offset, data.bytes);
    const bool wide = data.type & 0x10;
    const int channels = data.type & 0x20 ? 2 : 1;
    const bool delta = data.type & 0x40;
    std::vector<std::vector<int>> values(channels);
    for (int c = 0; c < channels; ++c) {
        // Channels lie one after the other, not interleaved, with data.length bytes apiece.
        const ByteView block = ByteReader(span).bytesUpTo(c * data.length, data.length);
        // Delta sums start afresh for each channel.
        int last = 0;
        if (wide) {
            // Samples are big-endian, and an odd last byte is left out.
            for (size_t i = 0; i + 1 < block.size(); i += 2) {
                int value = static_cast<int16_t>(block[i] << 8 | block[i + 1]);
                if (delta) value = last = static_cast<int16_t>(last + value);
                values[c].push_back(value);
            }
        } else {
            for (const uint8_t byte : block) {
                int value = static_cast<int8_t>(byte);
                // The sum has to wrap at the sample's own width: 100 + 100 gives -56 in 8 bits.
                if (delta) value = last = static_cast<int8_t>(last + value);
                values[c].push_back(value * 256);
            }
        }
    }
    // A cut-off second channel shortens both, so that the channels can be interleaved.
    size_t frames = values[0].size();
    for (const std::vector<int>& channel : values) frames = std::min(frames, channel.size());
    if (frames == 0) return {};
    const int count = octSamples(data.type & 15);
    std::vector<std::pair<size_t, size_t>> ranges;
    if (count < 2) {
        ranges.push_back({0, frames});
    } else {
        // The parts lie shortest first and double in length, so n parts share 2^n - 1 units. For
        // three parts, 7005 frames give a unit of 1000 and the ranges 0 to 1000, 1000 to 3000 and
        // 3000 to 7000; the 5 left over are dropped.
        size_t length = frames / ((size_t{1} << count) - 1);
        for (size_t start = 0, p = 0; p < static_cast<size_t>(count); ++p, length *= 2) {
            const size_t end = std::min(start + length, frames);
            ranges.push_back({std::min(start, frames), end});
            start += length;
        }
    }
    std::vector<Part> parts;
    for (const auto& [start, end] : ranges) {
        std::vector<std::vector<int>> slice;
        for (const std::vector<int>& channel : values)
            slice.emplace_back(channel.begin() + static_cast<ptrdiff_t>(start),
                               channel.begin() + static_cast<ptrdiff_t>(end));
        parts.push_back({static_cast<int64_t>(end - start), channels, Tracker::pcm16(Tracker::interleaved(slice))});
    }
    return parts;
}

// Sample tracks come first, then one centred track at full volume for each MIDI instrument. A
// spec's index is the index of its output track.
std::vector<TrackSpec> trackSpecs(const Med& med, const std::vector<int>& sampleTracks,
                                  const std::vector<int>& midiInstruments) {
    std::vector<TrackSpec> specs;
    for (const int t : sampleTracks) {
        const std::string name = t < std::ssize(med.trackNames) && !med.trackNames[t].empty()
                                     ? med.trackNames[t]
                                     : fmt::format("Track {:02}", t + 1);
        const double volume = t < std::ssize(med.trackVols) ? med.trackVols[t] / 64.0 : 1.0;
        // Without stored pans, tracks repeat left, right, right, left: for t = 0, -1 & 2 is 2,
        // which is left, and for t = 1, 0 & 2 is 0, which is right.
        const double pan = t < std::ssize(med.trackPans) ? med.trackPans[t] / 16.0 : ((t - 1) & 2 ? -1.0 : 1.0);
        specs.push_back({name, volume, pan});
    }
    for (const int i : midiInstruments) specs.push_back({instrumentName(med, i), 1.0, 0.0});
    return specs;
}

// Needs a kind for each instrument and a timeline with at least one tempo, which timeline()
// provides.
std::pair<Tracker::Song, ZoneParts> shapeSong(const Med& med, const Tracker::Timeline& timeline,
                                              const std::map<int, std::vector<Part>>& audio,
                                              const std::vector<std::string>& kinds,
                                              const std::vector<TrackSpec>& specs) {
    Tracker::Song song;
    for (const TrackSpec& spec : specs) {
        Tracker::SongTrack track;
        track.name = spec.name;
        Tracker::Device mixer;
        mixer.type = Tracker::Device::trackMixer;
        mixer.volume = spec.volume;
        // Moves the pan from the range -1 to 1 into 0 to 1, with the centre at 0.5.
        mixer.pan = spec.pan * 0.5 + 0.5;
        track.devices.push_back(mixer);
        song.tracks.push_back(std::move(track));
    }
    Tracker::SongTrack master;
    master.kind = Tracker::SongTrack::Kind::master;
    master.name = "Master";
    Tracker::Device mixer;
    mixer.type = Tracker::Device::trackMixer;
    // A master volume outside 1 to 64 counts as 64. A volume of 32 with an adjustment of 150 gives
    // 0.5 * 1.5 = 0.75.
    mixer.volume = (med.masterVol >= 1 && med.masterVol <= 64 ? med.masterVol : 64) / 64.0 * med.volAdjust / 100;
    master.devices.push_back(mixer);
    // The master goes last, so it does not shift the indices of the tracks made from specs.
    song.tracks.push_back(std::move(master));

    ZoneParts zoneParts;
    for (int i = 0; i < std::ssize(med.instruments); ++i) {
        const auto found = audio.find(i);
        auto [instrument, parts] = shapeInstrument(med, i, kinds[i], found == audio.end() ? nullptr : &found->second);
        for (int z = 0; z < std::ssize(parts); ++z) zoneParts[{i, z}] = parts[z];
        song.instruments.push_back(std::move(instrument));
    }
    // Each block gets a pattern, even one that cannot be played, because the timeline's slots
    // refer to patterns by block number.
    for (int b = 0; b < std::ssize(med.blocks); ++b) {
        Tracker::Pattern& pattern = song.patterns.emplace_back();
        pattern.lines = med.blocks[b].rows;
        pattern.name = med.blocks[b].name.empty() ? fmt::format("Block {:03}", b) : med.blocks[b].name;
        pattern.tracks.resize(specs.size());
    }
    for (const Tracker::Slot& slot : timeline.slots) song.sequence.push_back({slot.pattern, slot.section, {}});
    song.bpm = timeline.tempo.front().bpm;
    song.lpb = linesPerBeat(med);
    song.tpl = firstTicks(med);
    song.name = med.name;
    song.app = "OctaMED";
    song.arpCmd = "00";
    return {std::move(song), std::move(zoneParts)};
}

}  // namespace trell::MEDReader
