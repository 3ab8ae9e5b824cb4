// Clips as DAWproject clips: MIDI clips with their notes and expression lanes, audio clips warped, boxed in a clip of
// their own or plain, with their files packaged into the archive.
#pragma once

#include <set>

#include "formats/dawproject/write/MediaFiles.h"
#include "formats/dawproject/write/Points.h"
#include "model/TempoMap.h"

namespace trell::DAWprojectWriter {

// How a clip is written.
struct ClipContext {
    bool slot = false;                       // in a launcher slot
    const std::set<Serial>* skip = nullptr;  // lanes lifted onto the track
    bool box = false;                        // an audio clip in its own inner clip
    const Clip* looping = nullptr;           // the launcher clip, when its loop is written
};

// What the clips of a write made, and what of them was not written.
struct WrittenClips {
    Counts counts;
    int64_t audioClipLanes = 0;  // automation lanes of audio clips
    int64_t clipGains = 0;       // audio clips whose gain is not 0 dB
};

class ClipWriter {
public:
    ClipWriter(XmlWriter& xml, Ids& ids, const TempoMap& tempo, MediaFiles& media, PointsWriter& points, Project& song)
        : xml_(xml), ids_(ids), tempo_(tempo), media_(media), points_(points), song_(song) {}

    // An audio clip whose file cannot be read as audio is left out, and said so in the song's losses.
    void write(const Clip& clip, const ClipContext& context);

    WrittenClips finish() && { return std::move(made_); }

private:
    // An audio clip being written, with its packaged file and the end of its span in the file, in seconds.
    struct AudioLayout {
        const AudioClip& clip;
        Media media;
        double end;
        const ClipContext& context;
    };

    void loopPoints(const XmlWriter::Element& element, const Clip& clip, std::string_view playStartText) const;
    // Where the clip's file ends, and the beat-to-second markers by which a clip that follows the tempo plays it.
    double audioEnd(const AudioClip& clip) const;
    std::vector<WarpMarker> markersOf(const AudioClip& clip) const;
    void midiClip(const MidiClip& clip, const ClipContext& context);
    void audioClip(const AudioClip& clip, const ClipContext& context);
    double launchSeconds(const AudioLayout& layout) const;
    void warpedAudio(const XmlWriter::Element& element, const AudioLayout& layout);
    void boxedAudio(const XmlWriter::Element& element, const AudioLayout& layout);
    void audioFile(const Media& media, bool stretched);

    XmlWriter& xml_;
    Ids& ids_;
    const TempoMap& tempo_;
    MediaFiles& media_;
    PointsWriter& points_;
    Project& song_;
    WrittenClips made_;
};

}  // namespace trell::DAWprojectWriter
