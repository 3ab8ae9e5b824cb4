/*
 * Decodes a Digitakt II or Digitone II image into patterns, kits, songs, pools and globals.
 * readSecondGeneration leads: it reads the sample slots first, because readKit resolves a sound's
 * slot number through that map, then the patterns and the kits. Inside a pattern, note records sit
 * in one shared area, so they are grouped by track and step before the tracks are read and then
 * matched to the trigs. readMeta, readPlocks, readSongs, readGlobals, sampleRef and
 * samplePoolEntry take plain offsets and also serve the first-generation reader.
 */
#include "formats/elektron/read/ImageRecords.h"

#include <fmt/core.h>

#include "base/Collections.h"

namespace trell::ElektronReader {
namespace {

constexpr int noValue = 0xFF;
// Lock values are 16-bit words, so their empty mark is a full word, unlike the 0xFF of single
// bytes.
constexpr int noLock = 0xFFFF;
constexpr int chordCentre = 64;  // a Digitakt II chord note is stored as an offset around this
constexpr int firstFormatWithSongs5 = 5;

// An id that the device's table does not know gives an empty name, not an error; the id itself
// stays in the sound.
std::string machineName(const std::map<int, std::string>& machines, int id) {
    const std::string* name = findValue(machines, id);
    return name ? *name : std::string();
}

// Goes through eight bits so that the top bit becomes the sign: 0x7F stays 127 and 0xFF becomes
// -1.
int signedByte(int byte) { return static_cast<int8_t>(static_cast<uint8_t>(byte)); }

std::optional<int> unlessNone(int byte) { return byte == noValue ? std::nullopt : std::optional(byte); }

// The note records of a pattern by track and step, each as stored and led by its record index.
using NoteRecords = std::map<std::pair<int, int>, std::vector<std::vector<int>>>;

// Groups the pattern's shared note area in one pass. Within a step the records keep their stored
// order, which chordNotes depends on, since it takes the first one as the root.
NoteRecords noteRecords(const Image& image, int64_t area) {
    NoteRecords records;
    for (int r = 0; r < PatternLayout::noteRecords; ++r) {
        const int64_t at = area + r * PatternLayout::noteRecordSize;
        const int track = image.byte(at);
        // A track number outside the pattern marks a record that belongs to no track. The step
        // byte needs no such test: readTrack looks up valid steps only, so a stray key is simply
        // not found.
        if (track >= PatternLayout::tracks) continue;
        records[{track, image.byte(at + 1)}].push_back(
            {r, image.byte(at + 2), image.byte(at + 3), image.byte(at + 4), image.byte(at + 5)});
    }
    return records;
}

// Element 0 is the record index added by noteRecords, so the stored fields begin at 1.
NoteRec noteOf(const std::vector<int>& record) {
    return {unlessNone(record[1]), unlessNone(record[2]), record[3], signedByte(record[4])};
}

// A Digitakt II step plays a chord: its later records are offsets from the first note.
std::vector<NoteRec> chordNotes(const std::vector<std::vector<int>>& records, int defaultNote) {
    // Needs at least one record. That holds because noteRecords creates a list only by pushing
    // into it.
    std::vector<NoteRec> notes{noteOf(records.front())};
    // If the first record has no note of its own, the chord is built on the track's default note,
    // though the first note itself stays unset.
    const int root = notes.front().note.value_or(defaultNote);
    for (size_t i = 1; i < records.size(); ++i) {
        const std::vector<int>& record = records[i];
        // An offset of 0xFF means no further note, and must be caught before the sum below turns
        // it into a pitch.
        if (record[1] == noValue) continue;
        // With a root of 60, a stored 67 gives 60 + 67 - 64 = 63, three semitones up, and a stored
        // 64 repeats the root.
        notes.push_back({root + record[1] - chordCentre, unlessNone(record[2]), record[3], signedByte(record[4])});
    }
    return notes;
}

// Picks how a step's records are read: offsets from a root on a Digitakt II, independent absolute
// notes on a Digitone II.
std::vector<NoteRec> stepNotes(const std::vector<std::vector<int>>* records, bool digitakt, int defaultNote) {
    // A trig without records still gets one blank note, so the list is not empty for any trig.
    if (!records) return {NoteRec{}};
    if (digitakt) return chordNotes(*records, defaultNote);
    std::vector<NoteRec> notes;
    for (const auto& record : *records) notes.push_back(noteOf(record));
    return notes;
}

// Reads one track block: trig words at its start, byte rows for the steps, and the track settings
// behind them. The records must be those of the same pattern, as they are matched by track and
// step alone.
TrackRec readTrack(const Image& image, const Layout& layout, int64_t block, int track, const NoteRecords& records,
                   bool digitakt) {
    const int64_t settings = block + layout.settings;
    TrackRec rec{.note = image.byte(settings + TrackBlock::defaultNote),
                 .vel = image.byte(settings + TrackBlock::defaultVelocity),
                 .lcode = image.byte(settings + TrackBlock::defaultLength),
                 .length = static_cast<int>(image.at(TrackBlock::length + settings)),
                 .speed = image.byte(settings + TrackBlock::speed),
                 .settingsHex = image.hex(settings, layout.trackSize - layout.settings)};
    for (int step = 0; step < PatternLayout::steps; ++step) {
        const int word = image.word(block + 2 * step);
        // Skipped before any row is read, so bytes and note records left on a step without a trig
        // do not reach the result.
        if (!(word & TrigBits::trig)) continue;
        Trig trig{.step = step,
                  .lock = (word & TrigBits::lock) != 0,
                  .retrig = (word & TrigBits::retrig) != 0,
                  .flags = word};
        for (const int64_t row : TrackBlock::stepRows) trig.bytes.push_back(image.byte(block + row + step));
        // Only the presence of the four settings is noted: any byte other than 0xFF, zero
        // included, counts as set.
        trig.cond = image.byte(block + TrackBlock::condition + step) != noValue;
        trig.fill = image.byte(block + TrackBlock::fill + step) != noValue;
        trig.prob = image.byte(block + TrackBlock::probability + step) != noValue;
        trig.slock = image.byte(block + TrackBlock::soundLock + step) != noValue;
        const auto* stepRecords = findValue(records, std::pair(track, step));
        // The raw records are kept beside the interpreted notes, with their indexes, so nothing is
        // lost when a chord is resolved.
        if (stepRecords) trig.pool = *stepRecords;
        trig.notes = stepNotes(stepRecords, digitakt, rec.note);
        rec.trigs.push_back(std::move(trig));
    }
    return rec;
}

// Stops at the first trig found. The blocks start four bytes into the pattern, the same offset
// that readPattern uses, and the two must stay alike.
bool hasAnyTrig(const Image& image, const Layout& layout, int64_t pattern) {
    for (int track = 0; track < PatternLayout::tracks; ++track) {
        const int64_t block = pattern + 4 + track * layout.trackSize;
        for (int step = 0; step < PatternLayout::steps; ++step) {
            if (image.word(block + 2 * step) & TrigBits::trig) return true;
        }
    }
    return false;
}

// The sample slot table of a Digitakt II, into the slot map and the sample pool.
SlotMap readSampleSlots(const Image& image, const Layout& layout, const ManifestSamples& samples, Decoded& project) {
    // Holds used slots only, so a lookup that fails means that the slot has no sample.
    SlotMap slots;
    for (int slot = 1; slot <= SampleSlot::lastSecondGeneration; ++slot) {
        const int64_t entry = layout.samples + SampleSlot::size * slot;
        const int64_t location = image.at(SampleSlot::location + entry);
        const int64_t hash = image.at(SampleSlot::hash + entry);
        const int64_t size = image.at(SampleSlot::bytes + entry);
        // Two signs of an unused slot: the explicit mark, or a hash and size that are both zero.
        // Either value alone being zero does not drop the slot.
        if (location == SampleSlot::none || (hash == 0 && size == 0)) continue;
        const SampleRef found = sampleRef(samples, location, hash, size);
        slots[slot] = found;
        project.samplePool.push_back(samplePoolEntry(slot, location, hash, size, found));
    }
    return slots;
}

// Two values are stored relative to a base: a repeats value of 0 means played once, and a swing of
// 6 means 56. The whole row is kept as hex too.
SongRow readRow(const Image& image, int64_t at) {
    return {.pattern = static_cast<int>(image.at(SongLayout::pattern + at)),
            .repeats = static_cast<int>(image.at(SongLayout::repeats + at)) + 1,
            .label = static_cast<int>(image.at(SongLayout::label + at)),
            .tempoRaw = static_cast<int>(image.at(SongLayout::rowTempo + at)),
            .mute = static_cast<int>(image.at(SongLayout::mute + at)),
            .length = static_cast<int>(image.at(SongLayout::length + at)),
            .swing = static_cast<int>(image.at(SongLayout::swing + at)) + 50,
            .rawHex = image.hex(at, SongLayout::rowSize)};
}

}  // namespace

// Takes the offset of the metadata itself, not of the pattern, since the layouts place it
// differently.
void readMeta(const Image& image, int64_t offset, Pattern& pattern) {
    pattern.name = image.cstr(offset + Meta::name, 16);
    pattern.mute = static_cast<int>(image.at(Meta::mute + offset));
    pattern.tempoRaw = static_cast<int>(image.at(Meta::tempo + offset));
    pattern.ml = static_cast<int>(image.at(Meta::masterLength + offset));
    pattern.cl = static_cast<int>(image.at(Meta::changeLength + offset));
    // Stored as the distance from 50, as in the song rows: 0 is 50 and 10 is 60.
    pattern.swing = static_cast<int>(image.at(Meta::swing + offset)) + 50;
    pattern.perTrack = image.at(Meta::perTrack + offset) != 0;
    pattern.speed = static_cast<int>(image.at(Meta::speed + offset));
    pattern.metaHex = image.hex(offset, Meta::size);
}

// Each lane holds a parameter byte, a track byte and then one word per step, so step 3 is at byte
// 8 of the lane. The caller gives the number of steps and the distance between lanes, which vary
// with the generation.
std::vector<PLock> readPlocks(const Image& image, int64_t base, int steps, int64_t stride) {
    std::vector<PLock> lanes;
    for (int lane = 0; lane < PatternLayout::lockLanes; ++lane) {
        const int64_t at = base + lane * stride;
        // A parameter byte of 0xFF marks a free lane. Used lanes may follow it, so the loop goes
        // on, and lock.lane keeps the original position.
        if (image.byte(at) == noValue) continue;
        PLock lock{.pid = image.byte(at), .track = image.byte(at + 1), .lane = lane};
        for (int step = 0; step < steps; ++step) {
            const int value = image.word(at + 2 + 2 * step);
            if (value != noLock) lock.steps.push_back({step, value});
        }
        // May be 0: a lane that names a parameter but locks no step is still listed.
        lock.n = static_cast<int>(lock.steps.size());
        lanes.push_back(std::move(lock));
    }
    return lanes;
}

Pattern readPattern(const Image& image, bool digitakt, int index) {
    const Layout& layout = digitakt ? dt2Layout() : dn2Layout();
    const int64_t start = PatternLayout::first + index * PatternLayout::size;
    Pattern pattern{.index = index, .label = patternLabel(index)};
    readMeta(image, start + layout.meta, pattern);
    // Scanning the note area is wasted work without a trig. The empty map changes nothing, because
    // readTrack looks up records for trig steps only.
    const NoteRecords records =
        hasAnyTrig(image, layout, start) ? noteRecords(image, start + layout.trigs) : NoteRecords();
    for (int track = 0; track < PatternLayout::tracks; ++track) {
        pattern.tracks.push_back(
            readTrack(image, layout, start + 4 + track * layout.trackSize, track, records, digitakt));
    }
    pattern.plocks = readPlocks(image, start + layout.locks, PatternLayout::steps, PatternLayout::lockLaneSize);
    // The chord memory is read for the Digitone II alone and kept as hex; for a Digitakt II the
    // field stays as it was.
    if (!digitakt) pattern.chordHex = image.hex(start + PatternLayout::chordMemory, PatternLayout::chordMemorySize);
    return pattern;
}

std::optional<Sound> readSound(const Image& image, int64_t offset, const Layout& layout) {
    // Kits and the sound pool both use this to tell an empty slot, so callers must expect an empty
    // optional.
    if (image.at(SoundLayout::magic + offset) != imageMagic) return std::nullopt;
    const int machineID = image.byte(offset + layout.sndMachine);
    Sound sound{.name = image.cstr(offset + SoundLayout::name, 16),
                .machineID = machineID,
                .machine = machineName(*layout.machines, machineID),
                .slot = static_cast<int>(image.at(SoundLayout::slot + offset)),
                .rawHex = image.hex(offset, layout.sndSize)};
    // The parameter words run up to the machine byte. The limit of one byte less keeps both bytes
    // of the last word in front of it, so the machine id is not read as half a parameter.
    for (int64_t at = offset + SoundLayout::params; at < offset + layout.sndMachine - 1; at += 2) {
        sound.params.push_back(image.word(at));
    }
    return sound;
}

// Decides for each track whether it is audio, MIDI or empty. Levels, tracks and sounds each get
// one entry per track, so the same index fits all three.
Kit readKit(const Image& image, bool digitakt, int index, const SlotMap& slots) {
    const Layout& layout = digitakt ? dt2Layout() : dn2Layout();
    const int64_t start = layout.kitBase + index * layout.kitSize;
    Kit kit{.rawHex = image.hex(start, layout.kitSize), .midiMask = image.word(start + layout.midiMask)};
    for (int track = 0; track < PatternLayout::tracks; ++track) {
        kit.levels.push_back(image.byte(start + KitLayout::levels + 2 * track));
    }
    for (int track = 0; track < PatternLayout::tracks; ++track) {
        std::optional<Sound> sound = readSound(image, start + KitLayout::sounds + track * layout.sndSize, layout);
        // Bit 0 is the first track: a mask of 0x0005 makes tracks 0 and 2 MIDI.
        const bool midiBit = (kit.midiMask >> track) & 1;
        KitTrack role;
        // An audio track needs all three: a sound, a clear mask bit and a machine other than the
        // MIDI one. A track with neither sound nor mask bit falls through both branches and keeps
        // a blank role.
        if (sound && !midiBit && sound->machineID != layout.midiMachine) {
            role.name = sound->name;
            role.machine = sound->machine;
            // readSound sets the slot on every sound that it returns, so it can be dereferenced
            // here. A slot missing from the map leaves the role without a sample.
            if (const SampleRef* found = digitakt ? findValue(slots, *sound->slot) : nullptr) {
                role.sample = found->file;
                role.library = found->library;
            }
        } else if (sound || midiBit) {
            const int64_t record = start + layout.midiRec + KitLayout::midiRecordSize * track;
            role.midi = true;
            role.machine = "MIDI";
            // The track is MIDI whether or not its MIDI record is valid; the magic only decides if
            // a name can be read from it.
            if (image.longWord(record) == imageMagic) role.name = image.cstr(record + KitLayout::midiRecordName, 16);
        }
        kit.tracks.push_back(std::move(role));
        kit.sounds.push_back(std::move(sound));
    }
    // Without the magic the name stays empty, while sounds and levels have been read regardless.
    if (image.at(KitLayout::magic + start) == imageMagic) kit.name = image.cstr(start + KitLayout::name, 16);
    return kit;
}

// Both generations and both song formats come through here with their own base. Slot 0 is passed
// over: the first song read lies one slot size past the base.
std::vector<Song> readSongs(const Image& image, int64_t base) {
    std::vector<Song> songs;
    for (int index = 1; index <= SongLayout::slots; ++index) {
        const int64_t slot = base + index * SongLayout::size;
        // Slots lie in rising order, so once one does not fit in the image no later one can, and
        // the songs found so far are returned.
        if (!image.reader().has(slot, SongLayout::size)) break;
        const int64_t rows = image.at(SongLayout::rowCount + slot);
        // No rows means an unused slot. It is skipped, so song.index, not the place in the list,
        // tells the slot.
        if (rows == 0) continue;
        Song song{.index = index,
                  .name = image.cstr(slot, 16),
                  .endMode = static_cast<int>(image.at(SongLayout::endMode + slot)),
                  .tempoRaw = static_cast<int>(image.at(SongLayout::tempo + slot)),
                  .rawHex = image.hex(slot, SongLayout::size)};
        // The stored count is not trusted beyond the slot's capacity; a larger one would read past
        // the rows of this song.
        for (int64_t row = 0; row < std::min<int64_t>(rows, SongLayout::mostRows); ++row) {
            // Rows follow the 16 bytes of the name.
            song.rows.push_back(readRow(image, slot + 16 + row * SongLayout::rowSize));
        }
        songs.push_back(std::move(song));
    }
    return songs;
}

ExtValue readGlobals(const Image& image, int64_t offset) {
    std::vector<int> channels;
    for (int64_t i = 0; i < Globals::channelTableSize; ++i)
        channels.push_back(image.byte(offset + Globals::channelTable + i));
    return ExtValue::Object{{"tempo_raw", image.at(Globals::tempo + offset)},
                            {"saved_track", image.at(Globals::savedTrack + offset)},
                            {"saved_pattern", image.at(Globals::savedPattern + offset)},
                            {"channel_table_raw", ExtValue::arrayOf(channels)},
                            {"raw_hex", image.hex(offset, Globals::size)}};
}

// The manifest is keyed by "hash:bytes". For hash 7 and size 1016 it tries "7:1000", then
// "7:1016". With no match, a location other than 0 marks the sample as a library one, and location
// 0 leaves it neither found nor library. Callers filter out the empty location first.
SampleRef sampleRef(const ManifestSamples& samples, int64_t location, int64_t hash, int64_t size) {
    for (const int64_t bytes : {size - 16, size}) {
        if (const std::string* file = findValue(samples, fmt::format("{}:{}", hash, bytes))) return {*file, false};
    }
    return {std::nullopt, location != 0};
}

ExtValue samplePoolEntry(int slot, int64_t location, int64_t hash, int64_t size, const SampleRef& found) {
    return ExtValue::Object{{"slot", slot},
                            {"location", location},
                            {"hash", hash},
                            {"size", size},
                            {"file", ExtValue::opt(found.file)},
                            {"library", found.library}};
}

void readSecondGeneration(const Image& image, const Layout& layout, const ManifestSamples& samples, Decoded& project) {
    // Compares addresses, not contents: the caller must pass the very object that dt2Layout()
    // returns, as a copy would be read as a Digitone II.
    const bool digitakt = &layout == &dt2Layout();
    // Must come before the kits, which look up their samples in this map. It also fills the
    // project's sample pool as it goes.
    const SlotMap slots = digitakt ? readSampleSlots(image, layout, samples, project) : SlotMap();
    project.device = digitakt ? "DT2" : "DN2";
    project.deviceName = layout.device;
    project.name = image.cstr(ImageHeader::name, ImageHeader::nameWidth);
    for (int index = 0; index < PatternLayout::count; ++index)
        project.patterns.push_back(readPattern(image, digitakt, index));
    for (int index = 0; index < PatternLayout::count; ++index)
        project.kits.push_back(readKit(image, digitakt, index, slots));
    project.projectTempoRaw = static_cast<int>(image.at(Globals::tempo + layout.globals));
    // The song area sits elsewhere in older formats: versions below 5 use the songs3 offset,
    // version 5 and up songs5.
    const bool songs3 = image.at(ImageHeader::formatVersion) < firstFormatWithSongs5;
    project.songs = readSongs(image, songs3 ? layout.songs3 : layout.songs5);
    project.paramNames = *layout.names;
    project.globals = readGlobals(image, layout.globals);
    for (int index = 0; index < PatternLayout::count; ++index) {
        // Unused slots are kept as empty optionals, so the position in the pool is the slot
        // number.
        project.soundPool.push_back(readSound(image, layout.pool + index * layout.sndSize, layout));
    }
    project.identity = image.at(ImageHeader::identity);
}

}  // namespace trell::ElektronReader
