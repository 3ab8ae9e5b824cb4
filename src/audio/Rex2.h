// The facts of REX2 loop files. Their audio is in a closed format and is never decoded.
#pragma once

#include <compare>

#include "base/Bytes.h"
#include "base/Path.h"

namespace trell::Rex2 {

// Positions and lengths are in frames.
struct Slice {
    int64_t position;
    int64_t length;

    auto operator<=>(const Slice&) const = default;
};

struct Info {
    int rate = 0;
    int64_t frames = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;  // after `loopStart`
    double tempo = 0;
    int bars = 0;
    int beats = 0;  // beyond the whole bars, in units of `den`
    int num = 0;
    int den = 0;
    std::vector<Slice> slices;  // ascending
    int64_t markers = 0;
    int channels = 0;

    // In quarter notes.
    double lengthBeats() const { return num > 0 && den > 0 ? (bars * num + beats) * 4.0 / den : 0; }
};

// None for anything but a whole REX2 file.
std::optional<Info> readFile(const Path& file);
std::optional<Info> readInfo(ByteView file);

struct FrameRange {
    int64_t first;
    int64_t end;

    bool operator==(const FrameRange&) const = default;
};
// The loop, cut at its slices. Their number is what counts as the loop's number of slices.
std::vector<FrameRange> playSlices(const Info& info);

// The length by which a Live set refers to the file.
int64_t liveFrames(const Info& info);

}  // namespace trell::Rex2
