/*
 * Looks into audio files for what a song needs: their kind, their length in beats and the times of
 * their beats, and renders sections of them to WAV. The lookups return nothing when a file lacks
 * the data, while `renderWAV` throws. Beat times flow from `smartTempoBeats` to `beatWarps`, which
 * relies on there being at least two, strictly rising.
 */
#include "audio/AudioIO.h"

#include "audio/Chunks.h"
#include "audio/Pcm.h"
#include "audio/Wav.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/NumberText.h"
#include "platform/Deflate.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"

namespace trell::AudioIO {
namespace {

using namespace std::string_view_literals;

constexpr auto appleLoopID = "\x29\x81\x92\x73\xB5\xBF\x4A\xEF\xB7\x8D\x62\xD1\xEF\x90\xBB\x2C"sv;
// The `sv` suffix keeps the closing zero, so the key has 11 bytes and the value starts right after
// it.
constexpr auto beatCountKey = "beat count\0"sv;
constexpr int64_t appleLoopWindow = 4096;
constexpr int64_t mostAnalysisBytes = 64 * Limits::mebibyte;

// Skips the two header bytes of zlib, because the decoder is given the bare deflate data. The size
// check keeps `subspan` within the stream.
std::optional<DecodedBytes> zlibInflate(ByteView stream) try {
    constexpr size_t headerSize = 2;
    constexpr size_t leastSize = 7;
    if (stream.size() < leastSize) return std::nullopt;
    return Deflate::decode(stream.subspan(headerSize), mostAnalysisBytes);
} catch (const ConversionError&) {
    return std::nullopt;
}

// Null when the file holds none.
Json tempoAnalysis(ByteView file) {
    if (!isWAV(file) && !isAIFF(file)) return {};
    std::optional<AudioChunk> first;
    forEachChunk(file, [&](const AudioChunk& chunk) {
        // `forEachChunk` cannot be stopped early, so this test is what keeps the first match.
        if (!first && chunk.id == "ResU") first = chunk;
    });
    // A body shorter than its stated size was cut off by the end of the file, and counts as no
    // analysis.
    if (!first || first->body.size() < first->statedSize) return {};
    const auto text = zlibInflate(first->body.bytes());
    return text ? Json::parse(asText(*text)).value_or(Json()) : Json();
}

// Before the first beat and after the last, the nearest interval goes on.
double beatAt(const std::vector<double>& times, double seconds) {
    // The first and last times are left out of the search, so `before` and `after` are always two
    // neighbouring beats, even for times outside the list. With beats at 0, 0.5 and 1.5 seconds,
    // second 1 is beat 1.5, second 2 is beat 2.5 and second -0.25 is beat -0.5. Fewer than two
    // times, or equal ones, would break the division.
    const auto after = std::upper_bound(times.begin() + 1, times.end() - 1, seconds);
    const auto before = after - 1;
    return static_cast<double>(before - times.begin()) + (seconds - *before) / (*after - *before);
}

// Where the loop metadata starts. In a WAV or AIFF file it lies in a chunk of its own, and the samples, which may take
// gigabytes, are not searched for it; any other file is searched whole.
std::optional<int64_t> loopMetadataAt(ByteView file) {
    if (!isWAV(file) && !isAIFF(file)) return ByteReader(file).find(appleLoopID);
    std::optional<int64_t> found;
    forEachChunk(file, [&](const AudioChunk& chunk) {
        if (found || chunk.id == "data" || chunk.id == "SSND") return;
        const ByteView body = chunk.body.bytesUpTo(0, chunk.body.size());
        // The match is relative to the chunk, so the place of the body in the file is added.
        if (const auto at = chunk.body.find(appleLoopID)) found = (body.data() - file.data()) + *at;
    });
    return found;
}

}  // namespace

std::optional<std::string> contentExtension(const Path& file) {
    constexpr int64_t signatureBytes = 12;
    Bytes start;
    try {
        start = readFileStart(file, signatureBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const ByteReader reader(start, std::endian::big);
    if (reader.matches(0, "RIFF") && reader.matches(8, "WAVE")) return "wav";
    if (reader.matches(0, "FORM") && (reader.matches(8, "AIFF") || reader.matches(8, "AIFC"))) return "aif";
    if (reader.matches(0, "fLaC")) return "flac";
    if (reader.matches(0, "OggS")) return "ogg";
    // An MPEG audio frame of layer III, or the tag that precedes one.
    const uint16_t frame = reader.tryAt<uint16_t>(0).value_or(0);
    // The first 11 bits must be set and the two layer bits must be 1. 0xFFFB passes, while 0xFFF1,
    // which starts an AAC stream, has layer bits of 0 and does not.
    if (reader.matches(0, "ID3") || ((frame & 0xFFE0) == 0xFFE0 && ((frame >> 1) & 3) == 1)) return "mp3";
    return std::nullopt;
}

std::optional<AudioInfo> probe(const Path& file) try {
    return openAudio(file)->info();
} catch (const std::runtime_error&) {
    return std::nullopt;
}

int64_t renderWAV(const Path& from, const Path& to, const AudioSection& section, int bits) {
    AudioStream stream(from, section);
    const WavFormat format{stream.info().sampleRate, stream.info().channels, bits};
    // Runs before the writer exists, so a length that is refused never touches the target.
    checkWavLength(format, static_cast<double>(stream.info().frames));

    // Declared before the writer, so on an exception the writer is destroyed first. `keep` follows
    // `close`, so that a failure while closing still counts as one.
    CreationJournal journal;
    WavWriter writer(to, format);
    for (auto samples = stream.next(); !samples.empty(); samples = stream.next())
        writer.write(Pcm::encode(samples, bits));
    // The writer's count is returned, as the stream may deliver fewer frames than its info says.
    const int64_t frames = writer.close();
    journal.keep();
    return frames;
}

std::optional<double> appleLoopBeats(const Path& file) {
    const auto mapped = tryMapFile(file);
    if (!mapped) return std::nullopt;
    const ByteReader whole(mapped->bytes());
    const auto metadata = loopMetadataAt(mapped->bytes());
    if (!metadata) return std::nullopt;
    const ByteReader window(whole.bytesUpTo(*metadata, appleLoopWindow));
    const auto key = window.find(beatCountKey);
    if (!key) return std::nullopt;
    return parseDouble(window.cStringAt(*key + std::ssize(beatCountKey), appleLoopWindow));
}

std::optional<std::vector<double>> smartTempoBeats(const Path& file) {
    const auto mapped = tryMapFile(file);
    if (!mapped) return std::nullopt;
    const Json analysis = tempoAnalysis(mapped->bytes());
    const Json& own = analysis["beats"];
    // An empty array passes this test too. It is then used in place of the initial beats, and the
    // result is none.
    const bool hasOwn = own.isArray() && std::ranges::all_of(own.elements(), &Json::isObject);

    std::vector<double> times;
    for (const Json& beat : (hasOwn ? own : analysis["initial"]["beats"]).elements()) {
        const auto time = beat["t"].number();
        // One beat without a time, or out of order, discards the whole analysis, since skipping it
        // would shift the numbers of all later beats.
        if (!time || (!times.empty() && *time <= times.back())) return std::nullopt;
        times.push_back(*time);
    }
    if (times.size() < 2) return std::nullopt;
    return times;
}

// Markers pair a beat, counted from the start of the section, with a time in the file. With beats
// every 0.5 seconds from 0 to 1.5, the section from 0.25 to 1.25 is 2 beats long and gets the
// markers (0, 0.25), (0.5, 0.5), (1.5, 1) and (2, 1.25).
WarpedSection beatWarps(const std::vector<double>& beatTimes, double start, double end) {
    constexpr double sameTime = 1e-9;
    const double firstBeat = beatAt(beatTimes, start);
    WarpedSection section{beatAt(beatTimes, end) - firstBeat, {{0, start}}};
    for (size_t beat = 0; beat < beatTimes.size(); ++beat) {
        const double time = beatTimes[beat];
        // Beats that fall on either end are left out, because the end markers already stand there.
        if (time > start + sameTime && time < end - sameTime) {
            section.markers.push_back({static_cast<double>(beat) - firstBeat, time});
        }
    }
    section.markers.push_back({section.beats, end});
    return section;
}

}  // namespace trell::AudioIO
