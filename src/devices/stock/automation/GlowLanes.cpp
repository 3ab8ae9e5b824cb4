/*
 * Converts lanes between Logic's Drive and Output parameters and the neutral drive and output.
 * Toward Logic, the drive lane is inverted first, and the knob lane that results decides how much
 * of the wanted output is left for the Output parameter. From Logic, the gain at the drive is
 * added to the Output value instead. Both directions sample the two lanes in `combine` and differ
 * in the law they hand it, and both can leave out an output lane that stays at its setting.
 */
#include "devices/stock/automation/GlowLanes.h"

#include "devices/stock/automation/LogicLaneTable.h"
#include "devices/stock/automation/LogicParameter.h"
#include "devices/stock/effects/ChromaGlow.h"

namespace trell::StockAuto {
namespace {

using namespace StockFX;
namespace Slot = ChromaGlowSlot;

const LogicDevice& glowDevice() { return logicDevices().at(LogicKey::chromaGlow); }
const LogicLane& glowEntry(size_t slot) { return *logicEntry(LogicKey::chromaGlow, slot); }

// `law(drive, output)` on the joint times of both lanes, and wherever the drive passes a corner of the overall gain.
template <class Law>
Points combine(const Points& drive, const Points& output, double outputSetting, Law law) {
    // The result is straight between its points, so a bend in the gain in the middle of a drive
    // ramp is kept only if it has a time of its own.
    const std::vector<double> times = jointTimes({drive, output}, crossings(drive, glowOverallStep));
    SideWalk knobs(drive, std::nullopt);
    // Without an output lane the setting stands in at all times. With one, the lane's first value
    // also counts before its first point.
    SideWalk levels(output, output.empty() ? std::optional(outputSetting) : std::nullopt);
    Points points;
    points.reserve(times.size());
    for (const double time : times) {
        const Side knob = knobs.at(time);
        const Side level = levels.at(time);
        const double after = law(knob.after, level.after);
        const double before = law(knob.before, level.before);
        if (!points.empty() && differs(before, after)) points.push_back({time, before});
        // The result holds only while neither lane ramps, and its last point never does.
        points.push_back({time, after, knob.step && level.step && time != times.back()});
    }
    return points;
}

// With a point at each corner of the drive law, so that inverting it bends the lane in the right places.
AutomationPtr driveLane(const Automation& lane, const std::vector<double>& params, Flag& flag) {
    std::vector<double> corners;
    for (const GlowPoint& point : glowPreTab(glowModel(params))) {
        corners.push_back(glowLevel(params.at(Slot::input)) + point.decibels);
    }
    // `splitAt` adds a point for each level it is given, so neighbouring corners that are equal
    // would put two points at one time.
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    const Automation split(lane.target, splitAt(plain(lane), corners), lane.defaultValue, lane.source);
    return LogicParameter{glowDevice(), glowEntry(Slot::drive), params}.invLane(split, "drive", flag);
}

// The Output lane that, over the drive lane `knob`, plays the neutral output: the output's own lane when it has one,
// else its setting. Null while it stays at the Output parameter's setting.
AutomationPtr glowOutLane(const Automation& lane, const Plugin& plugin, const std::vector<double>& params,
                          const Points& knob, const Automation* output, Flag& flag) {
    const LogicParameter level{glowDevice(), glowEntry(Slot::output), params};
    // The Output parameter supplies what the drive's gain does not: for a wanted -3 where the gain
    // is 4, it is -7. The range is noted on that raw value, before it becomes a lane value.
    const auto levelFor = [&](double atKnob, double wanted) {
        const double raw = wanted - glowPost(atKnob, glowModel(params));
        level.noteRange(raw, level.entry.grid, "output", flag);
        return vOf(level.entry, raw);
    };
    Points points = combine(knob, output ? plain(*output) : Points(), valueOf(plugin.stock, "output"), levelFor);
    // The points hold lane values, so they are turned back into raw ones to compare. With the
    // parameter at -6, a lane within -6.04 and -5.96 is left out, while a single point at -6.1
    // keeps all of it.
    const bool leavesSetting = std::ranges::any_of(points, [&](const AutoPoint& point) {
        constexpr double halfStep = 0.050000001;  // dB
        return std::abs(rawOf(level.entry, point.value) - params.at(Slot::output)) > halfStep;
    });
    if (!leavesSetting) return nullptr;
    return std::make_shared<Automation>(lane.target, std::move(points), std::nullopt, lane.source);
}

// Curves are flattened while the points are still lane values. Only then is each value converted,
// with its time and hold kept.
Points rawPoints(const AutoTarget& target, const Points& laneValues, size_t slot) {
    Points points = plain(Automation(target, laneValues));
    for (AutoPoint& point : points) point = {point.time, rawOf(glowEntry(slot), point.value), point.hold};
    return points;
}

}  // namespace

std::optional<LogicWriting> glowWriter(const Automation& lane, const Plugin& plugin, const std::vector<double>& params,
                                       std::span<const AutomationPtr> others) {
    const std::string key = laneKey(lane.target);
    const Automation* drive = key == "drive" ? &lane : findLane(others, plugin, "drive").get();
    const Automation* output = key == "output" ? &lane : findLane(others, plugin, "output").get();
    // An output lane without a drive lane is declined too, as the gain then does not move.
    if (!drive || (drive != &lane && output != &lane)) return std::nullopt;

    Flag driveFlag;
    Flag outputFlag;
    const AutomationPtr knob = driveLane(*drive, params, driveFlag);
    AutomationPtr levels = glowOutLane(lane, plugin, params, knob->points, output, outputFlag);

    // The drive's note is reported with the drive lane only. When the lane being written is the
    // output, it gets the note of the output alone.
    Flag flag = drive == &lane ? driveFlag : Flag();
    flag.keep(outputFlag.note);
    LogicWriting writing;
    if (drive == &lane) writing.lanes.push_back({Slot::drive, knob, flag.note});
    if (levels) writing.lanes.push_back({Slot::output, std::move(levels), flag.note});
    return writing;
}

AutomationPtr glowOutputLane(const PluginPtr& plugin, const Points& drive, const std::optional<Points>& output) {
    if (byPluginID(plugin->pluginID) != &glowDevice()) return nullptr;
    const std::vector<double> params = savedParams(*plugin, glowDevice());
    if (params.size() <= Slot::drive) return nullptr;

    const AutoTarget neutralOutput = target(plugin, "output");
    const auto heard = [&](double knob, double level) { return level + glowPost(knob, glowModel(params)); };
    Points points = combine(rawPoints(neutralOutput, drive, Slot::drive),
                            rawPoints(neutralOutput, output.value_or(Points()), Slot::output),
                            glowLevel(params[Slot::output]), heard);
    // Only a lane that comes from the drive alone can be dropped as standing still. When Output
    // has a lane of its own, the result is returned even if it never leaves the setting.
    const auto atSetting = [&](const AutoPoint& point) {
        return std::abs(point.value - valueOf(plugin->stock, "output")) <= 1e-9;
    };
    if (!output && plugin->stock && std::ranges::all_of(points, atSetting)) return nullptr;
    return std::make_shared<Automation>(neutralOutput, std::move(points), std::nullopt, "logic");
}

}  // namespace trell::StockAuto
