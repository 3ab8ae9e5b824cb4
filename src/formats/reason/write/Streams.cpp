/*
 * Turns audio files and finished audio into numbered streams of the song file, within one shared
 * budget of samples. A request by file is answered from the map where it can be, otherwise the
 * file is decoded and passed to `add`, which checks it, takes its room through `fits` and writes
 * it. Null means no stream: unusable audio is named in `lost`, and audio too long for the room is
 * gathered in members that `report` turns into one warning, so that call belongs after the last
 * stream.
 */
#include "formats/reason/write/Streams.h"

#include <fmt/format.h>

#include "audio/AudioStream.h"
#include "base/Collections.h"
#include "base/Text.h"

namespace trell::ReasonWriter {

const SongStreams::Stream* SongStreams::of(const Path& file, std::vector<std::string>& lost) {
    const std::string key = file.string();
    if (const Stream* made = findValue(streams_, key)) return made;
    const std::string name = fileName(file);
    StreamAudio audio;
    try {
        audio = decodeF32(file, room_);
    } catch (const std::exception&) {
        lost.push_back("unreadable audio file '" + name + "'");
        return nullptr;
    }
    // No bytes, yet a valid channel count and rate, is taken as audio too long for the room; its
    // length is then read from the file's info so that `fits` can count it.
    if (audio.bytes.empty() && audio.channels > 0 && audio.rate > 0) {
        const AudioInfo info = AudioStream(file).info();
        fits(info.frames * info.channels, info.duration(), name);
        return nullptr;
    }
    return add(file, std::move(audio), lost);
}

const SongStreams::Stream* SongStreams::add(const Path& file, StreamAudio audio, std::vector<std::string>& lost) {
    if ((audio.channels != 1 && audio.channels != 2) || audio.rate < 1) {
        lost.push_back(fmt::format("audio file with {} channels '{}'", audio.channels, fileName(file)));
        return nullptr;
    }
    // Four bytes a sample, channels together: 352800 bytes of stereo at 44100 Hz are 88200
    // samples, or 1 second.
    const int64_t samples = std::ssize(audio.samples()) / 4;
    if (!fits(samples, static_cast<double>(samples) / audio.channels / audio.rate, fileName(file))) {
        return nullptr;
    }
    // Numbers start at 2 and have no gaps, since `written_` grows only once a stream is in the
    // file.
    const int64_t number = written_ + 2;
    // The IDs are taken from the samples before the audio is moved away below.
    const StreamIDs ids = streamIDs(audio.samples(), number);
    const Stream made{number, ids, audio.rate, audio.channels};
    spare_ = finishStream(std::move(audio), ids);
    file_.addStream(number, spare_);
    ++written_;
    // A map's entries stay where they are as others are added, so the pointer stays valid for
    // later callers.
    return &streams_.emplace(file.string(), made).first->second;
}

// More than a test: a recording that fits takes its room at once, so ask once for each. One that
// does not fit takes none, and a shorter one after it may still fit.
bool SongStreams::fits(int64_t samples, double seconds, const std::string& name, bool ofSampler) {
    if (samples <= room_) {
        room_ -= samples;
        return true;
    }
    leftOutNames_.push_back(name);
    secondsLeftOut_ += seconds;
    samplerLeftOut_ = samplerLeftOut_ || ofSampler;
    return false;
}

void SongStreams::report(std::vector<std::string>& warnings) const {
    if (leftOutNames_.empty()) return;
    warnings.push_back(
        fmt::format("{} ({:.1f} minutes of audio: {}) not written: a Reason song written here holds at most {} MiB of "
                    "recordings (about 25 minutes of stereo at 44.1 kHz){}",
                    counted(std::ssize(leftOutNames_), "recording"), secondsLeftOut_ / 60, join(leftOutNames_, ", "),
                    Limits::reasonRecordingSamples * 4 / Limits::mebibyte,
                    samplerLeftOut_ ? "; the notes of a sample instrument left out are on its muted NN-XT track" : ""));
}

}  // namespace trell::ReasonWriter
