/*
 * Walks the automation lanes of the tracks' channels, the master and the MIDI clips, and rescales
 * each eligible curved segment to a shape running from 0 to 1 on Logic's scale. That shape is
 * compared with a table of Logic curves built on first use. A close enough match overwrites the
 * segment's first point in place, and a running tally becomes the song's single warning.
 */
#include "formats/logic/write/CurveFitting.h"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "base/Text.h"
#include "formats/logic/write/AutomationEvents.h"
#include "model/Curves.h"

namespace trell::Logic::LogicAutomation {
namespace {

// The ends are left out because scaling pins them to 0 and 1 for every segment, so they cannot
// tell amounts apart.
constexpr int samples = 31;  // at j / 32
constexpr int mostAmount = 127;
using Shape = std::array<double, samples>;

bool takesLogicCurves(AutoKind kind) {
    switch (kind) {
        case AutoKind::volume:
        case AutoKind::mute:
        case AutoKind::pan:
        case AutoKind::send:
        case AutoKind::midiCC:
        case AutoKind::pitchBend:
        case AutoKind::channelPressure: return true;
        default: return false;
    }
}

// Faders on the plain square law of their fader units.
double logicScale(AutoKind kind, double x) { return isFader(kind) ? faderFromGain(x) : value(kind, x); }

// Every Logic curve at the sample points, from amount -127 on.
const std::array<Shape, 2 * mostAmount + 1>& logicShapes() {
    // Built once, on the first call: 255 amounts by 31 samples. Amount a sits at index a + 127, so
    // -127 is at 0, 0 at 127 and 127 at 254.
    static const auto shapes = [] {
        std::array<Shape, 2 * mostAmount + 1> made{};
        for (int a = -mostAmount; a <= mostAmount; ++a)
            for (int j = 0; j < samples; ++j) made[a + mostAmount][j] = logicCurveY((j + 1) / 32.0, a);
        return made;
    }();
    return shapes;
}

struct Fit {
    int amount = 0;
    double error = std::numeric_limits<double>::infinity();
};

// The first amount with the smallest error; the error is the largest distance at the sample points.
Fit nearestLogicCurve(const Shape& shape) {
    Fit best;
    const auto& shapes = logicShapes();
    for (int a = -mostAmount; a <= mostAmount; ++a) {
        double error = 0;
        // Stops sampling once this amount can no longer beat the best. The strict comparison below
        // then keeps the earlier amount on a tie.
        for (int j = 0; j < samples && error < best.error; ++j)
            error = std::max(error, std::abs(shapes[a + mostAmount][j] - shape[j]));
        if (error < best.error) best = {a, error};
    }
    return best;
}

struct Pass {
    int replaced = 0;
    double largestError = 0;
};

// `end` is the clip's length for a clip lane: segments past it are not played as drawn.
void fitLane(Automation& lane, std::optional<double> end, Pass& pass) {
    const AutoKind kind = lane.target.kind;
    if (!takesLogicCurves(kind)) return;
    std::vector<AutoPoint>& points = lane.points;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        // A copy, because points[k] is overwritten below from its values.
        const AutoPoint from = points[k];
        const AutoPoint& to = points[k + 1];
        // The negated comparisons also turn away NaN times. A clip segment ending exactly at the
        // clip's length is still fitted.
        if (from.hold || !(from.time < to.time) || to.value == from.value || curveIsLinear(from.curve) ||
            !(from.time >= 0) || (end && to.time > *end)) {
            continue;
        }
        const double p = logicScale(kind, from.value), q = logicScale(kind, to.value);
        // Different values can still meet on Logic's scale, and q - p divides below.
        if (p == q) continue;
        Shape shape{};
        for (int j = 0; j < samples; ++j) {
            const double drawn = from.value + (to.value - from.value) * bezierY(*from.curve, (j + 1) / 32.0);
            shape[j] = (logicScale(kind, drawn) - p) / (q - p);
        }
        const Fit fit = nearestLogicCurve(shape);
        // With the tolerance at 0.02, an error of 0.015 passes and 0.03 leaves the Bezier curve in
        // place, as does amount 0 however close it is.
        if (fit.error > curveFitTolerance || fit.amount == 0) continue;
        // Fields not named here return to their defaults, so the Bezier curve is dropped. Time and
        // value stay, which leaves the neighbouring segments unchanged.
        points[k] = {.time = from.time, .value = from.value, .logicCurve = fit.amount};
        ++pass.replaced;
        pass.largestError = std::max(pass.largestError, fit.error);
    }
}

}  // namespace

int fitLogicCurves(Project& song) {
    Pass pass;
    for (const TrackPtr& track : song.allTracks()) {
        for (const AutomationPtr& lane : track->channel->automation) fitLane(*lane, std::nullopt, pass);
    }
    for (const AutomationPtr& lane : song.master->automation) fitLane(*lane, std::nullopt, pass);
    for (const TrackPtr& track : song.allTracks())
        for (const MidiClipPtr& clip : track->midiClips)
            for (const AutomationPtr& lane : clip->automation) fitLane(*lane, clip->length, pass);
    if (pass.replaced > 0) {
        // The error is a share of the range, so 0.0134 reads as 1.3 %, and the tolerance keeps the
        // figure at 2.0 % or below.
        song.warnings.push_back(fmt::format("{} written as Logic curves (the nearest Logic curve amount, at "
                                            "most {:.1f} % of the segment's range from the original curve)",
                                            counted(pass.replaced, "curved automation segment"),
                                            pass.largestError * 100));
    }
    return pass.replaced;
}

}  // namespace trell::Logic::LogicAutomation
