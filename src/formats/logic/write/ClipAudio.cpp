/*
 * Renders clips of audio sources to WAV files while keeping a limited number of sources open. A
 * clip's samples come from its source in blocks of floats, pass through the fades and are encoded
 * as PCM, either block by block or, for a stretch or a change of pitch, gathered in memory first.
 * The constructor counts how many clips use each source; a clip rendered or skipped takes one off,
 * and the source is dropped after its last.
 */
#include "formats/logic/write/ClipAudio.h"

#include <cmath>
#include <functional>

#include "audio/AudioStream.h"
#include "audio/Pcm.h"
#include "audio/TimeStretch.h"
#include "audio/Wav.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "formats/logic/write/AudioRegions.h"

namespace trell::Logic::LogicAudio {
namespace {

// The file, complete only when this returns; a failure leaves none.
int64_t writeClip(const Path& wav, const WavFormat& format, double frames,
                  const std::function<void(const std::function<void(ByteView)>&)>& samples) {
    checkWavLength(format, frames);
    // Declared before the writer, so that on an exception the writer is destroyed first and the
    // journal, not yet told to keep the file, after it.
    CreationJournal journal;
    WavWriter writer(wav, format);
    Overview overview(format.channels, format.bits);
    samples([&](ByteView pcm) {
        writer.write(pcm);
        overview.add(pcm);
    });
    const int64_t written = writer.close(overview.chunk(format.rate));
    journal.keep();
    return written;
}

// What a stretch holds in memory, in samples of all channels, must stay within what one rendered sound may have.
bool fitsInMemory(double frames, int channels) {
    return frames * channels <= static_cast<double>(Limits::renderedSamples);
}

// Linear fades over the clip's first and last frames, applied to interleaved samples as they pass.
class Fades {
public:
    Fades(double inFrames, double outFrames, double totalFrames, int channels)
        : in_(sane(inFrames)), out_(sane(outFrames)), total_(totalFrames), channels_(std::max(channels, 1)) {}

    bool none() const { return in_ <= 0 && out_ <= 0; }

    // Frames are counted across calls, so one object serves one clip, and its blocks must come in
    // order and hold whole frames. A fade-in of 4 frames gives gains of 0, 0.25, 0.5, 0.75 and
    // then 1; a fade-out of 4 in a total of 100 gives 0.75 at frame 96 and 0 at frame 99. Where
    // the two overlap, their gains multiply.
    void apply(std::vector<float>& samples) {
        for (size_t i = 0; i < samples.size(); i += size_t(channels_), ++frame_) {
            const double position = static_cast<double>(frame_);
            double gain = 1;
            if (in_ > 0 && position < in_) gain *= position / in_;
            if (out_ > 0 && total_ - position <= out_) gain *= std::max(0.0, (total_ - position - 1) / out_);
            if (gain == 1) continue;
            for (size_t c = i; c < std::min(samples.size(), i + size_t(channels_)); ++c)
                samples[c] = static_cast<float>(samples[c] * gain);
        }
    }

private:
    static double sane(double frames) { return std::isfinite(frames) ? std::max(frames, 0.0) : 0; }

    double in_, out_, total_;
    int channels_;
    int64_t frame_ = 0;
};

// Each open source holds a few file descriptors.
constexpr int64_t mostOpenSources = 64;

}  // namespace

ClipRenderer::ClipRenderer(int rate, const std::vector<Path>& sources) : rate_(rate) {
    for (const Path& source : sources) ++sources_[source].clipsLeft;
}

std::shared_ptr<AudioDecoder> ClipRenderer::open(const Path& file) {
    Source& source = sources_.at(file);
    if (source.decoder) {
        openByUse_.erase(source.lastUse);
    } else {
        // At the limit the source with the smallest use number makes room. The new one is listed
        // only once it has opened, so a failure leaves no entry behind.
        if (std::ssize(openByUse_) >= mostOpenSources) close(sources_.at(openByUse_.begin()->second));
        source.decoder = openAudio(file);
    }
    source.lastUse = ++uses_;
    openByUse_.emplace(source.lastUse, file);
    return source.decoder;
}

void ClipRenderer::close(Source& source) {
    // A source may have no decoder here: its clips were all skipped, or it made room for another.
    if (!source.decoder) return;
    source.decoder.reset();
    openByUse_.erase(source.lastUse);
}

ClipRenderer::Rendered ClipRenderer::render(const ClipCut& cut, const Path& wav) {
    AudioStream stream(open(cut.source), {.rate = rate_, .start = cut.start, .end = cut.end});
    const AudioInfo info = stream.info();
    const WavFormat format{info.sampleRate, info.channels, LogicPCM::bits};
    Rendered rendered{0, false, info.channels};
    const auto frames = static_cast<double>(info.frames);
    const bool pitch = cut.semitones != 0 && std::isfinite(cut.semitones);
    const double seconds = cut.stretchTo.value_or(frames / info.sampleRate);
    // Both the source's samples and the result's must fit. If either does not, the clip is
    // streamed below at its own speed and pitch, and both flags stay false.
    if ((cut.stretchTo || pitch) && fitsInMemory(frames, info.channels) &&
        fitsInMemory(roundHalfEven(seconds * info.sampleRate), info.channels)) {
        // Faded before the stretch, at the source's own speed.
        const double sourcePerSecond = seconds > 0 ? frames / seconds : 0;
        // The fades are in timeline seconds, so they are scaled to the source: 480000 frames that
        // are to last 5 seconds make 96000 per second, and a fade of 1 second covers 96000 of
        // them.
        Fades fades(cut.fadeIn * sourcePerSecond, cut.fadeOut * sourcePerSecond, frames, info.channels);
        LogicPCM pcm{info.channels, info.sampleRate, {}};
        for (auto samples = stream.next(); !samples.empty(); samples = stream.next()) {
            fades.apply(samples);
            append(pcm.data, Pcm::encode(samples, LogicPCM::bits));
        }
        try {
            pcm = TimeStretch::render(pcm, cut.stretchTo.value_or(static_cast<double>(pcm.frames()) / pcm.rate),
                                      pitch ? cut.semitones : 0);
            rendered.stretched = cut.stretchTo.has_value();
            rendered.pitched = pitch;
        } catch (const ConversionError&) {
            // it plays at its own speed and pitch, and the caller says so
        }
        rendered.frames =
            writeClip(wav, format, static_cast<double>(pcm.frames()), [&](const auto& write) { write(pcm.data); });
    } else {
        Fades fades(cut.fadeIn * info.sampleRate, cut.fadeOut * info.sampleRate, frames, info.channels);
        rendered.frames = writeClip(wav, format, frames, [&](const auto& write) {
            for (auto samples = stream.next(); !samples.empty(); samples = stream.next()) {
                if (!fades.none()) fades.apply(samples);
                write(Pcm::encode(samples, LogicPCM::bits));
            }
        });
    }
    skip(cut);
    return rendered;
}

void ClipRenderer::skip(const ClipCut& cut) {
    Source& source = sources_.at(cut.source);
    if (--source.clipsLeft == 0) {
        // Closing comes before erasing, since an entry left in `openByUse_` would name a source
        // that `sources_.at` no longer finds.
        close(source);
        sources_.erase(cut.source);
    }
}

}  // namespace trell::Logic::LogicAudio
