// Audio regions: the WAV files of a package with their waveform overview, and for each region an audio file record,
// an audio region record and a placement on its track's arrange row, cloned from the record templates.
#pragma once

#include <optional>

#include "base/Path.h"
#include "formats/logic/format/ProjectData.h"
#include "formats/logic/write/Infra.h"
#include "formats/logic/write/RecordBytes.h"

namespace trell::Logic {

struct LogicRegionSpec {
    int64_t track;  // the arrange row
    int64_t tick;
    int64_t sampleLen;  // frames the region plays
    std::string regionName;
    int64_t sampleRate, bits, channels;
    std::string internalName;  // the file's name in the package; empty keeps the template's
    int64_t fileSize;
    // The file's number in the project, and the region's within that file: regions that play the same sound share
    // its file. Files are numbered in the order of their first regions, each of which is its file's region 0.
    int64_t file, region;
    int64_t transpose = 0;  // semitones
    // Where the region starts in its file, and the file's frames when the region plays only a part of it.
    int64_t sourceStart = 0;
    std::optional<int64_t> fileFrames;
    uint16_t fraction = 0;  // of a tick past `tick`, in 1/65536
};

// A file's records hold its number in the upper 14 bits of their reference, a region's its number within the file in
// the upper 16 bits of a word of its own.
inline constexpr int64_t mostAudioFiles = int64_t{1} << 14;
inline constexpr int64_t mostRegionsOfFile = int64_t{1} << 16;

namespace LogicAudio {

struct WavFacts {
    int64_t frames, rate, bits, channels;
};
WavFacts wavInfo(ByteView wav);
// The same, read from the file a piece at a time.
WavFacts wavInfo(const Path& wav);
// The "LGWV" overview chunk that follows a clip's samples: the least and the most sample of every 256 frames, of 16- or
// 24-bit samples as they are written.
class Overview {
public:
    Overview(int64_t channels, int64_t bits);
    // Whole samples.
    void add(ByteView samples);
    Bytes chunk(int64_t rate) const;
    // The least and the most value of each block so far, as many as `blocks` at least.
    Bytes pairs(int64_t blocks) const;

private:
    void appendPair(Bytes& pairs) const;

    int64_t channels_, bits_, width_;
    int64_t samples_ = 0, inBlock_ = 0;
    int64_t low_ = 0, high_ = 0;  // of the block so far
    Bytes pairs_;
};

struct ClipFile {
    int64_t track;  // the arrange row
    Path wav;
    int64_t tick;
    std::string stem;
    int64_t transpose = 0;  // semitones
    // The part of the file the clip plays, in frames; none plays the whole file.
    struct Part {
        int64_t start, frames;
    };
    std::optional<Part> part;
    uint16_t fraction = 0;  // of a tick past `tick`, in 1/65536
};
struct RegionFiles {
    std::vector<LogicRegionSpec> regions;
    // The name in the package, and the file to move there: each sound once, for the first clip that plays it.
    std::vector<std::pair<std::string, Path>> wavAssign;
    std::vector<int64_t> rates;
};
// The clips' files carry their overview already.
RegionFiles buildRegionSpecs(const std::vector<ClipFile>& clips);

}  // namespace LogicAudio

LogicProjectData synthesizeAudioRegions(const LogicProjectData& data, const std::vector<LogicRegionSpec>& specs,
                                        const std::vector<TaggedBlob>& protoGroup, const Bytes& protoEvent,
                                        LogicRandom& random);

}  // namespace trell::Logic
