// Audio clips as the package holds them: what each plays of its source, at the project's rate, as 24-bit samples with
// the overview chunk after them, stretched to its length on the timeline where it is to follow the tempo. A source is
// opened once, read a piece at a time, and closed after its last clip; of many, the longest unused is closed earlier
// and opened again when it is needed.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "base/Path.h"
#include "platform/AudioDecoder.h"

namespace trell::Logic::LogicAudio {

struct ClipCut {
    Path source;
    double start;                     // seconds in the source
    std::optional<double> end;        // none is the end of the file
    std::optional<double> stretchTo;  // seconds
    // Seconds on the timeline: Logic's region fades are not written, so the file plays them.
    double fadeIn = 0, fadeOut = 0;
    // What of the clip's transposition the region does not hold, so the file plays it.
    double semitones = 0;
};

class ClipRenderer {
public:
    // `sources` holds the source of every clip to be rendered, as often as clips use it.
    ClipRenderer(int rate, const std::vector<Path>& sources);

    struct Rendered {
        int64_t frames;
        bool stretched;  // one that cannot be keeps its own speed
        int channels;
        bool pitched = false;  // one that cannot be keeps its own pitch
    };
    // Writes a new file.
    Rendered render(const ClipCut& cut, const Path& wav);
    // Counts the clip as done without rendering it, for one whose file another clip's rendering is.
    void skip(const ClipCut& cut);

private:
    struct Source {
        std::shared_ptr<AudioDecoder> decoder;
        int64_t clipsLeft = 0;
        int64_t lastUse = 0;
    };
    std::shared_ptr<AudioDecoder> open(const Path& file);
    void close(Source& source);

    int rate_;
    std::map<Path, Source> sources_;
    std::map<int64_t, Path> openByUse_;  // the open sources, longest unused first
    int64_t uses_ = 0;
};

}  // namespace trell::Logic::LogicAudio
