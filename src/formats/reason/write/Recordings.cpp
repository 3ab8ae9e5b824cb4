#include "formats/reason/write/Recordings.h"

#include "audio/AudioStream.h"
#include "base/ByteWriter.h"
#include "base/Collections.h"
#include "base/Fingerprint.h"
#include "base/Limits.h"
#include "formats/reason/write/DeviceNodes.h"
#include "formats/reason/write/SongParts.h"
#include "platform/Digest.h"
#include "platform/HugePages.h"

namespace trell::Reason {

int64_t streamHeadBytes(int64_t channels) { return RecordingStreamLayout::framesFrom(channels); }

ByteView StreamAudio::samples() const {
    return ByteView(bytes).subspan(std::min<size_t>(bytes.size(), streamHeadBytes(channels)));
}

StreamAudio newStream(int rate, int channels, int64_t samples, Bytes room) {
    StreamAudio audio{.rate = rate, .channels = channels, .bytes = std::move(room)};
    audio.bytes.clear();
    const size_t held = audio.bytes.capacity();
    audio.bytes.reserve(streamHeadBytes(channels) + RecordingStreamLayout::sampleBytes * samples);
    if (audio.bytes.capacity() != held) preferHugePages(audio.bytes.data(), audio.bytes.capacity());
    audio.bytes.resize(streamHeadBytes(channels));
    return audio;
}

std::span<uint8_t> sampleBytes(StreamAudio& audio) {
    return std::span(audio.bytes).subspan(std::min<size_t>(audio.bytes.size(), streamHeadBytes(audio.channels)));
}

StreamAudio decodeF32(const Path& file, int64_t room) {
    AudioStream stream(file);
    StreamAudio audio{.rate = stream.info().sampleRate, .channels = stream.info().channels};
    if (static_cast<double>(stream.info().frames) * audio.channels > static_cast<double>(room)) return audio;
    Budget bytes(Limits::decodedSampleBytes, "bytes of decoded audio in one file");
    ByteWriter out(std::endian::little);
    out.reserve(streamHeadBytes(audio.channels) +
                RecordingStreamLayout::sampleBytes * stream.info().frames * audio.channels);
    out.putZeros(streamHeadBytes(audio.channels));
    int64_t samples = 0;
    for (std::vector<float> frames = stream.next(); !frames.empty(); frames = stream.next()) {
        bytes.spend(4.0 * static_cast<double>(frames.size()));
        samples += std::ssize(frames);
        if (samples > room) return {audio.rate, audio.channels, {}};
        for (const float sample : frames) out.put<float>(sample);
    }
    audio.bytes = out.take();
    return audio;
}

StreamIDs streamIDs(ByteView samples, int64_t stream) {
    // Digesting a fingerprint of the samples, not the samples themselves, keeps a song of long recordings quick.
    ByteWriter content(std::endian::big);
    content.put<uint64_t>(fingerprint(samples)).put<uint64_t>(samples.size());
    Digest digest(Digest::Algorithm::sha256);
    digest.add(content.bytes()).add(u32Bytes(stream));
    Bytes hash = digest.finish();
    for (const int i : {14, 22}) hash[i] = static_cast<uint8_t>((hash[i] & 0x0F) | 0x40);
    for (const int i : {0, 24}) hash[i] = static_cast<uint8_t>((hash[i] & 0x3F) | 0x80);
    StreamIDs ids;
    for (size_t q = 0; q < 4; ++q) ids[q] = Bytes(hash.begin() + 8 * q, hash.begin() + 8 * (q + 1));
    return ids;
}

Bytes finishStream(StreamAudio&& audio, const StreamIDs& ids) {
    ByteWriter out(std::endian::big);
    out.putBytes(RecordingStreamLayout::mark)
        .put<uint32_t>(static_cast<uint32_t>(audio.channels))
        .put<uint32_t>(static_cast<uint32_t>(audio.rate));
    out.put<uint32_t>(0).putBytes(ids[0]).putBytes(ids[1]).putBytes(ids[0]).putBytes(ids[2]).putBytes(ids[3]).putZeros(
        3);
    Bytes bytes = std::move(audio.bytes);
    storeBytes(bytes, 0, out.bytes());
    std::fill(bytes.begin() + RecordingStreamLayout::head, bytes.begin() + streamHeadBytes(audio.channels), uint8_t{0});
    return bytes;
}

double clipTempo(const AudioClip& clip) {
    if (!clip.followsTempo || !clip.warps || clip.warps->size() < 2) return 0;
    const WarpMarker first = clip.warps->front();
    const WarpMarker last = clip.warps->back();
    if (!(last.sec > first.sec && last.beat > first.beat)) return 0;
    return (last.beat - first.beat) * 60 / (last.sec - first.sec);
}

namespace {

// The clips that play, by start, the longer first where two start together. Muted ones go to `lost`.
std::vector<AudioClipPtr> playingClips(const std::vector<AudioClipPtr>& clips, std::vector<std::string>& lost) {
    std::vector<AudioClipPtr> playing;
    for (const AudioClipPtr& clip : clips) {
        if (clip->muted) {
            lost.emplace_back("muted clip");
        } else {
            playing.push_back(clip);
        }
    }
    std::ranges::stable_sort(playing, [](const AudioClipPtr& a, const AudioClipPtr& b) {
        return a->start != b->start ? a->start < b->start : a->length > b->length;
    });
    return playing;
}

double tempoAt(const TempoMap& map, double beat) {
    double bpm = map.pts().front().bpm;
    for (const TempoPoint& point : map.pts()) {
        if (point.beat <= beat + 1e-9) bpm = point.bpm;
    }
    return bpm;
}

// The beats, on the tick grid, where the tempo changes inside a clip that does not follow the tempo.
std::vector<double> tempoSplits(const std::vector<double>& changes, double start, double length) {
    std::vector<double> splits;
    for (const double beat : changes) {
        if (beat > start + 1e-9 && beat < start + length - 1e-9)
            splits.push_back(static_cast<double>(ticksOf(beat)) / ticksPerBeat);
    }
    return splits;
}

// One piece of the clip between each two bounds, at the tempo where it starts and as far into the file as the tempo
// map puts it.
void addSplitPieces(std::vector<Piece>& pieces, const AudioClipPtr& clip, const TempoMap& map, double start,
                    double length, const std::vector<double>& splits) {
    std::vector<double> bounds{start};
    append(bounds, splits);
    bounds.push_back(start + length);
    const double zero = map.b2s(start);
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
        const double from = bounds[b];
        const double to = bounds[b + 1];
        if (to - from <= 1e-9) continue;
        pieces.push_back({clip, from, to - from, tempoAt(map, from), clip->srcStart + map.b2s(from) - zero});
    }
}

// A looping clip plays its stretch of the file over and over, which a Reason clip cannot: each pass is a clip of its
// own, the first from the clip's start in the file and the others from its loop start. A clip whose tempo changes
// within it is left as it is.
std::vector<AudioClipPtr> unrolledLoops(const std::vector<AudioClipPtr>& clips, const TempoMap& map,
                                        std::vector<std::string>& lost) {
    std::vector<AudioClipPtr> unrolled;
    int64_t passes = 0;
    for (const AudioClipPtr& clip : clips) {
        const double warp = clipTempo(*clip);
        const double loopFrom = clip->loopStart.value_or(clip->srcStart);
        const bool loops =
            clip->loop && clip->srcEnd && *clip->srcEnd - clip->srcStart > 1e-6 && *clip->srcEnd - loopFrom > 1e-6;
        if (loops && clip->warps && clip->warps->size() > 2 && warp > 0) {
            lost.emplace_back("loop of an audio clip whose tempo changes within it (it plays once)");
        }
        if (!loops || (clip->warps && clip->warps->size() > 2 && warp > 0)) {
            unrolled.push_back(clip);
            continue;
        }
        const double end = clip->start + clip->length;
        double from = clip->srcStart;
        std::vector<AudioClipPtr> made;
        for (double at = clip->start; at < end - 1e-9; from = loopFrom) {
            if (++passes > Limits::clipRepeats) {
                lost.emplace_back("passes of a looping audio clip beyond the first " +
                                  std::to_string(Limits::clipRepeats));
                break;
            }
            const double seconds = *clip->srcEnd - from;
            const double beats = warp > 0 ? seconds * warp / 60 : map.s2b(map.b2s(at) + seconds) - at;
            const double length = std::min(beats, end - at);
            if (!(length > 1e-9)) break;
            AudioClipPtr pass = clip->copy();
            pass->loop = false;
            pass->loopStart.reset();
            pass->start = at;
            pass->length = length;
            pass->srcStart = from;
            if (warp > 0) pass->warps = std::vector<WarpMarker>{{0, from}, {length, from + length * 60 / warp}};
            pass->fadeIn = made.empty() ? clip->fadeIn : 0;
            pass->fadeOut = 0;
            made.push_back(pass);
            at += length;
        }
        if (!made.empty()) made.back()->fadeOut = clip->fadeOut;
        append(unrolled, made);
    }
    return unrolled;
}

// One piece between each two warp markers of a clip that follows the tempo; before its first marker and after its
// last the audio plays at the tempo of the stretch beside it.
void addWarpPieces(std::vector<Piece>& pieces, const AudioClipPtr& clip, double length, double songTempo) {
    std::vector<WarpMarker> markers;
    for (const WarpMarker& marker : *clip->warps) {
        if (markers.empty() || (marker.beat > markers.back().beat && marker.sec > markers.back().sec))
            markers.push_back(marker);
    }
    // The second of the file that a beat of the clip plays, along the stretch that holds it.
    const auto secondAt = [&](double beat, size_t k) {
        const WarpMarker& a = markers[k];
        const WarpMarker& b = markers[k + 1];
        return a.sec + (beat - a.beat) * (b.sec - a.sec) / (b.beat - a.beat);
    };
    // The clip's own start plays where it says; the pieces after it as far on as the markers put them.
    const double zero = secondAt(0, 0);
    for (size_t k = 0; k + 1 < markers.size(); ++k) {
        const WarpMarker& a = markers[k];
        const WarpMarker& b = markers[k + 1];
        const double from = k == 0 ? 0 : std::max(a.beat, 0.0);
        const double to = k + 2 == markers.size() ? length : std::min(b.beat, length);
        if (to - from <= 1e-9) continue;
        const double tempo = (b.beat - a.beat) * 60 / (b.sec - a.sec);
        pieces.push_back(
            {clip, clip->start + from, to - from, songTempo, clip->srcStart + secondAt(from, k) - zero, tempo});
    }
}

}  // namespace

std::vector<Piece> clipPieces(const std::vector<AudioClipPtr>& clips, const Project& song,
                              std::vector<std::string>& lost) {
    const double firstTempo = !song.tempo.empty() && song.tempo.front().bpm > 0 ? song.tempo.front().bpm : 120;
    const TempoMap map(song.tempo);
    const std::vector<AudioClipPtr> playing = unrolledLoops(playingClips(clips, lost), map, lost);
    std::vector<double> changes;
    for (size_t i = 1; i < map.pts().size(); ++i) changes.push_back(map.pts()[i].beat);
    std::vector<Piece> pieces;
    for (size_t i = 0; i < playing.size(); ++i) {
        const AudioClipPtr& clip = playing[i];
        const double start = clip->start;
        double length = clip->length;
        if (i + 1 < playing.size() && playing[i + 1]->start + 1e-6 < start + length)
            length = playing[i + 1]->start - start;
        if (length <= 1e-6) {
            lost.emplace_back("audio clip hidden by a later clip on the same track");
            continue;
        }
        const bool warped = clipTempo(*clip) > 0;
        const std::vector<double> splits = warped ? std::vector<double>{} : tempoSplits(changes, start, length);
        if (warped) {
            addWarpPieces(pieces, clip, length, firstTempo);
        } else if (splits.empty()) {
            pieces.push_back(
                {clip, start, length, changes.empty() || warped ? firstTempo : tempoAt(map, start), clip->srcStart});
        } else {
            addSplitPieces(pieces, clip, map, start, length, splits);
        }
    }
    return pieces;
}

}  // namespace trell::Reason
