/*
 * Puts audio clips into a Logic project: it reads what their WAV files hold, numbers files and
 * regions, and writes the records that describe and place them. buildRegionSpecs makes one spec
 * for each clip, with clips of the same sound sharing a file number. synthesizeAudioRegions then
 * works on a copy of the project, where it adds region and file records, patches them from the
 * specs and puts new placements into the arrange's events. The file number and the region's number
 * within it tie these steps together, so specs must stay in the order in which they were numbered.
 * The waveform overview is worked out apart from this, from samples fed in piece by piece.
 */
#include "formats/logic/write/AudioRegions.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "audio/Chunks.h"
#include "audio/Wav.h"
#include "base/ByteWriter.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "files/IdenticalFiles.h"
#include "formats/logic/format/Events.h"
#include "formats/logic/format/Records.h"
#include "formats/logic/write/ArrangeRows.h"
#include "formats/logic/write/RecordBytes.h"
#include "platform/Deflate.h"
#include "platform/FileSystem.h"

namespace trell::Logic {
namespace {

// Frames, not samples: in stereo a block covers 512 samples.
constexpr int64_t overviewBlock = 256;
// A record's reference is its file's number times this step, so file 3 has 786432. Dividing by the
// step gives the number back.
constexpr uint32_t regionStep = 1 << 18;
// The limits fill a 32-bit field exactly: with this step there is room for 16384 files, numbered 0
// to 16383. Raising either limit alone would make references wrap onto others, so these checks
// stop the build.
static_assert(mostAudioFiles * regionStep == int64_t{1} << 32);
static_assert(mostRegionsOfFile << AudioRegion::subRefShift == int64_t{1} << 32);

// Keyed by rate, channels and bits. For a format that is not listed, patchAudioFileFormat leaves
// the two words that the record already has.
const std::map<std::string, std::pair<uint32_t, uint32_t>> evawFmtFields{{"44100/2/16", {0xE63F5263, 44}},
                                                                         {"44100/2/24", {0x00000000, 1024}}};
// For a format that is not listed, overviewChunk writes the CRC-32 of the pairs instead.
const std::map<std::string, uint32_t> lgwvFmtChecksum{{"44100/2/16", 0xE63FB4D3}, {"44100/2/24", 0xE63ADA78}};

std::string formatKey(int64_t rate, int64_t channels, int64_t bits) {
    return fmt::format("{}/{}/{}", rate, channels, bits);
}

// Little-endian, with a width of 2 or 3 bytes. The caller makes sure that the whole sample lies
// within the data.
int64_t sampleAt(ByteView data, int64_t at, int64_t width) {
    if (width == 2) return static_cast<int16_t>(data[at] | data[at + 1] << 8);
    const int32_t value = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
    // Three bytes carry no sign into 32 bits, so values from 2^23 up are brought below zero: FE FF
    // FF reads as 16777214, and less 16777216 that is -2.
    return value >= 1 << 23 ? value - (1 << 24) : value;
}

int8_t clampByte(int64_t value) { return static_cast<int8_t>(std::clamp<int64_t>(value, -128, 127)); }

Bytes patchAudioRegionName(const Bytes& record, std::string_view name) {
    return withName(record, AudioRegion::name, name);
}

// Builds the record anew: the bytes before the name, the name in UTF-16, then what followed the
// old name. The old length has to be read first, as it tells where that rest begins.
Bytes setAudioFileName(const Bytes& record, std::string_view name) {
    const int64_t old = lxGet16(record, AudioFile::fileNameLength.offset);
    const std::u32string scalars = decodeUTF8(name);
    Bytes encoded;
    const auto unit = [&](uint32_t value) {
        encoded.push_back(static_cast<uint8_t>(value & 0xFF));
        encoded.push_back(static_cast<uint8_t>(value >> 8));
    };
    for (const char32_t scalar : scalars) {
        // Beyond U+FFFF a character takes two units: U+1F600 less 0x10000 is 0xF600, which gives
        // D83D and DE00.
        if (scalar >= 0x10000) {
            unit(0xD800 + ((scalar - 0x10000) >> 10));
            unit(0xDC00 + ((scalar - 0x10000) & 0x3FF));
        } else {
            unit(scalar);
        }
    }
    Bytes out(record.begin(), record.begin() + AudioFile::fileName);
    // The length counts 16-bit units, neither bytes nor characters, so a character written as a
    // pair counts as two.
    lxPut16(out, AudioFile::fileNameLength.offset, std::ssize(encoded) / 2);
    out.insert(out.end(), encoded.begin(), encoded.end());
    // Where the old length points past the record's end there is no rest to copy.
    const int64_t rest = std::min<int64_t>(AudioFile::fileName + 2 * old, std::ssize(record));
    out.insert(out.end(), record.begin() + rest, record.end());
    setPayloadLength(out);
    return out;
}

std::optional<int64_t> findEvaw(const Bytes& record) { return lxFind(record, asBytes(AudioFile::waveTag), 36); }

// Writes the file's format into the fields placed around the wave tag. Without the tag it returns
// false and the record stays as it was.
bool patchAudioFileFormat(Bytes& record, const LogicRegionSpec& spec) {
    const auto found = findEvaw(record);
    if (!found) return false;
    const int64_t w = *found;
    // The size is written only where its place is at byte 36 or later, so it cannot land in the
    // record's first 36 bytes.
    if (w + AudioFile::fileSize.offset >= 36) lxPut32(record, w + AudioFile::fileSize.offset, spec.fileSize);
    // For a clip that is a part of its file, sampleLen is the part's length, so the whole file's
    // count comes from fileFrames.
    lxPut32(record, w + AudioFile::frameCount.offset, spec.fileFrames.value_or(spec.sampleLen));
    lxPut32(record, w + AudioFile::sampleRate.offset, spec.sampleRate);
    lxPut16(record, w + AudioFile::channelCount.offset, spec.channels);
    lxPut16(record, w + AudioFile::bitsPerSample.offset, spec.bits);
    if (const auto words = evawFmtFields.find(formatKey(spec.sampleRate, spec.channels, spec.bits));
        words != evawFmtFields.end()) {
        lxPut32(record, w + AudioFile::formatWordA.offset, words->second.first);
        lxPut32(record, w + AudioFile::formatWordB.offset, words->second.second);
    }
    if (std::ssize(record) >= w + 78) std::fill_n(record.begin() + w + AudioFile::clearedWord.offset, 4, 0);
    return true;
}

// The chunk around the overview: its frame count, a checksum word and the least and most value of each block.
Bytes overviewChunk(ByteView pairs, int64_t frames, int64_t rate, int64_t channels, int64_t bits) {
    const auto known = lgwvFmtChecksum.find(formatKey(rate, channels, bits));
    const uint32_t checksum = known != lgwvFmtChecksum.end() ? known->second : CRC32::checksum(pairs);
    ByteWriter chunk;
    // The length covers the two words and the pairs but not the padding byte: 100 blocks make 200
    // bytes of pairs and a length of 208.
    chunk.putText("LGWV").put<uint32_t>(static_cast<uint32_t>(8 + pairs.size()));
    chunk.put<uint32_t>(static_cast<uint32_t>(frames)).put<uint32_t>(checksum).putBytes(pairs);
    if (pairs.size() % 2 == 1) chunk.put<uint8_t>(0);
    return chunk.take();
}

// An audio region's placement, whatever the fraction of its tick.
bool opensAudioPlacement(ByteView payload, int64_t o) {
    return Events::startsEvent(ByteReader{payload}, o, PlacementEvent::audioRegion);
}

// Stricter than opensAudioPlacement: it also wants a place divisible by 4, a whole event, and
// values within bounds in the word at 4 and the byte at 20. firstAudioEventOff needs this, as it
// steps by 4 bytes and not from event to event, and so also looks at places inside other events.
bool isAudioPlacement(ByteView payload, int64_t o) {
    return o % 4 == 0 && o + PlacementEvent::size <= std::ssize(payload) && opensAudioPlacement(payload, o) &&
           (lxGet32(payload, o + 4) >> 8) >= 135 && payload[o + 20] >= 1 && payload[o + 20] <= 63;
}

std::optional<int64_t> firstAudioEventOff(ByteView payload) {
    if (std::ssize(payload) < PlacementEvent::size) return std::nullopt;
    for (int64_t o = 0; o + PlacementEvent::size <= std::ssize(payload); o += 4)
        if (isAudioPlacement(payload, o)) return o;
    return std::nullopt;
}

}  // namespace

namespace LogicAudio {

namespace {

WavFacts factsFrom(const std::optional<WavSamples>& samples) {
    // Refuses a file whose samples cannot be found, or whose frames have no bytes.
    if (!samples || samples->frameBytes() == 0) throw ConversionError("bad WAV file", "LogicWriterAudio-103");
    const WavFormat& format = samples->format;
    // Bits are rounded up to whole bytes, the room that a sample takes in the file: 20 bits become
    // 24.
    return {samples->frames(), format.rate, (format.bits + 7) / 8 * 8, format.channels};
}

}  // namespace

WavFacts wavInfo(ByteView wav) {
    if (!isWAV(wav)) throw ConversionError("not a WAV file", "LogicWriterAudio-94");
    return factsFrom(wavSamples(wav));
}

WavFacts wavInfo(const Path& wav) {
    const FilePieces file(wav);
    // Twelve bytes are enough to tell a WAV file, so another kind of file is refused before more
    // of it is read.
    if (!isWAV(file.read(0, 12))) throw ConversionError("not a WAV file", "LogicWriterAudio-94");
    return factsFrom(wavSamples(file));
}

// sampleAt reads 2 or 3 bytes, so the sound is expected in 16 or 24 bits.
Overview::Overview(int64_t channels, int64_t bits) : channels_(channels), bits_(bits), width_(bits / 8 == 2 ? 2 : 3) {}

// Takes the sound in as many pieces as the caller likes: the block's extremes and count carry
// over, so a block can span two calls. Each piece must end where a sample ends, since bytes left
// over are not kept for the next call.
void Overview::add(ByteView samples) {
    // All channels of a block share one pair of extremes.
    const int64_t perBlock = overviewBlock * channels_;
    for (int64_t at = 0; at + width_ <= std::ssize(samples); at += width_) {
        const int64_t value = sampleAt(samples, at, width_);
        // The first sample of a block sets both extremes, so nothing of the block before, nor a
        // false zero, gets into them.
        low_ = inBlock_ == 0 ? value : std::min(low_, value);
        high_ = inBlock_ == 0 ? value : std::max(high_, value);
        ++samples_;
        if (++inBlock_ == perBlock) {
            appendPair(pairs_);
            inBlock_ = 0;
        }
    }
}

void Overview::appendPair(Bytes& pairs) const {
    // Brings a sample down to 8 bits. For 16 bits the scale is 256, so -32768 becomes -128 and
    // 32767 becomes 127; division rounds towards zero, so -300 becomes -1.
    const int64_t scale = int64_t{1} << (bits_ - 8);
    pairs.push_back(static_cast<uint8_t>(clampByte(low_ / scale)));
    pairs.push_back(static_cast<uint8_t>(clampByte(high_ / scale)));
}

// An unfinished last block is added to the copy alone, so add can go on afterwards. The result is
// filled up with zeros to the number of blocks asked for, and never cut.
Bytes Overview::pairs(int64_t blocks) const {
    Bytes out = pairs_;
    if (inBlock_ > 0) appendPair(out);
    out.resize(std::max<size_t>(out.size(), static_cast<size_t>(2 * blocks)), 0);
    return out;
}

Bytes Overview::chunk(int64_t rate) const {
    const int64_t frames = samples_ / channels_;
    // A started block counts as a whole one: 1000 frames need 4 blocks, the last with 232 frames.
    return overviewChunk(pairs((frames + overviewBlock - 1) / overviewBlock), frames, rate, channels_, bits_);
}

// Makes one spec for each clip, in the order of the clips. Files and the regions within each are
// numbered from 0 as they first come up, and wavAssign tells which source file each new name
// stands for.
RegionFiles buildRegionSpecs(const std::vector<ClipFile>& clips) {
    RegionFiles files;
    std::map<std::string, int64_t> uses;
    IdenticalFiles identical;
    std::map<Path, int64_t> stored;  // the file number of each sound, by its first clip's file
    std::vector<std::string> names;  // by file number
    std::vector<int64_t> regionsOf;  // by file number
    // Many clips share a file: each file is read once.
    std::map<Path, std::pair<WavFacts, int64_t>> factsOf;
    for (const ClipFile& clip : clips) {
        auto known = factsOf.find(clip.wav);
        if (known == factsOf.end()) {
            // A size that cannot be found out is taken as 0.
            known = factsOf.try_emplace(clip.wav, wavInfo(clip.wav), fileSize(clip.wav).value_or(0)).first;
        }
        const auto& [facts, size] = known->second;
        // A new sound takes the next file number, which is the count of names so far; a sound
        // already stored gives back its number and adds no name.
        const auto [found, added] = stored.try_emplace(identical.original(clip.wav), std::ssize(names));
        const int64_t file = found->second;
        if (added) {
            const int64_t earlier = uses[clip.stem]++;
            // Different sounds can have the same stem: three files of stem "Kick" become Kick.wav,
            // Kick_1.wav and Kick_2.wav.
            names.push_back(earlier == 0 ? clip.stem + ".wav" : fmt::format("{}_{}.wav", clip.stem, earlier));
            regionsOf.push_back(0);
            files.wavAssign.emplace_back(names.back(), clip.wav);
        }
        const std::string& name = names[size_t(file)];
        // Numbers count from 0, so one is added to compare counts. These are the limits that the
        // checks at the top tie to the 32-bit reference fields; beyond them two files or regions
        // would get the same reference.
        refuseBeyond(double(file + 1), mostAudioFiles, "audio files in one Logic project");
        refuseBeyond(double(regionsOf[size_t(file)] + 1), mostRegionsOfFile,
                     fmt::format("audio regions of one file ('{}') in a Logic project", name));
        LogicRegionSpec& region = files.regions.emplace_back(
            LogicRegionSpec{clip.track, clip.tick, facts.frames, clip.stem, facts.rate, facts.bits, facts.channels,
                            name, size, file, regionsOf[size_t(file)]++, clip.transpose});
        region.fraction = clip.fraction;
        // The spec starts out as the whole file; a part narrows it, and fileFrames keeps the
        // file's full length for the file's record.
        if (clip.part) {
            region.sourceStart = clip.part->start;
            region.sampleLen = clip.part->frames;
            region.fileFrames = facts.frames;
        }
        if (std::ranges::find(files.rates, facts.rate) == files.rates.end()) files.rates.push_back(facts.rate);
    }
    return files;
}

}  // namespace LogicAudio

namespace {

// The seed's own records, of file 0 and its region 0, are patched in place; every other region is a clone of the
// prototype's region record, each with new identifier bytes, and every other file a clone of its file record. As in
// Logic's own projects, the records of one file stay together, the file's first, files in the order of their
// numbers. They go after the seed's records, else before the staff styles or the song's tail.
void addRegionRecords(Records& records, const std::vector<LogicRegionSpec>& specs,
                      const std::vector<TaggedBlob>& protoGroup, LogicRandom& random) {
    // The last record of file 0, if the project has one. It tells both where the clones go and
    // that the first region needs no clone.
    std::optional<size_t> lastSeed;
    for (size_t i = 0; i < records.size(); ++i) {
        if ((records[i]->tag == Tag::audioRegion || records[i]->tag == Tag::audioFile) && headerRef(*records[i]) == 0)
            lastSeed = i;
    }
    std::vector<const LogicRegionSpec*> order;
    for (const LogicRegionSpec& spec : specs) order.push_back(&spec);
    // Specs come in clip order, where files can alternate: (0,0), (1,0), (0,1) becomes (0,0),
    // (0,1), (1,0).
    std::ranges::stable_sort(order, {},
                             [](const LogicRegionSpec* spec) { return std::pair(spec->file, spec->region); });
    // A file's record comes before the records of its regions.
    std::vector<const TaggedBlob*> prototypes;
    for (const std::string_view kind : {Tag::audioFile, Tag::audioRegion})
        for (const TaggedBlob& each : protoGroup)
            if (each.first == kind) prototypes.push_back(&each);
    Records clones;
    for (const LogicRegionSpec* spec : order) {
        if (lastSeed && spec->file == 0 && spec->region == 0) continue;
        for (const auto* each : prototypes) {
            const auto& [tag, prototype] = *each;
            // A file has one record however many regions it has, so only its first region brings
            // it along.
            if (tag == Tag::audioFile && spec->region != 0) continue;
            Bytes bytes = prototype;
            lxPut32(bytes, RecordHeader::headerRef.offset, spec->file * regionStep);
            if (tag == Tag::audioRegion) {
                // Region 0 keeps the prototype's own reference and number.
                if (spec->region != 0) {
                    lxPut32(bytes, AudioRegion::subRef.offset, spec->region << AudioRegion::subRefShift);
                    // The clone still has the prototype's name, so that name's padded length
                    // places the number. The region's own name comes later, in patchRegionRecords.
                    const int64_t shift = paddedLength(RecordView(bytes).get(AudioRegion::nameLength));
                    lxPut32(bytes, AudioRegion::regionNumber.offset + shift, spec->region);
                }
                if (std::ssize(bytes) > 217) {
                    const Bytes four = random.bytes(4);
                    const Bytes eight = random.bytes(8);
                    // Twelve of the identifier's bytes are renewed: the first four and those from
                    // the ninth on. The four between stay the prototype's.
                    std::ranges::copy(four, bytes.begin() + AudioRegion::prototypeUuid);
                    std::ranges::copy(eight, bytes.begin() + AudioRegion::prototypeUuid + 8);
                }
            }
            clones.push_back(std::make_shared<LXRecord>(LXRecord{tag, std::move(bytes)}));
        }
    }
    size_t at = records.size();
    if (lastSeed) {
        at = *lastSeed + 1;
    } else {
        // Real projects hold their audio files and regions right before the styles.
        for (const std::string_view before : {"lytS", "OgnS"}) {
            // The tags are tried in turn, so the second counts only where no record has the first.
            // With neither, the clones go to the end.
            const auto found = std::ranges::find_if(records, [&](const auto& record) { return record->tag == before; });
            if (found != records.end()) {
                at = static_cast<size_t>(found - records.begin());
                break;
            }
        }
    }
    records.insert(records.begin() + static_cast<int64_t>(at), clones.begin(), clones.end());
}

// The region's name and length, and its file's name, format and folder. Each record finds its spec by its file's
// number and its region's number within the file, which number a file's specs in their order.
void patchRegionRecords(Records& records, const std::vector<LogicRegionSpec>& specs) {
    std::unordered_map<int64_t, std::vector<const LogicRegionSpec*>> specsOfFile;
    for (const LogicRegionSpec& spec : specs) {
        std::vector<const LogicRegionSpec*>& regions = specsOfFile[spec.file];
        // The region's number is used below as an index into this list, so a file's specs have to
        // come as 0, 1, 2 and so on. Specs of different files may be mixed.
        if (spec.region != std::ssize(regions)) throw std::logic_error("audio regions of a file out of their order");
        regions.push_back(&spec);
    }
    for (auto& record : records) {
        if (record->tag != Tag::audioRegion && record->tag != Tag::audioFile) continue;
        const uint32_t reference = headerRef(*record);
        // A reference between two steps is not one that is written here, so such a record is left
        // alone.
        if (reference % regionStep != 0) continue;
        const auto found = specsOfFile.find(reference / regionStep);
        if (found == specsOfFile.end()) continue;
        if (record->tag == Tag::audioRegion) {
            const size_t region = RecordView(record->raw).get(AudioRegion::subRef) >> AudioRegion::subRefShift;
            // Records of the seed for regions that no spec describes stay as they are.
            if (region >= found->second.size()) continue;
            const LogicRegionSpec& spec = *found->second[region];
            lxPut32(record->raw, AudioRegion::sourceStart.offset, spec.sourceStart);
            lxPut32(record->raw, AudioRegion::sampleLength.offset, spec.sampleLen);
            record->raw = patchAudioRegionName(record->raw, spec.regionName);
        } else {
            // The format belongs to the file and is the same in all its specs, so the first
            // serves.
            const LogicRegionSpec& spec = *found->second.front();
            if (!spec.internalName.empty()) record->raw = setAudioFileName(record->raw, spec.internalName);
            patchAudioFileFormat(record->raw, spec);
            // The tag is looked for again, as a new file name may have moved it.
            if (const auto w = findEvaw(record->raw); w && *w >= 354) {
                const int64_t folder = *w + AudioFile::folderName;
                // The whole field is cleared first, so that nothing of a longer old name stays
                // behind the new one.
                std::fill_n(record->raw.begin() + folder, AudioFile::folderNameWidth, 0);
                constexpr std::string_view audioFiles = "Audio Files";
                std::ranges::copy(audioFiles, record->raw.begin() + folder);
            }
        }
    }
}

// The sequence that already holds audio placements, else the arrange sequence after the arrange container.
std::shared_ptr<LXRecord> placementSequence(const Records& records) {
    for (const auto& record : records) {
        if (record->tag == Tag::events && firstAudioEventOff(RecordView(record->raw).payload())) return record;
    }
    return LogicSynth::arrangeEvents(records);
}

// The first run of the seed's own placements gives way to one placement for each region, in region order.
// Each placement names its track's object, as real projects' audio placements do.
void placeRegions(LXRecord& sequence, const std::vector<LogicRegionSpec>& specs, const Bytes& protoEvent,
                  const std::vector<uint32_t>& rowObjects) {
    // The view looks into the sequence's own bytes, so the new record is built apart and replaces
    // them only at the end.
    const ByteView payload = RecordView(sequence.raw).payload();
    Bytes prefix, suffix;
    if (const auto first = firstAudioEventOff(payload)) {
        int64_t end = *first;
        // From the first placement found, the run goes on for as long as whole events open as
        // audio placements. The looser test is enough here, since each step starts where an event
        // ends.
        while (end + PlacementEvent::size <= std::ssize(payload) && opensAudioPlacement(payload, end))
            end += PlacementEvent::size;
        prefix.assign(payload.begin(), payload.begin() + *first);
        suffix.assign(payload.begin() + end, payload.end());
    } else {
        // With no placement to replace, the new ones go before all that the sequence holds.
        suffix.assign(payload.begin(), payload.end());
    }
    Bytes bytes(sequence.raw.begin(), sequence.raw.begin() + RecordHeader::size);
    bytes.insert(bytes.end(), prefix.begin(), prefix.end());
    for (size_t j = 0; j < specs.size(); ++j) {
        Bytes event = protoEvent;
        lxPut32(event, PlacementEvent::position.offset, specs[j].tick + Events::regionStart);
        lxPut16(event, Events::tickFraction.offset, specs[j].fraction);
        lxPut16(event, PlacementEvent::track.offset, specs[j].track);
        // Tracks count from 1, so track 1 takes the first row's word, whose upper half is the
        // object number. A track outside the rows keeps the prototype's reference.
        if (specs[j].track >= 1 && specs[j].track <= std::ssize(rowObjects))
            lxPut32(event, PlacementEvent::objectRef.offset, rowObjects[size_t(specs[j].track - 1)] >> 16);
        lxPut32(event, PlacementEvent::regionNumber.offset, specs[j].region);
        // The upper half of the file records' reference: file 3 has 3 x 2^18, which shifted down
        // by 16 bits is 12.
        lxPut32(event, PlacementEvent::regionRef.offset, specs[j].file * 4);
        // Held in one signed byte: -3 is stored as FD, and values beyond -128 to 127 stop at those
        // ends.
        event.at(PlacementEvent::transpose.offset) =
            static_cast<uint8_t>(clampToInteger<int8_t>(static_cast<double>(specs[j].transpose)));
        bytes.insert(bytes.end(), event.begin(), event.end());
    }
    bytes.insert(bytes.end(), suffix.begin(), suffix.end());
    setPayloadLength(bytes);
    sequence.raw = std::move(bytes);
}

}  // namespace

// The project passed in stays unchanged. Records are added before they are patched, because
// patching finds each one by the references that the adding gave it. Throws when the copy has no
// sequence that could take placements.
LogicProjectData synthesizeAudioRegions(const LogicProjectData& data, const std::vector<LogicRegionSpec>& specs,
                                        const std::vector<TaggedBlob>& protoGroup, const Bytes& protoEvent,
                                        LogicRandom& random) {
    LogicProjectData out;
    out.rootHeader = data.rootHeader;
    // The list holds shared pointers, so each record is copied; otherwise the patches would reach
    // the caller's project.
    for (const auto& record : data.records) out.records.push_back(std::make_shared<LXRecord>(*record));
    addRegionRecords(out.records, specs, protoGroup, random);
    patchRegionRecords(out.records, specs);
    const auto sequence = placementSequence(out.records);
    if (!sequence) throw ConversionError("base has no arrange audio EvSq to place regions into", "LogicWriterCore-556");
    placeRegions(*sequence, specs, protoEvent, LogicSynth::trackRowWords(out));
    // Drummer records with a reference below 2^18 stay, among them the one with reference 0 that
    // addDrummerStates writes to.
    std::erase_if(out.records,
                  [](const auto& record) { return record->tag == Tag::drummer && (headerRef(*record) >> 18) != 0; });
    return out;
}

}  // namespace trell::Logic
