// Audio tracks: their clips, and the recordings of the audio streams stored in the song file.
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <set>

#include "audio/AudioStream.h"
#include "audio/TimeStretch.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/reason/write/Tracks.h"
#include "model/Colours.h"

namespace trell::ReasonWriter::TrackSteps {

// Makes the rack device and the sequencer track from copies of the templates and ties them
// together by one new device number. The device joins the document here, while the sequencer track
// is only returned, with the device, for the caller to place.
AudioTrack addAudio(const TrackRun& run, const Track& track, FolderMix mix) {
    loseArps(run, track);
    const int64_t d = run.rack.numbers.take();
    NodePtr device = run.doc.prototypes.templateDevices.at(audioDevice)->copy();
    setDesc(*device, d, track.name);
    setMix(*device, track, run.plan.returns, mix);
    const int colour = trackIndex(track, *device);
    setDevColor(*device, colour);
    kidsOf(run.doc.devices).push_back(device);
    run.effects.addInserts(track, d, device, std::nullopt);
    run.rack.columns.push_back({d});
    run.rack.channels.push_back(d);
    run.doc.addPlanEntry(d);

    NodePtr sequencer = run.doc.prototypes.audioTrack->copy();
    const NodePtr head = need(sequencer, "TRDC", templateDamaged);
    // The writes below go to fixed places in the header, so a template too short for them is
    // refused first.
    if (std::ssize(head->raw) <= TrackHeadLayout::colourCode) throw templateIsDamaged();
    storeBytes(head->raw, TrackHeadLayout::device, u32Bytes(d));
    head->raw[TrackHeadLayout::colourCode] = Colours::reasonCode[colour];
    TrackRecordings recordings;
    Nodes clips;
    std::vector<Piece> pieces = clipPieces(track.audioClips, run.song, run.report.lost);
    // Has to come before audioClip, which looks up recordings by each piece's file: this step
    // points faded and transposed pieces at their rendered copies.
    renderClipSounds(run, track, pieces);
    for (const Piece& piece : pieces) {
        if (NodePtr clip = audioClip(run, piece, colour, recordings)) clips.push_back(std::move(clip));
    }
    // Counted now because the clips are moved into the lane below.
    const int64_t written = std::ssize(clips);
    Nodes lane;
    // Without clips the lane stays empty, and what the template held there is still replaced.
    if (!clips.empty()) {
        lane.push_back(std::make_shared<Node>(
            "FORM", "LCFM", Nodes{Node::leaf("LCAI", {0}), std::make_shared<Node>("CAT ", "SNCT", std::move(clips))}));
    }
    path(sequencer, {"LNCT", "LANF", "LCCT"})->kids = std::move(lane);
    // Filled by audioClip along the way. A clip refers to its recording by position in this list,
    // so the order must not change.
    path(sequencer, {"TRRF", "TRRL"})->kids = std::move(recordings.nodes);
    Nodes lanes = channelLanes(run, track, mix);
    run.report.counts["automation_lanes"] += std::ssize(lanes);
    append(kidsOf(need(sequencer, "LNCT", templateDamaged)), lanes);
    run.doc.stilEntry(run.doc.prototypes.stilNote);
    ++run.report.counts["tracks"];
    run.report.counts["audio_clips"] += written;
    return {std::move(sequencer), std::move(device)};
}

namespace {

// A transposition that is infinite or not a number counts as none.
bool transposed(const AudioClip& clip) { return clip.transpose != 0 && std::isfinite(clip.transpose); }

}  // namespace

// Renders each clip that has fades or a transposition into a new stream covering just the part its
// pieces play, then points those pieces at it. Pieces of other clips, and of clips that could not
// be rendered, keep the file they had.
void renderClipSounds(const TrackRun& run, const Track& track, std::vector<Piece>& pieces) {
    int64_t faded = 0, pitched = 0, unpitched = 0;
    std::vector<AudioClipPtr> played;  // the pieces' clips, the passes of looping ones among them
    // Several pieces can share one clip, which must be rendered once and not once for each piece.
    std::set<const AudioClip*> seen;
    for (const Piece& piece : pieces) {
        if (seen.insert(piece.clip.get()).second) played.push_back(piece.clip);
    }
    for (const AudioClipPtr& clip : played) {
        const bool fades = clip->fadeIn > 0 || clip->fadeOut > 0;
        if (!fades && !transposed(*clip)) continue;
        // The stretch of the file that the clip's pieces play.
        double from = std::numeric_limits<double>::infinity();
        double to = -from;
        for (const Piece& piece : pieces) {
            if (piece.clip != clip) continue;
            from = std::min(from, piece.offset);
            // Lengths are in beats and offsets in seconds. A piece at offset 1 with 4 beats at 120
            // bpm ends at 1 + 4 * 60 / 120 = 3 seconds. A warped piece counts at its warp tempo.
            to = std::max(to, piece.offset + piece.length * 60 / (piece.warp > 0 ? piece.warp : piece.tempo));
        }
        // Pieces without length leave nothing to render.
        if (!(to > from)) continue;
        const Path file = renderedFile(*clip);
        if (!run.streams.has(file)) {
            const Rendered rendered = addRenderedStream(run, *clip, file, std::max(from, 0.0), to);
            if (transposed(*clip)) ++(rendered.pitched ? pitched : unpitched);
            if (!rendered.made) continue;
        }
        // A copy, so that the song's own clip keeps its file. `played` still holds the original,
        // which the loop below compares against while it replaces the pieces' pointers.
        AudioClipPtr copy = clip->copy();
        copy->file = file;
        for (Piece& piece : pieces) {
            if (piece.clip != clip) continue;
            piece.clip = copy;
            // The rendered stream begins at `from`, or at 0 if that is negative. With `from` at 3,
            // pieces at 3 and 5 seconds move to 0 and 2.
            piece.offset -= std::max(from, 0.0);
        }
        faded += fades;
    }
    if (pitched > 0) {
        run.song.warnings.push_back(
            fmt::format("'{}': the transposition of {} is rendered into the audio (each plays a "
                        "pitched copy of its part of the file)",
                        track.name, counted(pitched, "audio clip")));
    }
    if (unpitched > 0) {
        run.report.lost.push_back(
            fmt::format("the transposition of {} on '{}' ({} untransposed: the audio could not be "
                        "pitched)",
                        counted(unpitched, "audio clip"), track.name, agreeing(unpitched, "it plays", "they play")));
    }
    if (faded > 0) {
        run.song.warnings.push_back(
            fmt::format("'{}': the fades of {} are written into the audio (each plays a copy of "
                        "its part of the file), not as fade handles",
                        track.name, counted(faded, "audio clip")));
    }
}

// The serial keeps clips of the same file apart, as their fades and transpositions can differ. The
// file name stays last, so the recording is still named after the original.
Path renderedFile(const AudioClip& clip) {
    // Its own folder by serial; the file is never written.
    return clip.file.parent_path() / "faded" / std::to_string(static_cast<uint64_t>(clip.serial())) /
           clip.file.filename();
}

// Cuts out the part between `from` and `to` in seconds, applies the fades, shifts the pitch and
// stores the result as 32-bit floats under `file`. `made` tells whether the stream exists and
// `pitched` whether the transposition succeeded; a file that cannot be decoded returns before
// either is set.
Rendered addRenderedStream(const TrackRun& run, const AudioClip& clip, const Path& file, double from, double to) {
    StreamAudio whole;
    try {
        whole = decodeF32(clip.file, run.streams.room());
    } catch (const std::exception&) {
        return {};
    }
    // The frame count below divides by the channels, so none must not get through.
    if (whole.bytes.empty() || whole.rate < 1 || whole.channels < 1) return {};
    const ByteView samples = whole.samples();
    const ByteReader in(samples, std::endian::little);
    const int64_t channels = whole.channels;
    const int64_t frames = std::ssize(samples) / 4 / channels;
    // Rounded outward to whole frames and kept within the file. At 44100 Hz, seconds 1 to 3 become
    // frames 44100 to 132300. `last` is never below `first`, so the buffer size cannot be
    // negative.
    const int64_t first = std::clamp<int64_t>(static_cast<int64_t>(std::floor(from * whole.rate)), 0, frames);
    const int64_t last = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(to * whole.rate)), first, frames);
    std::vector<float> played(size_t((last - first) * channels));
    const double fadeIn = clip.fadeIn * whole.rate;
    const double fadeOut = clip.fadeOut * whole.rate;
    for (int64_t frame = first; frame < last; ++frame) {
        // The fades count from the edges of the cut part. With a fade-in of 100 frames, frame 25
        // plays at 0.25; with a fade-out of 100, the last frame has 1 left and plays at 0.01.
        // Where the two overlap their gains multiply.
        const auto done = static_cast<double>(frame - first);
        const auto left = static_cast<double>(last - frame);
        double gain = 1;
        if (fadeIn > 0 && done < fadeIn) gain *= done / fadeIn;
        if (fadeOut > 0 && left < fadeOut) gain *= left / fadeOut;
        for (int64_t k = 0; k < channels; ++k) {
            played[size_t((frame - first) * channels + k)] =
                static_cast<float>(in.at<float>(4 * (frame * channels + k)) * gain);
        }
    }
    const int rate = whole.rate;
    // Frees the decoded file before the pitch shift and the new stream take memory of their own.
    // `samples` and `in` look into it and must not be used from here on, and the rate had to be
    // copied first.
    whole = {};
    Rendered rendered;
    if (transposed(clip)) {
        try {
            // Shifts beyond 48 either way are held at that limit.
            played = TimeStretch::shiftPitch(played, rate, int(channels), std::clamp(clip.transpose, -48.0, 48.0));
            rendered.pitched = true;
        } catch (const ConversionError&) {
            // it plays at its own pitch, and the caller says so
        }
        // Untransposed and unfaded, the file itself serves.
        if (!rendered.pitched && clip.fadeIn <= 0 && clip.fadeOut <= 0) return rendered;
    }
    StreamAudio part = run.streams.newStream(rate, int(channels), std::ssize(played));
    part.bytes.resize(part.bytes.size() + RecordingStreamLayout::sampleBytes * played.size());
    // Taken after the resize, which can move the bytes and would leave an earlier span dangling.
    const std::span<uint8_t> into = sampleBytes(part);
    for (size_t k = 0; k < played.size(); ++k) storeBytes(into, 4 * k, encodeScalar(played[k], std::endian::little));
    // Adding can fail too, and then the caller leaves the pieces on the original file.
    rendered.made = run.streams.add(file, std::move(part), run.report.lost) != nullptr;
    return rendered;
}

// Makes one clip node and, when needed, the recording it plays. Returns null if the file gives no
// stream, and the caller then leaves the clip out.
NodePtr audioClip(const TrackRun& run, const Piece& piece, int colour, TrackRecordings& recordings) {
    const AudioClip& clip = *piece.clip;
    const std::string name = prefixUTF8(fileName(clip.file), 120);
    const double warp = piece.warp;
    // A recording stores its tempo and whether it follows the song, so one file played at two
    // tempos needs two recordings. Pieces that agree in file, tempo and warp share one.
    const auto key = std::tuple(clip.file.string(), piece.tempo, warp);
    const int64_t* known = findValue(recordings.indexes, key);
    int64_t index = known ? *known : -1;
    if (!known) {
        const SongStreams::Stream* stream = run.streams.of(clip.file, run.report.lost);
        if (!stream) return nullptr;
        index = std::ssize(recordings.nodes);
        recordings.nodes.push_back(recordingNode(run, *stream, index, name, warp > 0 ? warp : piece.tempo, warp > 0));
        recordings.indexes.emplace(key, index);
    }
    // Seconds into the file become ticks with the sign turned. At 120 bpm, 1 second is 2 beats, so
    // the offset is -2 * ticksPerBeat.
    const int64_t offset =
        -toInteger<int64_t>(roundHalfEven(piece.offset * (warp > 0 ? warp : piece.tempo) / 60 * ticksPerBeat),
                            "an offset into an audio file");
    NodePtr source = run.doc.prototypes.clipSource->copy();
    const NodePtr record = path(source, {"SCRF", "CRCF"});
    const NodePtr acrc = need(record, "ACRC", templateDamaged);
    const NodePtr arit = need(record, "ARIT", templateDamaged);
    if (std::ssize(acrc->raw) < AudioSourceLayout::name || std::ssize(arit->raw) < RecordingIndexLayout::index + 4)
        throw templateIsDamaged();
    // The name's length varies, so what follows the template's name is cut out and put back after
    // the new one. The minimum keeps a stated length that is too long from reaching past the end.
    const int64_t oldName = *u32At(acrc->raw, AudioSourceLayout::nameLength);
    Bytes tail(acrc->raw.begin() + std::min<int64_t>(AudioSourceLayout::name + oldName, std::ssize(acrc->raw)),
               acrc->raw.end());
    // The last byte tells a warped clip from an unwarped one.
    if (!tail.empty()) tail.back() = warp > 0 ? 1 : 0;
    // The offset, the gain and the counted name, in this order.
    Bytes raw(acrc->raw.begin(), acrc->raw.begin() + AudioSourceLayout::offset);
    append(raw, u32Bytes(offset));
    append(raw, u32Bytes(faderValue(clip.gain)));
    append(raw, u32Bytes(std::ssize(name)));
    append(raw, asBytes(name));
    append(raw, tail);
    acrc->raw = std::move(raw);
    storeBytes(arit->raw, RecordingIndexLayout::index, u32Bytes(index));
    Bytes header = run.doc.prototypes.clipHeader->raw;
    if (std::ssize(header) < ClipHeadLayout::size) throw templateIsDamaged();
    // A clip that starts before the song is put at tick 0, and one that rounds to nothing still
    // gets one tick.
    storeBytes(header, ClipHeadLayout::start, u32Bytes(std::max<int64_t>(ticksOf(piece.start), 0)));
    storeBytes(header, ClipHeadLayout::length,
               u32Bytes(std::max<int64_t>(1, ticksBetween(piece.start, piece.start + piece.length))));
    // A clip without a colour, or with one that gives no index, takes the track's.
    const std::optional<int> own = clip.color && !clip.color->empty() ? Colours::reasonIndex(clip.color) : std::nullopt;
    setSnicColor(header, colour, own.value_or(colour));
    return std::make_shared<Node>("FORM", "SNIF", Nodes{Node::leaf("SNIC", std::move(header)), source});
}

NodePtr recordingNode(const TrackRun& run, const SongStreams::Stream& stream, int64_t index, const std::string& name,
                      double tempo, bool follows) {
    NodePtr recording = run.doc.prototypes.recording->copy();
    const NodePtr info = need(recording, "TRRI", templateDamaged);
    const NodePtr time = path(recording, {"TRRT", "TRTM"});
    if (std::ssize(info->raw) < RecordingInfoLayout::name ||
        std::ssize(time->raw) < RecordingTimeLayout::followedTempo + 4)
        throw templateIsDamaged();
    // Refers to the node's own bytes, so all that is needed from it has to be copied out before
    // info->raw is replaced below.
    const Bytes& old = info->raw;
    Bytes tail(old.begin() + std::min<int64_t>(RecordingInfoLayout::name + *u32At(old, RecordingInfoLayout::nameLength),
                                               std::ssize(old)),
               old.end());
    // The ids stand 8 bytes apart from byte 4, with the second before the first. A shorter tail
    // stays as the template has it.
    if (tail.size() >= 36) {
        std::ranges::copy(stream.ids[1], tail.begin() + 4);
        std::ranges::copy(stream.ids[0], tail.begin() + 12);
        std::ranges::copy(stream.ids[2], tail.begin() + 20);
        std::ranges::copy(stream.ids[3], tail.begin() + 28);
    }
    // The index, the rate, the stream and the channels, in this order.
    Bytes raw(old.begin(), old.begin() + RecordingInfoLayout::index);
    for (const int64_t value : {index, int64_t{stream.rate}, stream.number, int64_t{stream.channels}}) {
        append(raw, u32Bytes(value));
    }
    // The template's bytes between the channel count and the name length are carried over
    // unchanged.
    raw.insert(raw.end(), old.begin() + RecordingInfoLayout::channels + 4,
               old.begin() + RecordingInfoLayout::nameLength);
    append(raw, u32Bytes(std::ssize(name)));
    append(raw, asBytes(name));
    append(raw, tail);
    info->raw = std::move(raw);
    const int64_t milliTempo = clampToInteger<int64_t>(roundHalfEven(tempo * tempoScale));
    Bytes& beat = time->raw;
    storeBytes(beat, RecordingTimeLayout::rate, u32Bytes(stream.rate));
    // A recording that follows the tempo has a longer layout. `rest` is saved first because the
    // resize cuts it off; then 1 + 4 + 4 + 4 = 13 bytes go in and the rest comes back behind them.
    // Otherwise the tempo is overwritten in place.
    if (follows) {
        // The flag, the words 1 and 0, then the tempo where a recording that follows holds it.
        Bytes rest(beat.begin() + RecordingTimeLayout::tempo + 4, beat.end());
        beat.resize(RecordingTimeLayout::follows);
        beat.push_back(1);
        append(beat, u32Bytes(1));
        append(beat, u32Bytes(0));
        append(beat, u32Bytes(milliTempo));
        append(beat, rest);
    } else {
        storeBytes(beat, RecordingTimeLayout::tempo, u32Bytes(milliTempo));
    }
    return recording;
}

}  // namespace trell::ReasonWriter::TrackSteps
