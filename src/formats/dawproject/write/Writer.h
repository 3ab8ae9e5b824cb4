// The state of one DAWproject write, and the steps that share it.
#pragma once

#include <set>

#include "formats/dawproject/write/DAWprojectWriter.h"
#include "formats/dawproject/write/Head.h"
#include "formats/dawproject/write/Ids.h"
#include "formats/dawproject/write/MediaFiles.h"
#include "formats/dawproject/write/Plan.h"
#include "formats/dawproject/write/PluginStates.h"
#include "formats/dawproject/write/Sends.h"
#include "platform/Xml.h"
#include "platform/XmlWriter.h"

namespace trell::DAWprojectWriter {

// The entries of the round-trip records, by element id.
struct Records {
    std::map<std::string, std::string> lanes;  // lane_originals: the JSON text of each, as it is made
    ExtValue::Object lifted;                   // lane_originals
    ExtValue::Object twins, stock, external;
};

// How a clip is written.
struct ClipContext {
    bool slot = false;                       // in a launcher slot
    const std::set<Serial>* skip = nullptr;  // lanes lifted onto the track
    bool box = false;                        // an audio clip in its own inner clip
    const Clip* looping = nullptr;           // the launcher clip, when its loop is written
};

// A lane of points as written.
struct WrittenPoints {
    std::string id;
    int64_t count;
};

// An audio clip being written, with its packaged file and the end of its span in the file, in seconds.
struct AudioLayout {
    const AudioClip& clip;
    Media media;
    double end;
    const ClipContext& context;
};

class Writer {
public:
    Writer(Project& song, const Path& workDir, const Options& options);

    Counts run(const Path& output);

private:
    void document();
    std::string metadata() const;
    void package(const Path& output);
    // The JSON text of each record, by key.
    std::map<std::string, std::string> recordTexts() const;

    // Time line, written as it is made
    void arrangement();
    void arrangementLanes();
    void trackLanes(const TrackPtr& track);
    void emitClip(const Clip& clip, const ClipContext& context);
    void loopPoints(const XmlWriter::Element& element, const Clip& clip, std::string_view playStartText) const;
    void midiClip(const MidiClip& clip, const ClipContext& context);
    void audioClip(const AudioClip& clip, const ClipContext& context);
    void warpedAudio(const XmlWriter::Element& element, const AudioLayout& layout);
    void boxedAudio(const XmlWriter::Element& element, const AudioLayout& layout);
    void audioFile(const Media& media, bool stretched);
    void emitPoints(const Channel& channel, const AutomationPtr& lane);
    // Whether `emitPoints` writes the lane, and whether it counts it as lost when it does not.
    enum class LaneFate { written, lost, kept };
    LaneFate laneFate(const Channel& channel, const Automation& lane) const;
    std::optional<WrittenPoints> emitExpression(const AutomationPtr& lane);
    void keepOriginal(const WrittenPoints& points, const AutomationPtr& lane);
    void tempoAutomation();
    void scenes();
    void reportLosses();

    std::string id() { return ids_.next(); }
    XmlElement real(XmlElement parent, std::string_view name, double value, std::string_view unit,
                    std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt,
                    std::optional<std::string> paramName = std::nullopt) {
        return DAWprojectWriter::real(parent, ids_, name, value, unit, min, max, std::move(paramName));
    }

    Project& song_;
    Path workDir_;
    Options options_;
    std::optional<Plan> plan_;

    // The transport and the structure are built as a tree, as their ids and references (outputs, sends, the main
    // track last) are settled after their elements; the time line, nearly all of a song, is written as it is made.
    XmlDocument head_{"Project"};
    XmlWriter xml_{"  ", true};
    TransportIds transport_;
    Structure structure_;
    SendRoutes sends_;

    Ids ids_;
    MediaFiles media_;
    PluginStates states_;
    std::optional<DeviceWriter> devices_;
    std::set<Serial> twinned_;
    ParameterIds parameters_;
    Counts counts_;
    int64_t lostLanes_ = 0;
    int64_t audioClipLanes_ = 0;  // not written
    int64_t clipGains_ = 0;       // audio clips whose gain is not written
    Records records_;
};

// Lifting clip controller lanes onto the track.
struct LaneMember {
    size_t index;  // of the clip among the track's MIDI clips as written
    MidiClipPtr clip;
    AutomationPtr lane;
    size_t pos;  // of the lane in the clip
};
struct LaneGroup {
    std::string key;
    std::vector<LaneMember> members;
};
std::vector<LaneGroup> liftedLanes(const std::vector<MidiClipPtr>& clips);
AutomationPtr mergedLane(const std::vector<LaneMember>& members);

// The points of a lane as written: a held point at 0 for a default, and a point at 0 for a lane that starts before.
std::vector<AutoPoint> withZeroPoint(std::vector<AutoPoint> points, bool fader);
std::vector<std::pair<double, double>> stepPairs(const std::vector<AutoPoint>& points);
// About how long the text of the song's time line will be, in bytes.
size_t timelineBytes(const Project& song);

}  // namespace trell::DAWprojectWriter
