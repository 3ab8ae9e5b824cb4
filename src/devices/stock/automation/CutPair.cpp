/*
 * Turns a pair of cut lanes into what is heard of them, or compares the two. The player visits the
 * joint times of both lanes in ascending order: at a time it applies jumps, then it works out the
 * ramps up to the next time and writes points for both cuts. The current pair of values carries
 * over from one stretch to the next, so a cut that was pushed stays where it was left until its
 * own lane moves. Capping and comparing need no such memory and look only at the two sides of the
 * joint times.
 */
#include "devices/stock/automation/CutPair.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace trell::StockAuto {
namespace {

// Follows two cuts from each of their joint times to the next.
class CutPlayer {
public:
    // The lanes and walks refer to the points of the cuts passed in, which must outlive the
    // player.
    CutPlayer(const Cut& highCut, const Cut& lowCut, Coupling coupling)
        : lanes_{&highCut.points, &lowCut.points},
          walks_{SideWalk(highCut.points, std::nullopt), SideWalk(lowCut.points, std::nullopt)},
          now_{highCut.setting, lowCut.setting},
          push_(coupling == Coupling::push) {}

    PlayedCuts play() {
        // The extra time 0 gives both cuts a first point even when neither has a lane, so
        // `played_` is never empty when an arrival is added.
        const std::vector<double> times = jointTimes({*lanes_[high], *lanes_[low]}, {0});
        for (size_t i = 0; i < times.size(); ++i) {
            const Values arrived = now_;
            // At the first time the high cut is applied last and wins, later the low cut. With
            // push, a high jump to 400 and a low jump to 900 at one time leave both at 400 at the
            // start, but at 900 further on.
            jump(times[i], i == 0 ? std::array{low, high} : std::array{high, low});
            const Stretch stretch = i + 1 < times.size() ? startRamps(times[i], times[i + 1]) : Stretch{now_};
            for (const size_t cut : {high, low}) {
                if (i > 0) addArrival(cut, times[i], arrived[cut]);
                addStretch(cut, times[i], stretch);
            }
            // The next time compares its jumps with this end, which may be a pushed value that the
            // cut's own lane never had.
            now_ = stretch.end;
        }
        // The points are moved out and the walks are spent, so a player plays once.
        return {std::move(played_[high]), std::move(played_[low])};
    }

private:
    static constexpr size_t high = 0;
    static constexpr size_t low = 1;
    using Values = std::array<double, 2>;

    struct Ramp {
        double start;
        double end;
    };
    // What happens up to the next time.
    struct Stretch {
        Values end;
        std::array<bool, 2> resting{};  // the cut's own lane does not ramp
        // Where the cuts come together inside the stretch. Both get this point, as both change
        // course or start to move together there.
        std::optional<AutoPoint> meeting;
    };

    bool hasBegun(size_t cut, double time) const { return !lanes_[cut]->empty() && lanes_[cut]->front().time <= time; }

    // With push, the cut being set takes the other to its own value: at high 500 and low 300,
    // setting low to 800 gives 800 for both.
    void set(size_t cut, double value) {
        now_[cut] = value;
        if (push_ && now_[high] < now_[low]) now_ = {value, value};
    }

    // Each cut's lane is asked at times that never decrease.
    Side sideOf(size_t cut, double time) { return walks_[cut].at(time); }

    // Of two cuts that jump across each other, the later in `order` wins.
    void jump(double time, std::array<size_t, 2> order) {
        for (const size_t cut : order) {
            if (!hasBegun(cut, time)) continue;
            const Side at = sideOf(cut, time);
            // The walk has no default, so at a lane's first point both sides are equal. The test
            // of the time makes that point replace the setting all the same. A lane that merely
            // holds sets nothing and so does not undo a push.
            if (time == lanes_[cut]->front().time || differs(at.before, at.after)) set(cut, at.after);
        }
    }

    // None for a cut whose lane has not begun, holds or stays level. This moves the cut's walk on
    // to `next`, so its jumps at `time` must have been read before.
    std::optional<Ramp> rampOf(size_t cut, double time, double next) {
        if (!hasBegun(cut, time)) return std::nullopt;
        const Side at = sideOf(cut, time);
        const double end = sideOf(cut, next).before;
        if (at.step || !differs(end, at.after)) return std::nullopt;
        return Ramp{at.after, end};
    }

    Stretch startRamps(double time, double next) {
        const std::optional<Ramp> highRamp = rampOf(high, time, next);
        const std::optional<Ramp> lowRamp = rampOf(low, time, next);
        if (highRamp && lowRamp) return startBoth(*highRamp, *lowRamp, time, next - time);
        if (highRamp) return startOne(high, *highRamp, time, next - time);
        if (lowRamp) return startOne(low, *lowRamp, time, next - time);
        return {now_, {true, true}};
    }

    // One cut ramps from its own lane's value, even if it was pushed elsewhere before, while the
    // other rests until it is reached.
    Stretch startOne(size_t cut, const Ramp& ramp, double time, double length) {
        const size_t other = 1 - cut;
        set(cut, ramp.start);
        Stretch stretch{now_};
        stretch.resting[other] = true;
        stretch.end[cut] = ramp.end;
        if (!push_ || !(stretch.end[high] < stretch.end[low])) return stretch;
        stretch.end[other] = ramp.end;
        // A low ramp from 200 to 1000 over a length of 4 meets a high cut at 600 after 2, and both
        // end at 1000. Cuts that are equal at the start move together from there and need no
        // meeting.
        if (now_[low] < now_[high]) {
            stretch.meeting =
                AutoPoint{time + length * (now_[other] - now_[cut]) / (ramp.end - now_[cut]), now_[other]};
        }
        return stretch;
    }

    // When both ramp, neither drags the other: with push, the low cut is lowered to the high one
    // at both ends.
    Stretch startBoth(const Ramp& highRamp, const Ramp& lowRamp, double time, double length) {
        now_ = {highRamp.start, push_ ? std::min(highRamp.start, lowRamp.start) : lowRamp.start};
        Stretch stretch{{highRamp.end, push_ ? std::min(highRamp.end, lowRamp.end) : lowRamp.end}};
        const double startGap = lowRamp.start - highRamp.start;
        const double endGap = lowRamp.end - highRamp.end;
        // Gaps of opposite sign mean that the lines cross. High from 800 to 400 and low from 200
        // to 600 have gaps of -600 and 200, so they meet after 600/800 of the length, at 500.
        if (push_ && startGap * endGap < 0) {
            const double at = time + length * startGap / (startGap - endGap);
            stretch.meeting = AutoPoint{at, highRamp.start + (highRamp.end - highRamp.start) * (at - time) / length};
        }
        return stretch;
    }

    // Ends the last stretch where the cut then jumps.
    void addArrival(size_t cut, double time, double value) {
        // A held point already carries its value up to this time, so a second point there would
        // add nothing.
        const AutoPoint& last = played_[cut].back();
        const bool heldThere = last.hold && !differs(last.value, value);
        if (differs(value, now_[cut]) && !heldThere) played_[cut].push_back({time, value});
    }

    void addStretch(size_t cut, double time, const Stretch& stretch) {
        // A resting cut may still be dragged, so it holds only if its value is the same at the end
        // and no meeting bends it.
        const bool hold = stretch.resting[cut] && !differs(stretch.end[cut], now_[cut]) && !stretch.meeting;
        played_[cut].push_back({time, now_[cut], hold});
        if (stretch.meeting) played_[cut].push_back(*stretch.meeting);
    }

    std::array<const Points*, 2> lanes_;
    std::array<SideWalk, 2> walks_;
    Values now_;
    bool push_;
    std::array<Points, 2> played_;
};

struct Sides {
    double time;
    Side low;
    Side high;
};

bool exceeds(double value, double limit) { return value > limit + tol(limit); }

// The lower of the two lanes, from one joint time up to the next.
void addLowerStretch(Points& points, const Sides& at, const Sides& next) {
    // The gaps run from just after this time to just before the next, which keeps jumps at either
    // end out of the stretch. On a tie at the start, the end decides which lane is lower.
    const double startGap = at.low.after - at.high.after;
    const double endGap = next.low.before - next.high.before;
    const bool lowIsLower = startGap < 0 || (startGap == 0 && endGap <= 0);
    points.push_back({at.time, std::min(at.low.after, at.high.after), lowIsLower ? at.low.step : at.high.step});
    if (!(startGap * endGap < 0)) return;
    const double length = next.time - at.time;
    const double crossing = at.time + startGap * length / (startGap - endGap);
    const double value = at.low.after + (next.low.before - at.low.after) * (crossing - at.time) / length;
    // From the crossing on, the other lane is the lower one and decides whether to hold. A low
    // lane held at 500 under a high one falling from 1000 to 200 gives a held 500, then a ramp
    // down from 5/8 of the way.
    points.push_back({crossing, value, lowIsLower ? at.high.step : at.low.step});
}

}  // namespace

AutomationPtr capLane(const Automation& low, const Automation& high) {
    const Points lowPoints = plain(low);
    const Points highPoints = plain(high);
    const std::vector<double> times = jointTimes({lowPoints, highPoints});
    SideWalk lows(lowPoints, low.defaultValue);
    SideWalk highs(highPoints, high.defaultValue);
    std::vector<Sides> sides;
    sides.reserve(times.size());
    // All sides are gathered first, because a stretch also needs those of the next time and the
    // walks cannot go back.
    for (const double time : times) sides.push_back({time, lows.at(time), highs.at(time)});
    const auto isAbove = [](const Sides& at) {
        return exceeds(at.low.before, at.high.before) || exceeds(at.low.after, at.high.after);
    };
    if (std::ranges::none_of(sides, isAbove)) return nullptr;

    auto capped = std::make_shared<Automation>(low.target, Points(), low.defaultValue, low.source);
    if (low.defaultValue && high.defaultValue) capped->defaultValue = std::min(*low.defaultValue, *high.defaultValue);
    for (size_t i = 0; i < sides.size(); ++i) {
        const Sides& at = sides[i];
        const double before = std::min(at.low.before, at.high.before);
        const double after = std::min(at.low.after, at.high.after);
        // The previous stretch already leads to `before`, so the point is needed only where a jump
        // follows.
        if (i > 0 && differs(before, after)) capped->points.push_back({at.time, before});
        if (i + 1 < sides.size()) {
            addLowerStretch(capped->points, at, sides[i + 1]);
        } else {
            capped->points.push_back({at.time, after});
        }
    }
    return capped;
}

PlayedCuts playedCuts(const Cut& high, const Cut& low, Coupling coupling) {
    return CutPlayer(high, low, coupling).play();
}

// The limit is 6.5% of the second lane's value, or 0.065 where that is below 1 in size. Against
// 1000, a value of 1060 passes and 1070 does not.
bool sameLine(const Points& a, const Points& b) {
    const auto apart = [](double x, double y) { return std::abs(x - y) > std::max(std::abs(y), 1.0) * 0.065; };
    SideWalk firsts(a, std::nullopt);
    SideWalk seconds(b, std::nullopt);
    return std::ranges::none_of(jointTimes({a, b}), [&](double time) {
        const Side first = firsts.at(time);
        const Side second = seconds.at(time);
        return apart(first.before, second.before) || apart(first.after, second.after);
    });
}

}  // namespace trell::StockAuto
