// The audio of a written song: files decoded to 32-bit floats, the container streams that hold them, and audio clips
// cut at the song's tempo changes, since a Reason recording plays at one tempo.
#pragma once

#include "base/Bytes.h"
#include "model/Project.h"

namespace trell::Reason {

struct DecodedAudio {
    int rate = 0;
    int channels = 0;
    Bytes samples;  // interleaved little-endian 32-bit floats
};
// Throws when the file is no audio the audio layer can read.
DecodedAudio decodeF32(const Path& file);

// The four quarters of a stream's identifier.
using StreamIDs = std::array<Bytes, 4>;
StreamIDs streamIDs(ByteView samples, int64_t stream);
// A 64-byte head, 120 silent frames and the samples.
Bytes streamBytes(const DecodedAudio& audio, const StreamIDs& ids);

// The tempo that a clip's warp markers give it, or 0.
double clipTempo(const AudioClip& clip);

struct Piece {
    AudioClipPtr clip;
    double start;
    double length;
    double tempo;
    double offset;  // seconds into the file
};
// Muted and hidden clips go to `lost`.
std::vector<Piece> clipPieces(const std::vector<AudioClipPtr>& clips, const Project& song,
                              std::vector<std::string>& lost);

}  // namespace trell::Reason
