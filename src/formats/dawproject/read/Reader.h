// The state of one DAWproject read, and the steps that share it.
#pragma once

#include <functional>
#include <set>

#include "devices/stock/DAWprojectDevices.h"
#include "files/ZipReader.h"
#include "formats/dawproject/read/DAWprojectReader.h"
#include "platform/Xml.h"

namespace trell::DAWprojectReader {

// What an automation lane aimed at a parameter element drives.
struct ParamInfo {
    AutoKind kind;
    ChannelPtr ch;
    TrackPtr send;
    PluginPtr plugin;
    std::string paramID;
    std::string name;
    std::string unit;
    std::optional<double> lo, hi;
    std::optional<double> value;
};

// A lane read from a `Points` element, and how many points the element held.
struct KeptLane {
    AutomationPtr lane;
    int64_t points;
};

// Where a clip is read into, and what it inherits from the clip around it.
struct ClipContext {
    std::optional<std::string> trackID;
    std::string unit = "beats";  // of `time` and `duration`
    double offset = 0;           // beats added to the start
    std::optional<std::pair<TrackPtr, int>> slot;
    std::optional<std::pair<double, double>> window;  // beats
    std::string parentName;
    std::optional<std::pair<double, double>> parentLoop;
    XmlElement parentEl;
    bool parentMuted = false;
    // Whether the enclosing clip's fades play at the ends of this part of it: a loop's seams have none.
    bool parentFadesIn = true;
    bool parentFadesOut = true;
    int depth = 0;
};

struct ClipFacts;
struct RawNote;

// One pass of a looped clip through its loop: where it starts in the clip, where in the content it begins, and for how
// long, all in the content's unit.
struct LoopPass {
    double at;
    double from;
    double length;
};

class Reader {
public:
    Reader(const Path& url, const ZipReader& zip, XmlElement root, const Path& work);

    Project read();

    // Used by the restore passes.
    std::map<std::string, KeptLane> laneIDs;
    std::map<std::string, Send*> sendIDs;  // into the channels' send lists, stable once the structure is read
    std::map<std::string, TrackPtr> trackById;
    const ZipReader& zip;

    static double f(XmlElement element, std::string_view attribute, double fallback);
    // An archive entry, unpacked once into the work folder, or an external file. None when there is no such file.
    std::optional<Path> mediaPath(const std::string& path, bool external);
    // In time order, written steps folded back into held points. Times in seconds with a tempo map.
    std::vector<AutoPoint> parsePoints(XmlElement points, const TempoMap* tempo, bool negInf);

private:
    // Document
    void readTransport();
    TrackPtr track(XmlElement element, const std::string& parentCid);
    StackKind stackKind(XmlElement element, XmlElement channelElement, const Track& track);
    void resolveSends();
    void resolveOutputs();
    void readScenes();
    void reportLosses();

    // Channels and devices
    ChannelPtr channel(XmlElement element);
    PluginPtr device(XmlElement element, const ChannelPtr& channel);
    // A value of a built-in device, by its element; none when there is no element or no number in it.
    static std::optional<StockFX::DPReading> stockReading(XmlElement parameter);
    static ParamInfo pluginParameter(XmlElement parameter, const ChannelPtr& channel, const PluginPtr& plugin);
    Eq equalizer(XmlElement element);
    // An AUSampler preset that this system wrote becomes the built-in sampler again.
    void samplerFromPreset(Plugin& plugin);
    static double db(XmlElement element);

    // Time line
    void walk(XmlElement lanes, std::optional<std::string> track, std::string unit, bool points, int depth);
    void clip(XmlElement element, const ClipContext& context);
    // None for a clip outside the window of the clip around it.
    std::optional<ClipFacts> clipFacts(XmlElement element, const ClipContext& context);
    static std::vector<XmlElement> clipContent(std::vector<XmlElement> content);
    // The content of a clip that names another timeline as its own.
    std::vector<XmlElement> referencedContent(XmlElement element, const std::string& label);
    void video(XmlElement element);
    MidiClipPtr notesClip(XmlElement notes, const ClipFacts& facts);
    std::vector<LoopPass> loopPasses(double length, double playStart, std::pair<double, double> loop);
    std::vector<RawNote> unrolled(const std::vector<RawNote>& notes, double length, double playStart,
                                  std::pair<double, double> loop);
    // Reads the content once for each pass of the clip's loop, as a clip of its own without one.
    void eachPass(const ClipFacts& facts, std::string_view what, const std::function<void(const ClipFacts&)>& read);
    void putInSlot(const std::pair<TrackPtr, int>& slot, Clip clip);
    void nestedClips(XmlElement part, const ClipFacts& facts, const ClipContext& context);
    void clipLane(XmlElement points, const MidiClipPtr& made, const ClipFacts& facts);
    void audio(XmlElement element, const ClipFacts& facts, XmlElement fades, bool fadesIn, bool fadesOut);
    void audioMissing(const ClipFacts& facts, XmlElement fileElement);
    std::optional<Path> mediaFile(XmlElement file);
    void pointsLane(XmlElement points, const std::string& unit, const std::optional<std::string>& track);
    AutomationPtr exprLane(XmlElement points, const TempoMap* tempo);
    void keepID(XmlElement points, const AutomationPtr& lane);

    Path url_;
    XmlElement root_;
    Path work_;
    Project p_;
    TempoMap tempo_{{{0, defaultBPM}}};
    double bpm0_ = defaultBPM;
    std::map<std::string, TrackPtr> chanTrack_;
    std::map<std::string, Path> media_;
    struct PendingSend {
        ChannelPtr channel;
        XmlElement element;
        std::string ownID;
    };
    std::vector<PendingSend> pendingSends_;
    struct Destination {
        TrackPtr track;
        std::string destination;
        std::string parentCid;
    };
    std::vector<Destination> dests_;
    std::map<std::string, ParamInfo> params_;
    std::optional<std::set<std::string>> routedIDs_;
    int64_t lostLanes_ = 0, clipLanes_ = 0, mutedClips_ = 0;
    int64_t unreadableStates_ = 0, unknownTrackAudio_ = 0, hiddenSlotClips_ = 0;
    int64_t unrolled_ = 0;         // notes made by unrolling loops
    int64_t expressiveNotes_ = 0;  // with lanes of their own inside them
    std::set<std::string> videoFiles_;
    int64_t videoClips_ = 0;
    std::optional<std::map<std::string, XmlElement, std::less<>>> byID_;
};

std::vector<AutoPoint> foldSteps(std::vector<AutoPoint> points);
std::vector<AutoPoint> dbRamps(const std::vector<AutoPoint>& points);
std::vector<AutoPoint> tempoSecondsToBeats(const std::vector<AutoPoint>& points, double bpm0);

// The restore passes, in the order they run.
void restoreLaneOriginals(Project& song, Reader& r);
void restoreSendRoutes(Project& song, Reader& r);
void restoreTwins(Project& song, const ZipReader& zip);
void restoreStock(Project& song);
void restoreExternal(Project& song);
void restoreSamplerAudio(Project& song, Reader& r);
void restoreDrumPads(Project& song, Reader& r);

}  // namespace trell::DAWprojectReader
