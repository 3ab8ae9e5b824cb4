// Automation lanes as DAWproject points: which parameter or expression a lane aims at, how its values are encoded
// and clamped, and how held values and lanes that start before the song are made exact in points that only
// interpolate linearly. A lane whose written form differs from the song's is kept whole for our reader.
#pragma once

#include <set>

#include "formats/dawproject/write/Ids.h"
#include "formats/dawproject/write/Plan.h"
#include "platform/XmlWriter.h"

namespace trell::DAWprojectWriter {

// Where channel and device lanes aim, as the stages before the time line made it.
struct LaneTargets {
    const ParameterIds& parameters;
    const std::map<std::string, double>& sendDivisors;  // by "<channel>|<target track>"
    const std::set<Serial>& twinned;                    // plug-ins whose lanes their twin's record keeps
};

// A lane of points as written.
struct WrittenPoints {
    std::string id;
    int64_t count;
};

// What the points of a write made.
struct WrittenLanes {
    std::map<std::string, std::string> originals;  // lane_originals "lanes": the JSON text of each, by points id
    Counts counts;
    int64_t lost = 0;  // lanes with no target in DAWproject
};

class PointsWriter {
public:
    PointsWriter(XmlWriter& xml, Ids& ids, const LaneChanges& changes, LaneTargets targets)
        : xml_(xml), ids_(ids), changes_(changes), targets_(targets) {}

    // A lane of a channel or of one of its devices; an expression lane goes to `expression`.
    void channelLane(const Channel& channel, const AutomationPtr& lane);
    // A MIDI expression lane; none for a lane that cannot be written, which counts as lost.
    std::optional<WrittenPoints> expression(const AutomationPtr& lane);
    // Whether `channelLane` writes the lane, and whether it counts it as lost when it does not.
    enum class LaneFate { written, lost, kept };
    LaneFate fate(const Channel& channel, const Automation& lane) const;
    // A lane passed over with its track, which counts as lost where it would have.
    void passOver(const Channel& channel, const Automation& lane) {
        made_.lost += fate(channel, lane) == LaneFate::lost;
    }

    WrittenLanes finish() && { return std::move(made_); }

private:
    void keepOriginal(const WrittenPoints& points, const Automation& lane);

    XmlWriter& xml_;
    Ids& ids_;
    const LaneChanges& changes_;
    LaneTargets targets_;
    std::set<Serial> scaled_;  // send lanes written at the level of a pre-fader send written post-fader
    WrittenLanes made_;
};

// A value within low...high; `low` for one that is not a number.
double clampNumber(double value, double low, double high);
// The points of a lane as written: a held point at 0 for a default, and a point at 0 for a lane that starts before.
std::vector<AutoPoint> withZeroPoint(std::vector<AutoPoint> points, bool fader);
std::vector<std::pair<double, double>> stepPairs(const std::vector<AutoPoint>& points);

}  // namespace trell::DAWprojectWriter
