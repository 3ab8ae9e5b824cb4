/*
 * Turns a Digitakt image into the same Decoded records that the second-generation reader fills.
 * readDT1 takes the pattern and kit slots in step, then appends songs, globals, the sound pool and
 * the used sample slots to the project. Pattern metadata, lock lanes, songs, globals and sample
 * lookups go through the functions in ImageRecords, so a change there reaches both generations.
 * Kits and the sound pool both get their sounds from dt1Sound, which tells an empty slot by its
 * missing magic.
 */
#include "formats/elektron/read/FirstGeneration.h"

#include "formats/elektron/read/ImageRecords.h"

namespace trell::ElektronReader {
namespace {

namespace G1 = FirstGeneration;

constexpr int noValue = 0xFF;
constexpr int fullLevel = 100;
// Bits 8 to 15 are set, one bit per track counted from zero; this image's kits get the fixed mask
// instead of one read from the kit.
constexpr int midiTracks = 0xFF00;

std::optional<int> unlessNone(int byte) { return byte == noValue ? std::nullopt : std::optional(byte); }

// The step's bytes are spread over rows of 64, one row per kind of value: byte k of a step lies at
// 64 * k + step, so byte 2 of step 5 is 133 bytes past the first row.
Trig readTrig(const Image& image, int64_t block, int step, int word) {
    Trig trig{
        .step = step, .lock = (word & TrigBits::lock) != 0, .retrig = (word & TrigBits::retrig) != 0, .flags = word};
    for (int k = 0; k < G1::stepBytes; ++k) trig.bytes.push_back(image.byte(block + G1::stepRows + 64 * k + step));
    // A trig here has exactly one note, made from the first four bytes. In the first two 0xFF
    // becomes an empty optional; the fourth is signed, so 0xFE reads as -2.
    trig.notes = {{unlessNone(trig.bytes[0]), unlessNone(trig.bytes[1]), trig.bytes[2],
                   static_cast<int8_t>(static_cast<uint8_t>(trig.bytes[3]))}};
    return trig;
}

TrackRec readTrack(const Image& image, int64_t block) {
    TrackRec track{.note = image.byte(block + G1::settings),
                   .vel = image.byte(block + G1::settings + 1),
                   .lcode = image.byte(block + G1::settings + 2),
                   .length = image.byte(block + G1::length),
                   .speed = image.byte(block + G1::speed),
                   .settingsHex = image.hex(block + G1::settings, G1::settingsSize)};
    // Steps without the trig bit are dropped, so a trig's place in the list is not its step;
    // readers must use trig.step.
    for (int step = 0; step < G1::steps; ++step) {
        const int word = image.word(block + 2 * step);
        if (word & TrigBits::trig) track.trigs.push_back(readTrig(image, block, step, word));
    }
    return track;
}

// Patterns lie back to back from the start of the image, so the index alone gives the offset.
Pattern readPattern(const Image& image, int index) {
    const int64_t start = index * G1::patternSize;
    Pattern pattern{.index = index, .label = patternLabel(index)};
    readMeta(image, start + G1::meta, pattern);
    for (int track = 0; track < PatternLayout::tracks; ++track) {
        pattern.tracks.push_back(readTrack(image, start + G1::tracks + track * G1::trackSize));
    }
    pattern.plocks = readPlocks(image, start + G1::locks, G1::steps, G1::lockLaneSize);
    return pattern;
}

// Builds levels, tracks and sounds as parallel lists indexed by track. Audio tracks come from the
// image; the rest are filled in as MIDI tracks so that the kit is as wide as a second-generation
// one.
Kit readKit(const Image& image, int index, const ManifestSamples& samples) {
    const int64_t start = G1::kits + index * G1::kitSize;
    Kit kit{
        .name = image.cstr(start + G1::kitName, 16), .rawHex = image.hex(start, G1::kitSize), .midiMask = midiTracks};
    for (int track = 0; track < G1::kitAudioTracks; ++track)
        kit.levels.push_back(image.byte(start + G1::kitLevels + 2 * track));
    // Only the audio tracks have a stored level; the padding gives the others 100 and keeps the
    // list as long as the track count.
    kit.levels.resize(PatternLayout::tracks, fullLevel);
    for (int track = 0; track < G1::kitAudioTracks; ++track) {
        const int64_t record = start + G1::kitSounds + G1::soundSize * track;
        std::optional<Sound> sound = dt1Sound(image, record, samples);
        KitTrack role;
        // Without a sound the role stays blank, but both lists still grow below, so later tracks
        // keep their index.
        if (sound) {
            role.name = sound->name;
            const int64_t location = image.at(G1::soundLocation + record);
            if (location != SampleSlot::none) {
                const SampleRef found =
                    sampleRef(samples, location, image.at(G1::soundHash + record), image.at(G1::soundBytes + record));
                role.sample = found.file;
                role.library = found.library;
            }
        }
        kit.tracks.push_back(std::move(role));
        kit.sounds.push_back(std::move(sound));
    }
    for (int track = G1::kitAudioTracks; track < PatternLayout::tracks; ++track) {
        // The sound beside it is an empty optional, which marks that this track has no sound
        // record.
        kit.tracks.push_back({.midi = true, .machine = "MIDI"});
        kit.sounds.emplace_back();
    }
    return kit;
}

}  // namespace

std::optional<Sound> dt1Sound(const Image& image, int64_t offset, const ManifestSamples& samples) {
    // The magic is the test for a used slot; without it the bytes are not read as a sound at all.
    if (image.at(SoundLayout::magic + offset) != imageMagic) return std::nullopt;
    Sound sound{.name = image.cstr(offset + SoundLayout::name, 16), .rawHex = image.hex(offset, G1::soundSize)};
    for (int k = 0; k < G1::soundParams; ++k) sound.params.push_back(image.word(offset + SoundLayout::params + 2 * k));
    const int64_t location = image.at(G1::soundLocation + offset);
    // No sample is written as a default ExtValue, so the key differs from a sample that is set but
    // not found in the manifest, which gives an object without a file.
    if (location == SampleSlot::none) {
        sound.sample = ExtValue();
    } else {
        const int64_t hash = image.at(G1::soundHash + offset);
        const int64_t size = image.at(G1::soundBytes + offset);
        const SampleRef found = sampleRef(samples, location, hash, size);
        sound.sample = ExtValue::Object{{"location", location},
                                        {"hash", hash},
                                        {"size", size},
                                        {"file", ExtValue::opt(found.file)},
                                        {"library", found.library}};
    }
    return sound;
}

void readDT1(const Image& image, const ManifestSamples& samples, Decoded& project) {
    for (int index = 0; index < PatternLayout::count; ++index) {
        project.patterns.push_back(readPattern(image, index));
        project.kits.push_back(readKit(image, index, samples));
    }
    project.device = "DT1";
    project.deviceName = "Digitakt";
    project.projectTempoRaw = static_cast<int>(image.at(G1::tempo));
    project.songs = readSongs(image, G1::songs);
    project.globals = readGlobals(image, G1::globals);
    for (int index = 0; index < PatternLayout::count; ++index) {
        // Empty slots are appended too, so the position in soundPool remains the slot number.
        project.soundPool.push_back(dt1Sound(image, G1::pool + index * G1::soundSize, samples));
    }
    // Slots count from 0 here, while the Digitakt II table is read from 1. Unused slots are
    // skipped, so the entry carries its slot number.
    for (int slot = 0; slot < G1::sampleSlotCount; ++slot) {
        const int64_t entry = G1::sampleSlots + slot * SampleSlot::size;
        const int64_t location = image.at(SampleSlot::location + entry);
        if (location == SampleSlot::none) continue;
        const int64_t hash = image.at(SampleSlot::hash + entry);
        const int64_t size = image.at(SampleSlot::bytes + entry);
        project.samplePool.push_back(
            samplePoolEntry(slot, location, hash, size, sampleRef(samples, location, hash, size)));
    }
}

}  // namespace trell::ElektronReader
