// Audio tracks: their clips, and the recordings of the audio streams stored in the song file.
#include <fmt/format.h>

#include "audio/AudioStream.h"
#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/reason/write/Writer.h"
#include "model/Colours.h"

namespace trell::ReasonWriter {

int64_t Writer::addAudio(const Track& track, Nodes& list) {
    loseArps(track);
    const int64_t d = nextDevice_++;
    NodePtr device = templateDevices_.at(audioDevice)->copy();
    setDesc(*device, d, track.name);
    const FolderMix mix = mixOf(track);
    setMix(*device, track, returns_, mix);
    const int colour = trackIndex(track, *device);
    setDevColor(*device, colour);
    kidsOf(devices_).push_back(device);
    addInserts(track, d, device, std::nullopt);
    rackColumns_.push_back({d});
    channelPlan_.push_back(d);
    addPlanEntry(d);

    NodePtr sequencer = audioTrack_->copy();
    const NodePtr head = need(sequencer, "TRDC", templateDamaged);
    if (head->raw.size() < 19) throw ConversionError(templateDamaged, "ReasonWriter-745");
    storeBytes(head->raw, 9, u32Bytes(d));
    head->raw[18] = Colours::reasonCode[colour];
    TrackRecordings recordings;
    Nodes clips;
    for (const Piece& piece : clipPieces(track.audioClips, song_, lost_)) {
        if (NodePtr clip = audioClip(piece, colour, recordings)) clips.push_back(std::move(clip));
    }
    const int64_t written = std::ssize(clips);
    Nodes lane;
    if (!clips.empty()) {
        lane.push_back(std::make_shared<Node>(
            "FORM", "LCFM", Nodes{Node::leaf("LCAI", {0}), std::make_shared<Node>("CAT ", "SNCT", std::move(clips))}));
    }
    path(sequencer, {"LNCT", "LANF", "LCCT"})->kids = std::move(lane);
    path(sequencer, {"TRRF", "TRRL"})->kids = std::move(recordings.nodes);
    Nodes lanes = channelLanes(track);
    counts_["automation_lanes"] += std::ssize(lanes);
    append(kidsOf(need(sequencer, "LNCT", templateDamaged)), lanes);
    list.push_back(sequencer);
    stilEntry(stilNote_);
    ++counts_["tracks"];
    counts_["audio_clips"] += written;
    return 1;
}

const Writer::Stream* Writer::streamOf(const Path& file) {
    const std::string key = file.string();
    if (const Stream* made = findValue(streams_, key)) return made;
    const std::string name = fileName(file);
    StreamAudio audio;
    try {
        audio = decodeF32(file, recordingRoom_);
    } catch (const std::exception&) {
        lost_.push_back("unreadable audio file '" + name + "'");
        return nullptr;
    }
    if (audio.bytes.empty() && audio.channels > 0 && audio.rate > 0) {
        const AudioInfo info = AudioStream(file).info();
        recordingFits(info.frames * info.channels, info.duration(), name);
        return nullptr;
    }
    return addStream(file, std::move(audio));
}

const Writer::Stream* Writer::addStream(const Path& file, StreamAudio audio) {
    if ((audio.channels != 1 && audio.channels != 2) || audio.rate < 1) {
        lost_.push_back(fmt::format("audio file with {} channels '{}'", audio.channels, fileName(file)));
        return nullptr;
    }
    const int64_t samples = std::ssize(audio.samples()) / 4;
    if (!recordingFits(samples, static_cast<double>(samples) / audio.channels / audio.rate, fileName(file))) {
        return nullptr;
    }
    const int64_t number = std::ssize(audioStreams_) + 2;
    const StreamIDs ids = streamIDs(audio.samples(), number);
    const Stream made{number, ids, audio.rate, audio.channels};
    audioStreams_.emplace_back(number, finishStream(std::move(audio), ids));
    return &streams_.emplace(file.string(), made).first->second;
}

bool Writer::recordingFits(int64_t samples, double seconds, const std::string& name) {
    if (samples <= recordingRoom_) {
        recordingRoom_ -= samples;
        return true;
    }
    leftOutNames_.push_back(name);
    secondsLeftOut_ += seconds;
    return false;
}

void Writer::recordingsReport() {
    if (leftOutNames_.empty()) return;
    song_.warnings.push_back(fmt::format(
        "{} ({:.1f} minutes of audio: {}) not written: a Reason song written here holds at most {} MiB of "
        "recordings (about 25 minutes of stereo at 44.1 kHz); the notes of a sample instrument left out are on its "
        "muted NN-XT track",
        counted(std::ssize(leftOutNames_), "recording"), secondsLeftOut_ / 60, join(leftOutNames_, ", "),
        Limits::reasonRecordingSamples * 4 / Limits::mebibyte));
}

NodePtr Writer::audioClip(const Piece& piece, int colour, TrackRecordings& recordings) {
    const AudioClip& clip = *piece.clip;
    const std::string name = prefixUTF8(fileName(clip.file), 120);
    const double warp = clipTempo(clip);
    const auto key = std::tuple(clip.file.string(), piece.tempo, warp);
    const int64_t* known = findValue(recordings.indexes, key);
    int64_t index = known ? *known : -1;
    if (!known) {
        const Stream* stream = streamOf(clip.file);
        if (!stream) return nullptr;
        index = std::ssize(recordings.nodes);
        recordings.nodes.push_back(recordingNode(*stream, index, name, warp > 0 ? warp : piece.tempo, warp > 0));
        recordings.indexes.emplace(key, index);
    }
    const int64_t offset = -toInteger<int64_t>(
        roundHalfEven(piece.offset * (warp > 0 ? warp : piece.tempo) / 60 * 15360), "an offset into an audio file");
    NodePtr source = clipSource_->copy();
    const NodePtr record = path(source, {"SCRF", "CRCF"});
    const NodePtr acrc = need(record, "ACRC", templateDamaged);
    const NodePtr arit = need(record, "ARIT", templateDamaged);
    if (acrc->raw.size() < 17 || arit->raw.size() < 9) throw ConversionError(templateDamaged, "ReasonWriter-745");
    const int64_t oldName = *u32At(acrc->raw, 13);
    Bytes tail(acrc->raw.begin() + std::min<int64_t>(17 + oldName, std::ssize(acrc->raw)), acrc->raw.end());
    if (!tail.empty()) tail.back() = warp > 0 ? 1 : 0;
    Bytes raw(acrc->raw.begin(), acrc->raw.begin() + 5);
    append(raw, u32Bytes(offset));
    append(raw, u32Bytes(faderValue(clip.gain)));
    append(raw, u32Bytes(std::ssize(name)));
    append(raw, asBytes(name));
    append(raw, tail);
    acrc->raw = std::move(raw);
    storeBytes(arit->raw, 5, u32Bytes(index));
    Bytes header = clipHeader_->raw;
    if (header.size() < 29) throw ConversionError(templateDamaged, "ReasonWriter-745");
    storeBytes(header, 5, u32Bytes(std::max<int64_t>(ticksOf(piece.start), 0)));
    storeBytes(header, 9, u32Bytes(std::max<int64_t>(1, ticksOf(piece.length))));
    const std::optional<int> own = clip.color && !clip.color->empty() ? Colours::reasonIndex(clip.color) : std::nullopt;
    setSnicColor(header, colour, own.value_or(colour));
    return std::make_shared<Node>("FORM", "SNIF", Nodes{Node::leaf("SNIC", std::move(header)), source});
}

NodePtr Writer::recordingNode(const Stream& stream, int64_t index, const std::string& name, double tempo,
                              bool follows) {
    NodePtr recording = recording_->copy();
    const NodePtr info = need(recording, "TRRI", templateDamaged);
    const NodePtr time = path(recording, {"TRRT", "TRTM"});
    if (info->raw.size() < 33 || time->raw.size() < 22) throw ConversionError(templateDamaged, "ReasonWriter-745");
    const Bytes& old = info->raw;
    Bytes tail(old.begin() + std::min<int64_t>(33 + *u32At(old, 29), std::ssize(old)), old.end());
    if (tail.size() >= 36) {
        std::ranges::copy(stream.ids[1], tail.begin() + 4);
        std::ranges::copy(stream.ids[0], tail.begin() + 12);
        std::ranges::copy(stream.ids[2], tail.begin() + 20);
        std::ranges::copy(stream.ids[3], tail.begin() + 28);
    }
    Bytes raw(old.begin(), old.begin() + 5);
    for (const int64_t value : {index, int64_t{stream.rate}, stream.number, int64_t{stream.channels}}) {
        append(raw, u32Bytes(value));
    }
    raw.insert(raw.end(), old.begin() + 21, old.begin() + 29);
    append(raw, u32Bytes(std::ssize(name)));
    append(raw, asBytes(name));
    append(raw, tail);
    info->raw = std::move(raw);
    const int64_t milliTempo = clampToInteger<int64_t>(roundHalfEven(tempo * 1000));
    Bytes& beat = time->raw;
    storeBytes(beat, 5, u32Bytes(stream.rate));
    if (follows) {
        Bytes rest(beat.begin() + 14, beat.end());
        beat.resize(9);
        beat.push_back(1);
        append(beat, u32Bytes(1));
        append(beat, u32Bytes(0));
        append(beat, u32Bytes(milliTempo));
        append(beat, rest);
    } else {
        storeBytes(beat, 10, u32Bytes(milliTempo));
    }
    return recording;
}

}  // namespace trell::ReasonWriter
