/*
 * Finds the samples in a song's zip by their path names and hands out the document's bytes and the
 * samples. The constructor builds an index from an instrument and sample number to a stored entry,
 * and sample() looks keys up in it. A sample then takes one of two ways: its header facts alone
 * when the media budget is not in use, or a full decode into a WAV file, which is charged to that
 * budget. A sample that cannot be decoded comes back with a status, while a failed write goes up
 * to the caller.
 */
#include "formats/renoise/Archive.h"

#include "audio/AudioStream.h"
#include "audio/Flac.h"
#include "audio/PcmFile.h"
#include "audio/Wav.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/MediaBudget.h"
#include "base/NumberText.h"
#include "base/ScopeGuard.h"
#include "base/Text.h"
#include "platform/Output.h"
#include "platform/Random.h"
#include "platform/Regex.h"

namespace trell::RenoiseReader {
namespace {

using Tracker::LoadedSample;

constexpr std::string_view documentName = "Song.xml";

LoadedSample decoded(const WavFormat& format, ByteView pcm) {
    // Only whole frames count: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2.
    const int64_t frames = std::ssize(pcm) / format.frameBytes();
    return {LoadedSample::Status::ok, format.rate, format.channels, frames, wavFile(format, pcm)};
}

// The file is made in the buffer that the samples are decoded into, their header put before them once they are.
LoadedSample decodeFlac(ByteView bytes) {
    const auto facts = Flac::facts(bytes);
    if (!facts) throw Flac::Bad();
    // The header of an empty file is built only to be measured, so that the decoder can leave that
    // much room at the front.
    const int64_t headerBytes = std::ssize(wavHeader({facts->rate, facts->channels, facts->bits}, 0));
    Flac::Decoded flac = Flac::decode(bytes, Limits::decodedSampleBytes, headerBytes);
    const WavFormat format{flac.rate, flac.channels, flac.bits};
    // The buffer holds the room for the header as well, which is no sample data.
    const int64_t pcmBytes = std::ssize(flac.pcm) - headerBytes;
    const Bytes header = wavHeader(format, pcmBytes);
    // The room was measured from the facts in the FLAC header, the real header comes from the
    // decoded format. Where their sizes differ it cannot go in place, so a new file is made from
    // the samples behind the gap.
    if (std::ssize(header) != headerBytes) return decoded(format, ByteView(flac.pcm).subspan(headerBytes));
    std::ranges::copy(header, flac.pcm.begin());
    // A RIFF chunk of odd length is followed by a pad byte that its size does not count. Three
    // frames of 24-bit mono are 9 bytes: the header says 9, and one zero follows.
    if (pcmBytes % 2 != 0) flac.pcm.push_back(0);
    return {LoadedSample::Status::ok, format.rate, format.channels, pcmBytes / format.frameBytes(),
            std::move(flac.pcm)};
}

LoadedSample decodeFile(const Path& file) {
    constexpr int64_t framesPerRead = 4096;
    const std::shared_ptr<AudioDecoder> decoder = openAudio(file);
    ByteWriter pcm;
    // An empty block marks the end of the audio. The limit is tested on what has been gathered so
    // far, before each block is added.
    for (std::vector<float> block; !(block = decoder->read(framesPerRead)).empty();) {
        checkLimit(pcm.size(), Limits::decodedSampleBytes, "bytes in a sample");
        for (const float sample : block) pcm.put<float>(sample);
    }
    // The samples were written as floats, hence 32 bits and the float flag, whatever the source
    // file held.
    return decoded({decoder->info().sampleRate, decoder->info().channels, 32, true}, pcm.bytes());
}

// A sample's format and length from its header, for a conversion that plays no media. None where the header does not
// tell them, or the bytes are not at hand without unpacking them.
std::optional<LoadedSample> factsOf(std::optional<ByteView> bytes, const std::string& extension) {
    if (!bytes) return std::nullopt;
    if (extension == "flac") {
        const auto facts = Flac::facts(*bytes);
        if (!facts) return std::nullopt;
        // Only the format and the length are filled in; no audio comes with them.
        return LoadedSample{LoadedSample::Status::ok, facts->rate, facts->channels, facts->frames};
    }
    if (extension == "ogg") return std::nullopt;
    const auto layout = SamplerAudio::pcmLayout(*bytes);
    if (!layout) return std::nullopt;
    // In 16-bit stereo a frame takes 2 * (16 / 8) = 4 bytes, so 1000 bytes are 250 frames.
    const int64_t frames = layout->bytes / (layout->channels * (layout->bits / 8));
    return LoadedSample{LoadedSample::Status::ok, layout->rate, layout->channels, frames};
}

// FLAC is decoded in memory. The others need a path for openAudio, so they are written to
// `workDir` under a fresh name that keeps the extension.
LoadedSample decodeSample(ByteView bytes, const std::string& extension, const Path& workDir) {
    if (extension == "flac") return decodeFlac(bytes);
    const Path file = workDir / ("rns-" + newUUID() + "." + extension);
    writeNewFile(file, bytes);
    // Removes the file when decodeFile throws as well. The error code overload keeps a failed
    // removal from throwing out of the guard.
    const ScopeGuard removal([&] {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    });
    return decodeFile(file);
}

}  // namespace

Archive::Archive(const Path& path) : zip_(path) {
    // document() uses this entry without testing for it, so the check must stay ahead of it.
    if (!zip_.entries().contains(documentName))
        throw ConversionError("not a Renoise song: no Song.xml", "RenoiseReader-505");
    // Backslashes are turned only for matching. The stored spelling is kept, since the zip is
    // asked for entries by that.
    for (const std::string& name : zip_.names()) addSample(name, replaceAll(name, "\\", "/"));
}

// The pattern leaves no room for a name that starts at the root or climbs out of its folder.
void Archive::addSample(const std::string& stored, const std::string& normalised) {
    // "SampleData/Instrument03 (Bass)/Sample00 (Kick).FLAC" gives instrument 3, sample 0 and
    // extension "flac". A file in a deeper folder does not match.
    static const Regex pattern(
        R"((?i)^SampleData/Instrument([0-9]+)[^/]*/Sample([0-9]+)[^/]*\.(flac|ogg|wav|aif|aiff)\z)");
    const auto match = pattern.search(normalised);
    if (!match) return;
    const int64_t instrument = parseInteger(match->groups[1]).value_or(-1);
    const int64_t sample = parseInteger(match->groups[2]).value_or(-1);
    // A number too large for int is left out, as a narrowing cast could turn it into the key of
    // another sample.
    if (!std::in_range<int>(instrument) || !std::in_range<int>(sample)) return;
    // The first entry with a key wins: a later "Sample00 (b).wav" does not replace "Sample00
    // (a).flac" of the same instrument.
    samples_.try_emplace({static_cast<int>(instrument), static_cast<int>(sample)},
                         SampleEntry{stored, lowerASCII(match->groups[3])});
}

DecodedBytes Archive::document() const {
    if (findValue(zip_.entries(), documentName)->usize > Limits::renoiseDocumentBytes) {
        throw ConversionError("Song.xml is too large", "RenoiseReader-494");
    }
    return zip_.read(documentName, Limits::renoiseDocumentBytes);
}

LoadedSample Archive::sample(Tracker::SampleKey key, const Path& workDir) const {
    const SampleEntry* entry = findValue(samples_, key);
    if (!entry) return {LoadedSample::Status::none};
    if (zip_.entries().at(entry->name).usize > Limits::renoiseSampleBytes) return {LoadedSample::Status::bad};
    if (!MediaBudget::used()) {
        // Where the header tells too little, as with every ogg file, control goes on to the full
        // decode.
        if (auto facts = factsOf(zip_.stored(entry->name), entry->extension)) return std::move(*facts);
    }
    LoadedSample loaded;
    try {
        // A stored sample is decoded from where it lies in the archive, whose pages go again once it is.
        if (const auto stored = zip_.stored(entry->name)) {
            if (std::ssize(*stored) > Limits::renoiseSampleBytes) return {LoadedSample::Status::bad};
            loaded = decodeSample(*stored, entry->extension, workDir);
            zip_.release(*stored);
        } else {
            loaded = decodeSample(zip_.read(entry->name, Limits::renoiseSampleBytes), entry->extension, workDir);
        }
    } catch (const WriteFailure&) {
        // A failed write says nothing about the sample, so it must not end as a bad one. Handlers
        // are tried in order, so this one stands before the general one.
        throw;
    } catch (const std::exception&) {
        return {LoadedSample::Status::bad};  // the song plays without it, and the user is told
    }
    // Charged outside the try block, so that an exception from here reaches the caller and does
    // not mark the sample as bad.
    MediaBudget::spend(std::ssize(loaded.wav));
    return loaded;
}

}  // namespace trell::RenoiseReader
