// The reader of a document's time line, shared by the files that read its clips, their audio and its lanes.
#pragma once

#include <fmt/core.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "formats/dawproject/format/Numbers.h"
#include "formats/dawproject/read/Timeline.h"

namespace trell::DAWprojectReader {

// Where a clip is read into, and what it inherits from the clip around it.
struct ClipContext {
    std::optional<std::string> trackID;
    std::string unit = "beats";  // of `time` and `duration`
    // Added to `time`, in its unit: where the timeline that the clip lies on begins, in beats or seconds of the song.
    double offset = 0;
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

// One pass of a looped clip through its loop: where it starts in the clip, where in the content it begins, and for how
// long, all in the content's unit.
struct LoopPass {
    double at;
    double from;
    double length;
};

// What a clip's header decided for the content inside it. Times in beats unless they say otherwise.
struct ClipFacts {
    XmlElement element;
    std::string name;
    bool muted;
    double start;
    std::optional<double> duration;
    std::string contentUnit;
    double playStart;  // in the content's unit, as are the play stop and the loop
    std::optional<double> playStop;
    std::optional<std::pair<double, double>> loop;
    TrackPtr track;
    std::optional<std::pair<TrackPtr, int>> slot;
    Color color;
    // Whether the clip's own fades play at its start and its end: a pass of a loop has none at its seams.
    bool fadesIn = true;
    bool fadesOut = true;

    bool unrolls() const { return loop && !slot; }
    // How far into its loop a looped launcher clip starts, in the content's unit: 0 at the loop's start, and for a
    // start outside the loop, which plays as it did.
    double launchStart() const {
        if (!slot || !loop || playStart <= loop->first + 1e-9 || playStart >= loop->second - 1e-9) return 0;
        return playStart - loop->first;
    }

    // How far a looped launcher clip plays from its play start before its loop begins, in the content's unit: what
    // lies between plays once. 0 for a play start inside the loop or past it.
    double leadIn() const {
        if (!slot || !loop || loop->second <= loop->first + 1e-9 || playStart >= loop->first - 1e-9) return 0;
        return loop->first - playStart;
    }

    // How warnings name the clip: by its name, or where it lies when it has none.
    std::string label() const {
        if (!name.empty()) return "clip '" + name + "'";
        const TrackPtr& on = slot ? slot->first : track;
        std::string where = slot ? fmt::format("the clip in scene {}", slot->second + 1)
                                 : "the clip at beat " + DAWproject::fmtNum(start);
        if (on) where += " on '" + on->name + "'";
        return where;
    }

    // Whether the clip plays past the end of its loop, and so repeats what it holds. A clip of unknown length may.
    bool repeats(const TempoMap& tempo) const {
        if (!unrolls()) return false;
        if (!duration) return true;
        const double shown = contentUnit == "seconds" ? tempo.b2s(start + *duration) - tempo.b2s(start) : *duration;
        return playStart + shown > loop->second + 1e-9;
    }

    // How long the clip shows its content, in the content's unit. None when neither its duration nor its play stop
    // says.
    std::optional<double> shownLength(const TempoMap& tempo) const {
        if (!duration) return playStop ? std::optional(*playStop - playStart) : std::nullopt;
        return contentUnit == "seconds" ? tempo.b2s(start + *duration) - tempo.b2s(start) : *duration;
    }
};

// The times of a clip's content: in the content's unit, from where the content begins. A time in the other unit is
// brought to it through the tempo map, as is one in seconds to the beats of the clip.
struct ContentClock {
    const TempoMap& tempo;
    bool seconds;        // the content's unit
    double startBeat;    // of the clip
    double startSecond;  // of the clip
    double playStart;    // in the content's unit

    ContentClock(const TempoMap& map, const ClipFacts& facts)
        : tempo(map),
          seconds(facts.contentUnit == "seconds"),
          startBeat(facts.start),
          startSecond(map.b2s(facts.start)),
          playStart(facts.playStart) {}

    // A time of the content, in seconds when `inSeconds` says so, else in beats.
    double inContentUnit(double time, bool inSeconds) const {
        if (inSeconds == seconds) return time;
        if (inSeconds) {
            const double origin = startBeat - playStart;
            return tempo.s2b(tempo.b2s(origin) + time) - origin;
        }
        const double origin = startSecond - playStart;
        return tempo.b2s(tempo.s2b(origin) + time) - origin;
    }

    // A time in the content's unit, from the clip's start, in beats from the clip's start.
    double clipBeats(double time) const { return seconds ? tempo.s2b(startSecond + time) - startBeat : time; }

    // How long the clip is in the content's unit, for a length in beats.
    double contentLength(double beats) const { return seconds ? tempo.b2s(startBeat + beats) - startSecond : beats; }
};

// A note as the document states it, before the model's limits. Notes sort by these fields in this order.
struct RawNote {
    double time, duration;
    int key;
    double vel;
    int channel;
    double rel;

    auto operator<=>(const RawNote&) const = default;
};

class TimelineReader {
public:
    TimelineReader(XmlElement root, const Transport& transport, const Structure& structure, ArchiveMedia& media,
                   Project& song)
        : root_(root), transport_(transport), structure_(structure), media_(media), song_(song) {}

    Timeline read() && {
        if (const XmlElement lanes = root_.child("Arrangement/Lanes")) walk(lanes, std::nullopt, "beats", true, 0);
        readScenes();
        return std::move(made_);
    }

private:
    void walk(XmlElement lanes, std::optional<std::string> track, std::string unit, bool points, int depth);
    void readScenes();
    void clip(XmlElement element, const ClipContext& context);
    // None for a clip outside the window of the clip around it.
    std::optional<ClipFacts> clipFacts(XmlElement element, const ClipContext& context);
    static std::vector<XmlElement> clipContent(std::vector<XmlElement> content);
    // The content of a clip that names another timeline as its own.
    std::vector<XmlElement> referencedContent(XmlElement element, const std::string& label);
    void video(XmlElement element);
    // The clip's notes as the file holds them, in the content's unit.
    std::vector<RawNote> rawNotes(XmlElement notes, const ContentClock& clock, bool inSeconds);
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

    XmlElement root_;
    const Transport& transport_;
    const Structure& structure_;
    ArchiveMedia& media_;
    Project& song_;
    std::optional<std::map<std::string, XmlElement, std::less<>>> byID_;  // every element with an id, once a clip asks
    int64_t unrolled_ = 0;                                                // passes of looped clips, against the limit
    std::set<std::string> saidMissing_;                                   // warnings of missing audio files
    Timeline made_;
};

// A number of the document as a whole number, or `fallback` for one that is not finite or too large.
inline int truncated(double value, int fallback = 0) {
    return std::isfinite(value) && std::abs(value) < 1e9 ? static_cast<int>(std::trunc(value)) : fallback;
}

}  // namespace trell::DAWprojectReader
