// The audio of a written song: files decoded to 32-bit floats, the container streams that hold them, and audio clips
// cut at the song's tempo changes, since a Reason recording plays at one tempo.
#pragma once

#include <span>

#include "base/Bytes.h"
#include "model/Project.h"

namespace trell::Reason {

// A recording's stream as the song file holds it: a 64-byte head, 120 silent frames, then the samples as interleaved
// little-endian 32-bit floats. It is made with room for its head, which `finishStream` fills, so that the samples are
// never copied.
struct StreamAudio {
    int rate = 0;
    int channels = 0;
    Bytes bytes;

    ByteView samples() const;
};
int64_t streamHeadBytes(int64_t channels);
// The head of a stream, with room reserved for that many samples, all channels together, which follow it: in the
// memory of `room` where it is large enough, which spares the first touch of fresh memory.
StreamAudio newStream(int rate, int channels, int64_t samples, Bytes room = {});
std::span<uint8_t> sampleBytes(StreamAudio& audio);

// Throws when the file is no audio the audio layer can read. Holds no bytes when it has more than `room` samples, all
// channels together.
StreamAudio decodeF32(const Path& file, int64_t room);

// The four quarters of a stream's identifier.
using StreamIDs = std::array<Bytes, 4>;
StreamIDs streamIDs(ByteView samples, int64_t stream);
// Fills the head, and gives the stream's bytes away.
Bytes finishStream(StreamAudio&& audio, const StreamIDs& ids);

// The tempo that a clip's warp markers give it, or 0.
double clipTempo(const AudioClip& clip);

struct Piece {
    AudioClipPtr clip;
    double start;
    double length;
    double tempo;
    double offset;    // seconds into the file
    double warp = 0;  // the tempo of the piece's audio when it follows the song's tempo, else 0
};
// Muted and hidden clips go to `lost`. A clip that follows the tempo is cut at its warp markers, each piece at the
// tempo that its two markers give it.
std::vector<Piece> clipPieces(const std::vector<AudioClipPtr>& clips, const Project& song,
                              std::vector<std::string>& lost);

}  // namespace trell::Reason
